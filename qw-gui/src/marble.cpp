/*
 * Makes a marbled picture from a seed and keeps it on disk as a PNG. The seed is expanded into an
 * ordered list of operations (drops, comb strokes, a wave), and the colour of a point is found by
 * undoing that list from its last entry back to the drop that covers it. This is done on a coarse
 * grid, in bands of rows, and the grid is then enlarged to pixels. A job first tries the cached
 * file, renders and stores the sheet if that fails, and hands the result to its slot either way.
 */
#include "qw/marble.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <numbers>
#include <optional>
#include <system_error>

#include "qw/app.hpp"
#include "qw/length.hpp"
#include "qw/png.hpp"
#include "qw/row_bands.hpp"

namespace qw {
namespace {

namespace fs = std::filesystem;

// The long side of the grid in cells: one cell per 2.5 pixels of a 1400-pixel sheet.
constexpr float longest_grid_side = 560.0f;

// Counts finished renders only: a sheet loaded from the cache, or a render that throws, leaves it
// unchanged. Atomic, so renders on different threads can each add to it.
std::atomic<std::uint64_t> renders{0};

// Rounds before narrowing, so 127.6 gives 128 where a plain cast would cut it to 127. The clamp
// keeps the value inside the range of a byte.
std::uint8_t channel_byte(float v) {
    return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f));
}

// The cached sheet, when the file holds a picture of exactly 1400 × height. The header is read
// first, so a file of any other size is never decoded.
std::optional<Frame> load_sheet(const fs::path& file, std::uint32_t height) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    // 24 bytes reach just past the width and height in a PNG: 8 of signature, 8 of chunk length
    // and type, then 4 for each side.
    std::vector<unsigned char> bytes(24);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), 24)) return std::nullopt;
    const std::optional<PngSize> size = png_size(bytes);
    if (!size || size->width != marble_sheet_width || size->height != height) return std::nullopt;
    std::error_code ec;
    const std::uintmax_t size_bytes = fs::file_size(file, ec);
    // Keeps the subtraction of 24 below from wrapping around if the file is now shorter than what
    // was already read.
    if (ec || size_bytes < bytes.size()) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(size_bytes));
    // The resize kept the first 24 bytes and the stream stands just after them, so only the rest
    // is read, into its place behind the header.
    if (!in.read(reinterpret_cast<char*>(bytes.data() + 24),
                 static_cast<std::streamsize>(bytes.size() - 24)))
        return std::nullopt;
    std::optional<Frame> sheet = decode_png(bytes);
    // The earlier check saw only the header; this one holds the decoded picture to the same size,
    // which callers rely on.
    if (!sheet || sheet->width() != marble_sheet_width || sheet->height() != height)
        return std::nullopt;
    return sheet;
}

// Written under ".part" and then renamed, so a reader never finds half a sheet. Any failure
// leaves the cache without it: the sheet is made again next time.
void store_sheet(const fs::path& folder, const fs::path& file, const fs::path& part,
                 const Frame& sheet) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return;
    const std::optional<std::vector<unsigned char>> bytes = encode_png(sheet);
    if (!bytes) return;
    bool written = false;
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes->data()),
                  static_cast<std::streamsize>(bytes->size()));
        // Closed before the state is tested, because buffered bytes may be written only now and a
        // full disk would show up here. A file that failed to open also ends with the stream in a
        // failed state.
        out.close();
        written = static_cast<bool>(out);
    }
    if (written) fs::rename(part, file, ec);
    // Clears away the partial file after a failed write or rename. The error code passed in keeps
    // a failed removal from throwing, and its result is ignored.
    if (!written || ec) fs::remove(part, ec);
}

}  // namespace

// An xorshift step on 64 bits, so the state must never be zero: zero would map to itself and every
// draw would be 0. The top 24 bits fit a float exactly, so the result lies in [0, 1) and cannot
// round up to 1; a top part of 2^23 gives 0.5.
float MarbleRandom::next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<float>(state >> 40) * 0x1p-24f;
}

