#pragma once
// Whose copy this is: one of the two built-in correspondents', or anyone else's. Nothing is
// kept: every answer is worked out afresh from the flags and the writer's name.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace qw {

struct Correspondent {
    std::string_view name;     // shown to the writer and written into letters
    std::string_view id;       // everywhere else: the flag's variant, requests, signature files
    std::string_view pronoun;  // "He" or "She"
};

// The two correspondents; the signature fetch walks them in this order.
inline constexpr std::array<Correspondent, 2> CORRESPONDENTS{{
    {"Corran", "corran", "He"},
    {"Ilvane", "ilvane", "She"},
}};

// The first word of the text, split at white space, is `name` with ASCII case ignored.
bool first_word_is(std::optional<std::string_view> text, std::string_view name);
// Whether this copy of the program is Corran's: the "letters" flag is on (or carries a variant)
// and its variant is "corran" or the writer's first name is Corran.
bool copy_is_corran(const std::optional<std::string>& writer);
// Whether this copy belongs to one of the correspondents: the "letters" flag is on or carries a
// variant, and the variant is "corran" or the writer's first name is either correspondent's.
bool copy_is_correspondent(const std::optional<std::string>& writer);

// This copy's own correspondent: Corran's row on Corran's copy, else Ilvane's (also on a copy
// that belongs to neither; callers that must not run there ask copy_is_correspondent first).
const Correspondent& own_correspondent(const std::optional<std::string>& writer);
// The one this copy writes to and hears from.
const Correspondent& other_correspondent(const std::optional<std::string>& writer);

// The other correspondent's display name.
std::string other_correspondent_name(const std::optional<std::string>& writer);

}  // namespace qw
