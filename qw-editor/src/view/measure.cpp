// How wide a piece's page is in characters of its body type.
#include "qw/view/measure.hpp"

#include <string_view>

#include "qw/font.hpp"
#include "qw/typesetter.hpp"

namespace qw {

std::size_t chars_per_line(const Preset& preset) {
    // 75 bytes, 71 characters: the curly quotation marks take three bytes each.
    static constexpr std::string_view sample =
        "The quick brown fox jumps over the lazy dog, and then: “Why?” said she.";
    static constexpr Length sample_chars = 71;
    const ParagraphStyle body = preset.style(ParagraphKind::Body);
    const FontKey face{body.family, body.bold, body.italic};
    Length advance = 0;
    for (const Glyph& g : shape_text(sample, face, body.size, preset.features)) advance += g.advance;
    const Length mean = advance / sample_chars;
    if (mean <= 0) return 0;
    return static_cast<std::size_t>(preset_measure(preset) / mean);
}

}  // namespace qw
