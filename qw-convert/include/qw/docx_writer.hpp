#pragma once
// The parts of a Word document that the writer assembles, open for testing and for the writers
// of related formats.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qw/document.hpp"
#include "qw/preset.hpp"

namespace qw {

// One w:r element: w:b, w:i and w:u as flagged (no w:rPr without a flag), then the escaped text.
std::string docx_run(std::string_view text, bool bold, bool italic, bool underline);

// The whole of "word/styles.xml": one named style per kind of the preset.
std::string docx_styles_xml(const std::vector<Paragraph>& paragraphs, const Preset& preset);
// The whole of "word/fontTable.xml": each face the styles name, with its kind, pitch and a
// common face a reader without it may use instead.
std::string docx_font_table_xml(const Preset& preset);
// The w:p elements of the piece's paragraphs, each tied to its style.
std::string docx_paragraphs_xml(const Document& document, const Preset& preset);
std::string docx_style(std::string_view style_id, std::string_view style_name,
                       const ParagraphStyle& style, bool has_outline_level,
                       std::uint8_t outline_level);
std::string docx_style_run_properties(const ParagraphStyle& style);

// What a manuscript's running head shows before the page number: the author's surname and the
// title in capitals, each followed by " / ", each only when there is one.
std::string manuscript_head_text(const Metadata& metadata);

// The running head (or foot) part with the page-number field, in the preset's manner.
std::string docx_header_footer(const Metadata& metadata, PageNumbers page_numbers, bool head);

}  // namespace qw
