// One typed character: curly quotation marks, dashes, elided words, parentheticals and scene
// headings that make themselves, and how typed text is grouped for undo.
#include "qw/edit/typing.hpp"

#include <algorithm>
#include <array>
#include <chrono>

#include "qw/app.hpp"
#include "qw/edit/clock.hpp"
#include "qw/edit/completions.hpp"
#include "qw/edit/cursor.hpp"
#include "qw/edit/kind_names.hpp"
#include "qw/edit/protocol.hpp"
#include "qw/edit/title_label.hpp"
#include "qw/storage/text.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

// Turns one typed character into an edit of the paragraph at the cursor. type_character first
// handles chapter labels and any selection, then picks the text to insert from the characters
// before the cursor, and inserts it through typing_edit, which may extend the current undo record.
// Only after that does it look at the resulting paragraph for a scene heading, a spaced dash or a
// source line, and make each such change through own_edit, so that it can be undone without losing
// the typed character. Offsets are UTF-8 byte offsets throughout.
constexpr std::string_view left_double = "\u201C";
constexpr std::string_view right_double = "\u201D";
constexpr std::string_view left_single = "\u2018";
constexpr std::string_view right_single = "\u2019";
constexpr std::string_view en_dash = "\u2013";
constexpr std::string_view em_dash = "\u2014";

// Typing pauses longer than this start a new undo step.
constexpr std::chrono::nanoseconds typing_pause{1'200'000'000};

// Kept in lower case and without the mark, since elided_word_mark strips the marks and lowers the
// word before comparing.
constexpr std::array<std::string_view, 10> elided_words = {
    "n", "em", "tis", "til", "cos", "twas", "bout", "twere", "twill", "cause"};

// Each ends in a space, so "Interior" does not match. The longest has 10 bytes, the length
// looks_like_scene_heading cuts from the text.
constexpr std::array<std::string_view, 11> scene_openings = {
    "int. ", "ext. ", "int./ext. ", "ext./int. ", "int/ext. ", "int/ext ",
    "i/e. ", "i/e ",  "est. ",      "int ",       "ext "};

constexpr std::string_view epigraph_hint =
    "Its source: set at the right, in small capitals  ·  Undo (Ctrl+Z)";

bool one_of(char32_t c, std::u32string_view set) {
    return set.find(c) != std::u32string_view::npos;
}

// After a hyphen or a dash a quotation opens: plain text writes "--" for a dash ("Yes.--"I").
bool opening_context(std::optional<char32_t> previous) {
    return !previous || is_white_space(*previous) ||
           one_of(*previous, U"([{-\u2010\u2011\u2012\u2013\u2014\u2015\u201C\u2018");
}

bool is_dash(std::optional<char32_t> c) {
    return c && one_of(*c, U"\u2013\u2014-");
}

bool is_letter(char32_t c) {
    return is_alphabetic(c);
}

// Empty at the start of the paragraph, which opening_context takes as a place where a quotation
// opens.
std::optional<char32_t> char_before(std::string_view text, std::size_t offset) {
    if (offset == 0) return {};
    return decode_utf8_at(text, prev_char_boundary(text, offset)).code_point;
}

std::size_t count_of(std::string_view text, std::string_view mark) {
    std::size_t n = 0;
    for (std::size_t at = text.find(mark); at != std::string_view::npos;
         at = text.find(mark, at + mark.size())) {
        ++n;
    }
    return n;
}

// Closing single quotation marks: every "’" that is not an apostrophe between two letters.
std::size_t closing_singles(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t at = text.find(right_single); at != std::string_view::npos;
         at = text.find(right_single, at + right_single.size())) {
        const auto before = char_before(text, at);
        const std::size_t after = at + right_single.size();
        const bool letter_after =
            after < text.size() && is_letter(decode_utf8_at(text, after).code_point);
        // The mark in "don’t" stands between letters and is skipped; the one in "dogs’ " counts,
        // as nothing tells it from a closing quotation mark.
        if (!(before && is_letter(*before) && letter_after)) ++n;
    }
    return n;
}

