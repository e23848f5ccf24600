#pragma once
// Marbled endpapers: a small simulation of marbling (drops of ink on a bath, combs drawn through
// it, a last wave) from a 64-bit seed, on a coarse grid of cells enlarged smoothly to the
// sheet. Each sheet is made on a thread of its own and kept as a PNG in the data folder's
// "endpapers", so later runs load it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "qw/frame.hpp"
#include "qw/painter.hpp"

namespace qw {

enum class MarbleKind : std::uint32_t { Drop = 0, TineLine = 1, Wave = 2 };

// One step of the recipe, in cells:
//   drop: p radius, q centre x, r centre y;
//   tine line: p the line's x, q the shift along y, r sharpness;
//   wave: p amplitude, q wavelength, r phase in radians.
struct MarbleOp {
    MarbleKind kind = MarbleKind::Drop;
    float p = 0;
    float q = 0;
    float r = 0;
    std::uint64_t colour = 0;  // drops only
};

// The bath (0), five inks and the speckles (6).
inline constexpr std::array<Rgb, 7> marble_palette{{{233, 223, 200},
                                                    {36, 58, 94},
                                                    {184, 138, 50},
                                                    {125, 46, 40},
                                                    {70, 99, 90},
                                                    {214, 196, 152},
                                                    {42, 36, 30}}};

// A 64-bit xorshift (13, 7, 17) from seed ^ 0x9e3779b97f4a7c15; each draw advances it first and
// answers its top 24 bits as a float in [0, 1).
struct MarbleRandom {
    std::uint64_t state;

    explicit MarbleRandom(std::uint64_t seed) : state(seed ^ second_marble_seed) {}
    float next();
};

// The cell grid of a sheet: s pixels a cell, gw × gh cells, the long side at most 560.
struct MarbleGrid {
    float cell = 1;
    std::uint32_t columns = 1;
    std::uint32_t rows = 1;
};
MarbleGrid marble_grid(std::uint32_t width, std::uint32_t height);

// The 654 steps for a grid, drawn from the seed.
std::vector<MarbleOp> marble_recipe(std::uint64_t seed, std::uint32_t columns, std::uint32_t rows);

// The palette index of a point, found by undoing the recipe from its last step.
std::uint64_t marble_colour_at(std::span<const MarbleOp> recipe, float x, float y);

// The same for eight points at once, walked side by side (each point's arithmetic as above, so
// each answer is the same): the steps' divisions and roots then overlap.
inline constexpr std::size_t marble_lanes = 8;
void marble_colours_at(std::span<const MarbleOp> recipe, const std::array<float, marble_lanes>& x,
                       const std::array<float, marble_lanes>& y,
                       std::array<std::uint64_t, marble_lanes>& colours);

// The cells (three floats each, red, green, blue) of the rows from first_row that `cells` holds.
void marble_cells_band(std::span<const MarbleOp> recipe, std::uint32_t columns,
                       std::size_t first_row, std::span<float> cells);

// Computes the whole grid in bands of rows_per_band rows, a thread of its own each (the bands
// are long; the kept band threads stay free for the frames). Throws BandFault.
void marble_bands(std::span<float> grid, std::size_t rows_per_band, std::uint32_t columns,
                  std::uint32_t rows, std::span<const MarbleOp> recipe);

// A size the rasteriser refuses for a sheet.
struct SheetFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A new opaque sheet. Throws SheetFault ("a sheet has a size") or BandFault.
Frame render_marble_sheet(std::uint32_t width, std::uint32_t height, std::uint64_t seed);
Frame render_marble_sheet(std::uint32_t width, std::uint32_t height, std::uint64_t seed,
                          std::size_t processors);

// "00000000000000ff-1400x990-v1.png" for seed 255 and height 990.
std::string marble_file_name(std::uint64_t seed, std::uint32_t height);

// The body of a sheet's thread: loads the sheet (seed, 1400 wide, height) from "endpapers", or
// renders it and stores it there, then publishes it into the slot. Throws what the render throws.
void render_marble_job(std::uint64_t seed, std::uint32_t height, std::shared_ptr<MarbleSlot> slot);

// Sheets rendered so far by this process (loaded ones not counted).
std::uint64_t marble_renders();

}  // namespace qw
