// The names under which the usage statistics count visits to the screens.
#include <fmt/format.h>

#include "qw/app.hpp"
#include "qw/unicode.hpp"

namespace qw {

// A letter or an earlier version that is open decides the name before the screen is looked at, so
// the screens beneath them are not counted by their own names.
std::string App::usage_screen_name() const {
    if (letter_app) return "letter";
    if (writing_app) return "earlier version";
    struct Namer {
        const App& app;
        std::string operator()(const Screen::Writing&) const { return writing(); }
        std::string operator()(const Screen::Accents&) const { return writing(); }
        std::string operator()(const Screen::Closing&) const { return "leaving"; }
        std::string operator()(const Screen::Help&) const { return "guide"; }
        std::string operator()(const Screen::Reader&) const { return "what's new"; }
        std::string operator()(const Screen::Menu&) const {
            std::string_view title = app.menu ? std::string_view(app.menu->title) : "Menu";
            // The title is cut at its first colon or dash, whichever comes earlier, so only the
            // fixed part before it is counted: "Menu: abc" gives "menu" and "Settings — abc" gives
            // "menu: Settings". A mark that is missing gives npos, the largest value, so min
            // ignores it, and with neither the whole title stays.
            std::size_t cut = title.find(':');
            cut = std::min(cut, title.find("—"));
            title = trim_white_space(title.substr(0, cut));
            if (title == "Menu") return "menu";
            return fmt::format("menu: {}", title);
        }
        std::string operator()(const Screen::Outline&) const { return "outline"; }
        std::string operator()(const Screen::Scrapbook&) const { return "scrapbook"; }
        std::string operator()(const Screen::Field& f) const {
            std::string name = field_kind_text(f.kind);
            // What follows the bracket is left out of the name; without a bracket, find gives npos
            // and substr keeps everything.
            name = name.substr(0, name.find('('));
            return fmt::format("question: {}", name);
        }
        std::string operator()(const Screen::ReplaceCard&) const { return "find and replace"; }
        std::string operator()(const Screen::ReplacingOneByOne&) const {
            return "find and replace";
        }
        std::string operator()(const Screen::MacroKey&) const { return "macros"; }
        std::string operator()(const Screen::MacroName&) const { return "macros"; }
        std::string operator()(const Screen::Page&) const { return "printed page"; }
        std::string operator()(const Screen::QuickPaste&) const { return "quick paste"; }
        std::string operator()(const Screen::BroughtInBefore&) const { return "bringing in again"; }
        std::string operator()(const Screen::LetterPreview&) const { return "posting a letter"; }

        // A running tour wins over the desk and the piece, so its steps on the writing screen
        // count as "tour".
        std::string writing() const {
            if (app.tour) return "tour";
            return app.is_home ? "desk" : "writing";
        }
    };
    // std::visit needs an overload for each kind of screen, so a new kind doesn't compile until
    // Namer names it.
    return std::visit(Namer{*this}, screen.value);
}

}  // namespace qw
