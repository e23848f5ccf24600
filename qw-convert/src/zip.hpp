#pragma once
// Zip archives held in memory: reading entries by exact name with a size cap, and writing a
// fresh archive of named parts.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct zip;

namespace qw {

// No entry of an outside archive is read past this many bytes, whatever its header claims.
inline constexpr std::size_t MAX_ENTRY_BYTES = std::size_t{64} << 20;

struct ZipCloser {
    void operator()(zip* archive) const;
};
using ZipArchive = std::unique_ptr<zip, ZipCloser>;

// None when the bytes are not a zip archive. The bytes must outlive the archive.
std::optional<ZipArchive> open_zip(std::string_view bytes);

enum class EntryFault { Missing, TooLarge, Unreadable, Encrypted, TooMuchMarkup };

// The entry's bytes, counted while reading and cut off past `cap`; with `markup_cap`, cut off
// as soon as more than that many "<" have come.
std::expected<std::string, EntryFault> read_zip_entry(
    zip* archive, const std::string& name, std::size_t cap = MAX_ENTRY_BYTES,
    std::uint64_t markup_cap = std::numeric_limits<std::uint64_t>::max());

struct ZipPart {
    std::string name;
    std::string bytes;
};

// A new archive of the parts in order, deflated, each stamped 1 January 1980 00:00; or the zip
// library's description of what failed.
std::expected<std::string, std::string> write_zip(std::span<const ZipPart> parts);

}  // namespace qw