// Both sides share one cell size, so cells stay square. A 1400 × 900 sheet has cells of 2.5 pixels
// and a grid of 560 × 360; a 300 × 200 one is held at 1 pixel a cell, giving 300 × 200. Sides
// round up so a partly filled last cell still counts, and there is at least one cell each way.
MarbleGrid marble_grid(std::uint32_t width, std::uint32_t height) {
    MarbleGrid grid;
    grid.cell = std::fmax(1.0f, static_cast<float>(std::max(width, height)) / longest_grid_side);
    auto cells = [&](std::uint32_t side) {
        return std::max<std::uint32_t>(
            saturating_cast<std::uint32_t>(std::ceil(static_cast<float>(side) / grid.cell)), 1);
    };
    grid.columns = cells(width);
    grid.rows = cells(height);
    return grid;
}

// Lengths are in grid cells, scaled from the grid's sides. The order of the list is the order in
// which the operations are laid down, and the colour walks read it backwards. The meaning of p, q
// and r depends on the kind: radius and centre for a drop; line, pull and falloff for a tine;
// amplitude, period and phase for a wave.
std::vector<MarbleOp> marble_recipe(std::uint64_t seed, std::uint32_t columns, std::uint32_t rows) {
    MarbleRandom random(seed);
    const auto gw = static_cast<float>(columns);
    const auto gh = static_cast<float>(rows);
    const auto m = static_cast<float>(std::min(columns, rows));
    std::vector<MarbleOp> recipe;
    // 420 drops, 3 rings in each of the 47 drops where i is a multiple of 9 (141), 30 small drops,
    // 13 and 49 comb lines and one wave make 654.
    recipe.reserve(654);

    // Drops of the five inks; every ninth carries rings of the next colours inside it.
    for (std::uint64_t i = 0; i < 420; ++i) {
        // Named one by one to fix the order of the draws. Adding, removing or reordering a draw
        // changes everything after it for the same seed.
        const float u1 = random.next();
        const float u2 = random.next();
        const float u3 = random.next();
        const float x = u1 * gw;
        const float y = u2 * gh;
        const float radius = (u3 * 0.05f + 0.02f) * m;
        recipe.push_back({MarbleKind::Drop, radius, x, y, i % 5 + 1});
        if (i % 9 == 0) {
            // Rings go in after their outer drop, so each pushes the earlier ones outward. For i =
            // 0 the colours from the outside in are 1, 2, 3, 4, with edges at about 1.43, 1.02,
            // 0.66 and 0.34 of the radius before later operations move them.
            recipe.push_back({MarbleKind::Drop, 0.78f * radius, x, y, (i + 1) % 5 + 1});
            recipe.push_back({MarbleKind::Drop, 0.56f * radius, x, y, (i + 2) % 5 + 1});
            recipe.push_back({MarbleKind::Drop, 0.34f * radius, x, y, (i + 3) % 5 + 1});
        }
    }
    // Small drops of colour 6, laid over the inks. With a shorter side of 360 cells their radius
    // runs from 1.44 to 4.32 cells.
    for (int i = 0; i < 30; ++i) {
        const float u1 = random.next();
        const float u2 = random.next();
        const float u3 = random.next();
        recipe.push_back({MarbleKind::Drop, (u3 * 0.008f + 0.004f) * m, u1 * gw, u2 * gh, 6});
    }
    // A coarse comb drawn up and down in turn, then a fine one.
    for (int i = 0; i <= 12; ++i)
        recipe.push_back({MarbleKind::TineLine, static_cast<float>(i) * gw / 12.0f,
                          (i % 2 == 0 ? 0.12f : -0.12f) * gh, gw / 24.0f, 0});
    // All 49 lines pull the same way. The falloff is 0.35 of the gap between lines, so halfway
    // between two lines one line's pull has dropped to 0.35 / 0.85, about 41 %.
    for (int i = 0; i <= 48; ++i)
        recipe.push_back({MarbleKind::TineLine, static_cast<float>(i) * gw / 48.0f, 0.035f * gh,
                          0.35f * gw / 48.0f, 0});
    const float phase = random.next() * 6.0f;
    recipe.push_back({MarbleKind::Wave, 0.012f * gw, 0.3f * gh, phase, 0});
    return recipe;
}

