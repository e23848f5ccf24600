// Stand-ins until the scrapbook screen is built: it takes no keys.
#include "qw/app.hpp"
#include "qw/view/screens.hpp"

namespace qw {

void open_scrapbook(App&) {}


DesktopAction handle_scrapbook_key(App&, const KeyEvent&) {
    return DesktopAction::none();
}

}  // namespace qw
