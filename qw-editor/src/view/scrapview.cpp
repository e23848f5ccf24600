// The scrapbook screen's state, the list of rows it shows and its View.
#include "qw/view/scrapview.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>

#include "qw/app.hpp"
#include "qw/edit/chapters.hpp"
#include "qw/fault.hpp"
#include "qw/storage/labels.hpp"
#include "qw/tools/quickpaste.hpp"
#include "qw/unicode.hpp"
#include "qw/view/counts.hpp"
#include "qw/view/measure.hpp"
#include "qw/view/view.hpp"

namespace qw {

namespace {

// The list is never drawn narrower or wider than this many columns.
constexpr std::size_t kNarrowest = 40;
constexpr std::size_t kWidest = 72;
// Detail lines of the chosen entry stand this far in and no more than this many show.
constexpr std::string_view kDetailIndent = "               ";
constexpr std::size_t kDetailLines = 4;
// The side panel's snippets: two lines of this many columns each.
constexpr std::size_t kSideColumns = 34;
constexpr std::size_t kSideLines = 2;
// Three header rows above the list.
constexpr std::size_t kHeaderRows = 3;

// Evens out the white space, so that two scraps differing only in blanks or line breaks compare as
// the same words.
std::string joined_words(std::string_view text) {
    std::string out;
    for (const std::string_view word : split_white_space(text)) {
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out;
}

// Lower case, to match the search texts. The words are copied out because the views point into a
// local string.
std::vector<std::string> query_words(std::string_view query) {
    const std::string lower = to_lower(query);
    std::vector<std::string> out;
    for (const std::string_view word : split_white_space(lower)) out.emplace_back(word);
    return out;
}

bool is_moved_cut(const ScrapbookEntry& e) {
    return e.kind == ScrapKind::Cut && e.placed && !e.dropped;
}

// Each word must occur somewhere, in any order and even inside another word: "red fox" finds
// "bored foxes". No words match everything, so an empty query lists all that isn't hidden.
bool listed(const ScrapbookScreen& s, std::size_t i, const std::vector<std::string>& words) {
    if (s.hidden.contains(i)) return false;
    const std::string& text = s.search_texts[i];
    return std::all_of(words.begin(), words.end(),
                       [&](const std::string& w) { return text.find(w) != std::string::npos; });
}

// The listed entries grouped as the list shows them, made in one pass.
struct Grouping {
    struct Chapter {
        // This view and the one in Piece point into the entries' own strings, so a Grouping is
        // good only while the screen's entries stay unchanged.
        std::string_view place;
        std::vector<std::size_t> indices;
    };
    struct Piece {
        std::string_view from;
        std::vector<Chapter> chapters;
        // Listed entries in all its chapters, kept here so that a shut piece can still show its
        // number.
        std::size_t count = 0;
    };
    std::vector<Piece> pieces;
    std::vector<std::size_t> deleted;
};

// Groups stand in the order their first entry comes up. Afterwards the open piece is moved to the
// front and its chapters are put in the order of its headings.
Grouping group_entries(const ScrapbookScreen& s, std::string_view piece,
                       const std::vector<std::string>& headings) {
    Grouping g;
    const std::vector<std::string> words = query_words(s.query);
    std::unordered_map<std::string_view, std::size_t> piece_at;
    // One map for each piece, in step with g.pieces, so that chapters of the same name in two
    // pieces stay apart.
    std::vector<std::unordered_map<std::string_view, std::size_t>> chapter_at;
    for (std::size_t i = 0; i < s.entries.size(); ++i) {
        if (!listed(s, i, words)) continue;
        const ScrapbookEntry& e = s.entries[i];
        if (is_in_deleted(e)) {
            g.deleted.push_back(i);
            continue;
        }
        // The current size is the index a new piece is about to get. For a piece already seen
        // nothing is inserted, and its own index comes back.
        auto [p, new_piece] = piece_at.try_emplace(e.from, g.pieces.size());
        if (new_piece) {
            g.pieces.push_back({e.from, {}, 0});
            chapter_at.emplace_back();
        }
        Grouping::Piece& group = g.pieces[p->second];
        auto [c, new_chapter] = chapter_at[p->second].try_emplace(e.place, group.chapters.size());
        if (new_chapter) group.chapters.push_back({e.place, {}});
        group.chapters[c->second].indices.push_back(i);
        ++group.count;
    }
    // This moves pieces about, so the indices in piece_at and chapter_at no longer hold and
    // mustn't be used below. The other pieces keep their order.
    std::stable_partition(g.pieces.begin(), g.pieces.end(),
                          [&](const Grouping::Piece& p) { return p.from == piece; });
    if (!g.pieces.empty() && g.pieces.front().from == piece) {
        std::unordered_map<std::string_view, std::size_t> order;
        // If two headings share a title, the first one gives the position.
        for (std::size_t i = 0; i < headings.size(); ++i) order.try_emplace(headings[i], i);
        const auto position = [&](const Grouping::Chapter& c) {
            const auto it = order.find(c.place);
            // A place that is no longer a heading goes after all that are: with 3 headings it gets
            // 3. The stable sort keeps such places in the order they were found.
            return it == order.end() ? headings.size() : it->second;
        };
        std::stable_sort(g.pieces.front().chapters.begin(), g.pieces.front().chapters.end(),
                         [&](const Grouping::Chapter& a, const Grouping::Chapter& b) {
                             return position(a) < position(b);
                         });
    }
    return g;
}

// The rows, with the count of each group row beside it (0 for entries).
std::vector<ScrapbookRow> rows_and_counts(const ScrapbookScreen& s, std::string_view piece,
                                          const std::vector<std::string>& headings,
                                          std::vector<std::size_t>* counts) {
    const Grouping g = group_entries(s, piece, headings);
    const bool searching = is_searching(s);
    std::vector<ScrapbookRow> rows;
    // The one place where rows are added, which keeps counts in step with rows. Callers that don't
    // need the counts pass null.
    const auto emit = [&](ScrapbookRow row, std::size_t count) {
        rows.push_back(std::move(row));
        if (counts) counts->push_back(count);
    };
    for (const Grouping::Piece& p : g.pieces) {
        ScrapbookRow piece_row = ScrapbookRow::piece(std::string(p.from));
        // A search opens every group without touching s.open, so the old state returns when the
        // query is cleared. This must be read before emit moves the row away.
        const bool piece_open = searching || s.open.contains(piece_row);
        emit(std::move(piece_row), p.count);
        if (!piece_open) continue;
        for (const Grouping::Chapter& c : p.chapters) {
            ScrapbookRow chapter_row =
                ScrapbookRow::chapter(std::string(p.from), std::string(c.place));
            const bool chapter_open = searching || s.open.contains(chapter_row);
            emit(std::move(chapter_row), c.indices.size());
            if (!chapter_open) continue;
            for (const std::size_t i : c.indices) emit(ScrapbookRow::entry(i), 0);
        }
    }
    if (!g.deleted.empty()) {
        ScrapbookRow deleted_row = ScrapbookRow::deleted();
        const bool deleted_open = searching || s.open.contains(deleted_row);
        emit(std::move(deleted_row), g.deleted.size());
        if (deleted_open)
            for (const std::size_t i : g.deleted) emit(ScrapbookRow::entry(i), 0);
    }
    return rows;
}

// Counts characters and not bytes, so that columns line up. Text that is already long enough isn't
// cut.
std::string padded(std::string text, std::size_t chars) {
    for (std::size_t n = char_count(text); n < chars; ++n) text += ' ';
    return text;
}

// A cut that was both placed and set aside reads as moved, because placed is tested first.
std::string_view kind_word(const ScrapbookEntry& e) {
    if (e.kind == ScrapKind::Cut) {
        if (e.placed) return "moved";
        if (e.aside) return "aside";
    }
    return scrap_kind_word(e.kind);
}

std::string chapter_label(const ScrapbookRow& row, std::string_view piece,
                          const std::vector<std::string>& headings) {
    if (row.place.empty()) return "Before the first heading";
    std::string label = row.place;
    // Only an ASCII letter is raised here. The first byte of any other character is outside this
    // range and stays as it is.
    if (label[0] >= 'a' && label[0] <= 'z') label[0] = static_cast<char>(label[0] - 'a' + 'A');
    // Headings are known only for the open piece, so chapters of other pieces never get this note.
    if (row.from == piece &&
        std::find(headings.begin(), headings.end(), row.place) == headings.end())
        label += " (as it was called then)";
    return label;
}

// The chosen entry's lines under its row: its paragraphs wrapped, four at most, and where it came
// from when it is in Deleted.
std::vector<std::string> detail_lines(const ScrapbookEntry& e, std::size_t w) {
    // Leaves 14 columns for the indent and never goes under 20: a width of 72 gives 58, and 40
    // gives 26.
    const std::size_t columns = std::max<std::size_t>(w > 14 ? w - 14 : 0, 20);
    std::vector<std::string> lines;
    bool more = false;
    for (const Paragraph& p : e.passage) {
        for (std::string& line : wrap_to_width(p.text(), columns)) {
            // A fifth line isn't kept; it only shows that there is more, which the ellipsis then
            // says.
            if (lines.size() == kDetailLines) {
                more = true;
                break;
            }
            lines.push_back(std::move(line));
        }
        if (more) break;
    }
    // More is set only when four lines are in place, so there is a last line to add to.
    if (more) lines.back() += " \u2026";
    // Added after the limit, so an entry in Deleted can have five lines.
    if (is_in_deleted(e)) lines.push_back(fmt::format("from {}", piece_label(e.from)));
    return lines;
}

// One list row to draw: a row of the list, the blank before the Deleted row, or a detail line.
struct Slot {
    // Here row is an index into the list's rows and detail one into the chosen entry's lines;
    // detail means something only for a Detail slot.
    enum class What : std::uint8_t { Row, Blank, Detail };
    std::size_t row = 0;
    What what = What::Row;
    std::size_t detail = 0;
};

std::vector<StatusItem> status_items(const ScrapbookScreen& s, bool empty_list) {
    std::vector<StatusItem> items;
    if (empty_list) {
        if (is_searching(s)) items.push_back(StatusItem::left("Type to search").shorter(7, ""));
        items.push_back(StatusItem::left("Back (Esc)"));
        return items;
    }
    // Marking is offered only while the query is quite empty. A query of blanks alone hides it,
    // even though is_searching doesn't count that as a search.
    if (s.query.empty()) items.push_back(StatusItem::left("Mark (Space)").shorter(6, ""));
    items.push_back(
        StatusItem::left("To the snippets bar (\u21B5)").shorter(4, "To the bar (\u21B5)"));
    items.push_back(StatusItem::left("Open, shut (\u2192 \u2190)").shorter(5, ""));
    items.push_back(StatusItem::left("Type to search").shorter(7, ""));
    items.push_back(StatusItem::left("Back (Esc)"));
    return items;
}

}  // namespace

// The fields a kind doesn't use stay at their defaults, here and in the functions below. Rows are
// looked up in s.open by value, so a row made afresh must match the one stored.
ScrapbookRow ScrapbookRow::piece(std::string from) {
    ScrapbookRow row;
    row.kind = Kind::Piece;
    row.from = std::move(from);
    return row;
}

ScrapbookRow ScrapbookRow::chapter(std::string from, std::string place) {
    ScrapbookRow row;
    row.kind = Kind::Chapter;
    row.from = std::move(from);
    row.place = std::move(place);
    return row;
}

// The index is into the screen's entries and not a position in the list, so it stays right when
// groups open and shut.
ScrapbookRow ScrapbookRow::entry(std::size_t index) {
    ScrapbookRow row;
    row.kind = Kind::Entry;
    row.index = index;
    return row;
}

// A row with nothing set is the Deleted row, so the default kind must stay that one.
ScrapbookRow ScrapbookRow::deleted() {
    return ScrapbookRow{};
}

// Dropped entries count whatever their kind, so a cut that was placed and later dropped is listed
// here.
bool is_in_deleted(const ScrapbookEntry& e) {
    return e.dropped || e.kind == ScrapKind::Deleted;
}

bool is_searching(const ScrapbookScreen& s) {
    return !trim_white_space(s.query).empty();
}

// Prepares what the list reads each time it is built: the lower-case texts, the groups that start
// open and the entries never shown. The open piece and its chapters start open; other pieces and
// Deleted start shut.
ScrapbookScreen ScrapbookScreen::make(std::vector<ScrapbookEntry> entries, std::string_view piece) {
    ScrapbookScreen s;
    s.entries = std::move(entries);
    s.search_texts.reserve(s.entries.size());
    // Must stay in step with entries, since listed looks up both by the same index.
    for (const ScrapbookEntry& e : s.entries) s.search_texts.push_back(entry_search_text(e));
    s.open.insert(ScrapbookRow::piece(std::string(piece)));
    std::unordered_set<std::string> seen;
    for (std::size_t i = 0; i < s.entries.size(); ++i) {
        const ScrapbookEntry& e = s.entries[i];
        const bool deleted = is_in_deleted(e);
        if (e.from == piece && !deleted) s.open.insert(ScrapbookRow::chapter(e.from, e.place));
        // A moved cut is hidden before its words are noted, so it doesn't cause a copy of the same
        // words to be hidden as a repeat.
        if (is_moved_cut(e)) {
            s.hidden.insert(i);
            continue;
        }
        // The words and the side of Deleted: a repeat of either side lists once, the newest.
        std::string key = deleted ? "1" : "0";
        key += joined_words(e.text());
        // The first entry with these words is the one kept, so the entries must come newest first.
        if (!seen.insert(std::move(key)).second) s.hidden.insert(i);
    }
    return s;
}

// Says whether the entry passes the query and isn't hidden, even if its group is shut. An index
// past the end is simply not shown.
bool ScrapbookScreen::shows_entry(std::size_t index) const {
    if (index >= entries.size()) return false;
    return listed(*this, index, query_words(query));
}

// Uses the same tests as group_entries, so it agrees with the number on the row, and it doesn't
// matter whether the group is open.
std::size_t ScrapbookScreen::row_count(const ScrapbookRow& row) const {
    if (row.kind == ScrapbookRow::Kind::Entry) return 0;
    const std::vector<std::string> words = query_words(query);
    std::size_t n = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!listed(*this, i, words)) continue;
        const ScrapbookEntry& e = entries[i];
        if (row.kind == ScrapbookRow::Kind::Deleted) {
            n += is_in_deleted(e) ? 1 : 0;
        } else if (!is_in_deleted(e) && e.from == row.from &&
                   (row.kind == ScrapbookRow::Kind::Piece || e.place == row.place)) {
            ++n;
        }
    }
    return n;
}

