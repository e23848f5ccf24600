// The Reveal codes panel: the cursor's paragraph as its kind, its style switches, its
// characters and its line ends.
#include <fmt/format.h>

#include <algorithm>

#include "qw/app.hpp"
#include "qw/unicode.hpp"
#include "qw/view/writing_view.hpp"

namespace qw {

namespace {

// The panel is never narrower than this.
constexpr std::size_t kMinPanelWidth = 40;

// One piece of the panel: a bracketed code or a single character of the text. Codes are drawn
// bold, so code decides the span's style.
struct Token {
    std::string text;
    bool code = false;
};

// The cursor is an index into list. It is optional only while the list is being built.
struct Tokens {
    std::vector<Token> list;
    std::optional<std::size_t> cursor;
};

// Walks the runs by byte offset and turns each change of style, line start and character into
// tokens, with the paragraph's end as the last one.
Tokens paragraph_tokens(const App& app) {
    Tokens out;
    const std::size_t p = app.cursor.paragraph;
    const Paragraph& para = app.doc.paragraphs.at(p);
    const bool script = app.preset().screenplay;
    const auto code = [&](std::string text) { out.list.push_back({std::move(text), true}); };
    if (const auto name = kind_name(para.kind)) code(fmt::format("[{}]", *name));

    // Where the laid-out lines after the first begin.
    std::vector<std::size_t> line_starts;
    // Without a layout, or with one that doesn't reach this paragraph, no soft returns are shown.
    if (app.layout && p < app.layout->paragraphs.size()) {
        const auto& lines = app.layout->paragraphs[p]->lines;
        for (std::size_t k = 1; k < lines.size(); ++k) line_starts.push_back(lines[k].start);
    }
    bool bold = false, italic = false, underline = false;
    // Only a switch that differs from the last run gives a code: going from bold to bold italic
    // adds [ITALC] alone. Capitals turn a style on and small letters turn it off.
    const auto switch_to = [&](bool b, bool i, bool u) {
        if (b != bold) code(b ? "[BOLD]" : "[bold]");
        if (i != italic) code(script ? (i ? "[EMPH]" : "[emph]") : (i ? "[ITALC]" : "[italc]"));
        if (u != underline) code(u ? "[UND]" : "[und]");
        bold = b;
        italic = i;
        underline = u;
    };
    std::size_t offset = 0;
    for (const Run& run : para.runs) {
        switch_to(run.bold, run.italic, run.underline);
        for (std::size_t i = 0; i < run.text.size();) {
            const Utf8Char c = decode_utf8_at(run.text, i);
            const std::size_t at = offset + i;
            // Taken before a soft return is added, so a cursor at the start of a laid-out line
            // rests on [SRt] and not on the character after it.
            const std::size_t first_token = out.list.size();
            if (std::find(line_starts.begin(), line_starts.end(), at) != line_starts.end())
                code("[SRt]");
            std::string one;
            append_utf8(one, c.code_point);
            out.list.push_back({std::move(one), false});
            if (!out.cursor && at == app.cursor.offset) out.cursor = first_token;
            i += c.bytes;
        }
        // Run text is indexed from 0, while line starts and the cursor count bytes from the
        // paragraph's start.
        offset += run.text.size();
    }
    // Closes whatever the last run left on, so the closing codes stand before the hard return.
    switch_to(false, false, false);
    code("[HRt]");
    // A cursor after the last character, or in an empty paragraph, rests on [HRt], the token just
    // added.
    if (!out.cursor) out.cursor = out.list.size() - 1;
    return out;
}

}  // namespace

// Gives exactly the number of rows asked for: the heading, the rows around the cursor, then
// blanks.
std::vector<ViewLine> reveal_codes_rows(const App& app, std::size_t rows) {
    std::vector<ViewLine> out;
    if (rows == 0) return out;
    const std::size_t width = std::max(app.chars_per_line, kMinPanelWidth);
    std::string heading = "── Reveal codes (F11 to hide) ";
    for (std::size_t n = char_count(heading); n < width; ++n) heading += "─";
    out.push_back(ViewLine::of(std::move(heading), RowKind::Break));

    // Words end after a token that is one blank; a word that would pass the width starts a row.
    const Tokens tokens = paragraph_tokens(app);
    std::vector<std::vector<std::size_t>> token_rows(1);
    std::size_t row_chars = 0;
    std::size_t cursor_row = 0;
    // Takes one word at a time, from i up to end, with its closing blank. Codes hold no blank, so
    // they stay with the word they touch: [BOLD], "a", "b" and a blank move together as 9
    // characters.
    for (std::size_t i = 0; i < tokens.list.size();) {
        std::size_t end = i;
        std::size_t chars = 0;
        while (end < tokens.list.size()) {
            chars += char_count(tokens.list[end].text);
            ++end;
            if (tokens.list[end - 1].text == " ") break;
        }
        // A word wider than the panel gets a row to itself and isn't broken. The test for an empty
        // row keeps a blank row from being left in front of it.
        if (!token_rows.back().empty() && row_chars + chars > width) {
            token_rows.emplace_back();
            row_chars = 0;
        }
        for (std::size_t t = i; t < end; ++t) {
            token_rows.back().push_back(t);
            if (tokens.cursor == t) cursor_row = token_rows.size() - 1;
        }
        row_chars += chars;
        i = end;
    }
    const std::size_t shown = rows - 1;
    // Puts the cursor's row near the middle without running past the end. With 10 rows, 4 shown
    // and the cursor on row 7, the first is min(6, 5) = 5; on row 9 it is min(6, 7) = 6.
    const std::size_t first =
        std::min(saturating_sub(token_rows.size(), shown), saturating_sub(cursor_row, shown / 2));
    for (std::size_t r = first; r < token_rows.size() && out.size() < rows; ++r) {
        ViewLine line({}, RowKind::Text);
        std::optional<std::size_t> previous;
        for (const std::size_t t : token_rows[r]) {
            const Token& token = tokens.list[t];
            const bool is_cursor = tokens.cursor == t;
            // Neighbours of the same sort share a span. The cursor's token joins neither the one
            // before nor the one after, so its mark covers that token alone.
            const bool joins = previous && !line.spans.empty() &&
                               tokens.list[*previous].code == token.code && !is_cursor &&
                               tokens.cursor != *previous;
            if (joins) {
                line.spans.back().text += token.text;
            } else {
                line.spans.emplace_back(token.text,
                                        token.code ? SpanStyle::bolded() : SpanStyle::plain(),
                                        is_cursor ? 1 : 0);
            }
            previous = t;
        }
        out.push_back(std::move(line));
    }
    while (out.size() < rows) out.push_back(ViewLine::blank(RowKind::Text));
    return out;
}

}  // namespace qw
