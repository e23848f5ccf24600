/*
 * Records path steps as an operation list and a point list that must grow together, since readers
 * find an operation's points only by counting through those before it.
 */
#include "qw/path.hpp"

namespace qw {

void Path::move_to(double x, double y) {
    ops.push_back(Op::Move);
    points.push_back({x, y});
}

void Path::line_to(double x, double y) {
    ops.push_back(Op::Line);
    points.push_back({x, y});
}

void Path::curve_to(double x1, double y1, double x2, double y2, double x3, double y3) {
    ops.push_back(Op::Cubic);
    points.push_back({x1, y1});
    points.push_back({x2, y2});
    points.push_back({x3, y3});
}

void Path::close() {
    ops.push_back(Op::Close);
}

}  // namespace qw
