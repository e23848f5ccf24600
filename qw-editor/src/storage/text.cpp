/*
 * Text helpers for the storage code: a strict UTF-8 check, a lossy path conversion, bounded number
 * parsing and ASCII-only case folding.
 */
#include "qw/storage/text.hpp"

#include "qw/unicode.hpp"

namespace qw {

bool is_valid_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto c = decode_utf8_strict(bytes.substr(i));
        if (!c) return false;
        i += c->bytes;
    }
    return true;
}

std::string path_text(const std::filesystem::path& path) {
    return utf8_lossy(path.native());
}

std::optional<std::uint64_t> parse_unsigned(std::string_view text, std::uint64_t max) {
    // One leading plus is dropped, so "+" alone then counts as empty.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // The limit is tested before the multiplication: with max 255, 25 followed by 6 is refused
        // as 25 > (255 - 6) / 10 = 24, while 25 followed by 5 passes.
        if (value > (max - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool is_true_word(std::string_view text) {
    const std::string lower = ascii_lower(text);
    return lower == "1" || lower == "on" || lower == "yes" || lower == "true";
}

}  // namespace qw
