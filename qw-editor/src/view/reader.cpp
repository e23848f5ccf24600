// The reader: a document laid out in rows, a window of them with its hint under it, on the whole
// screen of the start screen or beside the writing; the keys help page in the same frame; the
// licences as a document; and opening a document in the reader.
#include "qw/view/reader.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "qw/app.hpp"
#include "qw/commands/key_table.hpp"
#include "qw/edit/prompts.hpp"
#include "qw/unicode.hpp"
#include "qw/view/compose.hpp"
#include "qw/view/help.hpp"
#include "qw/view/measure.hpp"
#include "qw/view/menu_columns.hpp"
#include "qw/view/view.hpp"

extern "C" const unsigned char qw_licences_text[];
extern "C" const unsigned char qw_licences_text_end[];

namespace qw {

namespace {

// The columns of body text, of an item's text behind "• " and of a sub-item's behind "  – ".
constexpr std::size_t kTextColumns = 64;
constexpr std::size_t kItemColumns = 62;
constexpr std::size_t kSubItemColumns = 60;
// The fewest body rows: one of text, the blank row and the hint.
constexpr std::size_t kLeastBodyRows = 3;
// However narrow the column, rows are wrapped at least this wide: a sliver of a column shows
// the start of each row rather than a letter or two.
constexpr std::size_t kLeastColumns = 12;
// Lines up to this many bytes, all in capitals, are titles standing on their own.
constexpr std::size_t kTitleBytes = 39;

constexpr std::string_view kProductHeading = "Quenwick ";

ViewLine block_row(std::string text, SpanStyle style = {}) {
    return ViewLine::of(std::move(text), RowKind::Block, style);
}

void push_wrapped(std::vector<ViewLine>& rows, std::string_view text, std::size_t columns,
                  std::string_view first, std::string_view further) {
    bool first_line = true;
    for (std::string& line : wrap_to_width(text, columns)) {
        rows.push_back(block_row(fmt::format("{}{}", first_line ? first : further, line)));
        first_line = false;
    }
}

// Puts the App's screen back however the building in between ends.
struct ScreenRestorer {
    App& app;
    Screen kept;
    ~ScreenRestorer() { app.screen = std::move(kept); }
};

// The writing view of the same height, with the Screen set to Writing while it is built.
View writing_under_reader(App& app, std::size_t height) {
    ScreenRestorer restore{app, app.screen.clone()};
    app.screen = Screen::Writing{};
    return compose_view(app, height);
}

std::string padded_to_chars(std::string text, std::size_t width) {
    const std::size_t n = char_count(text);
    if (n < width) text.append(width - n, ' ');
    return text;
}

bool white_space_only(std::string_view text) {
    return trim_white_space(text).empty();
}

bool is_ascii_alphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// "1.", "(a)" as written, "a)", "12." and the like: one to three letters or digits before the
// first full stop or closing bracket.
bool starts_with_clause_mark(std::string_view trimmed) {
    const std::size_t mark = trimmed.find_first_of(".)");
    if (mark == std::string_view::npos || mark < 1 || mark > 3) return false;
    return std::all_of(trimmed.begin(), trimmed.begin() + static_cast<std::ptrdiff_t>(mark),
                       is_ascii_alphanumeric);
}

bool starts_new_paragraph(std::string_view line, std::string_view trimmed) {
    if (is_white_space(decode_utf8_at(line, 0).code_point)) return true;
    if (trimmed.starts_with('(') || trimmed.starts_with('*') || trimmed.starts_with('-') ||
        trimmed.starts_with("•"))
        return true;
    return starts_with_clause_mark(trimmed);
}

bool holds_a_letter(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8_at(text, i);
        i += c.bytes;
        const char32_t cp = c.code_point;
        if ((cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z')) return true;
        if (cp >= 0xAA && is_alphabetic(cp)) return true;
    }
    return false;
}

// A rule drawn in characters under or between a notice's titles: dashes, equals signs,
// underscores, asterisks or box-drawing lines, three or more and nothing else.
bool is_rule_line(std::string_view trimmed) {
    std::size_t marks = 0;
    for (std::size_t i = 0; i < trimmed.size();) {
        const Utf8Char c = decode_utf8_at(trimmed, i);
        i += c.bytes;
        const char32_t cp = c.code_point;
        const bool rule = cp == '-' || cp == '=' || cp == '_' || cp == '*' || cp == '~' ||
                          (cp >= 0x2010 && cp <= 0x2015) || (cp >= 0x2500 && cp <= 0x2501);
        if (!rule) return false;
        ++marks;
    }
    return marks >= 3;
}

bool is_short_title(std::string_view trimmed) {
    return !trimmed.empty() && trimmed.size() <= kTitleBytes && holds_a_letter(trimmed) &&
           to_upper(trimmed) == trimmed;
}

}  // namespace

namespace {

// The rows of the document last laid out, kept while the document and the erase switch stay
// the same: the licences run to thousands of rows, too many to wrap again every frame. The
// views are built on the UI thread; each thread keeps its own.
struct ReaderRowsCache {
    ReaderDocument document;
    bool erase_glyphs = false;
    std::size_t columns = 0;
    std::vector<ViewLine> rows;
    std::size_t width = 0;
};

// The document's rows as reader_rows gives them, laid out again only when the document, the
// switch or the column changed.
const ReaderRowsCache& laid_out_rows(const App& app, std::size_t columns) {
    thread_local ReaderRowsCache kept;
    thread_local bool filled = false;
    if (!filled || kept.erase_glyphs != app.erase_symbol_glyphs || kept.columns != columns ||
        kept.document != app.reader_document) {
        kept.document = app.reader_document;
        kept.erase_glyphs = app.erase_symbol_glyphs;
        kept.columns = columns;
        kept.rows = reader_rows(app.reader_document, app.erase_symbol_glyphs, columns);
        kept.width = reader_rows_width(kept.rows);
        filled = true;
    }
    return kept;
}

}  // namespace

std::vector<ViewLine> reader_rows(const ReaderDocument& document, bool erase_glyphs,
                                  std::size_t columns) {
    // A column narrower than the body text narrows every row by as much; headings stand whole
    // unless the column is narrower than they are.
    const std::size_t fits = columns == 0 ? 0 : std::max(columns, kLeastColumns);
    const std::size_t narrower = fits == 0 || fits >= kTextColumns ? 0 : kTextColumns - fits;
    std::vector<ViewLine> rows;
    for (const ReaderBlock& block : document) {
        const std::string text = replace_erase_symbol(erase_glyphs, block.text);
        switch (block.kind) {
            case ReaderBlock::Heading:
                if (!rows.empty()) rows.push_back(block_row(""));
                if (fits == 0 || char_count(text) <= fits) {
                    rows.push_back(block_row(text, SpanStyle::bolded()));
                    break;
                }
                for (std::string& line : wrap_to_width(text, fits))
                    rows.push_back(block_row(std::move(line), SpanStyle::bolded()));
                break;
            case ReaderBlock::Text:
                if (text.empty())
                    rows.push_back(block_row(""));
                else
                    push_wrapped(rows, text, kTextColumns - narrower, "", "");
                break;
            case ReaderBlock::Item:
                push_wrapped(rows, text, kItemColumns - narrower, "• ", "  ");
                break;
            case ReaderBlock::SubItem:
                push_wrapped(rows, text, kSubItemColumns - narrower, "  – ", "    ");
                break;
        }
    }
    return rows;
}

std::size_t reader_columns(const App& app) {
    if (app.window_columns == 0) return 0;
    if (app.is_home) return app.window_columns;
    const std::size_t panel = beside_column_width(app.window_columns);
    return panel > 2 ? panel - 2 : 1;
}

std::size_t reader_rows_width(const std::vector<ViewLine>& rows) {
    std::size_t widest = 0;
    for (const ViewLine& row : rows) {
        std::size_t n = 0;
        for (const ViewSpan& span : row.spans) n += char_count(span.text);
        widest = std::max(widest, n);
    }
    return widest;
}

std::string_view reader_title(const ReaderDocument& document) {
    if (document.empty() || document.front().kind != ReaderBlock::Heading) return "What's new";
    const std::string& first = document.front().text;
    if (first == "Release notes") return "Release notes";
    if (first == "Licences") return "Licences";
    if (first == "A letter for you" &&
        std::none_of(document.begin(), document.end(), [](const ReaderBlock& b) {
            return b.kind == ReaderBlock::Item || b.kind == ReaderBlock::SubItem;
        }))
        return "A letter";
    return "What's new";
}

View reader_view(App& app, std::size_t height) {
    const bool help = app.screen.is<Screen::Help>();
    std::vector<ViewLine> help_rows;
    if (help) {
        for (HelpRow& row : keys_help_entries(app)) help_rows.push_back(std::move(row.line));
    }
    const std::size_t columns = reader_columns(app);
    const ReaderRowsCache* laid = help ? nullptr : &laid_out_rows(app, columns);
    const std::vector<ViewLine>& rows = help ? help_rows : laid->rows;

    const auto hint_for = [&](bool more) -> std::string {
        if (!help) return more ? "Read on (↓) · Carry on (↵)" : "Carry on (↵)";
        std::vector<std::string_view> parts;
        if (more) parts.push_back("Read on (↓)");
        if (!app.is_home) parts.push_back("Beside the writing (⇥)");
        parts.push_back("Back (Esc)");
        return fmt::format("{}", fmt::join(parts, " · "));
    };
    // A hint wider than the column takes a row for each part that fits; the window is sized
    // for the longer hint, the one that reads on.
    const auto hint_lines = [&](const std::string& hint) {
        if (columns == 0 || char_count(hint) <= columns) return std::vector<std::string>{hint};
        return wrap_dot_list(hint, columns);
    };
    const std::size_t hint_rows = hint_lines(hint_for(true)).size();
    const std::size_t body = std::max(height > 2 ? height - 2 : 0, kLeastBodyRows + hint_rows - 1);
    const std::size_t window = body - 1 - hint_rows;
    const std::size_t last_top = rows.size() > window ? rows.size() - window : 0;
    app.reader_top = std::min(app.reader_top, last_top);
    const std::size_t top = app.reader_top;
    const bool more = top + window < rows.size();
    const std::size_t width = help ? reader_rows_width(rows) : laid->width;

    std::vector<ViewLine> shown;
    shown.reserve(std::max(body, height));
    const std::size_t end = std::min(rows.size(), top + window);
    shown.insert(shown.end(), rows.begin() + static_cast<std::ptrdiff_t>(std::min(top, end)),
                 rows.begin() + static_cast<std::ptrdiff_t>(end));
    shown.push_back(block_row(""));
    for (std::string& line : hint_lines(hint_for(more)))
        shown.push_back(block_row(padded_to_chars(std::move(line), width)));
    while (shown.size() < body) shown.push_back(ViewLine::of("", RowKind::Quiet));
    shown.resize(body);

    const std::string title(help ? std::string_view("Help") : reader_title(app.reader_document));
    if (app.is_home) {
        View view;
        view.status_text = title;
        view.width = app.chars_per_line;
        // The screen's height holds every View: filler below a short body, cut when it is
        // shorter than the reader's least.
        while (shown.size() < height) shown.push_back(ViewLine::of("", RowKind::Quiet));
        shown.resize(height);
        view.rows = std::move(shown);
        return view;
    }

    View view = writing_under_reader(app, height);
    while (!shown.empty() && white_space_only(shown.back().text())) shown.pop_back();
    view.beside_rows = std::move(shown);
    view.reader_beside = 1;
    view.status_text = title;
    view.status_right.clear();
    view.cursor.reset();
    view.panel.reset();
    view.status_items.clear();
    view.snippets.clear();
    view.snippets_hint.reset();
    return view;
}

ReaderDocument open_licences(std::string_view text) {
    ReaderDocument out;
    std::string paragraph;
    const auto flush = [&] {
        if (paragraph.empty()) return;
        out.push_back({ReaderBlock::Text, std::move(paragraph)});
        paragraph.clear();
    };
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t stop = text.find('\n', start);
        const bool last = stop == std::string_view::npos;
        if (last) stop = text.size();
        std::string_view line = text.substr(start, stop - start);
        if (!last && line.ends_with('\r')) line.remove_suffix(1);
        start = stop + 1;
        if (last && line.empty()) break;

        if (line.starts_with("# ")) {
            flush();
            out.push_back({ReaderBlock::Heading, std::string(line.substr(2))});
            continue;
        }
        const std::string_view trimmed = trim_white_space(line);
        if (trimmed.empty()) {
            flush();
            out.push_back({ReaderBlock::Text, ""});
            continue;
        }
        if (starts_new_paragraph(line, trimmed)) flush();
        if (is_short_title(trimmed) || is_rule_line(trimmed)) {
            flush();
            out.push_back({ReaderBlock::Text, std::string(trimmed)});
            continue;
        }
        if (!paragraph.empty()) paragraph += ' ';
        paragraph += trimmed;
    }
    flush();

