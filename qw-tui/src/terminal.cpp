/*
 * Builds the two equally sized grids that draw passes alternate between, and compares them cell by
 * cell to find what the last pass changed.
 */
#include "qw/terminal.hpp"

namespace qw {

Terminal::Terminal(std::uint16_t columns, std::uint16_t rows, WidthRule width_rule)
    : buffers_{CellBuffer({0, 0, columns, rows}, width_rule),
               CellBuffer({0, 0, columns, rows}, width_rule)} {}

std::vector<CellPosition> Terminal::changed_cells() const {
    const CellBuffer& now = buffers_[current_];
    const CellBuffer& before = buffers_[1 - current_];
    std::vector<CellPosition> changed;
    // Both grids start at 0,0, so the index alone gives the position: width 5, index 8 is column
    // 3, row 1.
    for (std::size_t i = 0; i < now.cells.size(); ++i)
        if (now.cells[i] != before.cells[i])
            changed.push_back({static_cast<std::uint16_t>(i % now.area.width),
                               static_cast<std::uint16_t>(i / now.area.width)});
    return changed;
}

}  // namespace qw
