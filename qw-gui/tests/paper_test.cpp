#include "qw/paper.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "edit_fixture.hpp"
#include "qw/app.hpp"

namespace qw {
namespace {

using namespace std::chrono_literals;
using test::make_app;
using test::novel_paragraphs;

constexpr Rgba board{46, 69, 59, 255};
constexpr Rgba paper{248, 241, 227, 255};
constexpr Rgba red{200, 0, 0, 255};
constexpr Rgba blue{0, 0, 200, 255};

Rgba opaque(Rgb c) {
    return {c.r, c.g, c.b, 255};
}

class PaperTest : public test::EditorTest {
  protected:
    // Its marbled sheets fail at once, so no render runs beside the test: a piece's sheets
    // are put in by the test itself.
    static Painter quiet_painter() {
        Painter painter(24.0f, false);
        painter.marble_job = [](std::uint64_t, std::uint32_t, std::shared_ptr<MarbleSlot> slot) {
            slot->fail();
        };
        painter.run_page_ahead = [](const std::function<void()>& job) { job(); };
        return painter;
    }

    // A ready sheet of one colour in the slot of each of the piece's two seeds.
    static void put_sheets(Painter& painter, App& app, Rgba first, Rgba second) {
        const std::uint64_t seed = *app.marbling_seed();
        const std::uint32_t height = marble_sheet_height(app.layout->width, app.layout->height);
        for (const auto& [s, colour] :
             {std::pair{seed, first}, std::pair{seed ^ second_marble_seed, second}}) {
            auto slot = std::make_shared<MarbleSlot>();
            Frame sheet = *Frame::make(marble_sheet_width, height);
            sheet.fill(colour);
            slot->publish(std::move(sheet));
            painter.marble_jobs.push_back(MarbleJob{s, marble_sheet_width, height, slot});
        }
    }

    // As the page view keeps it after drawing the book.
    static void keep_paper(Painter& painter, std::size_t index, PageViewMode mode) {
        painter.paper_cache = PaperCache{index, mode, *painter.book_placement, *Frame::make(1, 1)};
    }

