#pragma once
// The pages before a piece's own: a title page set as the preset has it, the contents of a book of
// poems, and the blank pages that keep a two-sided book's rectos on the right.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qw/document.hpp"
#include "qw/page.hpp"
#include "qw/preset.hpp"
#include "qw/typesetter.hpp"

namespace qw {

// One front-matter page: its lines only; these pages are not numbered.
using FrontPage = std::vector<FreeLine>;

struct ContentsEntry {
    std::string text;  // trimmed
    ParagraphKind kind = ParagraphKind::Chapter;
    std::uint64_t page = 0;
};

// Paragraph index to the number of the page holding its first line.
using PageOf = std::map<std::size_t, std::uint64_t>;

// Title page, a blank page after it when two-sided, the contents pages, and a blank page after an
// odd number of them when two-sided.
std::vector<FrontPage> layout_front_matter(const Document& document, const Preset& preset,
                                           const PageLayout& layout,
                                           std::optional<std::string_view> fallback_title);
std::optional<FrontPage> layout_title_page(const Document& document, const Preset& preset,
                                           std::optional<std::string_view> fallback_title);
std::optional<FrontPage> layout_title_page_plain(const Document& document, const Preset& preset);
std::vector<FrontPage> layout_contents(const Document& document, const Preset& preset,
                                       const PageLayout& layout);

// The word count as the title page shows it: "84,000".
std::string round_word_count(std::uint64_t count);

// Every line of `text` in the Body type at its natural line height from `first_baseline`; the
// number of lines, at least 1.
std::size_t title_lines(FrontPage& page, const Preset& preset, std::string_view text,
                        Alignment alignment, Length first_baseline);
// `text` centred in letter-spaced small capitals at `size`; the drop from the first baseline to
// the last.
Length title_display(FrontPage& page, const Preset& preset, std::string_view text, Length size,
                     Length first_baseline);
// The first line of `text` in `style` at `baseline`.
void title_styled_line(FrontPage& page, const Preset& preset, std::string_view text,
                       const ParagraphStyle& style, Length baseline);

std::optional<ContentsEntry> contents_entry(const PageOf& page_of, std::size_t index,
                                            const Paragraph& paragraph);

}  // namespace qw
