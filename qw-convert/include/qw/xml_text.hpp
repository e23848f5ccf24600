#pragma once
// XML character data in and out, shared by the Word and Final Draft readers and writers.
#include <string>
#include <string_view>

namespace qw {

// The text fit for XML character data and attribute values: the markup characters and the
// double quote as entities, characters XML cannot hold dropped (vertical tab and form feed
// become spaces), the apostrophe left as it is.
std::string escape_xml(std::string_view text);

// "&lt;", "&gt;", "&quot;", "&apos;" and then "&amp;" replaced, each over the whole text.
std::string unescape_xml(std::string_view text);

// The text of a character or entity reference (the name between "&" and ";"); the empty text
// for unknown names, out-of-range values and surrogates.
std::string resolve_entity(std::string_view name);

}  // namespace qw
