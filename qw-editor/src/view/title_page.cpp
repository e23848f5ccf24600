// The first-run title page, the note for the suggestions box and the letter preview.
#include "qw/view/title_page.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "qw/analytics/feedback.hpp"
#include "qw/app.hpp"
#include "qw/tools/card.hpp"
#include "qw/unicode.hpp"
#include "qw/view/compose.hpp"
#include "qw/view/measure.hpp"
#include "qw/view/screen_kept.hpp"

namespace qw {

namespace {

// Builds three full-body views: the title page asking for the writer's name, the note card for
// suggestions, and the preview of a letter. Centring and box helpers turn text into rows measured
// in characters, and the view functions place those rows and the caret. The note is laid over a
// body composed first, which comes from the letter preview when a letter is open, so the
// suggestion view calls the letter view. Text being typed arrives as a Field, whose visible or
// wrapped parts supply the text, caret and selection.
constexpr std::size_t kNoteWidth = 56;      // characters inside the note card
constexpr std::size_t kNoteLinesDrawn = 4;  // at least, however short the note
constexpr std::size_t kEnvelopeWidth = 40;  // characters inside the envelope
constexpr std::size_t kLetterWidth = 64;    // an opened letter's wrapping width

// Callers guard their subtraction before asking for blanks, because an unsigned width that went
// below zero would wrap to a huge count.
std::string blanks(std::size_t n) {
    return std::string(n, ' ');
}

std::string repeated(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// The note lines shown for a body `height` rows high: two on a small body, else up to eight.
std::size_t note_lines_for(std::size_t height) {
    // Eight rows go to the rest from height 11 upward: 11 gives 3 lines, 16 gives 8, and taller
    // bodies stay at 8.
    if (height < 11) return 2;
    return std::min<std::size_t>(height - 8, 8);
}

// The child App holding the letter being previewed, if any.
const App* previewed_letter(const App& app) {
    // Null both when the preview flag is off and when the flag is on but no child is held, so
    // callers need one test.
    return app.letter_preview ? app.letter_app.get() : nullptr;
}

// One wrapped line of the note. has_caret implies that parts.caret holds a value, which lets the
// drawing code dereference it without a second check.
struct NoteLine {
    FieldParts parts;
    bool has_caret = false;
};

// Wraps the whole field, then takes at most `shown` lines from the first row that wrapped_view
// picks. Short results are filled with empty lines up to kNoteLinesDrawn, so a body that shows 2
// lines of text still draws 4.
std::vector<NoteLine> note_lines(const Field& field, std::size_t shown) {
    const std::vector<std::size_t> starts = field.wrap(kNoteWidth);
    const std::size_t first = field.wrapped_view(kNoteWidth, shown);
    const std::size_t caret_row = field.line_and_column(starts, field.cursor).row;
    std::vector<NoteLine> lines;
    for (std::size_t i = first; i < starts.size() && lines.size() < shown; ++i) {
        const std::size_t start = starts[i];
        // Each line runs to the start of the next, and the last one to the end of the text, so raw
        // can still carry the blanks at the wrap.
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : field.text.size();
        const std::string_view raw = std::string_view(field.text).substr(start, end - start);
        NoteLine line;
        // Marks are computed on the untrimmed line so that offsets match the field; the caret and
        // selection are then fitted to what is drawn.
        line.parts = field.mark_selection(start, raw);
        line.parts.text = std::string(trim_end(raw));
        const std::size_t length = char_count(line.parts.text);
        // Limited to the card width rather than the trimmed length, so the caret can still stand
        // after blanks typed at the end of a line.
        if (line.parts.caret) line.parts.caret = std::min(*line.parts.caret, kNoteWidth);
        if (line.parts.selection) {
            auto& [from, to] = *line.parts.selection;
            to = std::min(to, length);
            // A selection that covered nothing but trimmed blanks is now empty and is dropped.
            if (from >= to) line.parts.selection.reset();
        }
        // The row test picks out a single line as the caret's, whatever mark_selection reported
        // for its neighbours.
        line.has_caret = i == caret_row && line.parts.caret.has_value();
        lines.push_back(std::move(line));
    }
    while (lines.size() < kNoteLinesDrawn) lines.emplace_back();
    return lines;
}

}  // namespace

// The left margin is half the spare width, rounded down: "by" on 80 columns starts after 39
// blanks. Text wider than the row starts at column 0 and is not cut.
ViewLine centred_block_row(std::size_t width, std::string_view text, SpanStyle look) {
    const std::size_t chars = char_count(text);
    return ViewLine({ViewSpan(blanks(width > chars ? (width - chars) / 2 : 0)),
                     ViewSpan(std::string(text), look)},
                    RowKind::Block);
}

// The rule is two longer than inner_width to cover the blank beside each edge in box_text_row: 56
// inside gives 58 dashes and, with the corners, 60 columns.
ViewLine box_rule_row(std::size_t inner_width, SpanStyle frame, std::string_view left,
                      std::string_view right) {
    return ViewLine::of(fmt::format("{}{}{}", left, repeated("─", inner_width + 2), right),
                        RowKind::Block, frame);
}

// Pads on the right up to inner_width. Longer text is not shortened and pushes the right edge out,
// so callers wrap first.
ViewLine box_text_row(std::size_t inner_width, SpanStyle frame, std::string_view text,
                      SpanStyle look) {
    const std::size_t chars = char_count(text);
    return ViewLine({ViewSpan("│ ", frame),
                     ViewSpan(fmt::format("{}{}", text,
                                          blanks(inner_width > chars ? inner_width - chars : 0)),
                              look),
                     ViewSpan(" │", frame)},
                    RowKind::Block);
}

// Places rows relative to a third of the height: at height 30 the title is on row 10, "by" on 14,
// the name on 16 and the two hints on 24 and 25.
View title_page_view(App& app, std::size_t height, const Field& field) {
    View view = blank_view(app, height);
    const std::size_t t = height / 3;
    const std::size_t width = app.chars_per_line;
    const FieldParts shown = field.visible_text(card_width(app));
    const std::size_t chars = char_count(shown.text);
    // Taken from the visible part of the name, so the name re-centres as it grows; the caret below
    // adds the same gap to stay aligned with it.
    const std::size_t gap = width > chars ? (width - chars) / 2 : 0;

    const auto put = [&](std::size_t row, ViewLine line) {
        // On a short body the lower rows fall past the end and are skipped: at height 21 the hints
        // would need rows 21 and 22.
        if (row < view.rows.size()) view.rows[row] = std::move(line);
    };
    put(t, centred_block_row(width, "Untitled", SpanStyle::bolded()));
    put(t + 4, centred_block_row(width, "by", SpanStyle::plain()));
    ViewLine name({ViewSpan(blanks(gap))}, RowKind::Block);
    for (ViewSpan& span : highlighted_spans(shown, SpanStyle::plain()))
        name.spans.push_back(std::move(span));
    put(t + 6, std::move(name));
    put(t + 14, centred_block_row(
                    width, "Your name, as it goes on the title page of everything you write.",
                    SpanStyle::plain()));
    put(t + 15, centred_block_row(width, "You're only asked once: Settings can change it.",
                                  SpanStyle::plain()));
    // A caret below the body would point at nothing the painter draws.
    if (shown.caret && t + 6 < height) view.cursor = CellPos{gap + *shown.caret, t + 6};
    view.status_text = "Your name  \u00B7  Done (↵)  \u00B7  Skip (Esc)";
    return view;
}

View suggestion_box_view(App& app, std::size_t height, const Field& field) {
    View view;
    {
        // Made before app.screen is overwritten, and confined with the swap to this block, so
        // everything after it runs once kept is gone.
        ScreenKept kept(app);
        // Cloned so that field_screen keeps its own value while the body is composed; without one,
        // the writing screen stands in.
        app.screen = app.field_screen ? app.field_screen->clone() : Screen(Screen::Writing{});
        if (const App* letter = previewed_letter(app))
            view = letter_preview_view(app, letter->doc.paragraphs, height);
        else
            view = compose_view_with_overlays(app, height);
    }

    const bool ready = feedback_picture_ready(app.can_take_picture);
    // The body stays visible only when a screenshot is both wanted and possible. Otherwise each
    // row is blanked in place, which keeps the row count, and the snippets go too.
    if (!(app.screenshot_wanted && ready)) {
        for (ViewLine& row : view.rows) row = ViewLine({ViewSpan()}, RowKind::Quiet);
        view.snippets.clear();
        view.snippets_hint.reset();
    }
    view.reader_beside = 1;
    // The body's caret and suggestion are dropped, since the panel sets its own cursor.
    view.cursor.reset();
    view.suggestion.reset();

    const std::vector<NoteLine> lines = note_lines(field, note_lines_for(height));
    const SpanStyle plain = SpanStyle::plain();
    ViewPanel panel;
    panel.lines.push_back(box_rule_row(kNoteWidth, plain, "┌", "┐"));
    panel.lines.push_back(
        box_text_row(kNoteWidth, plain, "A note for the suggestions box", SpanStyle::bolded()));
    panel.lines.push_back(box_text_row(kNoteWidth, plain, repeated("═", kNoteWidth), plain));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const NoteLine& line = lines[i];
        ViewLine row({ViewSpan("│ ")}, RowKind::Block);
        for (ViewSpan& span : highlighted_spans(line.parts, SpanStyle::underlined()))
            row.spans.push_back(std::move(span));
        const std::size_t chars = char_count(line.parts.text);
        // The filler is underlined like the text, so even an empty line shows as a full
        // 56-character ruled line.
        row.spans.emplace_back(blanks(kNoteWidth > chars ? kNoteWidth - chars : 0),
                               SpanStyle::underlined());
        row.spans.emplace_back(" │");
        panel.lines.push_back(std::move(row));
        // Two columns skip the "│ " edge, and three rows skip the border, heading and double rule:
        // a caret at column 5 of the first line lands at column 7, row 3.
        if (line.has_caret) panel.cursor = CellPos{*line.parts.caret + 2, 3 + i};
    }
    // The tick box is offered only when a picture can be taken, matching the test that decides
    // whether the body is shown.
    const std::string footer =
        ready ? fmt::format("[{}] Screenshot (⇥)  \u00B7  Send (↵)  \u00B7  Cancel (Esc)",
                            app.screenshot_wanted ? "✓" : " ")
              : std::string("Send (↵)  \u00B7  Cancel (Esc)");
    panel.lines.push_back(box_text_row(kNoteWidth, plain, footer, plain));
    panel.lines.push_back(box_rule_row(kNoteWidth, plain, "└", "┘"));
    view.panel = std::move(panel);
    return view;
}

// Draws a heading, a blank row, then an envelope while the letter is waiting or its paragraphs
// once it is not. The sealed state comes from the app's previewed letter, not from the paragraphs
// passed in; with no such letter the paragraphs are shown.
View letter_preview_view(App& app, const std::vector<Paragraph>& paragraphs, std::size_t height) {
    View view;
    view.width = app.chars_per_line;
    view.rows.push_back(ViewLine::of(app.letter_view().value_or(""), RowKind::Block));
    view.rows.push_back(ViewLine::of("", RowKind::Block));

    const App* letter = previewed_letter(app);
    const bool sealed =
        letter && letter->arrival_clock().state == App::ArrivalClock::State::Waiting;
    if (sealed) {
        const std::string rule = repeated("─", kEnvelopeWidth);
        const std::optional<std::string> to = letter->salutation_name();
        view.rows.push_back(ViewLine::of(fmt::format("┌{}┐", rule), RowKind::Block));
        for (const std::string& text :
             {std::string(), to ? fmt::format("To {}", *to) : std::string(), std::string(),
              std::string("(QW)"), std::string()}) {
            // Capped so the unsigned subtractions below cannot wrap on a long name. An odd
            // remainder goes to the right: "To Anna" has 7 characters, giving 16 blanks before and
            // 17 after.
            const std::size_t c = std::min(char_count(text), kEnvelopeWidth);
            const std::size_t left = (kEnvelopeWidth - c) / 2;
            view.rows.push_back(ViewLine::of(
                fmt::format("│{}{}{}│", blanks(left), text, blanks(kEnvelopeWidth - c - left)),
                RowKind::Block));
        }
        view.rows.push_back(ViewLine::of(fmt::format("└{}┘", rule), RowKind::Block));
    } else {
        for (std::size_t i = 0; i < paragraphs.size(); ++i) {
            if (i > 0) view.rows.push_back(ViewLine::of("", RowKind::Block));
            for (std::string& line : wrap_to_width(paragraphs[i].text(), kLetterWidth))
                view.rows.push_back(ViewLine::of(std::move(line), RowKind::Block));
        }
    }
    // Cut first, then padded, so the view has exactly `height` rows; a long letter loses its end.
    if (view.rows.size() > height) view.rows.resize(height);
    while (view.rows.size() < height) view.rows.push_back(ViewLine::blank(RowKind::Quiet));
    view.status_text = sealed ? "A sealed letter" : "A letter";
    return view;
}

}  // namespace qw
