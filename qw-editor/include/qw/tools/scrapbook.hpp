#pragma once
// The scrapbook: everything cut or copied, newest first, each entry kept in a file of its own in
// the data folder's "scrapbook" folder. Entry files are never deleted or renamed.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qw/document.hpp"

namespace qw {

enum class ScrapKind : std::uint8_t { Cut = 0, Copied = 1, Deleted = 2, Kept = 3 };

// "cut", "copied", "deleted", "kept".
std::string_view scrap_kind_word(ScrapKind kind);

// The piece's identity as App::piece_name_and_path gives it: file name and absolute path.
using PieceIdentity = std::pair<std::string, std::string>;

struct ScrapbookEntry {
    // Undo depths right after the cut that made it and the paste that placed it; in memory only.
    std::optional<std::size_t> cut_depth;
    std::optional<std::size_t> placed_depth;
    std::vector<Paragraph> passage;
    std::string from;       // the source piece's file name, "untitled" without a file
    std::string from_path;  // its absolute path; may be empty
    std::string place;      // the chapter (or scene) where the passage began
    std::string bar;        // the piece whose snippets bar the writer put it in
    std::string bar_path;
    std::optional<std::filesystem::path> file;  // none until written once
    std::uint64_t when = 0;                     // seconds since 1970
    std::uint64_t used = 0;                     // 0: never
    bool placed = false;
    bool whole = false;
    bool dropped = false;
    bool aside = false;
    ScrapKind kind = ScrapKind::Copied;

    // A passage taken now: nothing placed, used or saved, no path; the caller sets `whole` and
    // `from_path`.
    static ScrapbookEntry make(std::vector<Paragraph> passage, ScrapKind kind, std::string from,
                               std::string place);
    // An entry file read back; none when it can't be read or isn't UTF-8.
    static std::optional<ScrapbookEntry> parse(const std::filesystem::path& path);

    // The paragraph texts joined with "\n".
    std::string text() const;
    // Still to be pasted into that piece: a cut of it (or of this App) not placed, dropped or
    // put aside, or an entry of its snippets bar not placed or dropped.
    bool waits_in(const PieceIdentity& piece) const;
    // "copied just now", "cut from Chapter One in Notes.qw, 5 minutes ago".
    std::string caption(const PieceIdentity& piece) const;
    std::string caption(const PieceIdentity& piece, std::int64_t now) const;
    // The words joined by single spaces, cut to `width` columns with "…" when wider.
    std::string preview(std::size_t width) const;
};

// A cut not pasted anywhere yet, nor dropped or put aside.
bool is_waiting_cut(const ScrapbookEntry& entry);
// The entry came from that piece: by path when both paths are known, else by name.
bool entry_is_from(const ScrapbookEntry& entry, const PieceIdentity& piece);

struct Scrapbook {
    std::vector<ScrapbookEntry> entries;  // newest first
    std::optional<std::filesystem::path> folder;

    // The given folder, else the data folder's "scrapbook" folder: its 200 newest entry files
    // and the older ones that still wait. An empty store without a folder when there is no data
    // folder.
    static Scrapbook load(const std::optional<std::filesystem::path>& folder = std::nullopt);
    // Puts the entry at the top and saves it (a blank passage is dropped; a repeat of the top
    // entry within 599 seconds replaces it, taking over its file); above 200 entries the oldest
    // that is not a waiting cut leaves memory, its file staying.
    void add(ScrapbookEntry entry);
    // Writes that entry's file: over its own file when it has one, else under the first free
    // name for its second. The error for the scrapbook screen; nothing to write (no folder, no
    // such entry) is no error.
    std::expected<void, std::string> save_entry(std::size_t index);
    // Moves the entry to the top, stamps it used now and saves it; nothing for the top one.
    void mark_used(std::size_t index);
    // The store's index of that entry: the one with its file, else one taken at the same second
    // with the same text, else a copy added at the end, not yet saved.
    std::size_t find_or_add(const ScrapbookEntry& entry);
    // Puts the entry in that piece's snippets bar, waiting again, and moves it to the top as
    // used now; the error when a write failed (the change stands in memory). Nothing past the
    // end.
    std::expected<void, std::string> put_in_bar(std::size_t index, const PieceIdentity& piece);
    // Drops the entry (it leaves any snippets bar) or takes it back, and saves it.
    std::expected<void, std::string> set_dropped(std::size_t index, bool dropped);
    // Sets the passage aside from the quick-paste chooser: it waits nowhere any more.
    std::expected<void, std::string> set_aside(std::size_t index);
    // Points the entries of a piece (name, absolute path) at its new name and path, by path.
    void piece_renamed(const PieceIdentity& before, const PieceIdentity& after);
    // The store's entries and those of entry files no entry has (written by other windows),
    // newest first.
    std::vector<ScrapbookEntry> with_unread_files() const;
};

// The first 4096 bytes of an older entry file show a cut that still waits, or a snippets bar.
bool entry_file_waits(const std::filesystem::path& path);

// The indices in [first, end) of the entries that wait to be pasted into that piece, in order.
std::vector<std::size_t> waiting_snippets(const Scrapbook& book, std::size_t first, std::size_t end,
                                          const PieceIdentity& piece);

}  // namespace qw
