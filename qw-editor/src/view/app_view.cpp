#include "qw/app.hpp"
#include "qw/view/view.hpp"

namespace qw {

View App::view(std::size_t height) {
    view_height = height;
    visible_rows.clear();
    View v;
    v.width = chars_per_line;
    v.rows.assign(height, ViewLine::blank());
    if (view_hook) view_hook(v);
    return v;
}

}  // namespace qw