    static ShownPages draw(Painter& painter, App& app, std::size_t index, PageViewMode mode,
                           std::uint32_t w, std::uint32_t h, Frame* out = nullptr) {
        Frame frame = take_frame(painter, w, h);
        const ShownPages shown = draw_paper(painter, frame, app, index, mode, static_cast<float>(w),
                                            static_cast<float>(h));
        if (out) *out = std::move(frame);
        return shown;
    }
};

// A spread of the novel in Demy: 800 × 450 puts the left slot at x 153 and the pages at y 33,
// both whole.
constexpr std::uint32_t W = 800;
constexpr std::uint32_t H = 450;
constexpr std::uint32_t XL = 153;
constexpr std::uint32_t Y = 33;

TEST_F(PaperTest, OneSidedPiecesShowAWholePageOnlyInAWideWindow) {
    App app = make_app(novel_paragraphs(20), "a4-manuscript");
    Painter painter = quiet_painter();
    Frame wide = *Frame::make(1, 1);
    EXPECT_EQ(draw(painter, app, 0, 2, 1200, 800, &wide), ShownPages{0});
    EXPECT_EQ(wide.pixel(2, 2), (Rgba{231, 224, 211, 255}));
    EXPECT_FALSE(app.pages_side_by_side);
    EXPECT_EQ(painter.page_images.front().key.cropped, false);
    EXPECT_EQ(painter.book_placement->page_count, 1u);

    Frame tall = *Frame::make(1, 1);
    draw(painter, app, 0, 2, 800, 1200, &tall);
    EXPECT_EQ(tall.pixel(2, 2), paper);
    EXPECT_TRUE(painter.page_images.front().key.cropped);
    const Frame& cut = painter.page_images.front().picture;
    EXPECT_EQ(cut.width(), painter.book_placement->page_width);
    EXPECT_EQ(cut.height(), painter.book_placement->page_height);
}

TEST_F(PaperTest, ATwoSidedPieceThatFindsNoRoomForASpreadShowsTheCutPage) {
    App app = make_app(novel_paragraphs(150), "demy");
    Painter painter = quiet_painter();
    Frame frame = *Frame::make(1, 1);
    ASSERT_EQ(draw(painter, app, 3, 2, 600, 900, &frame), ShownPages{3});
    EXPECT_FALSE(app.pages_side_by_side);
    EXPECT_TRUE(painter.page_images.front().key.cropped);
    EXPECT_EQ(frame.pixel(2, 2), paper);
}

TEST_F(PaperTest, SpreadsPairPagesAndLeaveTheFrontEndpaperBesidePageZero) {
    App app = make_app(novel_paragraphs(150), "demy");
    ASSERT_GT(app.page_count(), 6u);
    Painter painter = quiet_painter();
    put_sheets(painter, app, red, blue);
    Frame frame = *Frame::make(1, 1);
    EXPECT_EQ(draw(painter, app, 2, 2, W, H, &frame), (ShownPages{1, 2}));
    EXPECT_TRUE(app.pages_side_by_side);
    EXPECT_EQ(draw(painter, app, 1, 2, W, H), (ShownPages{1, 2}));
    EXPECT_EQ(draw(painter, app, 4, 2, W, H), (ShownPages{3, 4}));
    const BookPlacement book = *painter.book_placement;
    EXPECT_EQ(book.page_count, 2u);
    EXPECT_EQ(book.gap, 4u);
    EXPECT_EQ(book.x, static_cast<std::int32_t>(XL));
    EXPECT_EQ(book.y, static_cast<std::int32_t>(Y));
    EXPECT_FLOAT_EQ(painter.below_book_y, static_cast<float>(Y + book.page_height + 21));

    // Page 0 on the right, the front endpaper (the first sheet) on the left.
    EXPECT_EQ(draw(painter, app, 0, 2, W, H, &frame), ShownPages{0});
    const std::uint32_t right = XL + book.page_width + 4;
    EXPECT_EQ(frame.pixel(XL + 10, 100), red);
    EXPECT_NE(frame.pixel(right + 100, 100), red);
    EXPECT_EQ(frame.pixel(right + book.page_width / 2, 40), paper);  // the page's top margin

    // The last page at an odd index stands on the left, the back endpaper (second sheet) right.
    while (app.page_count() % 2 == 1) {
        app.doc.paragraphs.pop_back();
        app.after_edit();
    }
    const std::size_t last = app.page_count() - 1;
    ASSERT_EQ(last % 2, 1u);
    EXPECT_EQ(draw(painter, app, last, 2, W, H, &frame), ShownPages{last});
    EXPECT_EQ(frame.pixel(right + 10, 100), blue);
    EXPECT_EQ(frame.pixel(XL + book.page_width / 2, 40), paper);
}

TEST_F(PaperTest, EndpaperModesShowNoPages) {
    App app = make_app(novel_paragraphs(20), "demy");
    Painter painter = quiet_painter();
    put_sheets(painter, app, red, blue);
    Frame frame = *Frame::make(1, 1);
    // The front endpapers: the first sheet across both slots and the spine.
    EXPECT_TRUE(draw(painter, app, 0, 1, W, H, &frame).empty());
    ASSERT_TRUE(painter.book_placement);
    const std::uint32_t w = painter.book_placement->page_width;
    EXPECT_EQ(frame.pixel(XL + 5, 100), red);
    EXPECT_EQ(frame.pixel(XL + w + 2, 100), (Rgba{39, 59, 50, 255}));  // the spine
    EXPECT_EQ(frame.pixel(XL + w + 4, 100), red);
    EXPECT_EQ(frame.pixel(XL + 2 * w + 3, 100), red);
    EXPECT_EQ(painter.pages_drawn, 0u);
    // The back endpapers: a blank leaf with its fold's shadow on the left, the second sheet
    // on the right.
    draw(painter, app, 0, 0, W, H, &frame);
    EXPECT_EQ(frame.pixel(XL + 5, 100), paper);
    EXPECT_EQ(frame.pixel(XL + w - 1, 100).r, 248 * 215 / 256);
    EXPECT_EQ(frame.pixel(XL + w + 4 + 5, 100), blue);
    EXPECT_EQ(frame.pixel(XL + 2 * w + 3, 100), blue);
    // Leaf edges under the blank leaf only.
    EXPECT_EQ(frame.pixel(XL - 2, 100), (Rgba{198, 193, 182, 255}));
    EXPECT_EQ(frame.pixel(XL + 2 * w + 4 + 1, 100), board);
}

TEST_F(PaperTest, LeafEdgesAndTheSpineAreExactOnWholePixels) {
    App app = make_app(novel_paragraphs(150), "demy");
    Painter painter = quiet_painter();
    put_sheets(painter, app, red, blue);
    Frame frame = *Frame::make(1, 1);
    draw(painter, app, 2, 2, W, H, &frame);
    const BookPlacement book = *painter.book_placement;
    const std::uint32_t w = book.page_width, h = book.page_height;
    const std::uint32_t xl = XL, y = Y, xr = xl + w + 4;
    ASSERT_FLOAT_EQ((W - 2.0f * w - 4) / 2, static_cast<float>(xl));
    const Rgba edge{198, 193, 182, 255};
    for (std::uint32_t k : {2u, 4u, 6u}) {
        EXPECT_EQ(frame.pixel(xl - k, y + h / 2), edge) << k;          // left, vertical
        EXPECT_EQ(frame.pixel(xl + w / 2, y + h + k - 1), edge) << k;  // left, horizontal
        EXPECT_EQ(frame.pixel(xr + w + k - 1, y + h / 2), edge) << k;  // right, vertical
        EXPECT_EQ(frame.pixel(xr + w / 2, y + h + k - 1), edge) << k;  // right, horizontal
    }
    // Between the edges the boards show; the spine lies in the gap.
    EXPECT_EQ(frame.pixel(xl - 3, y + h / 2), board);
    EXPECT_EQ(frame.pixel(xl - 7, y + h / 2), board);
    EXPECT_EQ(frame.pixel(xl + w + 2, y - 10), (Rgba{39, 59, 50, 255}));
    // The shade frame round each page.
    EXPECT_EQ(frame.pixel(xl + w / 2, y - 1), opaque(painter.theme.shade));
}

TEST_F(PaperTest, TheFoldDarkensTheEdgeColumnBy215Over256) {
    Frame f = *Frame::make(100, 4);
    f.fill(paper);
    shade_gutter(f, 0, 1, 100, 2, true);  // 7 columns on the right edge
    EXPECT_EQ(f.pixel(99, 1), (Rgba{248 * 215 / 256, 241 * 215 / 256, 227 * 215 / 256, 255}));
    EXPECT_EQ(f.pixel(99, 0), paper);
    EXPECT_EQ(f.pixel(92, 1), paper);
    EXPECT_NE(f.pixel(93, 2), paper);
    // Further in, the darkening fades: never darker than at the edge.
    for (std::uint32_t x = 93; x < 99; ++x) EXPECT_GE(f.pixel(x, 1).r, f.pixel(x + 1, 1).r);
    Frame left = *Frame::make(10, 1);
    left.fill(paper);
    shade_gutter(left, -1, 0, 30, 1, false);  // two columns, the first outside the frame
    EXPECT_EQ(left.pixel(0, 0).r, 248 * 245 / 256);
    EXPECT_EQ(left.pixel(1, 0), paper);
}

TEST_F(PaperTest, PagesAheadAreDrawnOffTheFrameThenASteadySpreadDrawsNothing) {
    App app = make_app(novel_paragraphs(150), "demy");
    Painter painter = quiet_painter();
    std::vector<std::function<void()>> waiting;
    painter.run_page_ahead = [&](std::function<void()> job) { waiting.push_back(std::move(job)); };
    put_sheets(painter, app, red, blue);
    draw(painter, app, 2, 2, W, H);
    EXPECT_EQ(painter.pages_drawn, 2u);
    EXPECT_TRUE(painter.paper_pending);  // the page view has not kept this drawing yet
    EXPECT_TRUE(waiting.empty());
    keep_paper(painter, 2, 2);
    // Ahead: pages 3 and 4, then page 0, all handed to the threads at once.
    draw(painter, app, 2, 2, W, H);
    ASSERT_EQ(waiting.size(), 3u);
    EXPECT_EQ(painter.pages_drawn, 2u);
    EXPECT_TRUE(painter.paper_pending);
    // Frames while they are drawn start nothing again; each is taken in once finished.
    waiting[0]();
    draw(painter, app, 2, 2, W, H);
    EXPECT_EQ(waiting.size(), 3u);
    EXPECT_EQ(painter.pages_drawn, 3u);
    EXPECT_TRUE(painter.paper_pending);
    waiting[1]();
    waiting[2]();
    for (int frame = 0; frame < 3; ++frame) {
        draw(painter, app, 2, 2, W, H);
        EXPECT_EQ(painter.pages_drawn, 5u) << frame;
        EXPECT_FALSE(painter.paper_pending) << frame;
    }
    EXPECT_EQ(waiting.size(), 3u);
    EXPECT_FALSE(painter.is_animating());
    EXPECT_LE(painter.page_images.size(), 8u);

    // Each picture drawn ahead is the one a frame showing its page draws there and then.
    Painter shown_at_once = quiet_painter();
    draw(shown_at_once, app, 4, 2, W, H);
    draw(shown_at_once, app, 0, 2, W, H);
    ASSERT_EQ(shown_at_once.pages_drawn, 3u);
    for (const std::size_t page : {0u, 3u, 4u}) {
        const auto of = [page](const Painter& p) {
            return std::find_if(p.page_images.begin(), p.page_images.end(),
                                [page](const PageImage& image) { return image.key.page_index == page; });
        };
        ASSERT_NE(of(painter), painter.page_images.end()) << page;
        ASSERT_NE(of(shown_at_once), shown_at_once.page_images.end()) << page;
        EXPECT_TRUE(of(painter)->key == of(shown_at_once)->key) << page;
        EXPECT_EQ(of(painter)->picture, of(shown_at_once)->picture) << page;
    }

    // A turn in flight to the spread of 4 asks for the pages around it: 5 and 6 ahead (1, 2
    // and 3 are in hand).
    painter.page_turn = PageTurn{*Frame::make(1, 1), *Frame::make(1, 1), {}, test::fake_now};
    keep_paper(painter, 4, 2);
    draw(painter, app, 4, 2, W, H);
    EXPECT_EQ(waiting.size(), 5u);
    EXPECT_EQ(painter.pages_drawn, 5u);
    EXPECT_TRUE(painter.paper_pending);
    painter.page_turn.reset();
    keep_paper(painter, 2, 2);

    // Another window size draws every page shown again (and, the kept paper still naming this
    // page, hands the pages ahead at the new size to the threads).
    draw(painter, app, 2, 2, W - 100, H - 50);
    EXPECT_EQ(painter.pages_drawn, 7u);
    EXPECT_EQ(painter.page_images[0].key.page_index, 2u);
    EXPECT_EQ(painter.page_images[1].key.page_index, 1u);
    EXPECT_EQ(waiting.size(), 8u);
}

TEST_F(PaperTest, TheEndpapersOnceKeptWantNoMoreFrames) {
    App app = make_app(novel_paragraphs(20), "demy");
    Painter painter = quiet_painter();
    put_sheets(painter, app, red, blue);
    draw(painter, app, 0, 1, W, H);
    painter.paper_cache = PaperCache{0, 1, BookPlacement{}, *Frame::make(1, 1)};
    draw(painter, app, 0, 1, W, H);
    EXPECT_FALSE(painter.paper_pending);
    EXPECT_FALSE(painter.is_animating());
}

TEST_F(PaperTest, AFailedMarbledSheetLeavesTheBoardsAndWantsNoMoreFrames) {
    App app = make_app(novel_paragraphs(150), "demy");
    Painter painter = quiet_painter();
    Frame frame = *Frame::make(1, 1);
    draw(painter, app, 0, 2, W, H, &frame);
    // Wait until both renders have failed.
    const std::uint32_t height = marble_sheet_height(app.layout->width, app.layout->height);
    const std::uint64_t seed = *app.marbling_seed();
    for (int i = 0; i < 2000; ++i) {
        if (start_marble_render(painter, seed, height).state == MarbleState::Failed &&
            start_marble_render(painter, seed ^ second_marble_seed, height).state ==
                MarbleState::Failed)
            break;
        std::this_thread::sleep_for(1ms);
    }
    keep_paper(painter, 0, 2);
    for (int i = 0; i < 4; ++i) draw(painter, app, 0, 2, W, H, &frame);
    EXPECT_FALSE(painter.marble_pending);
    EXPECT_FALSE(painter.paper_pending);
    EXPECT_FALSE(painter.is_animating());
    EXPECT_EQ(frame.pixel(XL + 10, 100), board);
}

// The fit worked out pixel by pixel, each pixel on its own, as the plain statement of it.
Frame fit_pixel_by_pixel(const Frame& sheet, std::uint32_t width, std::uint32_t height) {
    Frame out = *Frame::make(std::max<std::uint32_t>(width, 1), std::max<std::uint32_t>(height, 1));
    const float sx = static_cast<float>(sheet.width()) / static_cast<float>(out.width());
    const float sy = static_cast<float>(sheet.height()) / static_cast<float>(out.height());
    auto held = [](std::int64_t i, std::uint32_t side) {
        return static_cast<std::uint32_t>(std::clamp<std::int64_t>(i, 0, side - 1));
    };
    for (std::uint32_t y = 0; y < out.height(); ++y) {
        const float fy = static_cast<float>(y) * sy;
        const auto y0 = static_cast<std::int64_t>(std::floor(fy));
        const float ty = fy - static_cast<float>(y0);
        for (std::uint32_t x = 0; x < out.width(); ++x) {
            const float fx = static_cast<float>(x) * sx;
            const auto x0 = static_cast<std::int64_t>(std::floor(fx));
            const float tx = fx - static_cast<float>(x0);
            const Rgba a = sheet.pixel(held(x0, sheet.width()), held(y0, sheet.height()));
            const Rgba b = sheet.pixel(held(x0 + 1, sheet.width()), held(y0, sheet.height()));
            const Rgba c = sheet.pixel(held(x0, sheet.width()), held(y0 + 1, sheet.height()));
            const Rgba d = sheet.pixel(held(x0 + 1, sheet.width()), held(y0 + 1, sheet.height()));
            auto mix = [&](std::uint8_t p, std::uint8_t q, std::uint8_t r, std::uint8_t t) {
                const float top = p + (q - p) * tx;
                const float bottom = r + (t - r) * tx;
                return static_cast<std::uint8_t>(
                    std::clamp(std::round(top + (bottom - top) * ty), 0.0f, 255.0f));
            };
            out.set_pixel(x, y,
                          {mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g),
                           mix(a.b, b.b, c.b, d.b), 255});
        }
    }
    return out;
}

TEST(FitMarbleSheet, GivesThePixelsOfThePlainFitAtEverySize) {
    // Noise, so that every blend between neighbours differs, with the extremes of each channel
    // and a translucent corner (the fit is opaque whatever the sheet holds).
    auto noise = [](std::uint32_t w, std::uint32_t h) {
        Frame f = *Frame::make(w, h);
        std::uint64_t state = 0x2545f4914f6cdd1d;
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) {
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                f.row(y)[x] = static_cast<std::uint32_t>(state) | 0xff000000u;
            }
        f.set_pixel(0, 0, {0, 0, 0, 0});
        f.set_pixel(w - 1, h - 1, {255, 255, 255, 255});
        return f;
    };
    struct Case {
        std::uint32_t sheet_w, sheet_h, w, h;
    };
    const Frame other = noise(77, 45);
    for (const Case c : {Case{140, 99, 140, 99}, Case{140, 99, 333, 250}, Case{140, 99, 57, 31},
                         Case{140, 99, 1, 1}, Case{140, 99, 0, 0}, Case{140, 99, 1000, 3},
                         Case{140, 99, 3, 700}, Case{1, 1, 20, 9}, Case{7, 1, 30, 4},
                         Case{1400, 990, 1443, 1011}, Case{1400, 990, 811, 573}}) {
        SCOPED_TRACE(testing::Message() << c.sheet_w << "x" << c.sheet_h << " to " << c.w << "x"
                                        << c.h);
        const Frame sheet = noise(c.sheet_w, c.sheet_h);
        const Frame plain = fit_pixel_by_pixel(sheet, c.w, c.h);
        for (const std::size_t processors : {1, 2, 8})
            EXPECT_TRUE(fit_marble_sheet(sheet, c.w, c.h, processors) == plain) << processors;
        // Beside a sheet of another size, fitted in the same round of bands.
        const Frame* const both[] = {&sheet, &other};
        const Frame other_plain = fit_pixel_by_pixel(other, c.w, c.h);
        for (const std::size_t processors : {1, 8}) {
            const std::vector<Frame> fitted = fit_marble_sheets(both, c.w, c.h, processors);
            ASSERT_EQ(fitted.size(), 2u);
            EXPECT_TRUE(fitted[0] == plain) << processors;
            EXPECT_TRUE(fitted[1] == other_plain) << processors;
        }
    }
}

