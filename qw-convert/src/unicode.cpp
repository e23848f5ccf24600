#include "unicode.hpp"

namespace qw::uni {

bool is_valid_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Plain ASCII is by far the most common case; pass it without decoding.
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const auto c = decode_utf8_strict(bytes.substr(i, 4));
        if (!c) return false;
        i += c->bytes;
    }
    return true;
}

}  // namespace qw::uni
