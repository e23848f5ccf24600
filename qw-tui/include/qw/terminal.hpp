#pragma once
// The in-memory terminal the cell interface draws into: two grids, a blank one handed to every
// draw pass, and a cursor cell shown when present.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "qw/cell_buffer.hpp"

namespace qw {

struct CellPosition {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    bool operator==(const CellPosition&) const = default;
};

// What one draw pass gets: the blank grid, its area and the cursor it may set.
struct TerminalFrame {
    CellBuffer& buffer;
    CellRect area;
    std::optional<CellPosition> cursor;

    void set_cursor(std::uint16_t x, std::uint16_t y) { cursor = CellPosition{x, y}; }
};

struct Terminal {
    Terminal(std::uint16_t columns, std::uint16_t rows, WidthRule width_rule);

    CellRect size() const { return buffers_[current_].area; }

    // Runs one draw pass on a blank grid; that grid then becomes the current one.
    template <class Draw>
    void draw(Draw&& draw_pass) {
        CellBuffer& next = buffers_[1 - current_];
        next.reset();
        TerminalFrame frame{next, next.area, std::nullopt};
        std::forward<Draw>(draw_pass)(frame);
        cursor = frame.cursor;
        current_ = 1 - current_;
    }

    // The grid of the last draw pass (blank before the first).
    const CellBuffer& cells() const { return buffers_[current_]; }
    // Cells that differ between the last two passes, in row order.
    std::vector<CellPosition> changed_cells() const;

    // Where the last pass put the cursor; it shows only when present.
    std::optional<CellPosition> cursor;

  private:
    std::array<CellBuffer, 2> buffers_;
    std::size_t current_ = 0;
};

}  // namespace qw
