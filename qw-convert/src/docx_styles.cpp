/*
 * Turns a document's paragraphs and a preset into three pieces of WordprocessingML: the style
 * sheet, the font table and the run of body paragraphs. The style sheet writes each look once
 * under a style id, and the paragraphs then refer to those ids, so both sides choose heading ids
 * by the same test for a part among the paragraphs. Build both from the same paragraph list and
 * preset, or a paragraph may name a style that is absent or looks different. Nothing is kept
 * between calls; each function builds and returns its own string.
 */
#include <fmt/core.h>

#include <algorithm>

#include "docx_xml.hpp"
#include "qw/docx.hpp"
#include "qw/docx_writer.hpp"
#include "qw/drop_cap.hpp"
#include "qw/para_style.hpp"
#include "qw/xml_text.hpp"
#include "unicode.hpp"

namespace qw {

namespace {

using K = ParagraphKind;

// The name written both in a style's font properties and in the font table. The two must agree for
// a reader to find the fallback, so change names here rather than at a caller. The return after
// the switch catches a value outside the named families.
std::string_view word_font(FontFamily family) {
    switch (family) {
        case FontFamily::EbGaramond:
            return "EB Garamond";
        case FontFamily::LiberationSerif:
            return "Times New Roman";
        case FontFamily::CourierPrime:
            return "Courier Prime";
    }
    return "EB Garamond";
}

// How a reader without the face picks another: its kind and pitch, and a common face of the same
// kind that stands in for it.
struct FontFallback {
    std::string_view family;  // "roman" for a serif, "modern" for a fixed-pitch face
    std::string_view pitch;
    std::string_view alternative;
};

// Liberation Serif goes out under the name Times New Roman, so its alternative is Liberation Serif
// itself, the reverse of the other serif's entry. Keep these cases in step with word_font.
FontFallback font_fallback(FontFamily family) {
    switch (family) {
        case FontFamily::EbGaramond:
            return {"roman", "variable", "Times New Roman"};
        case FontFamily::LiberationSerif:
            return {"roman", "variable", "Liberation Serif"};
        case FontFamily::CourierPrime:
            return {"modern", "fixed", "Courier New"};
    }
    return {"roman", "variable", "Times New Roman"};
}

std::string_view word_alignment(Alignment alignment) {
    switch (alignment) {
        case Alignment::Left:
            return "left";
        case Alignment::Justify:
            return "both";
        case Alignment::Centre:
            return "center";
        case Alignment::Right:
            return "right";
    }
    return "left";
}

// Word lengths are twentieths of a point, type sizes half-points.
constexpr Length twips(Length length) {
    return length / 50;
}
constexpr Length half_points(Length size) {
    return size / 500;
}

// One fixed pairing of a paragraph kind with its Word style. An outline_level below zero means the
// style has no place in the outline; 0 is the top level.
struct StyleRow {
    std::string_view id;
    std::string_view name;
    K kind;
    bool first_indent_zero = false;
    int outline_level = -1;
};

// The kinds 4 to 27 in the order the style sheet holds them, each with its style.
constexpr StyleRow OTHER_STYLES[] = {
    {"SceneBreak", "Scene Break", K::SceneBreak},
    {"Epigraph", "Epigraph", K::Epigraph},
    {"Quote", "Quote", K::BlockQuote},
    {"SceneHeading", "Scene Heading", K::SceneHeading, false, 1},
    {"Action", "Action", K::Action},
    {"Character", "Character", K::Character},
    {"Parenthetical", "Parenthetical", K::Parenthetical},
    {"Dialogue", "Dialogue", K::Dialogue},
    {"Transition", "Transition", K::Transition},
    {"SenderAddress", "Sender Address", K::SenderAddress},
    {"Date", "Date", K::LetterDate},
    {"InsideAddress", "Inside Address", K::InsideAddress},
    {"Salutation", "Salutation", K::Salutation},
    {"Closing", "Closing", K::Closing},
    {"Signature", "Signature", K::Signature},
    {"VerseCentred", "Verse Centred", K::VerseCentred},
    {"VerseRight", "Verse Right", K::VerseRight},
    {"VerseIndented", "Verse Indented", K::VerseIndented},
    {"ProsePoem", "Prose Poem", K::ProsePoem},
    {"Dedication", "Dedication", K::Dedication},
    {"Title", "Title", K::Headline, false, 0},
    {"Subtitle", "Subtitle", K::Standfirst},
    {"Byline", "Byline", K::Byline},
    {"Crosshead", "Crosshead", K::Crosshead, false, 1},
    {"IntenseQuote", "Intense Quote", K::PullQuote},
};

bool has_part(const std::vector<Paragraph>& paragraphs) {
    return std::any_of(paragraphs.begin(), paragraphs.end(),
                       [](const Paragraph& p) { return p.kind == K::Part; });
}

// Picks the style id a paragraph refers to. Body text depends on what came before it: Chapter,
// Body, Body gives Heading1, FirstParagraph, Normal. Chapters move down to Heading2 once the
// document has a part, since the part then takes Heading1. Every id returned here must also be
// defined by docx_styles_xml.
std::string_view style_id_of(K kind, bool part_present, std::optional<K> previous) {
    switch (kind) {
        case K::Body:
            // No previous paragraph means the document opens with body text, which is treated like
            // text after a heading or a break.
            if (!previous || *previous == K::Part || *previous == K::Chapter ||
                *previous == K::SceneBreak || *previous == K::Epigraph ||
                *previous == K::Dedication) {
                return "FirstParagraph";
            }
            return "Normal";
        case K::Part:
            return "Heading1";
        case K::Chapter:
            return part_present ? "Heading2" : "Heading1";
        default:
            for (const StyleRow& row : OTHER_STYLES) {
                if (row.kind == kind) return row.id;
            }
            // A kind byte with no name is set as body text.
            return "Normal";
    }
}

bool is_letter_or_digit(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           is_alphanumeric(c);
}

// The bytes of the paragraph's opening up to and including its first letter or digit; 0 when
// there is none or white space stands before it.
std::size_t drop_cap_end(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const char32_t c = uni::next_char(text, i);
        if (is_letter_or_digit(c)) return i;
        if (is_white_space(c)) return 0;
    }
    return 0;
}

// For paragraphs whose style is already italic, where emphasis has to show as upright. An italic
// run switches the slant off explicitly; other runs say nothing about it and inherit the italic
// from the style.
std::string run_with_upright_italic(const Run& r) {
    if (!r.italic) return docx_run(r.text, r.bold, false, r.underline);
    std::string out = "<w:r><w:rPr><w:i w:val=\"0\"/>";
    if (r.bold) out += "<w:b/>";
    if (r.underline) out += "<w:u w:val=\"single\"/>";
    out += "</w:rPr><w:t xml:space=\"preserve\">";
    out += escape_xml(r.text);
    out += "</w:t></w:r>";
    return out;
}

// Writes the text of one paragraph by the first rule that fits: replacement text, then capitals,
// then upright emphasis, then plain runs. The order matters, as a replacement discards the
// writer's runs altogether and an upper-case style never reaches the upright rule. In a
// screenplay, italic is shown as underline.
std::string paragraph_runs(const Paragraph& p, K kind, const ParagraphStyle& kind_style,
                           const Preset& preset) {
    std::string out;
    if (kind_style.replacement) return docx_run(*kind_style.replacement, false, false, false);
    if (kind_style.upper_case) {
        for (const Run& r : p.runs) {
            const std::string text = uni::to_upper(r.text);
            if (preset.screenplay) {
                out += docx_run(text, r.bold, false, r.italic || r.underline);
            } else {
                out += docx_run(text, r.bold, r.italic, r.underline);
            }
        }
        return out;
    }
    // Standfirsts and pull quotes take this path whatever the preset says; epigraphs and
    // dedications only when their style is italic, as switching italic off in an upright style
    // would lose the emphasis.
    if (kind == K::Standfirst || kind == K::PullQuote ||
        ((kind == K::Epigraph || kind == K::Dedication) && kind_style.italic)) {
        for (const Run& r : p.runs) out += run_with_upright_italic(r);
        return out;
    }
    for (const Run& r : p.runs) {
        if (preset.screenplay) {
            out += docx_run(r.text, r.bold, false, r.italic || r.underline);
        } else {
            out += docx_run(r.text, r.bold, r.italic, r.underline);
        }
    }
    return out;
}

}  // namespace

