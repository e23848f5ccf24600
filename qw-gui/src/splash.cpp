/*
 * Draws the program's full-window screens: the timed splash, a message with an optional progress
 * bar, the update notice and the farewell. Each screen sets the spaced title or centred lines at
 * fixed fractions of the window, with every size a multiple of one unit taken from its width and
 * height. The splash keeps no clock: its picture follows from the time passed in, through one
 * opacity function for each line. The update and farewell screens are built on the message screen.
 * The painter's glyph cache is shared state, and its small-capitals flag must be off again before
 * any italic line is drawn.
 */
#include "qw/splash.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "qw/glyphs.hpp"
#include "qw/length.hpp"
#include "qw/unicode.hpp"

namespace qw {
namespace {

constexpr std::string_view title = "Quenwick";
constexpr std::string_view tagline = "for novels, for screenplays, for writers";
constexpr std::string_view dedication = "for Ilvane";
constexpr FontKey upright{FontFamily::EbGaramond, false, false};
constexpr FontKey italic{FontFamily::EbGaramond, false, true};
// The splash answers none from here on, which ends it.
constexpr float splash_end = 6.8f;

// A value that is not a number comes out as 0, since fmax returns its other argument.
float unit(float v) {
    return std::fmin(std::fmax(v, 0.0f), 1.0f);
}

// The unit of every size on these screens.
float unit_size(float W, float H) {
    // At 1920 × 1080 the height decides (75.6 against 115.2); at 800 × 1000 the width does (48
    // against 70).
    return std::fmin(0.07f * H, 0.06f * W);
}

Length shaping_size(float size) {
    return saturating_cast<Length>(size * 1000.0f);
}

float advance_of(std::string_view text, FontKey key, float size, FontFeatures features) {
    Length sum = 0;
    // The sum stays in whole thousandths of a pixel, so rounding to float happens once, at the
    // end.
    for (const Glyph& g : shape_text(text, key, shaping_size(size), features)) sum += g.advance;
    return static_cast<float>(sum) / 1000.0f;
}

// A line's width as it is centred: shaped whole with kerning and ligatures.
float line_width(std::string_view text, FontKey key, float size) {
    return advance_of(text, key, size, FontFeatures{1, 1, 0, 0});
}

// A line faded in from the paper: the opaque colour that far from paper towards ink.
Rgb faded(const Theme& theme, float opacity) {
    // The colour is already blended, so it looks like a fade only over plain paper. With paper 250
    // and ink 30, an opacity of 0.5 gives 140.
    const float f = unit(opacity);
    auto channel = [f](std::uint8_t paper, std::uint8_t ink) {
        const float v = std::round(static_cast<float>(paper) +
                                   (static_cast<float>(ink) - static_cast<float>(paper)) * f);
        return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
    };
    return {channel(theme.paper.r, theme.ink.r), channel(theme.paper.g, theme.ink.g),
            channel(theme.paper.b, theme.ink.b)};
}

void draw_centred(Painter& painter, Frame& frame, std::string_view text, FontKey key, float size,
                  float W, float baseline, Rgb colour) {
    // A line wider than the window gets a negative x and overhangs both sides equally.
    const float x = (W - line_width(text, key, size)) / 2;
    draw_text(painter.glyph_cache, frame, text, key, Colour::of(colour), size, x, baseline);
}

// Small capitals are on only while the title is lettered, whatever way the drawing leaves.
struct SmallCapitals {
    explicit SmallCapitals(GlyphCache& cache) : cache_(cache) { cache_.small_caps = true; }
    ~SmallCapitals() { cache_.small_caps = false; }
    // A copy's destructor would switch the flag off while the first object still needed it.
    SmallCapitals(const SmallCapitals&) = delete;
    SmallCapitals& operator=(const SmallCapitals&) = delete;

