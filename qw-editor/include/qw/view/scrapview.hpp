#pragma once
// The scrapbook screen: a snapshot of every entry taken when it opens, grouped by the piece and
// the chapter each came from, with the dropped ones under Deleted, a search line over them and
// the open piece's snippets bar beside them. Rows, counts and the view are made afresh from the
// snapshot on every frame and key; only the search texts and the hidden set are made at opening.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "qw/commands/desktop_action.hpp"
#include "qw/commands/keys.hpp"
#include "qw/tools/scrapbook.hpp"

namespace qw {

struct App;
struct View;

// One row of the screen's list: a piece's group, one of its chapters (an empty place is the part
// before the first heading), one entry (an index into the snapshot), or the Deleted group. The
// fields a kind does not use stay empty, so rows compare and hash by kind and fields alone.
struct ScrapbookRow {
    enum class Kind : std::uint8_t { Piece, Chapter, Entry, Deleted };
    Kind kind = Kind::Deleted;
    std::string from;
    std::string place;
    std::size_t index = 0;

    static ScrapbookRow piece(std::string from);
    static ScrapbookRow chapter(std::string from, std::string place);
    static ScrapbookRow entry(std::size_t index);
    static ScrapbookRow deleted();

    bool is_group() const { return kind != Kind::Entry; }
    bool operator==(const ScrapbookRow&) const = default;
};

}  // namespace qw

template <>
struct std::hash<qw::ScrapbookRow> {
    std::size_t operator()(const qw::ScrapbookRow& row) const noexcept;
};

namespace qw {

struct ScrapbookScreen {
    std::vector<ScrapbookEntry> entries;    // newest first; every index on the screen is into it
    std::vector<std::string> search_texts;  // lower-cased, one per entry
    std::string query;
    std::optional<ScrapbookRow> chosen;
    std::unordered_set<ScrapbookRow> open;
    std::unordered_set<std::size_t> marked;
    std::unordered_set<std::size_t> hidden;  // fixed at opening
    std::size_t scroll = 0;                  // the first list row shown

    // The fresh state for the entries, with the open piece (by name) and its chapters open.
    static ScrapbookScreen make(std::vector<ScrapbookEntry> entries, std::string_view piece);

    // Listed: not hidden, and holding every word of the search.
    bool shows_entry(std::size_t index) const;
    // The number in brackets on a group row; 0 for an entry row.
    std::size_t row_count(const ScrapbookRow& row) const;
};

// Dropped, or a deleted passage.
bool is_in_deleted(const ScrapbookEntry& entry);
// The query holds more than white space.
bool is_searching(const ScrapbookScreen& state);

// The list in order: each piece's group (the open piece's first), its chapters (the open piece's
// in the order of its headings now) and entries as far as they are open, then Deleted.
std::vector<ScrapbookRow> scrapbook_rows(const ScrapbookScreen& state, std::string_view piece,
                                         const std::vector<std::string>& headings);
// The titles of the open piece's chapter headings (a screenplay's scene headings), in order.
std::vector<std::string> heading_titles(const App& app);
// What the search looks in: the passage, its place and its piece, lower-cased.
std::string entry_search_text(const ScrapbookEntry& entry);
// "An unsaved piece" for an empty name or "untitled", else the name without its ".qw".
std::string piece_label(std::string_view name);
// The side panel: each entry of the store waiting in the piece, in two lines of 34 columns.
std::vector<std::string> waiting_snippet_lines(const App& app, const PieceIdentity& piece,
                                               std::size_t width);

// Takes the snapshot and shows the screen, on the newest entry listed.
void open_scrapbook(App& app);
// Fills the screen's View; keeps the chosen row and its details in sight.
View scrapbook_view(App& app, std::size_t height);
// Every key of the screen.
DesktopAction handle_scrapbook_key(App& app, const KeyEvent& key);

// The row `step` rows from `current`, held to the list; none for an empty list.
std::optional<ScrapbookRow> row_at_offset(const std::vector<ScrapbookRow>& rows,
                                          std::size_t current, std::int64_t step);
// The listed entries of a piece's or a chapter's group, outside Deleted, in order.
std::vector<std::size_t> group_entry_indices(const ScrapbookScreen& state, const ScrapbookRow& row);

}  // namespace qw