std::vector<ScrapbookRow> scrapbook_rows(const ScrapbookScreen& state, std::string_view piece,
                                         const std::vector<std::string>& headings) {
    return rows_and_counts(state, piece, headings, nullptr);
}

// Titles in the order of the document: scene headings in a screenplay, chapters otherwise. Both
// the order of the open piece's chapters and the note on renamed ones depend on this list.
std::vector<std::string> heading_titles(const App& app) {
    const ParagraphKind sought =
        app.preset().screenplay ? ParagraphKind::SceneHeading : ParagraphKind::Chapter;
    std::vector<std::string> out;
    for (std::size_t i = 0; i < app.doc.paragraphs.size(); ++i)
        if (app.doc.paragraphs[i].kind == sought) out.push_back(chapter_title_at(app, i));
    return out;
}

// The line breaks keep a query word from matching across two fields, as a query word never holds
// white space.
std::string entry_search_text(const ScrapbookEntry& entry) {
    return to_lower(fmt::format("{}\n{}\n{}", entry.text(), entry.place, entry.from));
}

// A name without the ending is shown unchanged: "novel.qw" and "novel" both give "novel".
std::string piece_label(std::string_view name) {
    if (name.empty() || name == "untitled") return "An unsaved piece";
    if (name.ends_with(".qw")) name.remove_suffix(3);
    return std::string(name);
}

