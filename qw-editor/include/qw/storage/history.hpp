#pragma once
// History: the kept versions of the open piece as menu rows, newest first.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "qw/commands/menu.hpp"
#include "qw/storage/versions.hpp"

namespace qw {

// Whether row i shows: the newest and the opened-with version always; any other when it differs
// from the next newer one by minute, word count or bytes.
bool version_row_visible(const std::vector<VersionEntry>& versions, std::size_t i,
                         std::optional<std::size_t> opened);

// The rows of the visible versions against the words the piece has now, at a moment (seconds
// since 1970) and UTC offset.
std::vector<MenuEntry> history_rows(const std::vector<VersionEntry>& versions,
                                    std::optional<std::size_t> opened, std::uint64_t words_now,
                                    std::int64_t now, std::int64_t offset);

}  // namespace qw
