// What a typed line is recognised as when Enter ends it.
#include "qw/edit/kind_recognition.hpp"

#include <algorithm>
#include <array>

#include "qw/app.hpp"
#include "qw/headings.hpp"
#include "qw/preset.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

using K = ParagraphKind;

// Longer lines are action, not a cue or a transition.
constexpr std::size_t screenplay_line_chars = 40;
// Longer lines are prose, not a heading or a salutation.
constexpr std::size_t heading_line_chars = 60;
// A cue names a speaker in a few words.
constexpr std::size_t cue_words = 4;

constexpr std::array<std::string_view, 13> transitions = {
    "CUT TO:",       "FADE TO:",      "WIPE TO:",      "FADE OUT",     "FADE IN:",
    "TIME CUT:",     "FADE OUT.",     "DISSOLVE TO:",  "JUMP CUT TO:", "CUT BACK TO:",
    "SMASH CUT TO:", "MATCH CUT TO:", "FADE TO BLACK."};

constexpr std::array<std::string_view, 12> closings = {"yours",
                                                       "love",
                                                       "kind regards",
                                                       "warm regards",
                                                       "with love",
                                                       "yours ever",
                                                       "yours truly",
                                                       "best wishes",
                                                       "all my love",
                                                       "yours sincerely",
                                                       "yours faithfully",
                                                       "with best wishes"};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

bool ends_sentence(char c) {
    return c == '.' || c == '!' || c == '?' || c == ',' || c == ';';
}

bool may_begin_title(std::string_view rest) {
    for (std::string_view mark : {"\u2014", "\u2013", "-", ":", "."}) {
        if (rest.starts_with(mark)) return true;
    }
    return false;
}

// The text cut at its first two white-space characters: the first word, the second and the rest.
std::array<std::string_view, 3> split_two(std::string_view text) {
    std::array<std::string_view, 3> pieces;
    std::size_t piece = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size() && piece < 2;) {
        const Utf8Char c = decode_utf8_at(text, i);
        if (is_white_space(c.code_point)) {
            pieces[piece++] = text.substr(start, i - start);
            start = i + c.bytes;
        }
        i += c.bytes;
    }
    pieces[piece] = text.substr(start);
    return pieces;
}

std::optional<K> recognise_screenplay(std::string_view text) {
    if (char_count(text) > screenplay_line_chars) return std::nullopt;
    if (listed(transitions, to_upper(text))) return K::Transition;
    if (is_all_capitals(text) && text.size() > 2 && text.ends_with("TO:")) return K::Transition;
    const std::string_view name = trim_white_space(text.substr(0, text.find('(')));
    if (is_all_capitals(name) && split_white_space(name).size() <= cue_words &&
        name.find(':') == std::string_view::npos && !ends_sentence(name.back())) {
        return K::Character;
    }
    return std::nullopt;
}

std::optional<K> recognise_prose(std::string_view text, bool article) {
    if (is_scene_break_line(text)) return K::SceneBreak;
    if (article) return std::nullopt;
    const auto [first, second, rest] = split_two(text);
    const bool second_ends_number =
        second.ends_with(',') || second.ends_with('.') || second.ends_with(':');
    // A sentence that merely begins with a heading word and a number is not a heading.
    if (!rest.empty() && !second_ends_number && !may_begin_title(rest)) return std::nullopt;
    const std::uint8_t heading = classify_heading_line(text);
    if (heading == NOT_A_HEADING || char_count(text) > heading_line_chars) return std::nullopt;
    if (heading == 1) return K::Part;
    if (heading == 2) return K::Chapter;
    return std::nullopt;
}

std::optional<K> recognise_letter(std::string_view text) {
    if (text.size() > 4 && text.starts_with("Dear ") && char_count(text) <= heading_line_chars) {
        return K::Salutation;
    }
    std::string_view bare = text;
    while (!bare.empty() && (bare.back() == '.' || bare.back() == ',')) bare.remove_suffix(1);
    if (listed(closings, to_lower(bare))) return K::Closing;
    return std::nullopt;
}

}  // namespace

bool is_all_capitals(std::string_view text) {
    bool letter = false;
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8_at(text, i);
        i += c.bytes;
        const char32_t cp = c.code_point;
        const bool ascii_letter = (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
        if (!ascii_letter && !is_alphabetic(cp)) continue;
        letter = true;
        if (!(cp >= 'A' && cp <= 'Z') && !is_uppercase(cp)) return false;
    }
    return letter;
}

std::optional<ParagraphKind> recognise_kind(const App& app, std::size_t paragraph) {
    const Preset& preset = app.preset();
    const Paragraph& p = app.doc.paragraphs[paragraph];
    const std::string text = p.text();
    if (preset.screenplay) {
        if (p.kind != K::Body && p.kind != K::Action) return std::nullopt;
        return recognise_screenplay(text);
    }
    if (p.kind != K::Body) return std::nullopt;
    if (preset.letter) return recognise_letter(text);
    return recognise_prose(text, preset.article);
}

}  // namespace qw