std::vector<std::string> waiting_snippet_lines(const App& app, const PieceIdentity& piece,
                                               std::size_t width) {
    std::vector<std::string> out;
    for (const ScrapbookEntry& e : app.scrapbook.entries) {
        if (!e.waits_in(piece)) continue;
        // Asks for more text than fits: at the least width of 40 that is 80, against two lines of
        // 34, or 68.
        out.push_back(preview_lines(e.preview(2 * width), kSideColumns, kSideLines));
    }
    return out;
}

// Builds the rows afresh on each call and changes only the scroll position, which is why it takes
// the app by plain reference. The screen's state must exist beforehand.
View scrapbook_view(App& app, std::size_t height) {
    if (!app.scrapbook_screen) internal_fault("scrapbook mode without the scrapbook");
    ScrapbookScreen& s = *app.scrapbook_screen;
    const std::size_t w = std::clamp(app.chars_per_line, kNarrowest, kWidest);
    const PieceIdentity piece = app.piece_name_and_path();
    const std::vector<std::string> headings = heading_titles(app);
    std::vector<std::size_t> counts;
    const std::vector<ScrapbookRow> rows = rows_and_counts(s, piece.first, headings, &counts);
    const bool searching = is_searching(s);

    View view;
    view.width = app.chars_per_line;
    view.rows.push_back(ViewLine::of("Scrapbook", RowKind::Block, SpanStyle::bolded()));
    view.rows.push_back(ViewLine::of(fmt::format("Search: {}\u258F", s.query), RowKind::Block));
    view.rows.push_back(ViewLine::of("", RowKind::Block));

    // Lay the list out as slots first, so that only the rows in sight are written out.
    std::vector<Slot> slots;
    std::vector<std::string> details;
    std::optional<std::size_t> chosen_slot;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const ScrapbookRow& row = rows[r];
        if (row.kind == ScrapbookRow::Kind::Deleted) slots.push_back({r, Slot::What::Blank, 0});
        const bool chosen = s.chosen && *s.chosen == row;
        // A slot number and not a row number, because the blank before Deleted and the detail
        // lines shift everything after them. Scrolling works in slots.
        if (chosen && !chosen_slot) chosen_slot = slots.size();
        slots.push_back({r, Slot::What::Row, 0});
        // Only the chosen entry has details, so one list of them is enough for all the Detail
        // slots.
        if (chosen && row.kind == ScrapbookRow::Kind::Entry && row.index < s.entries.size()) {
            details = detail_lines(s.entries[row.index], w);
            for (std::size_t k = 0; k < details.size(); ++k)
                slots.push_back({r, Slot::What::Detail, k});
        }
    }

    std::vector<std::string> message;
    if (rows.empty()) {
        const std::string_view text =
            searching ? "Nothing matches."
            : s.entries.empty()
                ? "Nothing yet. Whatever you cut or copy is kept here."
                : "Nothing here yet. What you cut and paste back is in your writing, so it isn't "
                  "kept twice. Whatever you copy, or cut and leave out, is kept here for good.";
        message = wrap_to_width(text, std::max<std::size_t>(w > 2 ? w - 2 : 0, 20));
    }
    const std::size_t list_size = rows.empty() ? message.size() : slots.size();

    // At least 3 rows even in a very low window; a height of 20 gives 17.
    const std::size_t visible =
        std::max<std::size_t>(height > kHeaderRows ? height - kHeaderRows : 0, 3);
    const std::size_t c = chosen_slot.value_or(0);
    // Counts the detail lines under the chosen row, so that scrolling brings them into view with
    // it.
    std::size_t d = 0;
    while (c + 1 + d < slots.size() && slots[c + 1 + d].what == Slot::What::Detail) ++d;
    // Moves only when the chosen row or its details are out of sight. Going up leaves one slot
    // above it: slot 5 gives 4. Going down puts the last detail at the bottom: slot 20 with 4
    // details and 17 visible gives 25 - 17 = 8, which shows 8 to 24.
    if (c < s.scroll)
        s.scroll = c > 0 ? c - 1 : 0;
    else if (c + d >= s.scroll + visible)
        s.scroll = c + d + 1 > visible ? c + d + 1 - visible : 0;

    const auto write_slot = [&](const Slot& slot) -> ViewLine {
        const ScrapbookRow& row = rows[slot.row];
        if (slot.what == Slot::What::Blank) return ViewLine::of("", RowKind::Block);
        if (slot.what == Slot::What::Detail)
            return ViewLine::of(fmt::format("{}{}", kDetailIndent, details[slot.detail]),
                                RowKind::Block, SpanStyle{0, 1, 0});
        const bool chosen = s.chosen && *s.chosen == row;
        const std::string_view marker = chosen ? "\u25B8" : " ";
        // While searching, every group is drawn as open, to agree with the rows that were listed.
        const std::string_view open_mark = searching || s.open.contains(row) ? "\u2212" : "+";
        switch (row.kind) {
            case ScrapbookRow::Kind::Piece:
                return ViewLine::of(fmt::format("{} {} {}  ({})", marker, open_mark,
                                                piece_label(row.from), counts[slot.row]),
                                    RowKind::Block, SpanStyle::bolded());
            case ScrapbookRow::Kind::Chapter:
                return ViewLine::of(
                    fmt::format("    {} {} {}  ({})", marker, open_mark,
                                chapter_label(row, piece.first, headings), counts[slot.row]),
                    RowKind::Block);
            case ScrapbookRow::Kind::Deleted:
                return ViewLine::of(
                    fmt::format("{} {} Deleted: {}", marker, open_mark,
                                count_with_noun(counts[slot.row], "piece", "pieces")),
                    RowKind::Block, SpanStyle::bolded());
            case ScrapbookRow::Kind::Entry:
                break;
        }
        const ScrapbookEntry& e = s.entries[row.index];
        std::string text = fmt::format("        {} {}  {}  {}  ", marker,
                                       s.marked.contains(row.index) ? "[\u2713]" : "[ ]",
                                       padded(std::string(kind_word(e)), 7),
                                       padded(date_label(static_cast<std::int64_t>(e.when)), 17));
        // The chosen entry's text already stands in the detail lines below it, so its row has no
        // preview.
        if (!chosen) {
            // The room left is measured in columns on the screen, since a wide character takes
            // two. At least 12 are asked for, even on a full row.
            const std::size_t used = display_width(text);
            text += e.preview(std::max<std::size_t>(w > used ? w - used : 0, 12));
        }
        return ViewLine::of(std::move(text), RowKind::Block,
                            chosen ? SpanStyle::bolded() : SpanStyle::plain());
    };
    for (std::size_t i = s.scroll; i < list_size && i < s.scroll + visible; ++i) {
        if (rows.empty())
            view.rows.push_back(ViewLine::of(message[i], RowKind::Block));
        else
            view.rows.push_back(write_slot(slots[i]));
    }
    while (view.rows.size() < height) view.rows.push_back(ViewLine::of("", RowKind::Quiet));
    // The header and the 3 rows always allowed can come to more than a low window holds: at a
    // height of 4 they may make 6.
    if (view.rows.size() > height) view.rows.resize(height);

    view.status_items = status_items(s, rows.empty());
    view.status_text = "Scrapbook";
    view.snippets = waiting_snippet_lines(app, piece, w);
    if (!view.snippets.empty()) view.snippets_hint = "In the snippets bar";
    return view;
}