TEST_F(PaperTest, ASheetThatFallsOutOfTheKeptPairStillDrawsItsFrame) {
    // The first sheet is kept behind another; fitting the second pushes it out of the pair,
    // and the frame being drawn still shows it.
    App app = make_app(novel_paragraphs(20), "demy");
    Painter painter = quiet_painter();
    put_sheets(painter, app, blue, blue);
    draw(painter, app, 0, 1, W, H);
    ASSERT_EQ(painter.marble_sheets.size(), 2u);
    const MarbleSheet first = painter.marble_sheets[1];
    ASSERT_EQ(first.seed, *app.marbling_seed());
    Frame red_sheet = *Frame::make(first.width, first.height);
    red_sheet.fill(red);
    painter.marble_sheets = {MarbleSheet{1, first.width, first.height, *Frame::make(1, 1)},
                             MarbleSheet{first.seed, first.width, first.height, red_sheet}};
    Frame frame = *Frame::make(1, 1);
    draw(painter, app, 0, 1, W, H, &frame);
    EXPECT_EQ(frame.pixel(XL + 5, 100), red);
    EXPECT_EQ(frame.pixel(XL + 2 * painter.book_placement->page_width + 3, 100), red);
    ASSERT_EQ(painter.marble_sheets.size(), 2u);
    EXPECT_EQ(painter.marble_sheets[0].seed, first.seed ^ second_marble_seed);
    EXPECT_EQ(painter.marble_sheets[1].seed, 1u);
}