std::string_view trim_end_white(std::string_view text) {
    while (!text.empty()) {
        const std::size_t before = prev_char_boundary(text, text.size());
        if (!is_white_space(decode_utf8_at(text, before).code_point)) break;
        text.remove_suffix(text.size() - before);
    }
    return text;
}

// An elided word (‘tis, ‘n, ‘em…) ends before `offset`: the offset of its opening mark.
std::optional<std::size_t> elided_word_mark(std::string_view text, std::size_t offset) {
    const std::size_t start = after_last_white_before(text, offset);
    std::string_view word = text.substr(start, offset - start);
    if (word.size() < 3 || !word.starts_with(left_single)) return {};
    // Marks come off both ends, so "‘n’" is compared as "n".
    word.remove_prefix(left_single.size());
    while (word.ends_with(right_single)) word.remove_suffix(right_single.size());
    const std::string lower = ascii_lower(word);
    if (std::find(elided_words.begin(), elided_words.end(), lower) == elided_words.end()) return {};
    return start;
}

// White space at the end is passed over, and closing quotation marks count as ends, so "“Yes.” "
// ends a clause as "Yes. " does.
bool clause_ends_before(std::string_view text) {
    const std::string_view trimmed = trim_end_white(text);
    const auto last = char_before(trimmed, trimmed.size());
    return last && one_of(*last, U".?!\u2026\u2019\u201D:;");
}

bool never_spaced_dash(ParagraphKind kind) {
    switch (kind) {
        case ParagraphKind::Part:
        case ParagraphKind::Chapter:
        case ParagraphKind::SceneHeading:
        case ParagraphKind::Character:
        case ParagraphKind::Parenthetical:
        case ParagraphKind::Transition:
            return true;
        default:
            return false;
    }
}

bool is_body_or_action(ParagraphKind kind) {
    return kind == ParagraphKind::Body || kind == ParagraphKind::Action;
}

// Replaces the character at `offset` (of `bytes` bytes) by `text` in the style in force there.
void replace_mark(Paragraph& paragraph, std::size_t offset, std::size_t bytes,
                  std::string_view text, TypingStyle style) {
    paragraph.delete_range(offset, offset + bytes);
    paragraph.insert_text(offset, text, style.bold, style.italic, style.underline);
}

// An automatic change of its own (kind Other) to paragraph `p`; false when refused.
template <typename Change>
bool own_edit(App& app, std::size_t p, Change change, Position cursor,
              std::optional<std::string> message = {}) {
    // No undo kind or extension is asked for here, which keeps the automatic change apart from the
    // typing record before it.
    if (!begin_edit(app, {.first = p, .touched = 1})) return false;
    change(app.doc.paragraphs[p]);
    finish_edit(app, 1, cursor, {.message = std::move(message)});
    return true;
}

// Edits the paragraph under a typing run's record, keeping the typing style.
template <typename Change>
bool typing_edit(App& app, std::size_t p, Change change, std::size_t new_offset, bool renumber) {
    if (!begin_edit(app, {.first = p,
                          .touched = 1,
                          .kind = UndoKind::Typing,
                          .extend_top = can_extend_top_record(app, UndoKind::Typing)})) {
        return false;
    }
    change(app.doc.paragraphs[p]);
    // Placing the cursor takes the typing style anew from the text, which would lose a style
    // switched on for the next characters; so it is saved before finish_edit and put back after.
    const TypingStyle kept = app.typing_style;
    finish_edit(app, 1, {p, new_offset}, {.renumber = renumber});
    app.typing_style = kept;
    // Stays set until a pause or a new clause clears it in type_character.
    app.typing_run = true;
    return true;
}

}  // namespace

