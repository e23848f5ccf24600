#pragma once
// The App's screen and status message, kept while a builder shows another screen in their place
// and put back however the build ends.
#include <optional>
#include <string>

#include "qw/app.hpp"

namespace qw {

struct ScreenKept {
    App& app;
    Screen screen;
    std::optional<std::string> status;
    explicit ScreenKept(App& a) : app(a), screen(a.screen), status(a.status) {}
    ~ScreenKept() {
        app.screen = std::move(screen);
        app.status = std::move(status);
    }
    ScreenKept(const ScreenKept&) = delete;
    ScreenKept& operator=(const ScreenKept&) = delete;
};

}  // namespace qw
