// Who sent a letter and who signs it.
#include "qw/letters/letter_names.hpp"

#include "qw/letters/correspondents.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

std::optional<std::string> first_word_of(std::string_view text) {
    const std::vector<std::string_view> words = split_white_space(text);
    if (words.empty()) return std::nullopt;
    return std::string(words.front());
}

}  // namespace

std::optional<std::string> signature_line_name(std::span<const Paragraph> paragraphs) {
    for (const Paragraph& paragraph : paragraphs)
        if (paragraph.kind == ParagraphKind::Signature) return first_word_of(paragraph.text());
    return std::nullopt;
}

std::optional<std::string> letter_sender_name(const Document& letter) {
    const auto from = letter.metadata.find("from");
    if (from != letter.metadata.end()) {
        if (std::optional<std::string> word = first_word_of(from->second)) return word;
        return signature_line_name(letter.paragraphs);
    }
    if (std::optional<std::string> signed_by = signature_line_name(letter.paragraphs))
        return signed_by;
    return std::string(CORRESPONDENTS[0].name);  // the makers write as Corran
}

}  // namespace qw
