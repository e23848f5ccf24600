#pragma once
// Whose copy this is: one of the two built-in correspondents', or anyone else's.
#include <optional>
#include <string>
#include <string_view>

namespace qw {

// The first word of the text, split at white space, is `name` with ASCII case ignored.
bool first_word_is(std::optional<std::string_view> text, std::string_view name);
// Whether this copy belongs to one of the correspondents: the "letters" flag is on or carries a
// variant, and the variant is "corran" or the writer's first name is either correspondent's.
bool copy_is_correspondent(const std::optional<std::string>& writer);
// "Ilvane" on Corran's copy, else "Corran".
std::string other_correspondent_name(const std::optional<std::string>& writer);

}  // namespace qw
