// The writing screen lent to an App for the length of one view.
#include "qw/app.hpp"
#include "qw/view/writing_view.hpp"

namespace qw {

ScreenSwap::ScreenSwap(App& app)
    : app_(app), kept_(std::make_unique<Screen>(std::move(app.screen))) {
    app_.screen = Screen::Writing{};
}

ScreenSwap::~ScreenSwap() {
    app_.screen = std::move(*kept_);
}

}  // namespace qw
