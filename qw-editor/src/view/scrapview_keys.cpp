// The keys of the scrapbook screen: choosing, searching, marking, opening and shutting groups,
// sending entries to the snippets bar and moving them into Deleted and back.
#include <fmt/format.h>

#include <algorithm>

#include "qw/app.hpp"
#include "qw/edit/utilities.hpp"
#include "qw/unicode.hpp"
#include "qw/view/counts.hpp"
#include "qw/view/scrapview.hpp"

namespace qw {

namespace {

using Tag = Key::Tag;
using Kind = ScrapbookRow::Kind;

// A page of the list for PageUp and PageDown.
constexpr std::int64_t kPageRows = 10;

// What one key works on: the rows as they stand and the row the key applies to.
struct KeyContext {
    App& app;
    // Reaches into the App's scrapbook_screen, so it dangles once leave() has reset that.
    ScrapbookScreen& s;
    std::string piece;
    std::vector<std::string> headings;
    // The list as it stood before the key's change. Handlers that change the screen call
    // fresh_rows() to see the result and still have the old positions here.
    std::vector<ScrapbookRow> rows;
    std::size_t cur = 0;
    // Points into rows, so rows must not be replaced or resized once this is set. It stays null
    // when the list is empty.
    const ScrapbookRow* current = nullptr;

