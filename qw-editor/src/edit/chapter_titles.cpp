// Small text makers several commands share: the chapter a place belongs to, numbers in words
// and today's date.
#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "qw/app.hpp"
#include "qw/edit/chapters.hpp"
#include "qw/storage/labels.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

constexpr std::array<std::string_view, 20> units = {
    "Zero",     "One",     "Two",     "Three",     "Four",     "Five",    "Six",
    "Seven",    "Eight",   "Nine",    "Ten",       "Eleven",   "Twelve",  "Thirteen",
    "Fourteen", "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};

constexpr std::array<std::string_view, 10> tens = {"",      "",      "Twenty",  "Thirty", "Forty",
                                                   "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};

}  // namespace

std::string chapter_title_at(const App& app, std::size_t p) {
    const auto& paragraphs = app.doc.paragraphs;
    p = std::min(p, paragraphs.size() - 1);
    const bool screenplay = app.preset().screenplay;
    const ParagraphKind sought = screenplay ? ParagraphKind::SceneHeading : ParagraphKind::Chapter;
    for (std::size_t i = p + 1; i-- > 0;) {
        if (paragraphs[i].kind != sought) continue;
        const std::string text = paragraphs[i].text();
        const std::string_view title = trim_white_space(text);
        if (screenplay) {
            const auto scene = std::count_if(
                paragraphs.begin(), paragraphs.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                [](const Paragraph& q) { return q.kind == ParagraphKind::SceneHeading; });
            return fmt::format("scene {} ({})", scene, title);
        }
        return title.empty() ? std::string("an untitled chapter") : std::string(title);
    }
    return {};
}

std::optional<std::string> number_in_words(std::uint64_t n) {
    if (n < 20) return std::string(units[n]);
    if (n < 100) {
        if (n % 10 == 0) return std::string(tens[n / 10]);
        return fmt::format("{}-{}", tens[n / 10], units[n % 10]);
    }
    if (n < 1000) {
        if (n % 100 == 0) return fmt::format("{} Hundred", units[n / 100]);
        return fmt::format("{} Hundred and {}", units[n / 100], *number_in_words(n % 100));
    }
    return {};
}

}  // namespace qw
