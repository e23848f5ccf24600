// How a piece's chapters are numbered: read from its numbered chapter headings, and the style
// the piece keeps for the next ones.
#include "qw/tools/numbering.hpp"

#include <fmt/format.h>

#include <vector>

#include "qw/app.hpp"
#include "qw/tools/heading_numbers.hpp"

namespace qw {

namespace {

// Works out how a piece numbers its chapters and which style the next number takes. Both are read
// from the chapter headings in document order, though a valid chapter_numbers setting overrides
// the style found there. Changing the style writes only that setting.
bool runs_on_by_one(const std::vector<std::uint64_t>& values) {
    for (std::size_t k = 1; k < values.size(); ++k) {
        // The UINT64_MAX test keeps the sum from wrapping to 0, which would let a following 0 pass
        // as the next number.
        if (values[k - 1] == UINT64_MAX || values[k] != values[k - 1] + 1) return false;
    }
    return true;
}

}  // namespace

// Gives 0 when the numbers run on through the whole piece or there are fewer than two, 1 when each
// stretch starts from the same number and runs on, and 2 otherwise. Across a part heading, 1 2
// then 3 4 gives 0 and 1 2 then 1 2 gives 1; 1 3 gives 2.
std::uint8_t chapter_numbering_mode(const Document& document) {
    // The numbers of the chapters, in stretches between part headings.
    std::vector<std::vector<std::uint64_t>> stretches(1);
    std::vector<std::uint64_t> all;
    for (const Paragraph& p : document.paragraphs) {
        if (p.kind == ParagraphKind::Part) {
            if (!stretches.back().empty()) stretches.emplace_back();
        } else if (p.kind == ParagraphKind::Chapter) {
            if (const auto number = parse_heading_number(p.text())) {
                stretches.back().push_back(number->value);
                all.push_back(number->value);
            }
        }
    }
    if (runs_on_by_one(all)) return 0;
    // Only the last stretch can be empty, and a piece without numbers has already returned 0, so
    // front() below has a value to read.
    if (stretches.back().empty()) stretches.pop_back();
    for (const auto& stretch : stretches) {
        if (stretch.front() != stretches.front().front() || !runs_on_by_one(stretch)) return 2;
    }
    return 1;
}

std::optional<std::string> App::chapter_number_style() const {
    if (const auto it = doc.metadata.find("chapter_numbers"); it != doc.metadata.end()) {
        if (it->second == "words" || it->second == "Roman" || it->second == "figures")
            return it->second;
    }
    for (const Paragraph& p : doc.paragraphs) {
        if (p.kind != ParagraphKind::Chapter) continue;
        const std::optional<HeadingNumber> number = parse_heading_number(p.text());
        if (!number) continue;
        switch (number->style) {
            case NumberStyle::Figures:
                return "figures";
            case NumberStyle::Roman:
                return "Roman";
            case NumberStyle::Words:
            case NumberStyle::HyphenatedWords:
                return "words";
        }
    }
    return std::nullopt;
}

void App::next_chapter_number_style() {
    // A piece with neither a setting nor a numbered chapter counts as words, so its first change
    // gives figures.
    const std::string present = chapter_number_style().value_or("words");
    const std::string_view next = present == "words"     ? "figures"
                                  : present == "figures" ? "Roman"
                                                         : "words";
    // The headings keep their numbers: only the style the next new chapter takes changes.
    if (!set_piece_setting("chapter_numbers", next)) return;
    status = fmt::format("Chapter numbers in {}  \u00B7  Undo (Ctrl+Z)", next);
}

}  // namespace qw
