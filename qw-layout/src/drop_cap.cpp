/*
 * Sets the first letter or digit of a paragraph large, with the following lines narrowed to stand
 * beside it. The opening characters are cut from a copy of the paragraph, the remainder is laid
 * out against a list of widths, and the big letter is then put back as an extra run on the first
 * line. Depths are tried from the deepest down, and no result comes back when none of them fits.
 * Offsets count bytes of the copy during layout and are shifted back to the whole paragraph before
 * returning.
 */
#include "qw/drop_cap.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "qw/font.hpp"
#include "qw/layout.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

Length advance_sum(const std::vector<Glyph>& glyphs) {
    Length width = 0;
    for (const Glyph& g : glyphs) width += g.advance;
    return width;
}

}  // namespace

std::optional<std::vector<Line>> layout_drop_cap(const Paragraph& paragraph,
                                                 const ParagraphStyle& style, FontFeatures features,
                                                 Length measure) {
    const std::string text = paragraph.text();

    // The initial is the first letter or digit; what comes before it (quotation marks) hangs.
    std::size_t at = 0;
    std::optional<Utf8Char> initial_char;
    while (at < text.size()) {
        const Utf8Char c = decode_utf8_at(text, at);
        if (is_alphanumeric(c.code_point)) {
            initial_char = c;
            break;
        }
        // White space before any letter or digit means no drop cap; an opening quotation mark
        // directly against the letter is passed over and becomes the lead.
        if (is_white_space(c.code_point)) return std::nullopt;
        at += c.bytes;
    }
    if (!initial_char) return std::nullopt;
    const std::string lead = text.substr(0, at);
    const std::string initial = text.substr(at, initial_char->bytes);
    // Counted in bytes: a three-byte quotation mark and "A" give 4, which is both the length
    // deleted below and the shift that restores the line offsets.
    const std::size_t taken = lead.size() + initial.size();

    const Length leading = line_spacing(style);
    const FontKey regular{style.family, false, false};
    const Length cap = cap_height(regular, style.size);
    const std::vector<Glyph> small = shape_cached(initial, regular, style.size, features);
    const Length top = vertical_ink_extents(regular, small, style.size).second;
    // A letter rising well above the cap height is scaled by its own height, so its top still
    // meets the capitals of the first line.
    const Length divisor = std::max<Length>(top * 100 > cap * 103 ? top : cap, 1);

    std::vector<Glyph> lead_glyphs;
    Length lead_width = 0;
    if (!lead.empty()) {
        lead_glyphs = shape_cached(lead, regular, style.size, features);
        lead_width = advance_sum(lead_glyphs);
    }

    Paragraph rest = paragraph;
    rest.delete_range(0, taken);
    const std::string rest_text = rest.text();
    ParagraphStyle rest_style = style;
    // The widths carry the indent and the lead-in is chosen below from the original style, so the
    // copy must not apply either again.
    rest_style.first_indent = 0;
    rest_style.replacement.reset();
    rest_style.drop_cap_lines = 0;
    rest_style.small_caps_lead_in = false;
    const Length w = measure - style.left_indent - style.right_indent;

    std::vector<unsigned> depths;
    if (style.drop_cap_lines == 1) {
        depths.push_back(1);
    } else {
        // Three lines asked for gives 3, then 2; zero gives no depths, and so no drop cap.
        for (unsigned d = style.drop_cap_lines; d >= 2; --d) depths.push_back(d);
    }

    for (const unsigned d : depths) {
        const Length drop = d == 1 ? leading : static_cast<Length>(d - 1) * leading;
        // Sized so that the capital spans from the top of the first line's capitals to the
        // baseline of line d: size 10, cap height 7, leading 14 and d = 3 give 10 * (7 + 28) / 7 =
        // 50.
        const Length drop_size = style.size * (cap + drop) / divisor;
        std::vector<Glyph> big = shape_cached(initial, regular, drop_size, features);
        const auto [ink_left, ink_right] = ink_extents(regular, big, drop_size);
        const Length bottom = vertical_ink_extents(regular, big, drop_size).first;
        const Length gap = d == 1 ? style.size / 20 : style.size / 4;
        const Length indent = gap + ink_right - ink_left;
        // A letter reaching down into the capitals of the line below narrows that line too.
        const std::size_t narrowed = d == 1 ? 1 : d + (leading - cap < -bottom ? 1 : 0);

        std::vector<Length> widths(narrowed, w - indent);
        widths.push_back(w);
        const LayoutStep step = widths_step(rest.runs, rest_style, features, std::move(widths));
        std::vector<Line> lines = style.small_caps_lead_in
                                      ? layout_lead_in(step, rest_text, style.lead_in_words)
                                      : run_layout_step(step, 0, false);
        // With fewer than d lines the letter would stand below its text, so the next smaller depth
        // is tried. This also guarantees a first line for the code that follows.
        if (lines.size() < d) continue;

        for (std::size_t k = 0; k < lines.size(); ++k) {
            Line& line = lines[k];
            line.shift_offsets(taken);
            if (k < narrowed) {
                for (GlyphRun& run : line.runs) run.x += indent;
            }
        }
        // Exactly d lines were set, but the letter reaches into the line after them; the last line
        // takes up that room.
        if (lines.size() < narrowed) lines.back().leading += leading;
        Line& first = lines.front();
        if (d == 1) {
            // The raised initial stands above the first line.
            first.leading += leading;
            first.ascent += leading;
        }
        first.text.insert(0, lead + initial);
        first.start = 0;

        GlyphRun cap_run;
        cap_run.set_shape(initial, std::move(big));
        // Cancels the letter's left bearing, so its ink and not its origin meets the edge that the
        // indent is measured from.
        cap_run.x = -ink_left;
        cap_run.size = drop_size;
        cap_run.width = ink_right;
        cap_run.start = lead.size();
        cap_run.end = taken;
        cap_run.y = d == 1 ? 0 : drop;
        cap_run.family = style.family;
        first.runs.insert(first.runs.begin(), std::move(cap_run));

        if (!lead.empty()) {
            // The lead hangs in the margin, a twelfth of the size before the initial.
            GlyphRun lead_run;
            lead_run.set_shape(lead, lead_glyphs);
            lead_run.x = -(style.size / 12) - lead_width;
            lead_run.size = style.size;
            lead_run.width = lead_width;
            lead_run.start = 0;
            lead_run.end = lead.size();
            lead_run.family = style.family;
            first.runs.insert(first.runs.begin(), std::move(lead_run));
        }
        return lines;
    }
    return std::nullopt;
}

// Works from the cap height alone; at two lines or more, a letter that rises over 3 percent above
// the capitals is set smaller than this by layout_drop_cap.
Length drop_cap_size(const ParagraphStyle& style) {
    const Length cap = cap_height(FontKey{style.family, false, false}, style.size);
    const Length lines = std::max<Length>(style.drop_cap_lines, 1);
    return style.size * (cap + line_spacing(style) * (lines - 1)) / std::max<Length>(cap, 1);
}

}  // namespace qw
