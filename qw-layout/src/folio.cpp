// Folios and running heads, set once per distinct text through the typesetter's line cache.
#include "qw/folio.hpp"

#include <fmt/format.h>

#include "qw/unicode.hpp"
#include "white_space_words.hpp"

namespace qw {

namespace {

// A missing key and an empty value look the same to callers. The view points into the metadata,
// which must outlive it.
std::string_view value_of(const Metadata& metadata, const std::string& key) {
    auto found = metadata.find(key);
    return found == metadata.end() ? std::string_view{} : std::string_view(found->second);
}

}  // namespace

// Starts from the body style, then clears the indents so that the alignment works across the whole
// measure.
ParagraphStyle page_number_style(const Preset& preset, Alignment alignment) {
    ParagraphStyle style = preset.style(ParagraphKind::Body);
    style.line_spacing = LineSpacing::Percent(100);
    style.first_indent = 0;
    style.left_indent = 0;
    style.right_indent = 0;
    style.alignment = alignment;
    return style;
}

ParagraphStyle running_head_style(const Preset& preset) {
    ParagraphStyle style = page_number_style(preset, Alignment::Centre);
    style.size = preset.style(ParagraphKind::Body).size * 9 / 10;
    style.all_small_caps = true;
    style.small_caps_tracking = 100;
    return style;
}

// Uses only the last word of the author: author "A B", title "T" and page 7 give "B / T / 7". An
// absent part takes its separator with it, leaving just "7" when both are missing.
std::string manuscript_header(const Metadata& metadata, std::uint64_t number) {
    std::string text;
    const std::vector<std::string_view> author = white_space_words(value_of(metadata, "author"));
    if (!author.empty()) {
        text += author.back();
        text += " / ";
    }
    const std::string_view title = value_of(metadata, "title");
    if (!title.empty()) {
        text += title;
        text += " / ";
    }
    text += fmt::format("{}", number);
    return text;
}

std::vector<FreeLine> page_extras(Typesetter& typesetter, const Metadata& metadata,
                                  std::size_t page_index, const FlowLine& first,
                                  Length left_margin) {
    const Preset& preset = *typesetter.preset;
    // The index counts from 0 and the printed number from 1, so the parity and first-page tests
    // below use the number.
    const std::uint64_t number = page_index + 1;
    std::vector<FreeLine> extras;
    // Every extra starts at the same left margin; its style's alignment places it across the page.
    auto add = [&](const std::string& text, const ParagraphStyle& style, Length y) {
        extras.push_back(FreeLine{typesetter.set_page_line(text, style), left_margin, y});
    };
    const bool poetry = preset.id == "poetry";
    const bool journal = preset.id == "journal";
    switch (preset.page_numbers) {
        case PageNumbers::None:
            break;
        case PageNumbers::Manuscript:
            add(manuscript_header(metadata, number), page_number_style(preset, Alignment::Right),
                45000);
            break;
        case PageNumbers::Script:
            // The first page carries no number.
            if (number >= 2)
                add(fmt::format("{}.", number), page_number_style(preset, Alignment::Right), 45000);
            break;
        case PageNumbers::Letter:
            if (number >= 2)
                add(fmt::format("\u2013 {} \u2013", number),
                    page_number_style(preset, Alignment::Centre), preset.margin_top / 2 + 4000);
            break;
        case PageNumbers::Book: {
            // A chapter opens on a page of its own: no folio, no running head there.
            const bool numbered = poetry || journal || !first.chapter_start;
            if (!numbered) break;
            add(fmt::format("{}", number), page_number_style(preset, Alignment::Centre),
                preset.height - preset.margin_bottom + 28346);
            // A journal has folios but no heads, and a poetry page that opens a chapter keeps its
            // folio without a head. Chapter openings of other books have already left the switch
            // above.
            if (journal || (poetry && first.chapter_start)) break;
            // Even pages carry the author and odd pages the title, so page 2 shows the author and
            // page 3 the title.
            const std::string_view head =
                value_of(metadata, number % 2 == 0 ? "author" : "title");
            // Trimming only decides whether there is anything to show; the head itself is set as
            // stored.
            if (trim_white_space(head).empty()) break;
            add(std::string(head), running_head_style(preset),
                preset.margin_top - line_spacing(preset.style(ParagraphKind::Body)));
            break;
        }
    }
    return extras;
}

}  // namespace qw
