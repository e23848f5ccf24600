// The outline screen's builder comes with its own tools; until then it shows the card backdrop.
#include "qw/app.hpp"
#include "qw/tools/card.hpp"
#include "qw/view/compose.hpp"
#include "qw/view/writing_view.hpp"

namespace qw {

View outline_view_text(App& app, std::size_t height) {
    return card_backdrop(app, height);
}

}  // namespace qw
