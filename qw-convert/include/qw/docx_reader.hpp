#pragma once
// The steps of the Word reader, open for testing and for readers of related formats.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qw/document.hpp"

namespace qw {

struct WordStyle {
    std::string name;  // lower case; empty when the style has none
    std::optional<std::string> based_on;
    std::optional<std::uint8_t> outline_level;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool hidden = false;  // its text is not shown
};

using WordStyles = std::map<std::string, WordStyle>;

struct ResolvedStyle {
    std::string name;
    std::optional<std::uint8_t> outline_level;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool hidden = false;
};

using NoteTexts = std::map<std::string, std::string>;

struct WordParagraph {
    std::string style_name;  // lower case
    std::vector<Run> runs;   // neighbours with equal flags merged, no empty run
    std::optional<std::uint8_t> outline_level;
    bool style_italic = false;
    bool rule = false;  // holds a horizontal rule drawn as a shape, outside deleted text
};

// The style sheet of "word/styles.xml"; what was read before a fault in the XML is kept.
WordStyles read_styles(std::string_view styles_xml);
// Follows the based-on chain from `style_id`, at most ten steps.
ResolvedStyle resolve_style(const WordStyles& styles, std::string_view style_id);
// The notes of a footnotes or endnotes part; `note_element` is "w:footnote" or "w:endnote".
NoteTexts read_notes(std::string_view notes_xml, std::string_view note_element);
// Appends the text to the last run when the flags match; an empty text changes nothing.
void push_run(std::vector<Run>& runs, std::string_view text, bool bold, bool italic,
              bool underline);
// The heading level of a paragraph, or none when it is no heading.
std::optional<std::uint8_t> heading_level(bool article, bool screenplay,
                                          std::optional<std::uint8_t> outline_level,
                                          std::string_view style_name);
// An unsigned 8-bit decimal number, a leading "+" allowed.
std::optional<std::uint8_t> parse_u8(std::string_view text);

}  // namespace qw