  private:
    GlyphCache& cache_;
};

// The product's name in small capitals spaced by 0.08 × s beyond their own advances, centred on
// that spaced width.
void draw_title(Painter& painter, Frame& frame, float W, float s, float baseline, Rgb colour) {
    // The flag serves the draw_text calls below; char_advances never sees the cache and asks for
    // its features itself, so the two must agree or the letters drift from their measured places.
    const SmallCapitals on(painter.glyph_cache);
    const std::vector<float> advances = char_advances(title, upright, s);
    const float spacing = 0.08f * s;
    float total = 0;
    for (const float a : advances) total += a;
    // Eight letters have seven gaps. The subtraction is unsigned and relies on the title not being
    // empty.
    total += static_cast<float>(advances.size() - 1) * spacing;
    float x = (W - total) / 2;
    std::size_t i = 0;
    // pos counts bytes and i counts characters; char_advances steps by the same boundaries, so
    // advances[i] belongs to the character at pos.
    for (std::size_t pos = 0; pos < title.size(); ++i) {
        const std::size_t end = next_char_boundary(title, pos);
        draw_text(painter.glyph_cache, frame, title.substr(pos, end - pos), upright,
                  Colour::of(colour), s, x, baseline);
        x += advances[i] + spacing;
        pos = end;
    }
}

// The opacities of the splash's three lines on its timeline.
float title_opacity(float t) {
    // Written as a negation so that a time that is not a number gives 0. At 0.8 the title is half
    // in, at 3.1 half out.
    if (!(t > 0.2f && t <= 3.4f)) return 0;
    if (t < 1.4f) return (t - 0.2f) / (1.4f - 0.2f);
    if (t < 2.8f) return 1;
    return 1 - (t - 2.8f) / 0.6f;
}

float tagline_opacity(float t) {
    // Peaks at 0.7, so this line stays paler than the title, and leaves with it: at 3.1 it stands
    // at 0.35.
    if (t < 0.9f || t > 3.4f) return 0;
    if (t < 1.9f) return 0.7f * (t - 0.9f);
    if (t < 2.8f) return 0.7f;
    return 0.7f * (1 - (t - 2.8f) / 0.6f);
}

float dedication_opacity(float t) {
    // Starts 0.3 after the other two lines have gone, because it is drawn at a height between
    // theirs.
    if (!(t >= 3.7f && t <= 6.6f)) return 0;
    if (t < 4.7f) return (t - 3.7f) / (4.7f - 3.7f);
    if (t < 6.0f) return 1;
    return 1 - (t - 6.0f) / 0.6f;
}

}  // namespace

// Each character is shaped alone, so no kerning between neighbours enters the widths. Empty text
// gives an empty list.
std::vector<float> char_advances(std::string_view text, FontKey key, float size) {
    std::vector<float> out;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t end = next_char_boundary(text, pos);
        out.push_back(advance_of(text.substr(pos, end - pos), key, size, FontFeatures{1, 0, 1, 0}));
        pos = end;
    }
    return out;
}

std::optional<Frame> draw_splash(Painter& painter, std::uint32_t width, std::uint32_t height,
                                 float t) {
    if (t >= splash_end) return std::nullopt;
    const Rgb paper = painter.theme.paper;
    // A window with a zero side still gets a frame one pixel across, while the layout below uses
    // the true size.
    std::optional<Frame> frame =
        Frame::make(std::max<std::uint32_t>(width, 1), std::max<std::uint32_t>(height, 1),
                    {paper.r, paper.g, paper.b, 255});
    if (!frame) return std::nullopt;
    const auto W = static_cast<float>(width);
    const auto H = static_cast<float>(height);
    const float s = unit_size(W, H);

    if (const float a = title_opacity(t); a > 0)
        draw_title(painter, *frame, W, s, 0.44f * H, faded(painter.theme, a));
    if (const float a = tagline_opacity(t); a > 0)
        draw_centred(painter, *frame, tagline, italic, 0.4f * s, W, 0.52f * H,
                     faded(painter.theme, a));
    if (const float a = dedication_opacity(t); a > 0)
        draw_centred(painter, *frame, dedication, italic, 0.6f * s, W, 0.50f * H,
                     faded(painter.theme, a));
    return frame;
}

Frame draw_message_screen(Painter& painter, std::uint32_t width, std::uint32_t height,
                          std::string_view message, float progress, bool show_bar) {
    Frame frame = take_frame(painter, width, height);
    const auto W = static_cast<float>(width);
    const auto H = static_cast<float>(height);
    const float s = unit_size(W, H);
    draw_title(painter, frame, W, s, 0.44f * H, painter.theme.ink);
    draw_centred(painter, frame, message, italic, 0.4f * s, W, 0.52f * H, painter.theme.ink);
    if (show_bar) {
        // Whole-pixel edges keep the thin track sharp: a width of 1000 gives a bar of 280 starting
        // at 360.
        const float bar = std::round(0.28f * W);
        const float y = std::round(0.58f * H);
        const float x = std::round((W - bar) / 2);
        fill_rect(frame, painter.theme.shade, x, y, bar, 1);
        // Two pixels high and raised by half a pixel, the filled part is centred on the one-pixel
        // track, and it is drawn second to lie over it.
        fill_rect(frame, painter.theme.ink, x, y - 0.5f, std::round(bar * unit(progress)), 2);
    }
    return frame;
}

Frame draw_farewell(Painter& painter, std::uint32_t width, std::uint32_t height,
                    std::string_view quotation, std::string_view source) {
    Frame frame = draw_message_screen(painter, width, height, "Everything is safe.", 0, false);
    const auto W = static_cast<float>(width);
    const auto H = static_cast<float>(height);
    const float size = 0.3f * unit_size(W, H);
    // Too wide for the window, the line drops its source; the quotation alone is never wrapped.
    const std::string line = fmt::format("{}  \u2014 {}", quotation, source);
    // The chosen text may be a view into line, which therefore has to live until the drawing is
    // done.
    const std::string_view text =
        line_width(line, italic, size) <= 0.9f * W ? std::string_view(line) : quotation;
    draw_centred(painter, frame, text, italic, size, W, 0.92f * H, painter.theme.faint);
    return frame;
}

Frame draw_update_screen(Painter& painter, std::uint32_t width, std::uint32_t height,
                         std::string_view version_name, float progress) {
    const std::string message =
        fmt::format("{} is here: getting it ready  \u00b7  Skip (Esc)", version_name);
    return draw_message_screen(painter, width, height, message, progress, true);
}

}  // namespace qw
