#pragma once
// The number a chapter or part heading carries as ordinary text ("Chapter Two", "CHAPTER XIX",
// "Book 3: The Return"), and writing a number back the way it was written.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qw {

enum class NumberStyle : std::uint8_t { Words = 0, HyphenatedWords = 1, Figures = 2, Roman = 4 };

struct HeadingNumber {
    std::size_t start = 0;  // bytes
    std::size_t end = 0;    // just after the number, before any punctuation
    std::uint64_t value = 0;
    NumberStyle style = NumberStyle::Figures;
    // 0 capitalised, 1 upper case, 2 lower case; Roman numerals: 1 upper, else lower.
    std::uint8_t letter_case = 0;
};

std::optional<HeadingNumber> parse_heading_number(std::string_view text);
// The number written in a style and case; none for words from 1000 on.
std::optional<std::string> number_text(NumberStyle style, std::uint8_t letter_case,
                                       std::uint64_t value);
// Upper-case Roman numerals; empty for 0.
std::string roman_numeral(std::uint64_t value);
// The heading of the chapter after this one: the text up to its number, then the number one
// higher (a title after the number is not carried over).
std::optional<std::string> next_chapter_heading(std::string_view text);
// The text with its number replaced by `value` in the number's own style and case.
std::optional<std::string> heading_with_number(std::string_view text, std::uint64_t value);
// The same in a named style ("words", "figures" or "Roman", as the piece's "chapter_numbers"
// holds it), in the heading's case; any other name or none keeps the number's own style.
std::optional<std::string> heading_with_number_in_style(std::string_view text, std::uint64_t value,
                                                        std::optional<std::string_view> style);

// The case byte of a text: 1 with no lower-case letter, else 2 when it starts with one, else 0.
std::uint8_t word_case(std::string_view text);
// The lower-case words of 1 to 999, hyphens as spaces ("one hundred and five"), to the number.
const std::unordered_map<std::string, std::uint64_t>& number_words_map();

}  // namespace qw
