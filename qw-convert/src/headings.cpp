#include "qw/headings.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "unicode.hpp"

namespace qw {

namespace {

bool is_break_glyph(char32_t c) {
    switch (c) {
        case U'#':
        case U'*':
        case U'\u00B7':
        case U'\u2022':
        case U'\u2042':
        case U'\u25C6':
        case U'\u2619':
        case U'\u2766':
        case U'\u2767':
        case U'\u2E3B':
            return true;
        default:
            return false;
    }
}

bool is_break_filler(char32_t c) {
    return c == U' ' || c == U'-' || c == U'.' || c == U'~' || c == U'\u2013' || c == U'\u2014';
}

bool cuts_heading(char32_t c) {
    return is_white_space(c) || c == U',' || c == U'.' || c == U':' || c == U'\u2013' ||
           c == U'\u2014';
}

constexpr std::array<std::string_view, 27> CARDINALS = {
    "one",     "two",     "three",     "four",     "five",     "six",      "seven",
    "eight",   "nine",    "ten",       "eleven",   "twelve",   "thirteen", "fourteen",
    "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty",   "thirty",
    "forty",   "fifty",   "sixty",     "seventy",  "eighty",   "ninety"};

constexpr std::array<std::string_view, 20> ORDINALS = {
    "first",     "second",    "third",       "fourth",     "fifth",      "sixth",      "seventh",
    "eighth",    "ninth",     "tenth",       "eleventh",   "twelfth",    "thirteenth", "fourteenth",
    "fifteenth", "sixteenth", "seventeenth", "eighteenth", "nineteenth", "twentieth"};

bool is_cardinal(std::string_view word) {
    return std::find(CARDINALS.begin(), CARDINALS.end(), word) != CARDINALS.end();
}

}  // namespace

bool is_scene_break_line(std::string_view line) {
    if (line.size() >= 40) return false;
    bool glyph = false;
    std::size_t i = 0;
    while (i < line.size()) {
        const char32_t c = uni::next_char(line, i);
        if (is_break_glyph(c)) {
            glyph = true;
        } else if (!is_break_filler(c)) {
            return false;
        }
    }
    return glyph;
}

std::uint8_t classify_heading_line(std::string_view line) {
    if (line.size() > 120) return NOT_A_HEADING;
    std::string_view keyword;
    std::string_view number;
    bool first = true;
    std::size_t piece_start = 0;
    std::size_t i = 0;
    auto take = [&](std::size_t end) {
        const std::string_view piece = line.substr(piece_start, end - piece_start);
        if (first) {
            keyword = piece;
            first = false;
            return false;
        }
        if (piece.empty()) return false;
        number = piece;
        return true;
    };
    bool done = false;
    while (i < line.size() && !done) {
        const std::size_t at = i;
        if (cuts_heading(uni::next_char(line, i))) {
            done = take(at);
            piece_start = i;
        }
    }
    if (!done) take(line.size());

    const std::string key = uni::to_lower(keyword);
    if (key == "book" || key == "part" || key == "volume") {
        return parse_number(number) ? 1 : NOT_A_HEADING;
    }
    if (key == "chapter") return parse_number(number) ? 2 : NOT_A_HEADING;
    if (key == "prologue" || key == "epilogue" || key == "prelude" || key == "finale" ||
        key == "conclusion") {
        return line.size() <= 39 ? 2 : NOT_A_HEADING;
    }
    return NOT_A_HEADING;
}

bool parse_number(std::string_view word) {
    const std::string w = uni::to_lower(word);
    if (w.empty()) return false;
    if (std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; })) return true;
    if (std::all_of(w.begin(), w.end(), [](char c) {
            return c == 'c' || c == 'd' || c == 'i' || c == 'l' || c == 'm' || c == 'v' || c == 'x';
        })) {
        return true;
    }
    if (is_cardinal(w) || std::find(ORDINALS.begin(), ORDINALS.end(), w) != ORDINALS.end()) {
        return true;
    }
    if (w.find('-') == std::string::npos) return false;
    std::string_view rest = w;
    while (true) {
        const std::size_t dash = rest.find('-');
        if (!is_cardinal(rest.substr(0, dash))) return false;
        if (dash == std::string_view::npos) return true;
        rest.remove_prefix(dash + 1);
    }
}

}  // namespace qw
