#pragma once
// The scrapbook: everything cut, copied or deleted, newest first.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
};

struct Scrapbook {
    std::vector<ScrapbookEntry> entries;     // newest first
    std::optional<std::filesystem::path> folder;

    // The data folder's "scrapbook" folder; an empty store when there is none.
    static Scrapbook load();
    // Writes that entry to its own file in the scrapbook folder.
    void save_entry(std::size_t index);
    // Points the entries of a piece (name, absolute path) at its new name and path.
    void piece_renamed(const std::pair<std::string, std::string>& before,
                       const std::pair<std::string, std::string>& after);
};

// The scrapbook screen's state.
struct ScrapbookScreen {
    std::size_t selected = 0;
};

}  // namespace qw
