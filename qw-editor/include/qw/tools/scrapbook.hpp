#pragma once
// The scrapbook: everything cut, copied or deleted, newest first.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qw/commands/menu.hpp"
#include "qw/document.hpp"

namespace qw {

enum class ScrapbookKind : std::uint8_t { Cut, Copied, Deleted, Kept };

struct ScrapbookEntry {
    std::optional<std::size_t> cut_depth;    // undo depth right after the cut that made it
    std::optional<std::size_t> paste_depth;  // undo depth right after it was pasted
    std::vector<Paragraph> passage;
    std::string from;       // the source piece's file name
    std::string from_path;  // its absolute path; may be empty
    std::string place;
    std::int64_t created = 0;
    std::int64_t used = 0;  // 0: never
    bool placed = false;
    bool whole = false;
    bool dropped = false;
    bool aside = false;
    ScrapbookKind kind = ScrapbookKind::Copied;

    // A clip made now, nothing placed, used or saved; the caller sets `whole`.
    static ScrapbookEntry make(std::vector<Paragraph> paragraphs, ScrapbookKind kind,
                               std::string piece_name, std::string piece_path, std::string place);
    // The paragraph texts joined with "\n".
    std::string text() const;
    // The words joined by single spaces, cut to `width` characters with "…" when longer.
    std::string preview(std::size_t width) const;
    // "copied just now", "cut from Chapter One in Notes.qw, 5 minutes ago".
    std::string caption(const std::pair<std::string, std::string>& piece) const;
};

// The piece's identity as App::piece_name_and_path gives it: file name and absolute path.
using PieceIdentity = std::pair<std::string, std::string>;

// The entry came from that piece: by path when both paths are known, else by name.
bool entry_is_from(const ScrapbookEntry& entry, const PieceIdentity& piece);

struct Scrapbook {
    std::vector<ScrapbookEntry> entries;  // newest first
    std::optional<std::filesystem::path> folder;

    // The data folder's "scrapbook" folder; an empty store when there is none.
    static Scrapbook load();
    // Writes that entry to its own file in the scrapbook folder.
    void save_entry(std::size_t index);
    // Points the entries of a piece (name, absolute path) at its new name and path.
    void piece_renamed(const std::pair<std::string, std::string>& before,
                       const std::pair<std::string, std::string>& after);
    // Puts the entry at the top (a blank passage is dropped; a repeat of the top entry within
    // ten minutes replaces it) and saves it.
    void add(ScrapbookEntry entry);
    // Moves the entry to the top, stamps it used now and saves it.
    void mark_used(std::size_t index);
};

// The indices of the entries in `entries` that wait to be pasted into that piece.
std::vector<std::size_t> waiting_snippets(const std::vector<ScrapbookEntry>& entries,
                                          const PieceIdentity& piece);

// One row per source piece (name, number of clips), in order, each running ScrapsFromDoc.
std::vector<MenuEntry> scrap_source_rows(
    const std::vector<std::pair<std::string, std::size_t>>& groups);

// The scrapbook screen's state.
struct ScrapbookScreen {
    std::size_t selected = 0;
};

}  // namespace qw
