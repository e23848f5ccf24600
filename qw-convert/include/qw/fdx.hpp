#pragma once
// Final Draft scripts (.fdx, version 5): the writer, and the reader with its small tag scanner.
#include <cstddef>
#include <expected>
#include <optional>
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

// One element found by its tags alone; offsets are into the searched text.
struct FdxElement {
    std::size_t start = 0;        // its "<"
    std::string_view attributes;  // between the name and the ">"
    std::string_view content;     // empty for an empty element
    std::size_t end = 0;          // just past it; the text's size when its closing tag is missing
};

// The first element named `name` at or after `from`. Elements of one name never nest: the first
// closing tag ends it.
std::optional<FdxElement> find_element(std::string_view text, std::string_view name,
                                       std::size_t from = 0);
// The attribute's value as written (no references decoded); none when it is missing.
std::optional<std::string_view> attribute_value(std::string_view attributes, std::string_view name);
// The character data of an element's content: references decoded, CDATA copied, line breaks
// folded into single blanks.
std::string element_text(std::string_view content);

}  // namespace qw