std::string docx_run(std::string_view text, bool bold, bool italic, bool underline) {
    std::string out = "<w:r>";
    if (bold || italic || underline) {
        out += "<w:rPr>";
        // The schema fixes the order of these elements, so a new property must go in at its proper
        // place.
        if (bold) out += "<w:b/>";
        if (italic) out += "<w:i/>";
        if (underline) out += "<w:u w:val=\"single\"/>";
        out += "</w:rPr>";
    }
    // Without the preserve attribute, spaces at the edges of a run may be dropped and words in
    // neighbouring runs would join.
    out += "<w:t xml:space=\"preserve\">";
    out += escape_xml(text);
    out += "</w:t></w:r>";
    return out;
}

std::string docx_style_run_properties(const ParagraphStyle& style) {
    const std::string_view font = word_font(style.family);
    std::string out =
        fmt::format("<w:rPr><w:rFonts w:ascii=\"{0}\" w:hAnsi=\"{0}\" w:cs=\"{0}\"/>", font);
    if (style.bold) out += "<w:b/>";
    if (style.italic) out += "<w:i/>";
    if (style.upper_case) out += "<w:caps/>";
    out += fmt::format("<w:sz w:val=\"{0}\"/><w:szCs w:val=\"{0}\"/></w:rPr>",
                       half_points(style.size));
    return out;
}

