#pragma once
// The ornaments a piece can choose, and the small rules the layout and the editor consult.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "qw/document.hpp"
#include "qw/length.hpp"
#include "qw/line.hpp"
#include "qw/preset.hpp"

namespace qw {

struct Ornament {
    std::string_view id;
    std::string_view glyphs;  // the characters set on the page; empty for "none"
    std::string_view description;
};

// The built-in ornaments in their fixed order.
std::span<const Ornament> ornaments();

// The ornament named by metadata `key` (compared exactly), else by `default_id`, else "fleuron".
const Ornament& ornament_setting(const Document& document, std::string_view key,
                                 std::string_view default_id);

// The ornament text a scene break shows in this piece and preset; none where breaks keep the
// builder's own replacement (manuscript, screenplay, letters).
std::optional<std::string_view> scene_break_ornament(const Document& document,
                                                     const Preset& preset);

// The depth of drop capitals from "dropcaps": exactly "1" gives 1, exactly "3" gives 3, else 2.
std::uint8_t drop_cap_lines(const Document& document);

// The number of a scene heading with some text among the scene headings with text up to it.
std::optional<std::uint32_t> scene_number(std::span<const Paragraph> paragraphs, std::size_t index);

// An epigraph or quotation line opening (after white space) with an en or em dash.
bool is_attribution_line(const Paragraph& paragraph);

// A cue without its parenthetical extension, trimmed: "Anna (V.O.)" gives "Anna".
std::string strip_cue_extension(std::string_view text);

// The room to sign from "signature", in lines; only when it reads as a number in (0, 8].
std::optional<double> signature_setting(const Document& document);
// The same reading of any text: a number in (0, 8] that fills the whole trimmed text.
std::optional<double> signature_lines(std::string_view text);

// The width of the paragraph's whole text shaped in one face (italic also when every run is).
Length text_width(FontFamily family, bool bold, bool italic, const Preset& preset,
                  const Paragraph& paragraph, Length size);

// A line of interface text set centred in the page type; the measure it was set to and the line.
std::optional<std::pair<Length, Line>> layout_plain_text(std::string_view text);

}  // namespace qw
