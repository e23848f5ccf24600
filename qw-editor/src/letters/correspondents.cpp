// Whose copy this is, from the "letters" flag and the writer's name.
#include "qw/letters/correspondents.hpp"

#include "qw/analytics/flags.hpp"
#include "qw/storage/text.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

// Decides which correspondent a copy belongs to. The flag must be on or carry a variant before the
// writer's name counts, and the variant "corran" settles the matter without the name. The own and
// the other lookup rest on that same test, so for one writer they pick opposite entries.
bool letters_flag() {
    return flag_enabled("letters") || flag_variant("letters").has_value();
}

}  // namespace

bool copy_is_corran(const std::optional<std::string>& writer) {
    return letters_flag() &&
           (flag_variant("letters") == "corran" || first_word_is(writer, "corran"));
}

// Compares the whole first word, ignoring ASCII case: " Corran V" matches "corran", "Corrani" does
// not.
bool first_word_is(std::optional<std::string_view> text, std::string_view name) {
    if (!text) return false;
    std::string_view rest = trim_white_space(*text);
    std::size_t end = 0;
    while (end < rest.size()) {
        const Utf8Char c = decode_utf8_at(rest, end);
        if (is_white_space(c.code_point)) break;
        end += c.bytes;
    }
    return ascii_lower(rest.substr(0, end)) == ascii_lower(name);
}

bool copy_is_correspondent(const std::optional<std::string>& writer) {
    return copy_is_corran(writer) || (letters_flag() && first_word_is(writer, "ilvane"));
}

// Entry 1 is also the answer for a copy that is no correspondent.
const Correspondent& own_correspondent(const std::optional<std::string>& writer) {
    return CORRESPONDENTS[copy_is_corran(writer) ? 0 : 1];
}

const Correspondent& other_correspondent(const std::optional<std::string>& writer) {
    return CORRESPONDENTS[copy_is_corran(writer) ? 1 : 0];
}

std::string other_correspondent_name(const std::optional<std::string>& writer) {
    return std::string(other_correspondent(writer).name);
}

}  // namespace qw