// Builds the whole state in a local first, and sets the screen only once the state is in the app,
// because scrapbook_view faults without it.
void open_scrapbook(App& app) {
    const std::string piece = app.file_name();
    ScrapbookScreen s = ScrapbookScreen::make(app.scrapbook.with_unread_files(), piece);
    const std::vector<ScrapbookRow> rows = scrapbook_rows(s, piece, heading_titles(app));
    // Rows are in group order, so the first entry row needn't have the lowest index. Only entries
    // in open groups have rows, and if there are none the first group is chosen instead.
    for (const ScrapbookRow& row : rows)
        if (row.kind == ScrapbookRow::Kind::Entry && (!s.chosen || row.index < s.chosen->index))
            s.chosen = row;
    if (!s.chosen && !rows.empty()) s.chosen = rows.front();
    app.scrapbook_screen = std::move(s);
    app.screen = Screen::Scrapbook{};
}

// The entries under a piece or chapter that pass the query, in rising order, whether or not the
// group is open. Entry and Deleted rows give none.
std::vector<std::size_t> group_entry_indices(const ScrapbookScreen& state,
                                             const ScrapbookRow& row) {
    std::vector<std::size_t> out;
    if (row.kind != ScrapbookRow::Kind::Piece && row.kind != ScrapbookRow::Kind::Chapter)
        return out;
    const std::vector<std::string> words = query_words(state.query);
    for (std::size_t i = 0; i < state.entries.size(); ++i) {
        const ScrapbookEntry& e = state.entries[i];
        if (!listed(state, i, words) || is_in_deleted(e) || e.from != row.from) continue;
        if (row.kind == ScrapbookRow::Kind::Chapter && e.place != row.place) continue;
        out.push_back(i);
    }
    return out;
}

// Stops at either end and doesn't go round: with 5 rows, 3 down from row 4 stays on 4, and 3 up
// from row 1 gives 0. The sum is signed so that a step up can't wrap.
std::optional<ScrapbookRow> row_at_offset(const std::vector<ScrapbookRow>& rows,
                                          std::size_t current, std::int64_t step) {
    if (rows.empty()) return std::nullopt;
    const std::int64_t last = static_cast<std::int64_t>(rows.size()) - 1;
    const std::int64_t at =
        std::clamp(static_cast<std::int64_t>(current) + step, std::int64_t{0}, last);
    return rows[static_cast<std::size_t>(at)];
}

}  // namespace qw

// Takes in all four fields, so two chapters of the same name in different pieces hash apart as a
// rule. A field that equality compares may be left out here, but one that it ignores mustn't be
// added, or equal rows could be missed in s.open.
std::size_t std::hash<qw::ScrapbookRow>::operator()(const qw::ScrapbookRow& row) const noexcept {
    std::size_t h = std::hash<std::string_view>{}(row.from);
    h = h * 31 + std::hash<std::string_view>{}(row.place);
    h = h * 31 + std::hash<std::size_t>{}(row.index);
    return h * 31 + static_cast<std::size_t>(row.kind);
}
