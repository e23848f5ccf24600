// Until the views and the character-cell painter land: the least of them the window needs. The
// writing frame shows the piece's paragraphs on paper with a rule over the status line and the
// cursor.
#include <algorithm>
#include <cmath>

#include "pending_cells.hpp"
#include "qw/app.hpp"
#include "qw/glyphs.hpp"
#include "qw/painter.hpp"

namespace qw {

// One paragraph takes one line, with no wrapping. The TuiState is left unnamed because nothing
// here depends on typing or slides.
Frame draw_writing_frame(Painter& painter, TuiState&, App& app, std::uint32_t width,
                         std::uint32_t height) {
    Frame frame = take_frame(painter, width, height);
    const float size = painter.base_size;
    const float line = std::max(1.0f, size * 1.3f);
    const FontKey face{FontFamily::CourierPrime, false, false};
    const Colour ink = Colour::of(painter.theme.ink);
    // Centres a column of 60 characters, each taken as 0.62 of the size: at width 1000 and size 20
    // the column is 744 wide and starts at 128. A narrow window keeps a margin of 12.
    const float left = std::max(12.0f, (static_cast<float>(width) - size * 0.62f * 60) / 2);
    float y = line * 2;
    float cursor_x = left;
    float cursor_y = y;
    for (std::size_t i = 0; i < app.doc.paragraphs.size(); ++i) {
        const std::string text = app.paragraph_text(i);
        if (i == app.cursor.paragraph) {
            // An offset past the end of the text counts as its end.
            const std::string before = text.substr(0, std::min(app.cursor.offset, text.size()));
            cursor_x = left;
            cursor_y = y;
            if (!before.empty()) {
                // The text before the cursor is drawn into a one-pixel frame only for the width
                // draw_text returns. If that frame can't be made, the cursor stays at the left
                // margin.
                std::optional<Frame> scratch = Frame::make(1, 1);
                if (scratch)
                    cursor_x += draw_text(painter.glyph_cache, *scratch, before, face, ink, size,
                                          0, 0);
            }
        }
        if (!text.empty()) draw_text(painter.glyph_cache, frame, text, face, ink, size, left, y);
        y += line;
        // Leaves the bottom two lines free for the rule and the status.
        if (y > static_cast<float>(height) - line * 2) break;
    }
    const float rule_y = static_cast<float>(height) - line * 1.6f;
    fill_rect(frame, painter.theme.faint, 0, std::floor(rule_y), static_cast<float>(width),
              std::max(1.0f, painter.scale));
    if (app.status)
        draw_text(painter.glyph_cache, frame, *app.status, face, Colour::of(painter.theme.faint),
                  size * 0.8f, left, static_cast<float>(height) - line * 0.6f);
    // Painted last, so the cursor lies over the text.
    fill_rect(frame, painter.theme.accent, std::floor(cursor_x), std::floor(cursor_y - size * 0.8f),
              std::max(2.0f, size * 0.1f), std::floor(size));
    return frame;
}

// With no frame from here, paint_screen goes on to its later choices.
std::optional<Frame> draw_page_view(Painter&, App&, std::uint32_t, std::uint32_t) {
    return std::nullopt;
}

std::optional<std::pair<std::int32_t, std::int32_t>> cell_at_pixel(const Painter&, std::uint32_t,
                                                                   std::uint32_t, float, float) {
    return std::nullopt;
}

std::optional<std::pair<std::int32_t, std::int32_t>> cell_to_text_position(const TuiState&,
                                                                           std::int32_t,
                                                                           std::int32_t, bool) {
    return std::nullopt;
}

}  // namespace qw
