/*
 * Pins down how a marbled sheet is made, from its seed to its cached PNG. The seed feeds a
 * generator, whose draws fill a recipe of drops, combs and a wave. The colour of a point is found
 * by walking that recipe backwards, cells average such points, and a sheet is painted from the
 * cells. The later tests run the job around this, which loads a stored sheet or renders one and
 * publishes it in a slot shared under a mutex. Exact equality is asked for in many places, because
 * a sheet must depend on its seed and size alone.
 */
#include "qw/marble.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "golden_picture.hpp"
#include "test_home.hpp"

namespace qw {
namespace {

using namespace std::chrono_literals;

TEST(Marbling, TheGeneratorDrawsTheTopBitsOfAnXorshift) {
    MarbleRandom random(0);
    // A draw is a 24-bit integer over 2^24, which a float holds exactly, so this one can be
    // compared without a tolerance: about 0.8598.
    EXPECT_EQ(random.next(), 14424951 * 0x1p-24f);
    EXPECT_NEAR(random.next(), 0.3943013f, 1e-7);
    EXPECT_NEAR(random.next(), 0.4805878f, 1e-7);

    // Seed 0 starts at the constant; the constant starts at 0, which stays 0.
    MarbleRandom stuck(second_marble_seed);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(stuck.next(), 0.0f);
}

TEST(Marbling, TheGridKeepsItsLongSideWithin560Cells) {
    struct Case {
        std::uint32_t width, height;
        float cell;
        std::uint32_t columns, rows;
    };
    // The longer side decides the cell, which is never under one pixel: 1400 ÷ 560 = 2.5 gives 990
    // ÷ 2.5 = 396 rows, while 280 stays at 1. A height of 1 would come to 0.4 rows and is raised
    // to 1, so there is a row to sample. In the last case the height is the longer side.
    for (const Case c : {Case{1400, 990, 2.5f, 560, 396}, Case{1400, 1, 2.5f, 560, 1},
                         Case{280, 198, 1.0f, 280, 198}, Case{1, 1, 1.0f, 1, 1},
                         Case{1400, 2000, 2000.0f / 560, 392, 560}}) {
        const MarbleGrid grid = marble_grid(c.width, c.height);
        EXPECT_FLOAT_EQ(grid.cell, c.cell) << c.width << "x" << c.height;
        EXPECT_EQ(grid.columns, c.columns) << c.width << "x" << c.height;
        EXPECT_EQ(grid.rows, c.rows) << c.width << "x" << c.height;
    }
}

TEST(Marbling, TheRecipeHasItsDropsRingsSpecklesCombsAndWave) {
    const std::vector<MarbleOp> recipe = marble_recipe(0, 560, 396);
    // Each set of rings adds three steps, so the drops fill 0 to 560 (420 + 47 × 3), the speckles
    // 561 to 590, the combs 591 to 603 and 604 to 652, and the wave is 653. The indices below rest
    // on this order.
    ASSERT_EQ(recipe.size(), 654u);
    // The first drop and its rings of the next three colours.
    const float radii[4] = {17.436f, 13.600f, 9.764f, 5.928f};
    // The generator's first three draws give x, y and radius: 0.8598 × 560 = 481.48, 0.3943 × 396
    // = 156.14 and (0.02 + 0.05 × 0.4806) × 396 = 17.436. The rings take no draws: they share the
    // centre, and each is smaller by 0.22 of the first radius.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(recipe[i].kind, MarbleKind::Drop);
        EXPECT_NEAR(recipe[i].p, radii[i], 0.001) << i;
        EXPECT_NEAR(recipe[i].q, 481.48f, 0.01) << i;
        EXPECT_NEAR(recipe[i].r, 156.14f, 0.01) << i;
        EXPECT_EQ(recipe[i].colour, i + 1);
    }
    EXPECT_EQ(recipe[4].colour, 2u);  // the second drop has no rings
    EXPECT_EQ(recipe[5].colour, 3u);
    // 420 drops with 47 sets of rings, 30 speckles, 13 + 49 tine lines, the wave.
    EXPECT_EQ(recipe[590].colour, 6u);
    EXPECT_EQ(recipe[591].kind, MarbleKind::TineLine);
    // Thirteen lines at twelfths of the width reach both edges. For a tine line p is its place, q
    // the drag, here against the direction of the second comb, and r how far the drag spreads.
    EXPECT_FLOAT_EQ(recipe[592].p, 560.0f / 12);
    EXPECT_FLOAT_EQ(recipe[592].q, -0.12f * 396);
    EXPECT_FLOAT_EQ(recipe[604].q, 0.035f * 396);
    EXPECT_FLOAT_EQ(recipe[604].r, 0.35f * 560 / 48);
    EXPECT_EQ(recipe[653].kind, MarbleKind::Wave);
    // The 1,350 draws before it are three for each of the 420 drops and 30 speckles; the combs are
    // fixed.
    EXPECT_NEAR(recipe[653].r, 5.8415f, 0.0001);  // 6 × the 1,351st draw
    EXPECT_FLOAT_EQ(recipe[653].q, 0.3f * 396);