    // One blank row stands for a run of blank lines.
    const auto blank = [](const ReaderBlock& b) {
        return b.kind == ReaderBlock::Text && b.text.empty();
    };
    out.erase(std::unique(
                  out.begin(), out.end(),
                  [&](const ReaderBlock& a, const ReaderBlock& b) { return blank(a) && blank(b); }),
              out.end());
    return out;
}

std::string_view licences_text() {
    return {reinterpret_cast<const char*>(qw_licences_text),
            static_cast<std::size_t>(qw_licences_text_end - qw_licences_text)};
}

ReaderDocument open_licences() {
    return open_licences(licences_text());
}

void App::show_in_reader(ReaderDocument document) {
    if (document.empty()) return;
    if (updates_setting() != "betas") {
        for (ReaderBlock& block : document) {
            if (block.kind != ReaderBlock::Heading || !block.text.starts_with(kProductHeading))
                continue;
            constexpr std::string_view mark = " (beta)";
            std::size_t at = block.text.find(mark);
            while (at != std::string::npos) {
                block.text.erase(at, mark.size());
                at = block.text.find(mark, at);
            }
        }
    }
    reader_document = std::move(document);
    reader_top = 0;
    if (!screen.is<Screen::Reader>()) {
        saved_screen = std::make_unique<Screen>(screen.clone());
        screen = Screen::Reader{};
    }
}

}  // namespace qw