// Writes one paragraph style, with its elements in schema order. The id and name go into
// attributes unescaped, so they must hold no XML special characters. outline_level counts from 0
// and is ignored unless has_outline_level is set.
std::string docx_style(std::string_view style_id, std::string_view style_name,
                       const ParagraphStyle& style, bool has_outline_level,
                       std::uint8_t outline_level) {
    std::string out = fmt::format("<w:style w:type=\"paragraph\" w:styleId=\"{}\"{}>", style_id,
                                  style_id == "Normal" ? " w:default=\"1\"" : "");
    out += fmt::format("<w:name w:val=\"{}\"/><w:qFormat/><w:pPr>", style_name);
    if (style.keep_with_next) out += "<w:keepNext/>";
    if (style.page_break_before) out += "<w:pageBreakBefore/>";
    Length line = 0;
    std::string_view rule;
    if (style.line_spacing.kind == LineSpacing::Kind::Percent) {
        // With the "auto" rule Word counts in 240ths of a single line, so 150 percent becomes 360.
        // With "exact" the same attribute holds twentieths of a point.
        line = static_cast<Length>(style.line_spacing.percent) * 240 / 100;
        rule = "auto";
    } else {
        line = twips(style.line_spacing.exact);
        rule = "exact";
    }
    out +=
        fmt::format("<w:spacing w:before=\"{}\" w:after=\"{}\" w:line=\"{}\" w:lineRule=\"{}\"/>",
                    twips(style.space_before + style.sink), twips(style.space_after), line, rule);
    out +=
        fmt::format("<w:ind w:left=\"{}\" w:right=\"{}\" w:firstLine=\"{}\"/>",
                    twips(style.left_indent), twips(style.right_indent), twips(style.first_indent));
    out += fmt::format("<w:jc w:val=\"{}\"/>", word_alignment(style.alignment));
    if (has_outline_level) out += fmt::format("<w:outlineLvl w:val=\"{}\"/>", outline_level);
    out += "</w:pPr>";
    out += docx_style_run_properties(style);
    out += "</w:style>";
    return out;
}

std::string docx_styles_xml(const std::vector<Paragraph>& paragraphs, const Preset& preset) {
    const ParagraphStyle body = preset.style(K::Body);
    // Body text without its first-line indent, shared by FirstParagraph and TitlePage.
    ParagraphStyle opening = body;
    opening.first_indent = 0;
    const bool part_present = has_part(paragraphs);

    std::string out(docx::DECLARATION);
    out += fmt::format("<w:styles xmlns:w=\"{}\">", docx::NS_W);
    std::string defaults = docx_style_run_properties(body);
    // The language goes in just before the closing tag, which relies on docx_style_run_properties
    // ending with exactly that tag.
    defaults.insert(defaults.size() - std::string_view("</w:rPr>").size(),
                    "<w:lang w:val=\"en-GB\"/>");
    out += "<w:docDefaults><w:rPrDefault>" + defaults +
           "</w:rPrDefault><w:pPrDefault><w:pPr><w:widowControl/></w:pPr></w:pPrDefault></"
           "w:docDefaults>";
    out += docx_style("Normal", "Normal", body, false, 0);
    out += docx_style("FirstParagraph", "First Paragraph", opening, false, 0);
    out += docx_style("TitlePage", "Title Page", opening, false, 0);
    // Mirrors style_id_of: with a part, Heading1 looks like a part and Heading2 like a chapter;
    // without one, Heading1 is the chapter and Heading2 is not written.
    out += docx_style("Heading1", "heading 1", preset.style(part_present ? K::Part : K::Chapter),
                      true, 0);
    if (part_present) out += docx_style("Heading2", "heading 2", preset.style(K::Chapter), true, 1);
    for (const StyleRow& row : OTHER_STYLES) {
        const bool outline = row.outline_level >= 0;
        out += docx_style(row.id, row.name, preset.style(row.kind), outline,
                          static_cast<std::uint8_t>(outline ? row.outline_level : 0));
    }
    // The character style that docx_paragraphs_xml puts on suffixes it adds.
    out += fmt::format(
        "<w:style w:type=\"character\" w:styleId=\"{}\"><w:name w:val=\"{}\"/></w:style>",
        docx::ADDED_TEXT_STYLE_ID, docx::ADDED_TEXT_STYLE_NAME);
    out += "</w:styles>";
    return out;
}

