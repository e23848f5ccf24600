#pragma once
// What a test reads of a card drawn as the View's panel.
#include <string>
#include <string_view>
#include <vector>

#include "qw/unicode.hpp"
#include "qw/view/view.hpp"

namespace qw::test {

// The card's content lines without the frame ("│ ", " │") and their trailing blanks; the rules
// left out.
inline std::vector<std::string> contents(const View& view) {
    std::vector<std::string> out;
    if (!view.panel) return out;
    for (const ViewLine& line : view.panel->lines) {
        const std::string text = line.text();
        if (!text.starts_with("│ ")) continue;
        std::string_view inner(text);
        inner.remove_prefix(std::string_view("│ ").size());
        inner.remove_suffix(std::string_view(" │").size());
        out.emplace_back(trim_end(inner));
    }
    return out;
}

// The content lines joined, each followed by a space.
inline std::string joined(const View& view) {
    std::string all;
    for (const std::string& line : contents(view)) all += line + " ";
    return all;
}

}  // namespace qw::test