// Follows one point back through the recipe, undoing the last operation first; 0 means that no
// drop covers it. The formulas match those in marble_colours_at, so a change to one belongs in
// both.
std::uint64_t marble_colour_at(std::span<const MarbleOp> recipe, float x, float y) {
    constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;
    for (std::size_t i = recipe.size(); i-- > 0;) {
        const MarbleOp& op = recipe[i];
        switch (op.kind) {
            case MarbleKind::Wave:
                x -= op.p * std::sin(two_pi * y / op.q + op.r);
                break;
            case MarbleKind::TineLine:
                // The shift depends on x alone, which a tine leaves unchanged, so subtracting it
                // undoes the stroke exactly. It is the full q on the line and half of it at
                // distance r.
                y -= op.q * op.r / (std::fabs(x - op.p) + op.r);
                break;
            case MarbleKind::Drop: {
                // Each drop pushed what lay around it outward: a point outside it came from
                // nearer its centre.
                const float dx = x - op.q;
                const float dy = y - op.r;
                const float d2 = dx * dx + dy * dy;
                const float r2 = op.p * op.p;
                // Past this test d2 is at least r2, so for a drop with a positive radius the
                // division is by a nonzero number and the root's argument is never negative. With
                // radius 3, a point at distance 5 gets f = 0.8 and goes back to distance 4.
                if (r2 > d2) return op.colour;
                const float f = std::sqrt(1.0f - r2 / d2);
                x = op.q + dx * f;
                y = op.r + dy * f;
                break;
            }
        }
    }
    return 0;
}

// The same backward walk for a whole group of points, taking each operation across all lanes
// before moving to the next. Lanes still open when the recipe runs out keep colour 0.
void marble_colours_at(std::span<const MarbleOp> recipe, const std::array<float, marble_lanes>& x0,
                       const std::array<float, marble_lanes>& y0,
                       std::array<std::uint64_t, marble_lanes>& colours) {
    constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;
    constexpr std::size_t n = marble_lanes;
    std::array<float, n> x = x0;
    std::array<float, n> y = y0;
    // A point that has found its drop is left alone; the walk ends when all have.
    std::array<bool, n> open;
    open.fill(true);
    colours.fill(0);
    std::size_t remaining = n;
    for (std::size_t i = recipe.size(); i-- > 0 && remaining > 0;) {
        const MarbleOp& op = recipe[i];
        switch (op.kind) {
            case MarbleKind::Wave:
                for (std::size_t k = 0; k < n; ++k)
                    if (open[k]) x[k] -= op.p * std::sin(two_pi * y[k] / op.q + op.r);
                break;
            case MarbleKind::TineLine:
                for (std::size_t k = 0; k < n; ++k)
                    if (open[k]) y[k] -= op.q * op.r / (std::fabs(x[k] - op.p) + op.r);
                break;
            case MarbleKind::Drop: {
                const float r2 = op.p * op.p;
                for (std::size_t k = 0; k < n; ++k) {
                    if (!open[k]) continue;
                    const float dx = x[k] - op.q;
                    const float dy = y[k] - op.r;
                    const float d2 = dx * dx + dy * dy;
                    if (r2 > d2) {
                        colours[k] = op.colour;
                        open[k] = false;
                        --remaining;
                        continue;
                    }
                    const float f = std::sqrt(1.0f - r2 / d2);
                    x[k] = op.q + dx * f;
                    y[k] = op.r + dy * f;
                }
                break;
            }
        }
    }
}

