// Stand-in until kind recognition is built whole: the rules Enter relies on, with capitals told
// by ASCII alone.
#include "qw/edit/kind_recognition.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "qw/app.hpp"
#include "qw/headings.hpp"
#include "qw/storage/text.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

// Compared with text already put through `ascii_upper`, so entries must be in capitals. The array
// size must match the number of entries: a spare slot would be an empty view, and an empty
// paragraph would then match it.
constexpr std::array<std::string_view, 13> transitions = {
    "CUT TO:",       "FADE TO:",      "WIPE TO:",      "FADE OUT",     "FADE IN:",
    "TIME CUT:",     "FADE OUT.",     "DISSOLVE TO:",  "JUMP CUT TO:", "CUT BACK TO:",
    "SMASH CUT TO:", "MATCH CUT TO:", "FADE TO BLACK."};

// Entries are lower case and carry no final comma or full stop, because `letter_kind` lowers the
// text and strips those marks before it compares.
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

std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Signs that are not letters are passed over, so "ROOM 12" passes, while text without a letter
// fails. A letter outside A to Z fails even when it is a capital, as in "ÉVA".
bool is_all_capitals(std::string_view text) {
    bool letter = false;
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8_at(text, i);
        i += c.bytes;
        if (!is_alphabetic(c.code_point)) continue;
        letter = true;
        if (!(c.code_point >= U'A' && c.code_point <= U'Z')) return false;
    }
    return letter;
}

std::size_t word_count_of(std::string_view text) {
    std::size_t words = 0;
    bool in_word = false;
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8_at(text, i);
        i += c.bytes;
        const bool white = is_white_space(c.code_point);
        // A word is counted at its first character, so runs of white space and spaces at either
        // end add nothing.
        if (!white && !in_word) ++words;
        in_word = !white;
    }
    return words;
}

std::optional<ParagraphKind> screenplay_kind(std::string_view text) {
    if (char_count(text) > 40) return {};
    const std::string upper = ascii_upper(text);
    if (std::find(transitions.begin(), transitions.end(), upper) != transitions.end()) {
        return ParagraphKind::Transition;
    }
    // Catches transitions outside the list, such as "IRIS TO:". The text is tested as typed, so
    // "iris to:" fails here, though "cut to:" has already matched the list through its upper-case
    // copy.
    if (is_all_capitals(text) && text.size() > 2 && text.ends_with("TO:")) {
        return ParagraphKind::Transition;
    }
    // Only what stands before a bracket is judged, so "MARY (on the phone)" is tested as "MARY".
    // Without a bracket `find` gives npos and the whole text is taken.
    const std::string_view name = trim_white_space(text.substr(0, text.find('(')));
    // The test for an empty name must come before `name.back()`, which has no meaning on an empty
    // view. A colon or a closing mark rules a cue out, so "STOP!" stays as it is.
    if (is_all_capitals(name) && word_count_of(name) <= 4 &&
        name.find(':') == std::string_view::npos && !name.empty() &&
        std::string_view(".!?,;").find(name.back()) == std::string_view::npos) {
        return ParagraphKind::Character;
    }
    return {};
}

// The first word, the second and the rest, split at the first two white-space characters.
std::array<std::string_view, 3> three_pieces(std::string_view text) {
    // Pieces that are not reached stay empty. Two spaces in a row give an empty second piece:
    // "Chapter  One" splits into "Chapter", "" and "One".
    std::array<std::string_view, 3> out{};
    std::size_t piece = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size() && piece < 2;) {
        const Utf8Char c = decode_utf8_at(text, i);
        if (is_white_space(c.code_point)) {
            out[piece++] = text.substr(start, i - start);
            start = i + c.bytes;
        }
        i += c.bytes;
    }
    out[piece] = text.substr(start);
    return out;
}

std::optional<ParagraphKind> prose_kind(std::string_view text, bool article) {
    // Tested before the article rule, so an article still gets its scene breaks but no parts or
    // chapters.
    if (is_scene_break_line(text)) return ParagraphKind::SceneBreak;
    if (article) return {};
    const auto [first, second, rest] = three_pieces(text);
    const bool second_ends_number =
        !second.empty() && std::string_view(",.:").find(second.back()) != std::string_view::npos;
    const bool rest_opens_title = rest.starts_with("\u2014") || rest.starts_with("\u2013") ||
                                  rest.starts_with("-") || rest.starts_with(":") ||
                                  rest.starts_with(".");
    // Keeps sentences from turning into headings. "Part two of the plan" stops here, since "two"
    // ends in no mark and "of the plan" opens with none; "Chapter 3: The Sea" goes on because "3:"
    // ends in a colon.
    if (!rest.empty() && !second_ends_number && !rest_opens_title) return {};
    const std::uint8_t heading = classify_heading_line(text);
    if (heading == NOT_A_HEADING || char_count(text) > 60) return {};
    return heading == 1 ? ParagraphKind::Part : ParagraphKind::Chapter;
}

std::optional<ParagraphKind> letter_kind(std::string_view text) {
    if (text.size() > 4 && text.starts_with("Dear ") && char_count(text) <= 60) {
        return ParagraphKind::Salutation;
    }
    while (!text.empty() && (text.back() == '.' || text.back() == ',')) text.remove_suffix(1);
    // By now the closing marks are gone, so "Yours sincerely," is looked up as "yours sincerely".
    // The whole line must match, so a closing followed by a name is not taken.
    const std::string lower = ascii_lower(text);
    if (std::find(closings.begin(), closings.end(), lower) != closings.end()) {
        return ParagraphKind::Closing;
    }
    return {};
}

}  // namespace

// Picks one set of rules by preset and returns nothing when the kind should stay. Only Body
// paragraphs are judged, or Body and Action in a screenplay, so a paragraph that already has
// another kind keeps it. `p` must be a valid index.
std::optional<ParagraphKind> recognise_kind(const App& app, std::size_t p) {
    const Preset& preset = app.preset();
    const Paragraph& paragraph = app.doc.paragraphs[p];
    const std::string text = paragraph.text();
    if (preset.screenplay) {
        if (paragraph.kind != ParagraphKind::Body && paragraph.kind != ParagraphKind::Action) {
            return {};
        }
        return screenplay_kind(text);
    }
    if (paragraph.kind != ParagraphKind::Body) return {};
    if (preset.letter) return letter_kind(text);
    return prose_kind(text, preset.article);
}

}  // namespace qw
