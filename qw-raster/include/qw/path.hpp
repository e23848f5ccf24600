#pragma once
// A path of moves, lines, cubic curves and closes, kept as plain points so that it can be read,
// cached and applied to the rasteriser under any transform.
#include <cstdint>
#include <vector>

namespace qw {

struct PathPoint {
    double x = 0;
    double y = 0;
    bool operator==(const PathPoint&) const = default;
};

struct Path {
    enum class Op : std::uint8_t { Move, Line, Cubic, Close };
    std::vector<Op> ops;
    std::vector<PathPoint> points;  // one for Move and Line, three for Cubic, none for Close

    void move_to(double x, double y);
    void line_to(double x, double y);
    void curve_to(double x1, double y1, double x2, double y2, double x3, double y3);
    void close();
    bool empty() const { return ops.empty(); }

    bool operator==(const Path&) const = default;
};

}  // namespace qw