// Fills one band with three floats a cell, each the mean of four samples. Positions are counted
// from the grid's first row, so the values do not depend on how the grid is cut into bands.
void marble_cells_band(std::span<const MarbleOp> recipe, std::uint32_t columns,
                       std::size_t first_row, std::span<float> cells) {
    constexpr float corners[4][2] = {
        {0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}};
    // Four lanes serve one cell, so marble_lanes must be at least 4; otherwise this would be 0 and
    // the loop would not advance.
    constexpr std::size_t cells_at_once = marble_lanes / 4;
    const std::size_t count = cells.size() / 3;
    for (std::size_t i = 0; i < count; i += cells_at_once) {
        // The four samples of each cell; lanes past the band's last cell repeat it.
        std::array<float, marble_lanes> x{};
        std::array<float, marble_lanes> y{};
        for (std::size_t lane = 0; lane < marble_lanes; ++lane) {
            // With 16 lanes and 6 cells, say, the second group works cells 4, 5, 5, 5; the copying
            // loop below stops at the count and drops the repeats.
            const std::size_t cell = std::min(i + lane / 4, count - 1);
            x[lane] = static_cast<float>(cell % columns) + corners[lane % 4][0];
            y[lane] = static_cast<float>(first_row + cell / columns) + corners[lane % 4][1];
        }
        std::array<std::uint64_t, marble_lanes> found{};
        marble_colours_at(recipe, x, y, found);
        for (std::size_t c = 0; c < cells_at_once && i + c < count; ++c) {
            float red = 0;
            float green = 0;
            float blue = 0;
            for (std::size_t k = 0; k < 4; ++k) {
                const Rgb colour = marble_palette[std::min<std::uint64_t>(found[4 * c + k], 6)];
                red += 0.25f * static_cast<float>(colour.r);
                green += 0.25f * static_cast<float>(colour.g);
                blue += 0.25f * static_cast<float>(colour.b);
            }
            cells[3 * (i + c)] = red;
            cells[3 * (i + c) + 1] = green;
            cells[3 * (i + c) + 2] = blue;
        }
    }
}

void marble_bands(std::span<float> grid, std::size_t rows_per_band, std::uint32_t columns,
                  std::uint32_t rows, std::span<const MarbleOp> recipe) {
    run_row_bands(
        grid, rows_per_band, std::size_t{columns} * 3, rows,
        [&](std::size_t, std::size_t first_row, std::span<float> cells) {
            marble_cells_band(recipe, columns, first_row, cells);
        },
        BandThreads::Own);
}

// Uses every processor reported; the number affects only how the rows are split, not the picture.
Frame render_marble_sheet(std::uint32_t width, std::uint32_t height, std::uint64_t seed) {
    return render_marble_sheet(width, height, seed, processor_count());
}

