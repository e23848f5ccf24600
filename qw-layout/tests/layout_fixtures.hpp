#pragma once
// Small pieces and readable dumps of their pages for the typesetting tests.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "qw/document.hpp"
#include "qw/preset.hpp"
#include "qw/typesetter.hpp"

namespace qw::testing {

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The short piece of one preset kept beside its page dump.
inline Document golden_piece(std::string_view id) {
    return Document::parse(
        read_file(std::string(QW_LAYOUT_GOLDEN_DIR) + "/" + std::string(id) + ".qw"));
}

// Every laid-out paragraph (lines, style, word count) and every page equal, value for value.
inline ::testing::AssertionResult same_layout(const PageLayout& a, const PageLayout& b) {
    if (a.paragraphs.size() != b.paragraphs.size())
        return ::testing::AssertionFailure() << "paragraph counts differ";
    for (std::size_t i = 0; i < a.paragraphs.size(); ++i) {
        const LaidParagraph& x = *a.paragraphs[i];
        const LaidParagraph& y = *b.paragraphs[i];
        if (x.lines != y.lines || x.style != y.style || x.word_count != y.word_count)
            return ::testing::AssertionFailure() << "paragraph " << i << " differs";
    }
    if (!a.pages || !b.pages || *a.pages != *b.pages)
        return ::testing::AssertionFailure() << "the pages differ";
    if (a.width != b.width || a.height != b.height || a.two_sided != b.two_sided)
        return ::testing::AssertionFailure() << "the page size differs";
    return ::testing::AssertionSuccess();
}

// The same styles, or the first paragraph whose style differs.
inline ::testing::AssertionResult same_styles(const std::vector<ParagraphStyle>& a,
                                              const std::vector<ParagraphStyle>& b) {
    if (a.size() != b.size()) return ::testing::AssertionFailure() << "style counts differ";
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return ::testing::AssertionFailure() << "the style of paragraph " << i << " differs";
    return ::testing::AssertionSuccess();
}

// A piece from ".qw" lines: "% key: value" lines first, then one paragraph a line.
inline Document piece(std::string_view text) {
    return Document::parse(text);
}

inline const Preset& preset_named(std::string_view id) {
    return *Preset::by_name(id);
}

// A paragraph laid out by hand: `lines` lines of the given leading and ascent.
inline SharedParagraph laid(std::size_t lines, Length leading, ParagraphStyle style = {},
                            Length ascent = 0) {
    auto made = std::make_shared<LaidParagraph>();
    for (std::size_t i = 0; i < lines; ++i) {
        Line line;
        line.leading = leading;
        line.ascent = ascent == 0 ? leading * 3 / 4 : ascent;
        line.text = fmt::format("line {}", i);
        made->lines.push_back(std::move(line));
    }
    made->style = std::move(style);
    return made;
}

// Every placed, free and mark line of every page as "x y text", one a line.
inline std::string dump_pages(const PageLayout& layout) {
    std::string out;
    if (!layout.pages) return out;
    for (const Page& page : *layout.pages) {
        out += fmt::format("page {}\n", page.number);
        for (const PlacedLine& placed : page.lines) {
            const Line& line = layout.paragraphs[placed.paragraph]->lines[placed.line];
            out += fmt::format("  {} {} {}\n", placed.x + line.x, placed.y, line.text);
        }
        for (const FreeLine& free : page.extras)
            out += fmt::format("  extra {} {} {}\n", free.x + free.line.x, free.y, free.line.text);
        for (const MarkLine& mark : page.marks)
            out += fmt::format("  mark {} before {} {} {} {}\n", mark.decoration, mark.before_line,
                               mark.x + mark.line.x, mark.y, mark.line.text);
    }
    return out;
}

// How many paragraphs of `now` were laid out afresh rather than shared with `before`.
inline std::size_t fresh_layouts(const PageLayout& before, const PageLayout& now) {
    std::size_t fresh = 0;
    for (const SharedParagraph& p : now.paragraphs) {
        bool shared = false;
        for (const SharedParagraph& q : before.paragraphs) shared = shared || p == q;
        fresh += shared ? 0 : 1;
    }
    return fresh;
}

}  // namespace qw::testing
