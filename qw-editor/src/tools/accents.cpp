/*
 * Matches a held letter to its row of accented forms and opens the chooser for it. The table holds
 * small letters only, so accent_choices looks a capital up by its small form and raises the
 * results again. hold_letter_for_accents tests the screen, the selection, the table and the text
 * before the cursor, and changes app.screen only when all of them pass. App::hold_for_accents
 * passes straight through to it.
 */
#include "qw/tools/accents.hpp"

#include <array>
#include <string_view>

#include "qw/app.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

struct AccentRow {
    char letter;
    std::array<std::string_view, 8> forms;  // empty past the row's end
};

// In the order offered.
constexpr std::array<AccentRow, 11> ACCENTS = {{
    {'a', {"à", "á", "â", "ä", "æ", "ã", "å", "ā"}},
    {'c', {"ç", "ć", "č"}},
    {'e', {"è", "é", "ê", "ë", "ē", "ė", "ę"}},
    {'i', {"î", "ï", "í", "ī", "į", "ì"}},
    {'l', {"ł"}},
    {'n', {"ñ", "ń"}},
    {'o', {"ô", "ö", "ò", "ó", "œ", "ø", "ō", "õ"}},
    {'s', {"ß", "ś", "š"}},
    {'u', {"û", "ü", "ù", "ú", "ū"}},
    {'y', {"ÿ"}},
    {'z', {"ž", "ź", "ż"}},
}};

// The character's only code point, or none when the text is not exactly one.
std::optional<char32_t> single(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const Utf8Char c = decode_utf8_at(text, 0);
    // Text such as “SS” decodes to a first character of one byte out of two, so it gives none.
    if (c.bytes != text.size()) return std::nullopt;
    return c.code_point;
}

}  // namespace

std::vector<std::string> accent_choices(char32_t character) {
    std::string typed;
    append_utf8(typed, character);
    const std::optional<char32_t> lower = single(to_lower(typed));
    const char32_t key = lower.value_or(character);
    // For “E” the small form “e” differs from what was typed, so the forms come back as capitals;
    // “e” equals its own small form and takes them as listed.
    const bool upper = lower && *lower != character;
    std::vector<std::string> out;
    for (const AccentRow& row : ACCENTS) {
        if (static_cast<char32_t>(row.letter) != key) continue;
        for (std::string_view form : row.forms) {
            if (form.empty()) break;
            if (!upper) {
                out.emplace_back(form);
                continue;
            }
            // ß has no single capital in ordinary case mapping, and the fallback below would put
            // the small letter among capitals.
            if (form == "ß") continue;
            const std::string big = to_upper(form);
            // A form whose capital is not exactly one code point is offered unchanged.
            out.push_back(single(big) ? big : std::string(form));
        }
    }
    return out;
}

bool hold_letter_for_accents(App& app, char32_t character) {
    // 1.
    if (const Screen::Accents* open = app.screen.get<Screen::Accents>())
        return open->character == character;
    // 2.
    if (!app.screen.is<Screen::Writing>() || (app.anchor && *app.anchor != app.cursor))
        return false;
    // 3.
    if (accent_choices(character).empty()) return false;
    // 4. The letter the first press typed stands just before the cursor.
    if (app.cursor.paragraph >= app.doc.paragraphs.size()) return false;
    const std::string text = app.doc.paragraphs[app.cursor.paragraph].text();
    std::string letter;
    append_utf8(letter, character);
    // Offsets here are bytes, so the letter's encoded size is what is stepped back over; an offset
    // past the paragraph's end is pulled in to it.
    const std::size_t end = std::min(app.cursor.offset, text.size());
    if (end < letter.size() || std::string_view(text).substr(end - letter.size(), letter.size()) != letter)
        return false;
    // 5.
    app.screen = Screen::Accents{0, character};
    return true;
}

bool App::hold_for_accents(char32_t character) {
    return hold_letter_for_accents(*this, character);
}

}  // namespace qw