    // The second sheet of seed 0: every draw 0.
    const std::vector<MarbleOp> still = marble_recipe(second_marble_seed, 560, 396);
    for (std::size_t i = 0; i < 591; ++i) {
        EXPECT_EQ(still[i].q, 0.0f);
        EXPECT_EQ(still[i].r, 0.0f);
    }
    // With a draw of 0 only the constant part of each radius is left.
    EXPECT_FLOAT_EQ(still[0].p, 0.02f * 396);
    EXPECT_FLOAT_EQ(still[590].p, 0.004f * 396);
    EXPECT_EQ(still[653].r, 0.0f);
}

TEST(Marbling, APointIsTracedBackThroughTheStepsToTheDropItLiesIn) {
    using K = MarbleKind;
    struct Case {
        const char* what;
        std::vector<MarbleOp> recipe;
        float x, y;
        // An index into marble_palette; 0 is also the answer when the walk passes the first step
        // without meeting a drop.
        std::uint64_t colour;
    };
    const std::vector<Case> cases{
        {"nothing: the bath", {}, 3, 4, 0},
        {"inside a drop", {{K::Drop, 2, 5, 5, 3}}, 5, 6, 3},
        {"outside every drop", {{K::Drop, 2, 5, 5, 3}}, 5, 8, 0},
        // Pushed out by the later drop: from (5, 8) back to (5, 5 + 3 × √(1 − 4 ÷ 9)).
        {"pushed out by a later drop",
         {{K::Drop, 0.1f, 5, 7.236f, 4}, {K::Drop, 2, 5, 5, 3}},
         5,
         8,
         4},
        // Dragged 10 × 1 ÷ (0 + 1) down by the comb.
        {"dragged by a tine line",
         {{K::Drop, 0.2f, 0, 0.5f, 2}, {K::TineLine, 0, 10, 1}},
         0,
         10.5f,
         2},
        // Swayed by sin(2π × 1 ÷ 4) = 1.
        {"swayed by the wave", {{K::Drop, 0.2f, 0, 1, 5}, {K::Wave, 1, 4, 0}}, 1, 1, 5},
        // The last drop lies over the first.
        {"the later drop on top", {{K::Drop, 3, 5, 5, 1}, {K::Drop, 1, 5, 5, 2}}, 5, 5, 2},
    };
    // Recipes are listed in the order of making but walked from the end, undoing each step. The
    // small radii make this strict: the dragged point must come back from 10.5 to within 0.2 of
    // 0.5.
    for (const Case& c : cases) EXPECT_EQ(marble_colour_at(c.recipe, c.x, c.y), c.colour) << c.what;
}

TEST(Marbling, PointsWalkedSideBySideFindTheSameDropsAsOneByOne) {
    const std::vector<MarbleOp> recipe = marble_recipe(3, 560, 396);
    MarbleRandom random(11);
    for (int round = 0; round < 400; ++round) {
        std::array<float, marble_lanes> x{};
        std::array<float, marble_lanes> y{};
        for (std::size_t k = 0; k < marble_lanes; ++k) {
            // Some lanes share a point, some lie off the sheet.
            x[k] = k == 3 ? x[2] : random.next() * 600 - 20;
            y[k] = k == 3 ? y[2] : random.next() * 430 - 15;
        }
        std::array<std::uint64_t, marble_lanes> together{};
        // Lanes may land in their drops at different steps, so a lane that has its colour must
        // keep it while the others walk on.
        marble_colours_at(recipe, x, y, together);
        for (std::size_t k = 0; k < marble_lanes; ++k)
            ASSERT_EQ(together[k], marble_colour_at(recipe, x[k], y[k])) << x[k] << "," << y[k];
    }
    // A band of cells equals each cell's four samples walked alone (an odd count of cells).
    const std::vector<MarbleOp> small = marble_recipe(5, 9, 4);
    std::vector<float> cells(9 * 4 * 3);
    marble_cells_band(small, 9, 0, cells);
    for (std::size_t i = 0; i < 36; ++i) {
        float red = 0;
        for (const auto& [ox, oy] :
             {std::pair{0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}})
            red +=
                0.25f * static_cast<float>(
                            marble_palette[marble_colour_at(small, static_cast<float>(i % 9) + ox,
                                                            static_cast<float>(i / 9) + oy)]
                                .r);
        // Quarters of whole colour values add up without rounding in a float, so the order of
        // summing cannot matter.
        EXPECT_EQ(cells[3 * i], red) << i;
    }
}

TEST(Marbling, CellsAverageFourSamplesAndAnEmptyRecipeIsTheBath) {
    std::vector<float> cells(3 * 4 * 2);
    // The number of rows is not passed but follows from the buffer: 24 floats ÷ (3 × 4 columns) =
    // 2.
    marble_cells_band({}, 4, 0, cells);
    for (std::size_t i = 0; i < cells.size(); i += 3) {
        EXPECT_EQ(cells[i], 233.0f);
        EXPECT_EQ(cells[i + 1], 223.0f);
        EXPECT_EQ(cells[i + 2], 200.0f);
    }
    // A drop over the left samples of cell (0, 3): two of ink 1, two of the bath.
    const std::vector<MarbleOp> half{{MarbleKind::Drop, 0.3f, 0.25f, 3.5f, 1}};
    std::vector<float> cell(3);
    // The band starts at row 3, so the samples lie at y 3.25 and 3.75. Those at x 0.25 are 0.25
    // from the centre, inside the radius of 0.3; those at x 0.75 are 0.56 away.
    marble_cells_band(half, 1, 3, cell);
    EXPECT_FLOAT_EQ(cell[0], (36 + 233) / 2.0f);
}

TEST(Marbling, ASheetIsTheSameOnAnyNumberOfThreads) {
    const Frame one = render_marble_sheet(100, 70, 7, 1);
    EXPECT_EQ(render_marble_sheet(100, 70, 7, 2), one);
    // 70 rows do not divide evenly by 8, so the seams between threads fall in uneven places.
    EXPECT_EQ(render_marble_sheet(100, 70, 7, 8), one);
    for (std::uint32_t y = 0; y < 70; y += 7)
        for (std::uint32_t x = 0; x < 100; x += 5) ASSERT_EQ(one.pixel(x, y).a, 255);

    // One pixel high: every row samples the one cell row.
    const Frame thin = render_marble_sheet(1400, 1, 7, 2);
    EXPECT_EQ(thin.height(), 1u);
    EXPECT_EQ(thin.pixel(700, 0).a, 255);

    EXPECT_THROW(render_marble_sheet(1400, 40000, 7, 2), SheetFault);
}

TEST(Marbling, TheSheetOfSeedZeroMatchesItsGoldenPicture) {
    const Frame sheet = render_marble_sheet(280, 198, 0, 2);
    test::expect_golden(sheet, "marble-280x198-seed0.png", 2, 0.995);
}

class MarbleJobTest : public test::TestHome {
  protected:
    static constexpr std::uint32_t height = 3;  // a sheet quick to render