// The first member of the result tells the caller to replace the previous character rather than
// add after it. Hyphens build up this way: the second turns "-" into an en dash, the third turns
// that into an em dash.
SmartText smart_punctuation(std::optional<char32_t> previous, char32_t typed) {
    switch (typed) {
        case U'"':
            return {false, std::string(opening_context(previous) ? left_double : right_double)};
        case U'\'':
            return {false, std::string(opening_context(previous) ? left_single : right_single)};
        case U'-':
            if (previous == U'-') return {true, std::string(en_dash)};
            if (previous == U'\u2013') return {true, std::string(em_dash)};
            return {false, "-"};
        default: {
            std::string out;
            append_utf8(out, typed);
            return {false, out};
        }
    }
}

bool looks_like_scene_heading(std::string_view text) {
    const std::string lower = ascii_lower(text.substr(0, 10));
    return std::any_of(scene_openings.begin(), scene_openings.end(),
                       [&](std::string_view opening) { return lower.starts_with(opening); });
}

// Gives the offset of the hyphen, 5 for "word -". Something other than white space must stand
// before the space, so a hyphen that opens the line or follows two spaces is left alone.
std::optional<std::size_t> ends_with_spaced_hyphen(std::string_view text) {
    if (!text.ends_with(" -")) return {};
    const std::size_t space = text.size() - 2;
    const auto before = char_before(text, space);
    if (!before || is_white_space(*before)) return {};
    return text.size() - 1;
}

