/*
 * Draws a centred line of key hints in small type, with key symbols stroked as outlines between
 * the runs of letters. The text is split into items at a separator, items are dropped until an
 * estimate of 0.6 of the type size per character fits, and the rest is joined again and drawn from
 * left to right. Symbols advance by that same 0.6, so the estimate and the drawing agree only
 * while the face keeps to that pitch. For the letter screens, the band at the foot is cleared
 * first, then the fade and baseline are worked out and handed to the same drawing code.
 */
#include "qw/hint_line.hpp"

#include <algorithm>
#include <cmath>

#include "qw/canvas.hpp"
#include "qw/edit/clock.hpp"
#include "qw/glyphs.hpp"
#include "qw/key_symbols.hpp"
#include "qw/painter.hpp"
#include "qw/unicode.hpp"

namespace qw {
namespace {

constexpr std::string_view separator = "  \u00b7  ";
// The second half of the erase key's symbol: the first half draws the whole key.
constexpr std::string_view erase_right_half = "\uE102";

// Gives at least one item: empty text yields a single empty string, and a separator at the end
// yields an empty last item.
std::vector<std::string> split_items(std::string_view text) {
    std::vector<std::string> items;
    for (;;) {
        const std::size_t at = text.find(separator);
        items.emplace_back(text.substr(0, at));
        if (at == std::string_view::npos) return items;
        text.remove_prefix(at + separator.size());
    }
}

std::string join_items(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += separator;
        out += items[i];
    }
    return out;
}

float estimated_width(std::string_view text, float unit) {
    return static_cast<float>(char_count(text)) * unit * 0.6f;
}

// Mixes in floating point, so that a falling channel doesn't wrap: from 255 to 155 at a fade of
// 0.5 gives 205.
std::uint8_t faded_channel(std::uint8_t from, std::uint8_t to, float fade) {
    const float v = std::round(static_cast<float>(from) +
                               (static_cast<float>(to) - static_cast<float>(from)) * fade);
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

}  // namespace

float hint_unit(const Painter& painter) {
    const float u = std::fmax(0.85f * painter.label_size, 12.0f * painter.scale);
    return std::isnan(u) ? 0.85f * painter.label_size : u;
}

// Drops the leftmost item without a bracket first. Once all that remain have one, the last but one
// goes, so the final item is kept. A single item stays even if it is too wide. With a unit of 20
// and a width of 800, 760 is left between the margins, room for 63 characters at 12 each.
std::vector<std::string> fit_hint_items(std::string_view text, float unit, float width) {
    std::vector<std::string> items = split_items(text);
    if (items.size() < 2) return items;
    std::string joined(text);
    while (items.size() > 1 && estimated_width(joined, unit) > width - 2 * unit) {
        auto plain = std::find_if(items.begin(), items.end(), [](const std::string& item) {
            return item.find('(') == std::string::npos;
        });
        items.erase(plain != items.end() ? plain : items.end() - 2);
        joined = join_items(items);
    }
    return items;
}

void draw_hint_line(Painter& painter, Frame& frame, std::string_view text, float fade, float width,
                    float baseline) {
    // The negated test also turns away a NaN fade, and an empty frame has no pixel to read for the
    // background.
    if (!(fade > 0) || frame.width() == 0 || frame.height() == 0) return;
    const Rgba background = frame.pixel(0, 0);
    const float u = hint_unit(painter);
    const std::string line = join_items(fit_hint_items(text, u, width));
    float x = std::fmax((width - estimated_width(line, u)) / 2, u);

    const Rgb faint = painter.theme.faint;
    const Rgb colour{faded_channel(background.r, faint.r, fade),
                     faded_channel(background.g, faint.g, fade),
                     faded_channel(background.b, faint.b, fade)};
    const Colour ink = Colour::of(colour);
    const FontKey face{FontFamily::CourierPrime, false, false};

    // Runs of type, each ended by a key symbol drawn as a stroked outline one 0.6 u cell wide.
    std::size_t run_start = 0;
    auto draw_run = [&](std::size_t end) {
        if (end > run_start)
            x += draw_text(painter.glyph_cache, frame,
                           std::string_view(line).substr(run_start, end - run_start), face, ink, u,
                           x, baseline);
    };
    for (std::size_t i = 0; i < line.size();) {
        const std::size_t next = next_char_boundary(line, i);
        const std::string_view character = std::string_view(line).substr(i, next - i);
        std::optional<Path> symbol = key_symbol_path(character, 0.6f * u, baseline, u);
        if (!symbol) {
            i = next;
            continue;
        }
        // The letters before a symbol must be drawn first, because that moves x to where the
        // symbol belongs.
        draw_run(i);
        // The second half draws nothing but still takes up its cell, or the text after it would
        // run into the key.
        if (character != erase_right_half) {
            Canvas canvas(frame);
            if (canvas.ok()) {
                cairo_t* cr = canvas.cr();
                cairo_set_source_rgb(cr, colour.r / 255.0, colour.g / 255.0, colour.b / 255.0);
                append_path(cr, *symbol, 1, 1, x, 0);
                cairo_set_line_width(cr, 0.075 * u);
                cairo_set_miter_limit(cr, 4);
                cairo_stroke(cr);
            }
        }
        x += 0.6f * u;
        i = next;
        run_start = next;
    }
    draw_run(line.size());
}

void draw_letter_lines(Painter& painter, Frame& frame, const std::optional<std::string>& text,
                       float width, float height) {
    const float u = hint_unit(painter);
    // The band is painted over before the check for text, so a sheet reaching into it is covered
    // even when there is no line to show.
    if (painter.letter_sheet_flag && painter.letter_stack)
        fill_rect(frame, painter.letter_stack->background, 0, height - 2.4f * u, width, 2.4f * u);
    if (!text || text->empty()) return;
    // The clock starts with the first line that has text and is not restarted here. The line stays
    // hidden for 0.25 s, is half faded in at 0.55 s and full at 0.85 s.
    if (!painter.letter_effect_at) painter.letter_effect_at = monotonic_now();
    const float fade =
        painter.no_animation
            ? 1.0f
            : std::clamp((seconds_since(*painter.letter_effect_at) - 0.25f) / 0.6f, 0.0f, 1.0f);
    const float y = std::clamp((height + painter.below_book_y) / 2 + 0.3f * u, height - 1.2f * u,
                               height - 0.35f * u);
    draw_hint_line(painter, frame, *text, fade, width, y);
}

}  // namespace qw
