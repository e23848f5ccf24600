// Who sent a letter and who signs it.
#include "qw/letters/letter_names.hpp"

#include "qw/letters/correspondents.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

// Blank text gives no word rather than an empty one, which lets callers fall back to another
// source.
std::optional<std::string> first_word_of(std::string_view text) {
    const std::vector<std::string_view> words = split_white_space(text);
    if (words.empty()) return std::nullopt;
    return std::string(words.front());
}

// Covers the codes below 0x20, and 0x7F to 0x9F. Tab and line feed fall in the first range, so the
// callers that want them must make the exception themselves.
bool is_control(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// The marks and the paired embedding, override and isolate codes that change the direction text is
// shown in.
bool is_direction_control(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// The text with each character `keep` refuses left out, and those `as_space` names as a space.
template <typename Keep, typename AsSpace>
std::string filtered(std::string_view text, Keep&& keep, AsSpace&& as_space) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8_at(text, i);
        // The space test comes first: a tab in a name is also a control character, and keep alone
        // would drop it and run two words together.
        if (as_space(c.code_point))
            out += ' ';
        else if (keep(c.code_point))
            out.append(text.substr(i, c.bytes));
        i += c.bytes;
    }
    return out;
}

}  // namespace

// Keeps tabs and line feeds but drops carriage returns, so "a\r\nb" becomes "a\nb".
std::string letter_text_without_controls(std::string_view text) {
    return filtered(
        text, [](char32_t c) { return c == U'\t' || c == U'\n' || !is_control(c); },
        [](char32_t) { return false; });
}

// A name must stay on one line, so "Ann\tLee" becomes "Ann Lee". Other controls vanish without
// leaving a space.
std::string letter_name_without_controls(std::string_view name) {
    return filtered(
        name, [](char32_t c) { return !is_control(c); },
        [](char32_t c) { return c == U'\t' || c == U'\n'; });
}

// Removes the direction codes alone. Other control characters stay, so this doesn't replace
// letter_name_without_controls.
std::string name_without_direction_controls(std::string_view name) {
    return filtered(
        name, [](char32_t c) { return !is_direction_control(c); }, [](char32_t) { return false; });
}

std::optional<std::string> signature_line_name(std::span<const Paragraph> paragraphs) {
    // The first signature paragraph decides: if it is blank there is no name, even when a later
    // one has text.
    for (const Paragraph& paragraph : paragraphs)
        if (paragraph.kind == ParagraphKind::Signature) return first_word_of(paragraph.text());
    return std::nullopt;
}

std::optional<std::string> letter_sender_name(const Document& letter) {
    const auto from = letter.metadata.find("from");
    // Once the letter has a "from" entry, even a blank one, the makers' name is no longer a
    // fallback. Such a letter can end up with no sender name at all, so callers must handle the
    // empty result.
    if (from != letter.metadata.end()) {
        if (std::optional<std::string> word = first_word_of(from->second)) return word;
        return signature_line_name(letter.paragraphs);
    }
    if (std::optional<std::string> signed_by = signature_line_name(letter.paragraphs))
        return signed_by;
    return std::string(CORRESPONDENTS[0].name);  // the makers write as Corran
}

}  // namespace qw
