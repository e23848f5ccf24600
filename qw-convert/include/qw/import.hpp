#pragma once
// Bringing any outside file in: its kind told by its first bytes and its name, and the piece
// made from it by the matching reader, with the passages a script keeps outside itself.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "qw/document.hpp"

namespace qw {

// A passage a script holds outside the script proper, kept in the scrapbook, not in the piece.
struct ImportExtra {
    std::string scene;  // the scene heading it followed, without leading full stops; may be empty
    std::string text;   // trimmed; never empty
    std::string kind;   // "note", "cut passage" or "synopsis"

    bool operator==(const ImportExtra&) const = default;
};

struct ImportedFile {
    Document document;
    std::vector<ImportExtra> extras;  // in the order they stood in the file
};

// The piece in the file at `path`, or one sentence for the writer: the formats the program can't
// read are refused by name, the others handed to the Word, Final Draft, Fountain or text reader.
// A file too large to bring in is refused before any reader sees it, and running out of memory
// while reading one is an error like any other.
std::expected<ImportedFile, std::string> import_file(const std::filesystem::path& path);

// The file's bytes when it holds at most `bound` of them, else EFBIG; any other failure is its
// errno. Only a regular file is read: a folder gives EISDIR and a FIFO, device or socket
// `not_a_regular_file`, at once, without waiting for a writer. A file whose size says it is larger
// is refused unread; otherwise the bytes are counted as they come, so a file that grows is
// bounded too.
std::expected<std::string, int> read_file_bounded(const std::filesystem::path& path,
                                                  std::uint64_t bound);

}  // namespace qw
