#include "qw/app.hpp"
#include "qw/view/compose.hpp"
#include "qw/view/view.hpp"

namespace qw {

// The lock screen and the letter preview come with their own screens; until then every frame is
// the current screen's.
View App::view(std::size_t height) {
    view_height = height;
    visible_rows.clear();
    View v = compose_view_with_overlays(*this, height);
    if (view_hook) view_hook(v);
    return v;
}

}  // namespace qw
