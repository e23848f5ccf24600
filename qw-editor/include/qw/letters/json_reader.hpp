#pragma once
// The letters server's replies: flat JSON objects whose values of interest are strings, read
// leniently, character by character.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qw {

// A place in valid UTF-8 text, moving one character at a time.
struct JsonCursor {
    std::string_view text;
    std::size_t at = 0;  // bytes

    bool at_end() const { return at >= text.size(); }
    char32_t peek() const;  // at_end() must be false
    char32_t next();        // at_end() must be false
};

struct JsonMember {
    std::string key;
    std::optional<std::string> value;  // none when the value is not a string
};

// The string that starts at the cursor (which must stand on a quotation mark); none when there
// is none or it ends early. The cursor moves past what was read.
std::optional<std::string> read_json_string(JsonCursor& cursor);

// The object's members in order, duplicates kept; none when the text is not an object.
// Commas may repeat, lead, trail or be missing; what follows the closing brace is ignored.
std::optional<std::vector<JsonMember>> read_json_object(std::string_view text);

// The string value of the first member named `key`; none when it is missing or not a string.
const std::string* first_json_string(const std::vector<JsonMember>& members, std::string_view key);
// The first member named `key`, whatever its value; null when there is none.
const JsonMember* first_json_member(const std::vector<JsonMember>& members, std::string_view key);

}  // namespace qw
