// Numbers as the writer reads them.
#include "qw/view/counts.hpp"

#include <fmt/format.h>

namespace qw {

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

std::string word_count_label(std::uint64_t count) {
    if (count < 10'000) return count_with_noun(count, "word", "words");
    // Rounded to the nearest tenth of a thousand, then to the nearest thousand once that would
    // read 100.0k.
    if (count < 99'950) {
        const std::uint64_t tenths = (count + 50) / 100;
        return fmt::format("{}.{}k words", tenths / 10, tenths % 10);
    }
    return fmt::format("{}k words", (count + 500) / 1000);
}

}  // namespace qw
