#pragma once
// Small text rules the storage files share: whole-file UTF-8 checks, lossy decoding of
// operating-system bytes, the strict unsigned numbers of the settings and
// lock files.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qw/text_format.hpp"  // split_lines
#include "qw/unicode.hpp"      // utf8_lossy

namespace qw {

bool is_valid_utf8(std::string_view bytes);
// A path as text for settings, lock files and messages.
std::string path_text(const std::filesystem::path& path);


// Decimal digits with an optional leading "+", no larger than `max`; none otherwise (so "-1",
// "", " 1" and overflow are not numbers).
std::optional<std::uint64_t> parse_unsigned(std::string_view text, std::uint64_t max = UINT64_MAX);

// A true word: "1", "on", "yes" or "true" in any ASCII case.
bool is_true_word(std::string_view text);

std::string ascii_lower(std::string_view text);

}  // namespace qw
