#pragma once
// The help held in the program: what each kind of piece is made of and does for the writer, and
// the keys of the help page.
#include <cstddef>
#include <span>
#include <string_view>

namespace qw {

struct HelpItem {
    std::string_view label;
    std::string_view description;
};

struct HelpGroup {
    std::string_view name;
    std::span<const HelpItem> items;
};

// The help of one kind of piece.
struct KindHelp {
    std::string_view name;
    std::string_view title;
    std::string_view introduction;
    std::span<const HelpGroup> groups;
};

// One row of a key table; an empty key makes a heading of the description.
struct KeyHelp {
    std::string_view key;
    std::string_view description;
};

// Novel, script, article, poems, journal, letter, in that order.
std::span<const KindHelp> kind_help_table();
std::span<const KeyHelp> writing_keys();
std::span<const KeyHelp> script_keys();
std::span<const KeyHelp> general_keys();
// The About paragraph of the help page.
std::string_view about_text();

}  // namespace qw