void type_character(App& app, char32_t c) {
    const Preset& preset = app.preset();
    // An anchor equal to the cursor selects nothing and counts as no selection.
    const auto selecting = [&] { return app.anchor && *app.anchor != app.cursor; };
    const auto kind_at = [&](std::size_t p) { return app.doc.paragraphs[p].kind; };

    {
        const auto [p, o] = app.cursor;
        const std::string text = app.paragraph_text(p);
        const auto before = char_before(text, o);
        if (one_of(c, U"!.?") && before && is_alphanumeric(*before)) {
            app.tick_tour_item("Sentence");
            if (preset.letter && kind_at(p) == ParagraphKind::Body) {
                app.tick_tour_item("LetterSentence");
            }
        }
        if (is_letter(c) && preset.letter && kind_at(p) == ParagraphKind::Signature) {
            app.tick_tour_item("LetterName");
        }
        const auto number = app.chapter_number_prefix(p);
        // The cursor stands right after the chapter number and there is no label yet. The label
        // brings its own ": ", so a typed colon or space is used up by it, while another character
        // goes on to be typed after it.
        if (number && *number == o && text.find(": ") == std::string::npos && !selecting()) {
            add_title_label(app, p);
            if (c == U':' || c == U' ') return;
        }
    }
    if (c == U' ' && !selecting()) {
        const auto [p, o] = app.cursor;
        const auto number = app.chapter_number_prefix(p);
        // Checking o >= 2 first keeps o - 2 from wrapping below zero.
        if (number && *number == o && o >= 2 && app.paragraph_text(p).substr(o - 2, 2) == ": ") {
            return;  // the label already ends in its space
        }
        // The result is not used: the space is typed whether or not a suggestion was taken.
        if (preset.screenplay && is_body_or_action(kind_at(p))) accept_suggestion(app);
    }

    // Both are noted before the deletion: the style so that the replacement text keeps it, the
    // push count so that the records made from here on can be joined below.
    const TypingStyle noted_style = app.typing_style;
    const std::uint64_t noted_pushes = app.undo_pushes;
    const bool deleted = app.delete_selected_text(false);
    if (deleted) app.typing_style = noted_style;

    // Read afresh, because the label or the deletion may have changed both cursor and text.
    const auto [p, o] = app.cursor;
    const std::string text = app.paragraph_text(p);
    const ParagraphKind kind = kind_at(p);
    const bool after_speech = p > 0 && (kind_at(p - 1) == ParagraphKind::Parenthetical ||
                                        kind_at(p - 1) == ParagraphKind::Dialogue);

    // An opening bracket on an empty speech line, or on an empty body or action line just after
    // speech, makes a parenthetical. Both brackets go in at once and the cursor lands between
    // them, at offset 1.
    if (c == U'(' && text.empty() && preset.screenplay &&
        (kind == ParagraphKind::Dialogue || (is_body_or_action(kind) && after_speech))) {
        const TypingStyle style = app.typing_style;
        own_edit(
            app, p,
            [&](Paragraph& paragraph) {
                paragraph.kind = ParagraphKind::Parenthetical;
                paragraph.insert_text(0, "()", style.bold, style.italic, style.underline);
            },
            {p, 1}, std::string(screenplay_kind_hint(ParagraphKind::Parenthetical, false)));
        return;
    }
    // The closing bracket is usually there already, so typing it steps over it instead of doubling
    // it.
    if (c == U')' && kind == ParagraphKind::Parenthetical && o < text.size() && text[o] == ')') {
        app.set_cursor(p, o + 1);
        return;
    }

    const std::string_view before = std::string_view(text).substr(0, o);
    const auto previous = char_before(text, o);
    auto [replace_previous, out] = smart_punctuation(previous, c);
    // After a dash smart_punctuation would open a quotation. When more have been opened than
    // closed, as in "“Wait—", the mark closes the speech instead.
    if (is_dash(previous) && c == U'"' &&
        count_of(before, left_double) > count_of(before, right_double)) {
        out = right_double;
    }
    // closing_singles passes over apostrophes between letters, so "‘don’t—" still counts as open
    // and gets its closing mark.
    if (is_dash(previous) && c == U'\'' &&
        closing_singles(before) < count_of(before, left_single)) {
        out = right_single;
    }
    // A digit after an opening mark at the start of a word means a shortened year: "‘" and then 9
    // becomes "’9". The mark is replaced together with the digit, in one edit.
    if (previous == U'\u2018' && c >= U'0' && c <= U'9') {
        const std::size_t mark = prev_char_boundary(text, o);
        const auto ahead = char_before(text, mark);
        if (!ahead || is_white_space(*ahead)) {
            out = std::string(right_single);
            append_utf8(out, c);
            replace_previous = true;
        }
    }
    std::optional<std::size_t> elided;
    // The word is judged once a character ends it. A typed apostrophe is left out, since it may
    // belong to the word, as in "‘n’"; the character after it decides.
    if (!is_alphanumeric(c) && c != U'\'') elided = elided_word_mark(text, o);

    // A new undo step starts with the first character typed, after a long pause, or with the first
    // character of a new clause: in "Done. Now" the N begins one, while the space before it still
    // belongs to the old step.
    if (!app.last_typed_at || monotonic_now() - *app.last_typed_at > typing_pause ||
        (c != U' ' && previous == U' ' && clause_ends_before(before))) {
        app.typing_run = false;
    }
    app.last_typed_at = monotonic_now();

    // Where the insertion begins: one character back when the previous one is replaced, otherwise
    // at the cursor.
    const std::size_t start = replace_previous && o > 0 ? prev_char_boundary(text, o) : o;
    const TypingStyle style = app.typing_style;
    typing_edit(
        app, p,
        [&](Paragraph& paragraph) {
            // The opening and the closing mark both take three bytes, so swapping them leaves
            // start and o valid for the lines below.
            if (elided) {
                replace_mark(paragraph, *elided, left_single.size(), right_single,
                             style_at_offset(paragraph, *elided));
            }
            paragraph.delete_range(start, o);
            paragraph.insert_text(start, out, style.bold, style.italic, style.underline);
        },
        start + out.size(), kind == ParagraphKind::Chapter);

    if (deleted) {
        // The typed text and the deletion it replaced go back together.
        const std::size_t depth = app.undo_stack.size();
        // The number of records pushed since the deletion began, held to the depth of the stack so
        // that the subtraction below cannot wrap.
        const std::size_t group = static_cast<std::size_t>(
            std::min<std::uint64_t>(app.undo_pushes - noted_pushes, depth));
        // The first record of the group stays unmarked, as the one the others join. With depth 7
        // and group 2 only record 6 is marked; with group 0 the loop does not run.
        for (std::size_t i = depth - group + (group > 0 ? 1 : 0); i < depth; ++i) {
            app.undo_stack[i].joined = true;
        }
    }

    // "Dear Dear": the salutation was typed again after the one already there.
    if (kind_at(p) == ParagraphKind::Salutation &&
        ascii_lower(app.paragraph_text(p).substr(0, 10)) == "dear dear ") {
        // "Dear " is five bytes, so a cursor at 10 moves to 5, and one inside the removed word
        // goes to 0.
        const std::size_t at = app.cursor.offset;
        typing_edit(
            app, p, [](Paragraph& paragraph) { paragraph.delete_range(0, 5); },
            at >= 5 ? at - 5 : 0, true);
    }

    // The text before this character must not have looked like a heading already. So after an undo
    // back to action, typing on does not turn the line into a heading again.
    if (preset.screenplay && is_body_or_action(kind_at(p)) &&
        looks_like_scene_heading(app.paragraph_text(p)) && !looks_like_scene_heading(text)) {
        own_edit(
            app, p, [](Paragraph& paragraph) { paragraph.kind = ParagraphKind::SceneHeading; },
            app.cursor,
            std::string(screenplay_kind_hint(ParagraphKind::SceneHeading, false)) +
                "  ·  Action after all (Ctrl+Z)");
    }

    if (!never_spaced_dash(kind_at(p))) {
        const std::string now = app.paragraph_text(p);
        const std::size_t at = app.cursor.offset;
        std::optional<std::size_t> hyphen;
        // The hyphen becomes a dash only when the character after it is in place, here a space.
        // Until then a second hyphen can still make a dash by way of smart_punctuation.
        if (at > 0 && now[at - 1] == ' ') {
            hyphen = ends_with_spaced_hyphen(std::string_view(now).substr(0, at - 1));
        }
        if (!hyphen && at > 0) {
            const std::size_t mark = prev_char_boundary(now, at);
            const std::string_view closing = std::string_view(now).substr(mark, at - mark);
            // A closing quotation mark right after the hyphen settles it too, as in speech that
            // breaks off: "“But -”".
            if (closing == right_single || closing == right_double) {
                hyphen = ends_with_spaced_hyphen(std::string_view(now).substr(0, mark));
            }
        }
        if (hyphen) {
            const std::size_t h = *hyphen;
            // The en dash takes three bytes for the hyphen's one, so the cursor moves on by two:
            // in "a - " it goes from 4 to 6.
            own_edit(app, p,
                     [h](Paragraph& paragraph) {
                         replace_mark(paragraph, h, 1, en_dash, style_at_offset(paragraph, h));
                     },
                     {p, at + 2});
        }
    }

    const ParagraphKind last_kind = kind_at(p);
    // A hyphen and a space at the very start of an epigraph or block quote open its source line.
    // The step above leaves them alone, as it wants a word before the hyphen. The cursor ends at
    // 4, after a three-byte dash and the space.
    if ((last_kind == ParagraphKind::Epigraph || last_kind == ParagraphKind::BlockQuote) &&
        app.cursor.offset == 2 && app.paragraph_text(p).starts_with("- ")) {
        own_edit(
            app, p,
            [](Paragraph& paragraph) {
                const Run* first = paragraph.runs.empty() ? nullptr : &paragraph.runs.front();
                // The style is copied out of the first run before replace_mark changes the runs,
                // after which the pointer may no longer be valid.
                const TypingStyle plain_or_first =
                    first ? TypingStyle{first->bold, first->italic, first->underline}
                          : TypingStyle{};
                replace_mark(paragraph, 0, 1, em_dash, plain_or_first);
            },
            {p, 4}, std::string(epigraph_hint));
    }
}

}  // namespace qw