Frame render_marble_sheet(std::uint32_t width, std::uint32_t height, std::uint64_t seed,
                          std::size_t processors) {
    // Every pixel is written below.
    std::optional<Frame> sheet = Frame::make_for_overwrite(width, height);
    if (!sheet) throw SheetFault("a sheet has a size");
    const MarbleGrid grid = marble_grid(width, height);
    const std::vector<MarbleOp> recipe = marble_recipe(seed, grid.columns, grid.rows);
    std::vector<float> cells(std::size_t{grid.columns} * grid.rows * 3);
    const BandPlan plan = band_plan(BandWork::Marbling, processors, grid.rows);
    marble_bands(cells, plan.rows_per_band, grid.columns, grid.rows, recipe);

    // Enlarged bilinearly between cell centres, the edges held.
    const auto last_column = static_cast<std::int64_t>(grid.columns) - 1;
    const auto last_row = static_cast<std::int64_t>(grid.rows) - 1;
    struct Column {
        std::size_t left, right;
        float f;
    };
    // The horizontal positions are the same for every row, so they are worked out once.
    std::vector<Column> columns(width);
    for (std::uint32_t x = 0; x < width; ++x) {
        // The centre of cell i lies at i + 0.5 cells, hence the half taken off. With cells of 2.5
        // pixels, x = 5 gives 1.5: halfway between cells 1 and 2. At x = 0 it gives -0.5, whose
        // floor is -1, so the index is signed until clamped; both neighbours are then cell 0 and
        // the fraction has no effect.
        const float gx = static_cast<float>(x) / grid.cell - 0.5f;
        const float x0 = std::floor(gx);
        const auto i = static_cast<std::int64_t>(x0);
        columns[x] = {static_cast<std::size_t>(std::clamp<std::int64_t>(i, 0, last_column)),
                      static_cast<std::size_t>(std::clamp<std::int64_t>(i + 1, 0, last_column)),
                      gx - x0};
    }
    for (std::uint32_t y = 0; y < height; ++y) {
        const float gy = static_cast<float>(y) / grid.cell - 0.5f;
        const float y0 = std::floor(gy);
        const float fy = gy - y0;
        const auto j = static_cast<std::int64_t>(y0);
        const float* top_row =
            cells.data() +
            static_cast<std::size_t>(std::clamp<std::int64_t>(j, 0, last_row)) * grid.columns * 3;
        const float* bottom_row =
            cells.data() + static_cast<std::size_t>(std::clamp<std::int64_t>(j + 1, 0, last_row)) *
                               grid.columns * 3;
        std::uint32_t* out = sheet->row(y);
        for (std::uint32_t x = 0; x < width; ++x) {
            const Column& col = columns[x];
            std::uint8_t rgb[3];
            for (std::size_t k = 0; k < 3; ++k) {
                const float c00 = top_row[3 * col.left + k];
                const float c10 = top_row[3 * col.right + k];
                const float c01 = bottom_row[3 * col.left + k];
                const float c11 = bottom_row[3 * col.right + k];
                const float top = c00 + (c10 - c00) * col.f;
                const float bottom = c01 + (c11 - c01) * col.f;
                rgb[k] = channel_byte(top + (bottom - top) * fy);
            }
            out[x] = Frame::pack({rgb[0], rgb[1], rgb[2], 255});
        }
    }
    ++renders;
    return std::move(*sheet);
}

// Seed 255 and height 900 give "00000000000000ff-1400x900-v1.png". load_sheet compares only the
// size, so if the drawing changes while the name stays the same, old files will still be used.
std::string marble_file_name(std::uint64_t seed, std::uint32_t height) {
    return fmt::format("{:016x}-{}x{}-v1.png", seed, marble_sheet_width, height);
}

// Without a cache folder the sheet is rendered and published but not stored. The slot is held by
// shared pointer, so it lives at least until the job has published.
void render_marble_job(std::uint64_t seed, std::uint32_t height, std::shared_ptr<MarbleSlot> slot) {
    const std::optional<fs::path> folder = endpapers_path();
    fs::path file;
    std::optional<Frame> sheet;
    if (folder) {
        file = *folder / marble_file_name(seed, height);
        sheet = load_sheet(file, height);
    }
    if (!sheet) {
        // The two sheets render beside the writing's first frames: each on a quarter of the
        // processors, so that together they leave half to the window and the layout.
        sheet = render_marble_sheet(marble_sheet_width, height, seed,
                                    std::max<std::size_t>(1, processor_count() / 4));
        if (folder) {
            // The same name with ".png" replaced, in the same folder, so the rename does not have
            // to cross file systems.
            fs::path part = file;
            part.replace_extension(".part");
            store_sheet(*folder, file, part, *sheet);
        }
    }
    slot->publish(std::move(*sheet));
}

std::uint64_t marble_renders() {
    return renders.load();
}

}  // namespace qw
