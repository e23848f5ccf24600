// Numbers as the writer reads them.
#include "qw/view/counts.hpp"

#include <fmt/format.h>

namespace qw {

// A comma goes before a digit when the digits left, that one included, are a multiple of three: in
// 1234567 at i = 1 and i = 4, giving 1,234,567.
std::string format_count(std::uint64_t count) {
    const std::string digits = fmt::format("{}", count);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

std::string count_with_noun(std::uint64_t n, std::string_view singular, std::string_view plural) {
    return fmt::format("{} {}", format_count(n), n == 1 ? singular : plural);
}

std::string word_count_label(std::uint64_t n) {
    if (n <= 9999) return count_with_noun(n, "word", "words");
    // 99949 + 50 still gives 99.9k; 99950 would come out as 100.0k, so it goes on to whole
    // thousands below and reads 100k words.
    if (n <= 99949) {
        // Tenths of a thousand, halves up.
        const std::uint64_t c = n + 50;
        return fmt::format("{}.{}k words", c / 1000, (c / 100) % 10);
    }
    return fmt::format("{}k words", format_count((n + 500) / 1000));
}

}  // namespace qw