TEST_F(PaperTest, ALetterWithAnOverrideDrawsAtItsResolution) {
    App app = make_app(novel_paragraphs(5), "letter");
    app.is_letter = true;
    Painter painter = quiet_painter();
    painter.paper_override = PaperOverride{50, true};
    draw(painter, app, 0, 2, 1200, 800);
    EXPECT_EQ(painter.page_images.front().key.resolution, std::bit_cast<std::uint32_t>(50.0f));
    EXPECT_EQ(painter.book_placement->page_width,
              static_cast<std::uint32_t>(std::floor(app.layout->width / 72000.0f * 50)));
    // Capped by the letters screen's sheet resolution without an override.
    painter.paper_override.reset();
    painter.letter_layout = LetterLayout{};
    painter.letter_layout->sheet_dpi = 40;
    draw(painter, app, 0, 2, 1200, 800);
    EXPECT_EQ(painter.page_images.front().key.resolution, std::bit_cast<std::uint32_t>(40.0f));
}

TEST(CopyRect, CopiesWhatLiesInBothFrames) {
    Frame source = *Frame::make(4, 3);
    for (std::uint32_t y = 0; y < 3; ++y)
        for (std::uint32_t x = 0; x < 4; ++x)
            source.set_pixel(x, y, {static_cast<std::uint8_t>(10 * y + x), 0, 0, 255});
    struct Case {
        std::uint32_t source_x, width, height;
        std::int32_t x, y;
        std::vector<std::pair<std::pair<std::uint32_t, std::uint32_t>, int>>
            expect;  // (x, y) → red
    };
    const std::vector<Case> cases = {
        {0, 4, 3, 1, 1, {{{1, 1}, 0}, {{4, 3}, 23}, {{0, 0}, -1}}},
        // Rows above the top are skipped from the top of the source.
        {0, 4, 3, 0, -2, {{{0, 0}, 20}, {{3, 0}, 23}, {{0, 1}, -1}}},
        // A source narrower than the width copies what exists; columns left of 0 are skipped.
        {2, 10, 1, -1, 0, {{{0, 0}, 3}, {{1, 0}, -1}}},
        {0, 4, 3, 5, 0, {}},
    };
    for (const Case& c : cases) {
        Frame dest = *Frame::make(5, 4);
        copy_rect(dest, source, c.source_x, c.width, c.height, c.x, c.y);
        for (const auto& [at, want] : c.expect) {
            const Rgba p = dest.pixel(at.first, at.second);
            if (want < 0)
                EXPECT_EQ(p.a, 0) << at.first << "," << at.second;
            else
                EXPECT_EQ(p, (Rgba{static_cast<std::uint8_t>(want), 0, 0, 255}));
        }
    }
}

TEST_F(PaperTest, NeighboursAreTheNextSpreadThenThePreviousOne) {
    App app = make_app(novel_paragraphs(150), "demy");
    const std::size_t n = app.page_count();
    EXPECT_EQ(neighbour_pages(3, 2, {3, 4}, app), (std::vector<std::size_t>{5, 6, 1, 2}));
    EXPECT_EQ(neighbour_pages(0, 1, {0}, app), (std::vector<std::size_t>{1}));
    EXPECT_EQ(neighbour_pages(1, 2, {1, 2}, app), (std::vector<std::size_t>{3, 4, 0}));
    EXPECT_EQ(neighbour_pages(n - 1, 2, {n - 1}, app), (std::vector<std::size_t>{n - 3, n - 2}));
}

}  // namespace
}  // namespace qw
