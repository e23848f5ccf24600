#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "edit_fixture.hpp"
#include "qw/stack.hpp"

namespace qw {
namespace {

using namespace std::chrono_literals;

constexpr float base_x = 100;
constexpr float base_y = 50;

LetterStack deck_at_base() {
    LetterStack stack(StackIdentity{640, 480, {}, {}, 7}, 0);
    stack.anchor_x = base_x;
    stack.anchor_y = base_y;
    return stack;
}

float smooth(float x) {
    return x * x * (3 - 2 * x);
}

class Deck : public test::EditorTest {};

TEST_F(Deck, AGlideEasesOverAStretchAndKeepsItsSpeedWhenRetargeted) {
    Glide glide{2, 0, 3, 0};
    const Glide::Sample half = glide.at(0.275f);
    EXPECT_FLOAT_EQ(half.value, 2.5f);
    EXPECT_FLOAT_EQ(half.velocity, 1.5f / 0.55f);
    for (const float after : {0.55f, 0.6f, 1e30f, std::numeric_limits<float>::infinity()}) {
        EXPECT_EQ(glide.at(after).value, 3) << after;
        EXPECT_EQ(glide.at(after).velocity, 0) << after;
    }
    // Before its start it stands at its start.
    EXPECT_EQ(glide.at(-1).value, 2);

    glide.retarget(0.275f, 2);
    EXPECT_EQ(glide.start, 0.275f);
    EXPECT_EQ(glide.to, 2);
    const Glide::Sample turned = glide.at(0.275f);
    EXPECT_FLOAT_EQ(turned.value, 2.5f);
    EXPECT_FLOAT_EQ(turned.velocity, 1.5f / 0.55f);
    EXPECT_EQ(glide.at(0.275f + 0.55f).value, 2);

    // A new deck rests on its start position whenever it is asked; so does its camera.
    const LetterStack stack(StackIdentity{}, 4);
    for (const float time : {0.0f, 1.0f, 1e6f, never_seconds, -1e6f}) {
        EXPECT_EQ(stack.glide.at(time).value, 4) << time;
        EXPECT_EQ(stack.glide.at(time).velocity, 0) << time;
        const Glide3::Sample camera = stack.camera.at(time);
        EXPECT_EQ(camera.value, (std::array<float, 3>{1, 0, 0})) << time;
        EXPECT_EQ(camera.velocity, (std::array<float, 3>{0, 0, 0})) << time;
    }
    EXPECT_EQ(stack.busy_until, 1.0f);
    EXPECT_EQ(stack.background, (Rgb{0, 0, 0}));
    EXPECT_EQ(stack.camera_changed_at, never_seconds);
    EXPECT_TRUE(stack.page_counts.empty() && stack.remembered_views.empty() &&
                stack.last_placements.empty() && !stack.zoomed_sheet && !stack.camera_sheet);
    test::advance_clock(2250ms);
    EXPECT_EQ(stack_seconds(stack), 2.25f);
}

TEST_F(Deck, AThreeWayGlideRunsItsOwnDuration) {
    Glide3 glide{{1, 0, 10}, {0, 0, 0}, {2, 4, 10}, 0, 0.2f};
    const Glide3::Sample half = glide.at(0.1f);
    EXPECT_FLOAT_EQ(half.value[0], 1.5f);
    EXPECT_FLOAT_EQ(half.value[1], 2);
    EXPECT_FLOAT_EQ(half.value[2], 10);
    EXPECT_FLOAT_EQ(half.velocity[1], 1.5f * 4 / 0.2f);
    EXPECT_EQ(glide.at(-0.5f).value, glide.from);  // not started yet
    EXPECT_EQ(glide.at(0.2f).value, glide.to);
    for (const float duration : {0.0f, -1.0f}) {
        glide.duration = duration;
        EXPECT_EQ(glide.at(0.05f).value, glide.to) << duration;
        EXPECT_EQ(glide.at(0.05f).velocity, (std::array<float, 3>{0, 0, 0})) << duration;
    }
}

TEST_F(Deck, TheRestingDeckFansItsGroupsAndStopsAfterFour) {
    const std::array<std::uint64_t, 5> groups{2, 1, 1, 1, 1};
    const std::vector<DeckEntry> rest = deck_layout(groups, 0, base_x, base_y);
    ASSERT_EQ(rest.size(), 6u);
    struct Shown {
        float dx, dy, angle;
    };
    const std::array<Shown, 5> places{
        {{0, 0, 0}, {6, -1, 0.45f}, {6, 5, -1.3f}, {-4, 9, 1.1f}, {3, 13, -0.6f}}};
    for (std::size_t i = 0; i < places.size(); ++i) {
        EXPECT_TRUE(rest[i].shown) << i;
        EXPECT_FLOAT_EQ(rest[i].x, base_x + places[i].dx) << i;
        EXPECT_FLOAT_EQ(rest[i].y, base_y + places[i].dy) << i;
        EXPECT_FLOAT_EQ(rest[i].angle, places[i].angle) << i;
        EXPECT_EQ(rest[i].scale, 1) << i;
    }
    EXPECT_FALSE(rest[5].shown);  // the last group's sheet waits unseen

    // One group: depths add up to the last row of their table and wrap round the deck; a sheet
    // deeper than that lies under the deepest one shown, placed there but not shown.
    const std::array<std::uint64_t, 1> one{5};
    const std::vector<DeckEntry> fan = deck_layout(one, 7, 0, 0);  // 7 is sheet 2
    EXPECT_EQ(fan[2].x, 0);
    EXPECT_EQ(fan[3].x, 6);
    EXPECT_EQ(fan[4].x, 11);
    EXPECT_EQ(fan[0].x, 15);
    EXPECT_EQ(fan[1].x, 15);
    EXPECT_EQ(fan[1].y, fan[0].y);
    EXPECT_EQ(fan[1].angle, fan[0].angle);
    for (const std::size_t i : {2, 3, 4, 0}) EXPECT_TRUE(fan[i].shown && fan[i].placed) << i;
    EXPECT_FALSE(fan[1].shown);
    EXPECT_TRUE(fan[1].placed);
    EXPECT_FALSE(rest[5].placed);

    // However long the letter, the deck at rest shows four of its sheets.
    const std::array<std::uint64_t, 2> long_letter{2500, 1};
    const std::vector<DeckEntry> deep = deck_layout(long_letter, 0, 0, 0);
    EXPECT_EQ(std::count_if(deep.begin(), deep.end(), [](const DeckEntry& e) { return e.shown; }),
              5);
    EXPECT_TRUE(deep[2500].shown);  // the next letter still lies at its group's place
    EXPECT_EQ(deep[2500].x, 6);
    EXPECT_TRUE(deck_layout({}, 0, 0, 0).empty());
}

TEST_F(Deck, TheTurnLiftsTheTopSheetAndLaysItUnder) {
    const LetterStack stack = deck_at_base();
    const float slide = 80;

    // One sheet never turns: it stays at the base, fading as a turn would.
    const std::array<std::uint64_t, 1> lone{1};
    for (const float position : {0.0f, 0.2f, 0.5f, 2.7f, -1.2f}) {
        const std::vector<SheetPlacement> p = animated_deck(stack, lone, position, slide);
        ASSERT_EQ(p.size(), 1u) << position;
        const float u = std::clamp((position - std::floor(position)) / 0.45f, 0.0f, 1.0f);
        EXPECT_EQ(p[0].x, base_x) << position;
        EXPECT_EQ(p[0].y, base_y) << position;
        EXPECT_EQ(p[0].angle, 0) << position;
        EXPECT_EQ(p[0].scale, 1) << position;
        EXPECT_FLOAT_EQ(p[0].top_weight, 1 - smooth(u)) << position;
    }

    // 2.25 on five: sheet 2 turns a quarter of the way, lifted by sin(π/4): 9.9 px up and its
    // angle 2.8° less than where the slide by s puts it; drawn last, over the rest.
    const std::array<std::uint64_t, 1> five{5};
    const std::vector<SheetPlacement> quarter = animated_deck(stack, five, 2.25f, slide);
    ASSERT_EQ(quarter.size(), 5u);
    const SheetPlacement& turned = quarter.back();
    EXPECT_EQ(turned.key, (SheetKey{0, 2}));
    const float s = 0.15625f;
    const float lift = std::sin(std::numbers::pi_v<float> / 4);
    // From the top to the bottom of the next deck: (15, -1) at 0.25°.
    EXPECT_NEAR(base_y - 1 * s - turned.y, 9.9f, 0.01f);
    EXPECT_NEAR(0.25f * s - turned.angle, 2.83f, 0.01f);
    EXPECT_NEAR(turned.x, base_x + 15 * s - 1.12f * slide * lift, 1e-4f);
    EXPECT_NEAR(turned.scale, 1.03f, 1e-6f);
    EXPECT_FLOAT_EQ(turned.top_weight, 1 - smooth(0.25f / 0.45f));
    // The others slide up one place each by t; sheet 3 is coming to the top.
    EXPECT_EQ(quarter[3].key, (SheetKey{0, 3}));
    EXPECT_FLOAT_EQ(quarter[3].x, base_x + 6 * 0.75f);
    EXPECT_EQ(quarter[3].top_weight, 0);  // fades in only after 0.55
    EXPECT_EQ(quarter[0].key, (SheetKey{0, 1}));

    // -0.5 on four: floor -1 is sheet 3, half way; from the half on the turned sheet goes under.
    const std::array<std::uint64_t, 1> four{4};
    const std::vector<SheetPlacement> half = animated_deck(stack, four, -0.5f, slide);
    ASSERT_EQ(half.size(), 4u);
    EXPECT_EQ(half.front().key, (SheetKey{0, 3}));
    EXPECT_EQ(half.back().key, (SheetKey{0, 0}));

    // Groups (2, 1, 1, 1, 1) at rest on sheet 0: the last group's sheet is not on view.
    const std::array<std::uint64_t, 5> groups{2, 1, 1, 1, 1};
    const std::vector<SheetPlacement> rest = animated_deck(stack, groups, 0, slide);
    ASSERT_EQ(rest.size(), 5u);
    for (const SheetPlacement& p : rest) EXPECT_NE(p.key, (SheetKey{4, 0}));
    EXPECT_EQ(rest.front().key, (SheetKey{3, 0}));  // the deepest first
    EXPECT_EQ(rest.back().key, (SheetKey{0, 0}));

    // A whole position is the resting deck on that sheet, drawn deepest first; the fifth sheet
    // lies under the fourth and is not drawn.
    const std::vector<SheetPlacement> three = animated_deck(stack, five, 3.0f, slide);
    const std::vector<DeckEntry> resting = deck_layout(five, 3, base_x, base_y);
    ASSERT_EQ(three.size(), 4u);
    const std::array<std::uint64_t, 4> order{1, 0, 4, 3};
    for (std::size_t i = 0; i < three.size(); ++i) {
        const DeckEntry& e = resting[order[i]];
        EXPECT_EQ(three[i].key, (SheetKey{0, order[i]})) << i;
        EXPECT_EQ(three[i].x, e.x) << i;
        EXPECT_EQ(three[i].y, e.y) << i;
        EXPECT_EQ(three[i].angle, e.angle) << i;
        EXPECT_EQ(three[i].scale, 1) << i;
        EXPECT_EQ(three[i].top_weight, order[i] == 3 ? 1 : 0) << i;
    }
    EXPECT_TRUE(animated_deck(stack, {}, 1.5f, slide).empty());
}

TEST_F(Deck, TheSheetsToPrepareNextAndTheDeckInOrder) {
    struct Case {
        std::vector<std::uint64_t> groups;
        std::uint64_t current;
        std::vector<SheetKey> order;
    };
    for (const Case& c : {Case{{5}, 0, {{0, 1}, {0, 4}, {0, 2}, {0, 3}}}, Case{{1, 1}, 0, {{1, 0}}},
                          Case{{1}, 0, {}}, Case{{}, 3, {}},
                          Case{{2, 2, 2}, 5, {{0, 0}, {2, 0}, {0, 1}, {1, 0}, {1, 1}}}})
        EXPECT_EQ(preload_order(c.groups, c.current), c.order) << c.groups.size();

    using Row = std::array<float, 3>;
    EXPECT_EQ(group_offsets(5), (std::vector<Row>{{6, 5, -1.3f}, {-4, 9, 1.1f}, {3, 13, -0.6f}}));
    EXPECT_EQ(group_offsets(1), (std::vector<Row>{{6, 5, -1.3f}}));
    EXPECT_TRUE(group_offsets(0).empty());

    const std::array<std::uint64_t, 3> groups{2, 1, 3};
    const std::vector<SheetKey> keys = flatten_groups(groups);
    EXPECT_EQ(keys, (std::vector<SheetKey>{{0, 0}, {0, 1}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}));

    // The layout's records become placements with their sheets' keys.
    const std::array<DeckRecord, 2> records{DeckRecord{3, 1, 2, 3, 4, 0.5f},
                                            DeckRecord{0, 5, 6, 7, 8, 1}};
    const std::vector<SheetPlacement> placed = placements_from_layout(records, keys);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0].key, (SheetKey{2, 0}));
    EXPECT_EQ(placed[0].scale, 4);
    EXPECT_EQ(placed[0].top_weight, 0.5f);
    EXPECT_EQ(placed[1].key, (SheetKey{0, 0}));

    // The first sheet without a picture; the second way skips groups past the limit.
    LetterStack stack = deck_at_base();
    const auto paper = std::make_shared<const Frame>(*Frame::make(2, 2));
    for (const SheetKey key : {SheetKey{0, 0}, SheetKey{0, 1}, SheetKey{2, 1}})
        stack.pictures.emplace(key, SheetTexture{paper, 0, 0, 2, 2});
    EXPECT_EQ(first_sheet_without_picture(keys, stack), (SheetKey{1, 0}));
    EXPECT_EQ(first_ready_sheet_without_picture(keys, 1, stack), (SheetKey{1, 0}));
    const std::vector<SheetKey> later{{0, 0}, {2, 0}, {3, 0}, {1, 1}};
    EXPECT_EQ(first_ready_sheet_without_picture(later, 1, stack), (SheetKey{1, 1}));
    EXPECT_EQ(first_ready_sheet_without_picture(later, 0, stack), std::nullopt);
    EXPECT_EQ(first_sheet_without_picture(std::span(keys).first(2), stack), std::nullopt);
}

}  // namespace
}  // namespace qw
