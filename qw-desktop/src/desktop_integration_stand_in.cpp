// Stand-in until the AppImage's menu entry and icon are written: nothing is written.
#include "qw/desktop_integration.hpp"

namespace qw {

void integrate_with_desktop() {}

}  // namespace qw
