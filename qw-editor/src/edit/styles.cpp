// The character-style toggles. Over text a toggle is one undoable edit that leaves the
// selection in place; with nothing to style it only changes what is typed next.
#include "qw/edit/styles.hpp"

#include <fmt/format.h>

#include "qw/app.hpp"
#include "qw/edit/protocol.hpp"
#include "qw/edit/selection.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

// The flag of a run or of the typing style (const or not).
template <class Styled>
auto& flag_of(Styled& styled, StyleFlag flag) {
    switch (flag) {
        case StyleFlag::Bold:
            return styled.bold;
        case StyleFlag::Italic:
            return styled.italic;
        case StyleFlag::Underline:
            break;
    }
    return styled.underline;
}

// Every run the selection overlaps has the flag; true when it overlaps none.
bool all_on(const App& app, Position s, Position e, StyleFlag flag) {
    for (std::size_t p = s.paragraph; p <= e.paragraph; ++p) {
        std::size_t start = 0;
        for (const Run& run : app.doc.paragraphs[p].runs) {
            const std::size_t end = start + run.text.size();
            const bool counts = (p != s.paragraph || end > s.offset) &&
                                (p != e.paragraph || start < e.offset) && !run.text.empty();
            if (counts && !flag_of(run, flag)) return false;
            start = end;
        }
    }
    return true;
}

// Toggles the flag over the selection; false when the piece refused the edit.
bool toggle_over_selection(App& app, StyleFlag flag, std::string_view label) {
    const auto [s, e] = *app.selection_range();
    const bool on = !all_on(app, s, e, flag);
    const Position anchor = *app.anchor;
    const Position cursor = app.cursor;
    const std::size_t n = e.paragraph - s.paragraph + 1;
    if (!begin_edit(app, {.first = s.paragraph, .touched = n})) return false;
    for (std::size_t p = s.paragraph; p <= e.paragraph; ++p) {
        Paragraph& paragraph = app.doc.paragraphs[p];
        apply_style_to_span(paragraph, p == s.paragraph ? s.offset : 0,
                            p == e.paragraph ? e.offset : paragraph.len(), flag, on);
    }
    finish_edit(app, n, cursor,
                {.message = fmt::format("{} {}", label, on ? "applied" : "removed")});
    // The same stretch stays selected, so the toggle can be pressed again.
    app.anchor = anchor;
    if (on) {
        // Typing straight after the styled stretch does not carry the style on.
        app.style_switch = StyleSwitch{e, flag == StyleFlag::Bold, flag == StyleFlag::Italic,
                                       flag == StyleFlag::Underline};
    }
    return true;
}

// Styles [a, b) of paragraph p as a selection would be, then gives the cursor back.
void toggle_over_word(App& app, StyleFlag flag, std::string_view label, std::size_t p,
                      std::size_t a, std::size_t b) {
    const Position was = app.cursor;
    const std::string word = app.paragraph_text(p).substr(a, b - a);
    app.anchor = Position{p, a};
    app.set_cursor(p, b);
    const bool done = toggle_over_selection(app, flag, label);
    app.anchor.reset();
    app.set_cursor(was.paragraph, was.offset);
    if (was == Position{p, b}) flag_of(app.typing_style, flag) = false;
    if (done && app.status) {
        const bool removed = app.status->ends_with("removed");
        *app.status += fmt::format(" {} \u201C{}\u201D", removed ? "from" : "to", word);
    }
}

// The last find match, when it still lies within one paragraph of the piece.
std::optional<std::pair<Position, Position>> usable_match(const App& app) {
    if (!app.last_match) return {};
    const auto [a, b] = *app.last_match;
    if (a.paragraph != b.paragraph || a.paragraph >= app.doc.paragraphs.size()) return {};
    const std::string text = app.paragraph_text(a.paragraph);
    if (a.offset >= b.offset || !is_char_boundary(text, a.offset) ||
        !is_char_boundary(text, b.offset)) {
        return {};
    }
    return app.last_match;
}

}  // namespace

void apply_style_to_span(Paragraph& paragraph, std::size_t a, std::size_t b, StyleFlag flag,
                         bool value) {
    std::vector<Run> after = paragraph.split_runs_at(b);
    std::vector<Run> middle = paragraph.split_runs_at(a);
    for (Run& run : middle) flag_of(run, flag) = value;
    paragraph.append_runs(std::move(middle));
    paragraph.append_runs(std::move(after));
    paragraph.normalize_runs();
}

void toggle_style(App& app, StyleFlag flag, std::string_view label) {
    if (app.selection_range()) {
        toggle_over_selection(app, flag, label);
        return;
    }
    if (const auto match = usable_match(app)) {
        toggle_over_word(app, flag, label, match->first.paragraph, match->first.offset,
                         match->second.offset);
        return;
    }
    const auto [p, o] = app.cursor;
    const std::string text = app.paragraph_text(p);
    const bool before =
        o > 0 && is_alphanumeric(decode_utf8_at(text, prev_char_boundary(text, o)).code_point);
    const bool after = o < text.size() && is_alphanumeric(decode_utf8_at(text, o).code_point);
    bool& typing = flag_of(app.typing_style, flag);
    if ((before && after) || ((before || after) && !typing)) {
        if (const auto word = word_range_at(text, o, o)) {
            toggle_over_word(app, flag, label, p, word->first, word->second);
            return;
        }
    }
    typing = !typing;
    app.status = fmt::format("{} {} for what you type next", label, typing ? "on" : "off");
}

void toggle_bold(App& app) {
    toggle_style(app, StyleFlag::Bold, "Bold");
}

void toggle_emphasis(App& app) {
    toggle_style(app, StyleFlag::Italic, "Emphasis");
}

void toggle_underline(App& app) {
    toggle_style(app, StyleFlag::Underline, "Underline");
}

void toggle_underlined_emphasis(App& app) {
    toggle_style(app, StyleFlag::Italic, "Emphasis (underlined)");
}

}  // namespace qw
