/*
 * Converts between plain text and the escaped form that XML needs. Escaping decodes character by
 * character, so that it can also replace or drop what XML cannot hold. The way back is either
 * whole-text replacement of the five named entities or the resolving of one reference at a time,
 * which also handles numeric ones.
 */
#include "qw/xml_text.hpp"

#include <charconv>
#include <cstdint>

#include "qw/unicode.hpp"
#include "strings.hpp"

namespace qw {

std::string escape_xml(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    std::size_t i = 0;
    while (i < text.size()) {
        const Utf8Char c = decode_utf8_at(text, i);
        const std::string_view bytes = text.substr(i, c.bytes);
        i += c.bytes;
        switch (c.code_point) {
            case U'\t':
            case U'\n':
            case U'\r':
                out.append(bytes);
                break;
            case U'\v':
            case U'\f':
                out += ' ';
                break;
            case U'&':
                out += "&amp;";
                break;
            case U'<':
                out += "&lt;";
                break;
            case U'>':
                out += "&gt;";
                break;
            case U'"':
                out += "&quot;";
                break;
            case U'\uFFFE':
            case U'\uFFFF':
                break;
            default:
                // A real U+FFFD takes three bytes and is copied below; a length of one marks a
                // byte that could not be decoded.
                if (c.code_point == replacement_character && c.bytes == 1) {
                    out += "\uFFFD";  // a stray byte would make the part unreadable
                } else if (c.code_point >= 0x20) {
                    // Other control characters below 0x20 are dropped, since XML 1.0 does not
                    // allow them.
                    out.append(bytes);
                }
                break;
        }
    }
    return out;
}

std::string unescape_xml(std::string_view text) {
    // "&amp;" last, so that an escaped "&lt;" comes out as "&lt;".
    std::string out = str::replace_all(text, "&lt;", "<");
    out = str::replace_all(out, "&gt;", ">");
    out = str::replace_all(out, "&quot;", "\"");
    out = str::replace_all(out, "&apos;", "'");
    return str::replace_all(out, "&amp;", "&");
}

// Takes the name without "&" and ";". Unknown or malformed names give an empty string.
std::string resolve_entity(std::string_view name) {
    if (name == "lt") return "<";
    if (name == "gt") return ">";
    if (name == "amp") return "&";
    if (name == "quot") return "\"";
    if (name == "apos") return "'";
    if (!name.starts_with('#')) return {};
    std::string_view digits = name.substr(1);
    int base = 10;
    if (digits.starts_with('x')) {
        digits.remove_prefix(1);
        base = 16;
    }
    if (digits.empty()) return {};
    std::uint32_t value = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // Rejects overflow and trailing characters, as in "#12a"; "#x41" is read in base 16 as 65 and
    // gives "A".
    if (error != std::errc{} || end != digits.data() + digits.size()) return {};
    // Surrogates and values past the end of Unicode are not characters.
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {};
    std::string out;
    append_utf8(out, static_cast<char32_t>(value));
    return out;
}

}  // namespace qw