    std::vector<ScrapbookRow> fresh_rows() const { return scrapbook_rows(s, piece, headings); }
    bool chosen_among(const std::vector<ScrapbookRow>& list) const {
        return s.chosen && std::find(list.begin(), list.end(), *s.chosen) != list.end();
    }
};

// Whether the entry files of a key's changes went in; the first error when one did not.
struct Writes {
    std::optional<std::string> error;
    // A later failure doesn't overwrite the first, and a later success doesn't clear it, so one
    // bad write in a batch is still reported at the end.
    void note(std::expected<void, std::string> written) {
        if (!written && !error) error = std::move(written.error());
    }
    // The failure, when there was one, in place of the key's own report.
    void report(App& app, std::string success) const {
        app.status = error ? fmt::format("Kept for now, but the scrapbook couldn't save it: {}",
                                         error_text(*error))
                           : std::move(success);
    }
};

// Run after each change to the query. A chosen row that still matches stays chosen; otherwise the
// choice falls to the first entry, then to the first row of any kind, then to nothing.
void requery(KeyContext& k) {
    const std::vector<ScrapbookRow> rows = k.fresh_rows();
    if (!k.chosen_among(rows)) {
        // Group rows share the list with entries, so rows.front() may be a heading. Preferring an
        // entry lets Enter act on a match straight after typing.
        const auto entry = std::find_if(
            rows.begin(), rows.end(), [](const ScrapbookRow& r) { return r.kind == Kind::Entry; });
        if (entry != rows.end())
            k.s.chosen = *entry;
        else if (!rows.empty())
            k.s.chosen = rows.front();
        else
            k.s.chosen.reset();
    }
    k.s.scroll = 0;
}

// Keeps a choice on screen after rows have gone. It reuses the old position: with index 4 chosen
// in five rows and one row gone, min(4, 3) picks the new last row. The empty case is split off
// first because size() - 1 would wrap round.
void settle_choice(KeyContext& k) {
    const std::vector<ScrapbookRow> rows = k.fresh_rows();
    if (k.chosen_among(rows)) return;
    if (rows.empty())
        k.s.chosen.reset();
    else
        k.s.chosen = rows[std::min(k.cur, rows.size() - 1)];
}

// erase returns how many elements it removed, so 0 means the group was shut and has to be opened.
void toggle(std::unordered_set<ScrapbookRow>& open, const ScrapbookRow& row) {
    if (open.erase(row) == 0) open.insert(row);
}

// Needs k.current to be an entry row when nothing is marked, which the Enter case checks before
// calling.
void send_to_snippets_bar(KeyContext& k) {
    // Sorted by index, so the sending order follows the screen's list and not the order the set
    // happens to give.
    std::vector<std::size_t> sending(k.s.marked.begin(), k.s.marked.end());
    std::sort(sending.begin(), sending.end());
    if (sending.empty()) sending.push_back(k.current->index);
    std::vector<ScrapbookEntry> copies;
    // Full copies are taken before the store is touched, because an index into s.entries says
    // nothing about a place in the store. Indices past the end are skipped.
    for (const std::size_t i : sending)
        if (i < k.s.entries.size()) copies.push_back(k.s.entries[i]);
    k.s.marked.clear();
    const PieceIdentity piece = k.app.piece_name_and_path();
    Writes writes;
    // Each copy is looked up afresh: putting one in the bar moves it to the top of the store.
    for (const ScrapbookEntry& copy : copies)
        writes.note(k.app.scrapbook.put_in_bar(k.app.scrapbook.find_or_add(copy), piece));
    writes.report(k.app, copies.size() == 1
                             ? std::string("Put in the snippets bar: Ctrl+Shift+V pastes it")
                             : fmt::format("{} put in the snippets bar: Ctrl+Shift+V pastes them",
                                           copies.size()));
}

// Needs k.current to be a piece or chapter row. Indices refer to the screen's own list, while the
// store's position comes from find_or_add for each entry.
void drop_group(KeyContext& k) {
    const std::vector<std::size_t> indices = group_entry_indices(k.s, *k.current);
    Writes writes;
    for (const std::size_t i : indices) {
        const std::size_t at = k.app.scrapbook.find_or_add(k.s.entries[i]);
        writes.note(k.app.scrapbook.set_dropped(at, true));
        // Reads the stored entry back, so the screen's copy carries the change before
        // settle_choice rebuilds the rows from it.
        k.s.entries[i] = k.app.scrapbook.entries[at];
        k.s.marked.erase(i);
    }
    writes.report(k.app, indices.empty()
                             ? std::string("Nothing here to delete")
                             : fmt::format("{} in Deleted: Delete there takes each back out",
                                           count_with_noun(indices.size(), "piece", "pieces")));
    settle_choice(k);
}

// One key does both directions: the entry's state before the change decides whether it goes into
// Deleted or comes out.
void drop_or_restore(KeyContext& k) {
    const std::size_t i = k.current->index;
    if (i >= k.s.entries.size()) return;
    // Taken before anything changes, since the kind and the dropped mark are both altered below
    // and the report still needs the old answer.
    const bool was_deleted = is_in_deleted(k.s.entries[i]);
    const std::size_t at = k.app.scrapbook.find_or_add(k.s.entries[i]);
    ScrapbookEntry& stored = k.app.scrapbook.entries[at];
    // A deleted passage taken back out becomes one the writer copied.
    if (stored.kind == ScrapKind::Deleted) stored.kind = ScrapKind::Copied;
    Writes writes;
    writes.note(k.app.scrapbook.set_dropped(at, !was_deleted));
    k.s.entries[i] = k.app.scrapbook.entries[at];
    k.s.marked.erase(i);
    writes.report(
        k.app, was_deleted ? "Back out of Deleted" : "In Deleted: Delete there takes it back out");
    settle_choice(k);
    // The search text is derived from the entry, so it has to be built again from the copy just
    // read back. search_texts runs parallel to entries, hence the same index.
    k.s.search_texts[i] = entry_search_text(k.s.entries[i]);
}

// Does nothing while a query is typed. Backspace arrives here only with an empty query, so
// correcting a search can't drop an entry.
void delete_key(KeyContext& k) {
    if (!k.s.query.empty() || !k.current) return;
    if (k.current->kind == Kind::Piece || k.current->kind == Kind::Chapter)
        drop_group(k);
    else if (k.current->kind == Kind::Entry)
        drop_or_restore(k);
}

// Destroys the screen that a KeyContext refers to, so nothing may use the context's s after this
// call. The Esc case goes straight on to the return.
void leave(App& app) {
    app.scrapbook_screen.reset();
    app.screen = Screen::Writing{};
    app.menu.reset();
    app.menu_stack.clear();
    app.menu_kept_aside.reset();
}

void left_key(KeyContext& k) {
    if (!k.current) return;
    if (k.current->kind == Kind::Entry) {
        // The index drops before the body runs: from row 5 it tests 4, 3 and so on down to 0, and
        // from row 0 it tests nothing.
        for (std::size_t i = k.cur; i-- > 0;) {
            if (k.rows[i].kind != Kind::Entry) {
                k.s.chosen = k.rows[i];
                return;
            }
        }
        k.s.chosen.reset();
        return;
    }
    // An open group shuts and stays chosen. Only a chapter that was already shut moves the choice
    // up to its piece.
    if (k.s.open.erase(*k.current) > 0) return;
    if (k.current->kind == Kind::Chapter) k.s.chosen = ScrapbookRow::piece(k.current->from);
}

// Opens a shut group first and leaves the choice on it; pressing again on the open group steps to
// the row below.
void right_key(KeyContext& k) {
    if (!k.current || k.current->kind == Kind::Entry) return;
    if (k.s.open.contains(*k.current))
        k.s.chosen = row_at_offset(k.rows, k.cur, 1);
    else
        k.s.open.insert(*k.current);
}

}  // namespace

DesktopAction handle_scrapbook_key(App& app, const KeyEvent& key) {
    if (!app.scrapbook_screen) return DesktopAction::none();
    KeyContext k{app, *app.scrapbook_screen, app.file_name(), heading_titles(app), {}, 0, nullptr};
    k.rows = k.fresh_rows();
    // The choice is stored as a row value, not an index, because the list can differ between keys.
    // When it is no longer listed, cur stays 0 and the key works on the first row.
    if (k.s.chosen) {
        const auto it = std::find(k.rows.begin(), k.rows.end(), *k.s.chosen);
        if (it != k.rows.end()) k.cur = static_cast<std::size_t>(it - k.rows.begin());
    }
    if (!k.rows.empty()) k.current = &k.rows[k.cur];
    ScrapbookScreen& s = k.s;

    switch (key.key.tag) {
        case Tag::Char:
            // Space marks or unmarks only while the query is empty; after that it is typed into
            // the query. On a group row with no query it does nothing.
            if (key.key.character == U' ' && s.query.empty()) {
                if (k.current && k.current->kind == Kind::Entry &&
                    s.marked.erase(k.current->index) == 0)
                    s.marked.insert(k.current->index);
            } else if (!key.ctrl && !key.alt) {
                append_utf8(s.query, key.key.character);
                requery(k);
            }
            break;
        case Tag::Enter:
            if (!k.current) break;
            if (k.current->kind == Kind::Entry)
                send_to_snippets_bar(k);
            else
                toggle(s.open, *k.current);
            break;
        case Tag::Backspace:
            if (!s.query.empty()) {
                // Cuts at a character boundary, so a multi-byte letter goes as a whole: "café" is
                // 5 bytes and shrinks to 3.
                s.query.resize(prev_char_boundary(s.query, s.query.size()));
                requery(k);
            } else {
                delete_key(k);
            }
            break;
        case Tag::Delete:
            delete_key(k);
            break;
        case Tag::Esc:
            // The first Esc clears the search and the next one leaves the screen.
            if (!s.query.empty()) {
                s.query.clear();
                requery(k);
            } else {
                leave(app);
            }
            break;
        case Tag::Left:
            left_key(k);
            break;
        case Tag::Right:
            right_key(k);
            break;
        case Tag::Up:
        case Tag::Down:
            s.chosen = row_at_offset(k.rows, k.cur, key.key.tag == Tag::Up ? -1 : 1);
            break;
        case Tag::PageUp:
        case Tag::PageDown:
            s.chosen =
                row_at_offset(k.rows, k.cur, key.key.tag == Tag::PageUp ? -kPageRows : kPageRows);
            break;
        case Tag::Home:
        case Tag::End:
            // With a query typed, Home and End need Ctrl to move the choice.
            if (s.query.empty() || key.ctrl) {
                if (k.rows.empty())
                    s.chosen.reset();
                else
                    s.chosen = key.key.tag == Tag::Home ? k.rows.front() : k.rows.back();
            }
            break;
        case Tag::Tab:
        case Tag::F:
            break;
    }
    return DesktopAction::none();
}

}  // namespace qw
