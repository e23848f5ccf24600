#pragma once
// The signature pictures' Base64, read leniently: the server may break its lines anywhere.
#include <optional>
#include <string>
#include <string_view>

namespace qw {

// The bytes of standard-alphabet Base64. Tab, line feed, form feed, carriage return, space and
// "=" are skipped wherever they stand; bits left over that fill no byte are dropped. None when
// any other character stands outside the alphabet.
std::optional<std::string> decode_lenient_base64(std::string_view text);

}  // namespace qw
