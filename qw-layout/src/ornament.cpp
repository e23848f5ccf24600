/*
 * Turns a document's metadata strings into layout choices (ornaments, drop cap height, the
 * signature setting) and answers small questions about paragraphs, such as a scene's number or
 * whether a line is an attribution. Settings are looked up by key; a missing or unknown ornament
 * or drop cap value falls back to a default, while a bad signature value gives no result. The last
 * two functions shape text, one to measure it and one to set a single line. Nothing here keeps
 * state between calls.
 */
#include "qw/ornament.hpp"

#include <array>
#include <charconv>
#include <system_error>

#include "qw/font.hpp"
#include "qw/layout.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

// The first entry doubles as the last resort of ornament_setting, so its place matters. "none" has
// empty glyphs, which the pager takes as no mark.
constexpr std::array<Ornament, 7> ornament_table{{
    {"fleuron", "\u2766", "a floral heart"},
    {"leaves", "\u2619   \u2767", "a pair of leaves"},
    {"diamond", "\u25C6", "a diamond"},
    {"stars", "*   *   *", "three asterisks"},
    {"dots", "\u00B7   \u00B7   \u00B7", "three dots"},
    {"rule", "\u2E3B", "a short rule"},
    {"none", "", "nothing, just space"},
}};

const Ornament* find_ornament(std::string_view id) {
    for (const Ornament& o : ornament_table) {
        if (o.id == id) return &o;
    }
    return nullptr;
}

// The pointer reaches into the document's own map, so it holds only while that entry stays in
// place.
const std::string* metadata_value(const Document& document, std::string_view key) {
    const auto it = document.metadata.find(std::string(key));
    return it == document.metadata.end() ? nullptr : &it->second;
}

bool scene_heading_with_text(const Paragraph& p) {
    if (p.kind != ParagraphKind::SceneHeading) return false;
    for (const Run& run : p.runs) {
        if (!trim_white_space(run.text).empty()) return true;
    }
    return false;
}

}  // namespace

std::span<const Ornament> ornaments() {
    return ornament_table;
}

// Tries the document's value, then the default, then the table's first entry, so the reference is
// always to static data. Ids match exactly: "Stars" does not find "stars" and gives the default.
const Ornament& ornament_setting(const Document& document, std::string_view key,
                                 std::string_view default_id) {
    if (const std::string* value = metadata_value(document, key)) {
        if (const Ornament* o = find_ornament(*value)) return *o;
    }
    if (const Ornament* o = find_ornament(default_id)) return *o;
    return ornament_table.front();
}

// No value means the preset sets no ornament at breaks; an empty view means the document chose
// "none".
std::optional<std::string_view> scene_break_ornament(const Document& document,
                                                     const Preset& preset) {
    if (preset.id == "journal")
        return ornament_setting(document, "chapter_ornament", "fleuron").glyphs;
    if ((preset.two_sided && !preset.letter) || preset.article) {
        return ornament_setting(document, "breaks", preset.article ? "dots" : "leaves").glyphs;
    }
    return std::nullopt;
}

std::uint8_t drop_cap_lines(const Document& document) {
    if (const std::string* value = metadata_value(document, "dropcaps")) {
        if (*value == "1") return 1;
        if (*value == "3") return 3;
    }
    return 2;
}

// Counts afresh from the start, skipping blank headings: "A", "", "B" give 1, no number, 2.
std::optional<std::uint32_t> scene_number(std::span<const Paragraph> paragraphs,
                                          std::size_t index) {
    if (index >= paragraphs.size() || !scene_heading_with_text(paragraphs[index])) {
        return std::nullopt;
    }
    std::uint32_t count = 0;
    for (std::size_t i = 0; i <= index; ++i) {
        if (scene_heading_with_text(paragraphs[i])) ++count;
    }
    return count;
}

bool is_attribution_line(const Paragraph& paragraph) {
    if (paragraph.kind != ParagraphKind::Epigraph && paragraph.kind != ParagraphKind::BlockQuote) {
        return false;
    }
    const std::string text = paragraph.text();
    // The first character that is not white space decides. A plain hyphen does not count as a
    // dash, and blank text gives false.
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8_at(text, i);
        if (!is_white_space(c.code_point))
            return c.code_point == U'\u2013' || c.code_point == U'\u2014';
        i += c.bytes;
    }
    return false;
}

// Without a parenthesis find gives npos and substr keeps the whole text; "ANNA (V.O.)" becomes
// "ANNA".
std::string strip_cue_extension(std::string_view text) {
    return std::string(trim_white_space(text.substr(0, text.find('('))));
}

std::optional<double> signature_setting(const Document& document) {
    const std::string* value = metadata_value(document, "signature");
    if (value == nullptr) return std::nullopt;
    return signature_lines(*value);
}

std::optional<double> signature_lines(std::string_view text) {
    std::string_view number = trim_white_space(text);
    // A leading plus sign reads as a number too; from_chars alone would refuse it.
    if (number.size() > 1 && number.front() == '+' && number[1] != '-' && number[1] != '+') {
        number.remove_prefix(1);
    }
    double v = 0.0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
    // The number must use up the whole text, so "2 lines" is refused.
    if (ec != std::errc{} || end != number.data() + number.size()) return std::nullopt;
    // Written as a negated range so that NaN, which from_chars can read, is refused too.
    if (!(v > 0.0 && v <= 8.0)) return std::nullopt;
    return v;
}

Length text_width(FontFamily family, bool bold, bool italic, const Preset& preset,
                  const Paragraph& paragraph, Length size) {
    // Starts false for a paragraph without runs, which the loop would otherwise leave counted as
    // italic.
    bool all_italic = !paragraph.runs.empty();
    for (const Run& run : paragraph.runs) all_italic = all_italic && run.italic;
    const std::vector<Glyph> glyphs = shape_text(
        paragraph.text(), FontKey{family, bold, italic || all_italic}, size, preset.features);
    Length width = 0;
    for (const Glyph& g : glyphs) width += g.advance;
    return width;
}

std::optional<std::pair<Length, Line>> layout_plain_text(std::string_view text) {
    constexpr Length measure = 396850;  // 140 mm
    const Preset* letter = Preset::by_name("letter");
    ParagraphStyle style = letter->style(ParagraphKind::Body);
    style.size = 17000;
    style.line_spacing = LineSpacing::Percent(100);
    style.alignment = Alignment::Centre;
    style.first_indent = 0;
    style.left_indent = 0;
    style.italic = true;
    const FontFeatures features{1, 1, 0, 0};
    const Paragraph paragraph = Paragraph::make(ParagraphKind::Body, trim_white_space(text));
    std::vector<Line> lines = layout_paragraph(paragraph, style, features, measure);
    // Only the first line is returned; text too long for the measure is cut where it would wrap.
    if (lines.empty()) return std::nullopt;
    return std::pair<Length, Line>{measure, std::move(lines.front())};
}

}  // namespace qw