std::string docx_font_table_xml(const Preset& preset) {
    std::vector<FontFamily> families;
    for (int k = 0; k <= static_cast<int>(K::Dedication); ++k) {
        const FontFamily family = preset.style(static_cast<K>(k)).family;
        // Kinds often share a family, so each is listed once, in order of first use.
        if (std::find(families.begin(), families.end(), family) == families.end())
            families.push_back(family);
    }
    std::string out(docx::DECLARATION);
    out += fmt::format("<w:fonts xmlns:w=\"{}\">", docx::NS_W);
    for (const FontFamily family : families) {
        const FontFallback f = font_fallback(family);
        out += fmt::format(
            "<w:font w:name=\"{}\"><w:altName w:val=\"{}\"/><w:family w:val=\"{}\"/>"
            "<w:pitch w:val=\"{}\"/></w:font>",
            word_font(family), f.alternative, f.family, f.pitch);
    }
    out += "</w:fonts>";
    return out;
}

// Writes the paragraphs in order, each by its style id. The style at the paragraph's position
// decides the drop cap and suffix, while the preset's plain style for the kind decides how the
// runs are written.
std::string docx_paragraphs_xml(const Document& document, const Preset& preset) {
    const bool part_present = has_part(document.paragraphs);
    std::string out;
    std::optional<K> previous;
    for (std::size_t i = 0; i < document.paragraphs.size(); ++i) {
        Paragraph p = document.paragraphs[i];  // a copy: the piece is never changed
        const K kind = p.kind;
        const ParagraphStyle effective = paragraph_style_at(document, preset, i);
        const ParagraphStyle kind_style = preset.style(kind);
        const std::string_view style_id = style_id_of(kind, part_present, previous);

        if (preset.article && !p.runs.empty()) {
            std::string& first = p.runs.front().text;
            // The difference in size is the length of the leading white space: four bytes trimmed
            // to two erases two. Only the first run is touched.
            first.erase(0, first.size() - uni::trim_start(first).size());
        }
        if (effective.drop_cap_lines > 0 && !preset.article) {
            const std::string text = p.text();
            // When the opening has no usable letter, the end is 0 and the paragraph is written
            // whole, without a frame.
            if (const std::size_t end = text.empty() ? 0 : drop_cap_end(text); end > 0) {
                out += fmt::format(
                    "<w:p><w:pPr><w:pStyle w:val=\"{}\"/><w:framePr w:dropCap=\"drop\" "
                    "w:lines=\"{}\" "
                    "w:wrap=\"around\" w:vAnchor=\"text\" w:hAnchor=\"text\"/><w:spacing "
                    "w:line=\"{}\" "
                    "w:lineRule=\"exact\"/></w:pPr><w:r><w:rPr><w:sz "
                    "w:val=\"{}\"/></w:rPr><w:t>{}</w:t>"
                    "</w:r></w:p>",
                    style_id, effective.drop_cap_lines,
                    line_spacing(effective) * effective.drop_cap_lines / 50,
                    half_points(drop_cap_size(effective)),
                    escape_xml(std::string_view(text).substr(0, end)));
                // The letter now stands in a framed paragraph of its own, so it is cut from the
                // copy or it would appear twice. The rest follows as the next paragraph, with the
                // same style id.
                p.delete_range(0, end);
            }
        }
        out += fmt::format("<w:p><w:pPr><w:pStyle w:val=\"{}\"/></w:pPr>", style_id);
        out += paragraph_runs(p, kind, kind_style, preset);
        // A suffix of an en space and a black square is left out of the output.
        if (effective.suffix && *effective.suffix != "\u2002\u25A0") {
            // Marked as the program's own, so that it is not read back as the writer's text.
            out += "<w:r><w:rPr><w:rStyle w:val=\"" + std::string(docx::ADDED_TEXT_STYLE_ID) +
                   "\"/></w:rPr><w:t xml:space=\"preserve\">" + escape_xml(*effective.suffix) +
                   "</w:t></w:r>";
        }
        out += "</w:p>";
        // Holds the kind rather than the style id, as style_id_of compares kinds for the next
        // paragraph.
        previous = kind;
    }
    return out;
}

}  // namespace qw
