// Stand-in until the title page card is built: its fields keep the prompt as it was.
#include "qw/app.hpp"

namespace qw {

void App::title_page_key(FieldKind kind, std::uint8_t contact_line, Field field, const KeyEvent&) {
    screen = Screen::Field{std::move(field), kind, contact_line};
}

}  // namespace qw