    std::filesystem::path cached() const {
        return data / "endpapers" / marble_file_name(255, height);
    }

    // Runs the job as its thread would and answers what it published.
    static std::optional<Frame> run_job(std::uint64_t seed, std::uint32_t h) {
        auto slot = std::make_shared<MarbleSlot>();
        render_marble_job(seed, h, slot);
        // The sheet is copied out before the lock is released. An empty answer means that the job
        // published no picture.
        std::lock_guard lock(slot->mutex);
        return slot->sheet;
    }
};

TEST_F(MarbleJobTest, ASheetIsRenderedOnceAndThenLoadedFromItsFile) {
    EXPECT_EQ(marble_file_name(255, 990), "00000000000000ff-1400x990-v1.png");
    EXPECT_EQ(marble_file_name(0x9e3779b97f4a7c15, 7), "9e3779b97f4a7c15-1400x7-v1.png");

    // The counter also holds renders of earlier tests, so only its change is compared.
    const std::uint64_t before = marble_renders();
    const std::optional<Frame> made = run_job(255, height);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->width(), 1400u);
    EXPECT_EQ(made->height(), height);
    EXPECT_EQ(marble_renders(), before + 1);
    ASSERT_TRUE(std::filesystem::exists(cached()));
    // Storing must leave no file of another kind behind, such as a half-written one.
    for (const auto& entry : std::filesystem::directory_iterator(data / "endpapers"))
        EXPECT_EQ(entry.path().extension(), ".png") << entry.path();

