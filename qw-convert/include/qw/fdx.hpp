#pragma once
// Final Draft scripts (.fdx, version 5): the writer and the reader.
#include <expected>
#include <string>
#include <string_view>

#include "qw/document.hpp"

namespace qw {

struct Preset;

// What import_fdx says of a text that is no Final Draft script.
inline constexpr std::string_view NOT_A_FDX =
    "it isn't a Final Draft script, so there's nothing in it to read";

// The script as the whole text of a .fdx file; never fails.
std::string export_fdx(const Document& document, const Preset& preset);

// A screenplay in the preset "bbc-screenplay"; only a text without "<FinalDraft" is refused.
std::expected<Document, std::string> import_fdx(std::string_view text);

}  // namespace qw
