// A Base64 reader of its own: the usual ones refuse padding in the middle and stray bits.
#include "qw/letters/base64.hpp"

#include <cstdint>

namespace qw {

// Turns Base64 text into bytes in one pass, holding the newest bits in a 24-bit window and writing
// a byte as soon as eight are there. White space and "=" are skipped wherever they stand; any
// other foreign character fails the whole text.
std::optional<std::string> decode_lenient_base64(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3 + 3);
    std::uint32_t bits = 0;
    int held = 0;
    for (const char ch : text) {
        std::uint32_t value = 0;
        if (ch >= 'A' && ch <= 'Z')
            value = static_cast<std::uint32_t>(ch - 'A');
        else if (ch >= 'a' && ch <= 'z')
            value = static_cast<std::uint32_t>(ch - 'a' + 26);
        else if (ch >= '0' && ch <= '9')
            value = static_cast<std::uint32_t>(ch - '0' + 52);
        else if (ch == '+')
            value = 62;
        else if (ch == '/')
            value = 63;
        else if (ch == '\t' || ch == '\n' || ch == '\f' || ch == '\r' || ch == ' ' || ch == '=')
            continue;
        else
            return std::nullopt;
        bits = (bits << 6 | value) & 0xFFFFFF;
        held += 6;
        if (held >= 8) {
            held -= 8;
            out += static_cast<char>((bits >> held) & 0xFF);
        }
    }
    // Leftover bits are dropped: "QQ" brings 12 bits, gives the byte 0x41 and leaves four.
    return out;
}

}  // namespace qw