    const std::optional<Frame> loaded = run_job(255, height);
    EXPECT_EQ(marble_renders(), before + 1);
    EXPECT_EQ(loaded, made);
}

TEST_F(MarbleJobTest, AFileOfAnotherSizeOrCutShortIsRenderedAgain) {
    const std::optional<Frame> made = run_job(255, height);
    ASSERT_TRUE(made);
    const std::string good = test::read_file(cached());
    // This one decodes without error, so only a check of its size can turn it down.
    const Frame shorter = render_marble_sheet(1400, height - 1, 255, 1);
    const std::vector<std::string> bad{
        [&] {
            const auto bytes = *encode_png(shorter);
            return std::string(bytes.begin(), bytes.end());
        }(),
        good.substr(0, good.size() / 2),
        "not a picture",
    };
    for (const std::string& bytes : bad) {
        test::write_file(cached(), bytes);
        const std::uint64_t before = marble_renders();
        EXPECT_EQ(run_job(255, height), made);
        EXPECT_EQ(marble_renders(), before + 1);
        // The bad file is replaced, byte for byte as before, so both rendering and encoding must
        // be repeatable.
        EXPECT_EQ(test::read_file(cached()), good);
    }
}

TEST_F(MarbleJobTest, WithoutACacheTheSheetIsStillPublished) {
    // "endpapers" is a plain file: nothing can be stored.
    test::write_file(data / "endpapers", "in the way");
    EXPECT_TRUE(run_job(255, height));
    EXPECT_EQ(test::read_file(data / "endpapers"), "in the way");

    // No data folder at all: rendered, nothing written.
    ::unsetenv("QW_DATA_DIR");
    ::unsetenv("HOME");
    // The checks from here on are EXPECT, not ASSERT: a failure must not return before the
    // environment is put back.
    const std::uint64_t before = marble_renders();
    EXPECT_TRUE(run_job(256, height));
    EXPECT_EQ(marble_renders(), before + 1);
    EXPECT_FALSE(std::filesystem::exists(root / "home" / ".local"));
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("QW_DATA_DIR", data.c_str(), 1);
}

// An exception that left the job's thread would end the whole process, so it has to become a
// failed slot.
TEST_F(MarbleJobTest, ASheetTooLargeToMakeFailsItsSlotAndTheProgramRunsOn) {
    Painter painter(24.0f, false);
    start_marble_render(painter, 1, 40000);
    MarbleRender render;
    // The same call starts the render and asks how it stands. The bound of 5000 tries makes a job
    // that never answers fail the test instead of hanging it.
    for (int i = 0; i < 5000 && render.state == MarbleState::Pending; ++i) {
        std::this_thread::sleep_for(1ms);
        render = start_marble_render(painter, 1, 40000);
    }
    EXPECT_EQ(render.state, MarbleState::Failed);
    EXPECT_FALSE(std::filesystem::exists(data / "endpapers" / marble_file_name(1, 40000)));
}

}  // namespace
}  // namespace qw
