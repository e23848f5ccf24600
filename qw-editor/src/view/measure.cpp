// How wide a piece's page is in characters of its body type.
#include "qw/view/measure.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "qw/font.hpp"
#include "qw/typesetter.hpp"
#include "qw/unicode.hpp"

namespace qw {

std::size_t chars_per_line(const Preset& preset) {
    // 75 bytes, 71 characters: the curly quotation marks take three bytes each.
    static constexpr std::string_view sample =
        "The quick brown fox jumps over the lazy dog, and then: “Why?” said she.";
    static constexpr Length sample_chars = 71;
    const ParagraphStyle body = preset.style(ParagraphKind::Body);
    const FontKey face{body.family, body.bold, body.italic};
    Length advance = 0;
    for (const Glyph& g : shape_text(sample, face, body.size, preset.features))
        advance += g.advance;
    const Length mean = advance / sample_chars;
    // Every view divides by this width, so no face may make it 0.
    if (mean <= 0) return 1;
    const Length measure = preset_measure(preset);
    return measure >= mean ? static_cast<std::size_t>(measure / mean) : 1;
}

namespace {

// The scene-break mark travels through the wrapping as one word, its blanks held by this
// private-use character.
constexpr std::string_view kHeldBlank = "\uE000";

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

std::vector<std::string> wrap_to_width(std::string_view text, std::size_t width) {
    std::string held(text);
    replace_all(held, "* * *", "*\uE000*\uE000*");
    std::vector<std::string> lines;
    std::string line;
    std::size_t line_width = 0;
    const std::size_t piece_width = std::max<std::size_t>(width, 2);
    for (std::string_view word : split_white_space(held)) {
        std::size_t word_width = display_width(word);
        if (!line.empty() && line_width + word_width + 1 <= width) {
            line += ' ';
            line += word;
            line_width += word_width + 1;
            continue;
        }
        if (!line.empty()) lines.push_back(std::exchange(line, {}));
        // An address cut inside a name can't be read or copied back: it breaks after a "/",
        // or stands whole.
        const bool address = word.find("://") != std::string_view::npos;
        while (word_width > std::max<std::size_t>(width, 1)) {
            std::size_t cut = display_width_prefix(word, piece_width);
            if (cut == 0) cut = next_char_boundary(word, 0);
            if (address) {
                const std::size_t slash = word.substr(0, cut).rfind('/');
                if (slash == std::string_view::npos) break;
                cut = slash + 1;
            }
            lines.emplace_back(word.substr(0, cut));
            word.remove_prefix(cut);
            word_width = display_width(word);
        }
        line = std::string(word);
        line_width = word_width;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    for (std::string& l : lines) replace_all(l, kHeldBlank, " ");
    return lines;
}

}  // namespace qw
