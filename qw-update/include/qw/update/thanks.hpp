#pragma once
// This copy's thank-you text on the update server: named by the copy's id and signed with the
// key the update lists are checked with, so a copy only ever shows a text made for it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qw/update/update_list.hpp"

namespace qw {

// Exactly 32 ASCII hexadecimal digits, either case: the only ids a thank-you text is asked for.
bool is_thanks_id(std::string_view id);

// This copy's signed thank-you text, each fetch within `seconds`; none when the id is no such id,
// the key is no key, or no server gave a text with a good signature.
std::optional<std::string> fetch_thanks(std::string_view copy, std::uint64_t seconds);

// The first UTF-8 text at `path` that a server serves with a good signature, the servers asked in
// their order; none when none did. The server that served a list is neither asked first nor
// remembered.
std::optional<std::string> fetch_signed_text(std::string_view path, std::uint64_t seconds,
                                             const UpdateKey& key);
std::optional<std::string> fetch_signed_text_from(const std::vector<std::string>& bases,
                                                  std::string_view path, std::uint64_t seconds,
                                                  const UpdateKey& key);

}  // namespace qw
