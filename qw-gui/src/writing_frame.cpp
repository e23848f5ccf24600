/*
 * Draws the writing view and, when a letter is being answered, lays that letter's page over the
 * margin beside it, slightly turned. The cells are rendered first; then the free room decides the
 * page's resolution, and a page that would be too small to read is left out. The turned picture
 * stays in painter.beside_page and is made again when its key changes, so frames drawn while
 * writing mostly just blend it. beside_rect is set on frames that show the page and empty on the
 * others.
 */
#include "qw/writing_frame.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "qw/app.hpp"
#include "qw/beside.hpp"
#include "qw/cell_layer.hpp"
#include "qw/commands/key_table.hpp"
#include "qw/length.hpp"
#include "qw/page_raster.hpp"
#include "qw/painter.hpp"
#include "qw/tui_state.hpp"
#include "qw/typeset_page.hpp"

namespace qw {
namespace {

// Cosine and sine of 6 degrees, for the size of the upright box round the turned page.
constexpr float cos6 = 0.9945219f;
constexpr float sin6 = 0.104528464f;

// The resolution is compared by its bits, for an exact match. Ink and shade count beside the
// paper, because the finished picture contains all three.
bool same_key(const BesidePage& page, const std::string& letter_key, std::uint64_t built,
              std::size_t index, float ppi, const Theme& theme) {
    return page.letter_key == letter_key && page.letter_built == built &&
           page.page_index == index &&
           std::bit_cast<std::uint32_t>(page.pixels_per_inch) ==
               std::bit_cast<std::uint32_t>(ppi) &&
           page.paper == theme.paper && page.ink == theme.ink && page.shade == theme.shade;
}

// The letter's page, signed and tinted, in a border of darker paper and turned; none when a
// picture cannot be made.
std::optional<BesidePage> draw_beside_page(Painter& painter, const App& letter,
                                           std::string letter_key, std::uint64_t built,
                                           std::size_t index, float ppi) {
    const std::shared_ptr<const Page> page = letter.page_at(index);
    Frame picture = rasterize_page(painter.glyph_cache, *letter.layout, *page, ppi);
    sign_and_tint_page(picture, letter, index, painter.theme, ppi);
    const Rgb shade = painter.theme.shade;
    // The ground is 2 pixels wider and higher than the page and filled with the shade; the page is
    // copied in one pixel from the top left, which leaves a border of one pixel on each side.
    std::optional<Frame> flat =
        Frame::make(picture.width() + 2, picture.height() + 2, {shade.r, shade.g, shade.b, 255});
    if (!flat) return std::nullopt;
    for (std::uint32_t y = 0; y < picture.height(); ++y)
        std::copy(picture.row(y), picture.row(y) + picture.width(), flat->row(y + 1) + 1);
    std::optional<Frame> tilted = tilt_picture(*flat);
    if (!tilted) return std::nullopt;
    return BesidePage{std::move(letter_key),
                      built,
                      index,
                      ppi,
                      painter.theme.paper,
                      painter.theme.ink,
                      shade,
                      std::move(*flat),
                      std::move(*tilted)};
}

}  // namespace

Frame draw_writing_frame(Painter& painter, TuiState& state, App& app, std::uint32_t width,
                         std::uint32_t height) {
    // The page view starts afresh when it shows next.
    painter.arrow_pulse = false;
    painter.marble_pending = false;
    painter.paper_cache.reset();
    painter.page_turn.reset();
    painter.spare_pictures.clear();
    painter.paper_pending = false;
    painter.hint_shown_at.reset();

    request_marble_sheets(painter, app);
    Frame frame = render_tui_cells(painter, state, app, width, height);
    // Cleared before the early returns below, so a frame without the page does not keep the place
    // of an earlier one.
    painter.beside_rect.reset();

    App* letter = app.answered_letter_view();
    if (!letter) {
        painter.beside_page.reset();
        return frame;
    }
    std::string letter_key =
        app.answered_view.letter ? app.answered_view.letter->first : std::string();

    // The room in the margin beside the writing.
    const std::size_t margin = beside_panel_width(painter.columns, app.chars_per_line, false);
    // The panel's width is limited by the columns that are really blank, so the page does not
    // cover writing.
    const long room = static_cast<long>(std::min<std::size_t>(margin, painter.blank_columns));
    const float cw = static_cast<float>(painter.cell_width);
    const float ch = static_cast<float>(painter.cell_height);
    // A and B are the room's width and height in pixels, less 5 columns and 3 rows. With 45
    // columns of 10 pixels A is 400; a room of 5 columns or fewer gives 0, and the page is left
    // out.
    const float A = static_cast<float>(std::max(room - 5, 0L)) * cw;
    const float B = static_cast<float>(std::max(static_cast<long>(painter.rows) - 3, 0L)) * ch;
    // The cells need not fill the frame, and half of what remains lies before them: 1925 pixels
    // with 192 columns of 10 leave 5, so left is 2.
    const long left = std::max((static_cast<long>(frame.width()) -
                                static_cast<long>(painter.columns) * painter.cell_width) /
                                   2,
                               0L);
    const long top = std::max((static_cast<long>(frame.height()) -
                               static_cast<long>(painter.rows) * painter.cell_height) /
                                  2,
                              0L);

    // The resolution: the turned page fits the room with 4 pixels to spare on each side, and its
    // body type is never larger than the writing's.
    const Preset& preset = letter->preset();
    const float page_w = static_cast<float>(preset.width) / 72000.0f;
    const float page_h = static_cast<float>(preset.height) / 72000.0f;
    const float body_points = static_cast<float>(preset.style(ParagraphKind::Body).size) / 1000.0f;
    const float M = cw / 0.6f;
    // A turned rectangle needs w × cos + h × sin across and w × sin + h × cos down. A page of 6 by
    // 9 inches takes about 6.91 by 9.58, so with A at 400 the width allows 392 / 6.91, or 56
    // pixels per inch after the floor.
    const float tilted_w = page_w * cos6 + page_h * sin6;
    const float tilted_h = page_w * sin6 + page_h * cos6;
    const float ppi = std::floor(
        std::fmin(std::fmin((A - 8) / tilted_w, (B - 8) / tilted_h), M * 72.0f / body_points));
    const float body_pixels = body_points * ppi / 72.0f;
    // The tests are written as negations so that a value that is no number fails them too. With
    // cells 12 pixels wide M is 20 and the body type must reach 9 pixels: 10-point type at 56
    // pixels per inch comes to 7.8, so no page is shown.
    if (!(A > 0) || !(ppi > 0) || !(body_pixels >= 0.45f * M) ||
        !(body_pixels >= 8.0f * painter.scale)) {
        painter.beside_page.reset();
        return frame;
    }

    // The first page is shown unless the letter is open and its own screen is on a page, which is
    // then followed.
    std::size_t index = 0;
    if (letter->lock_state.is_open())
        if (const Screen::Page* page = letter->screen.get<Screen::Page>()) index = page->index;

    if (!painter.beside_page ||
        !same_key(*painter.beside_page, letter_key, app.answered_view.built, index, ppi,
                  painter.theme)) {
        std::optional<BesidePage> drawn = draw_beside_page(
            painter, *letter, std::move(letter_key), app.answered_view.built, index, ppi);
        // The cached page is replaced only after a new one has been made; on failure this frame
        // goes out without it.
        if (!drawn) return frame;
        painter.beside_page = std::move(drawn);
    }

    const Frame& tilted = painter.beside_page->tilted;
    // The centre is that of the room: of the 5 columns held back, 2 lie to the left of it and 3 to
    // the right.
    const float cx = static_cast<float>(left) + 2 * cw + A / 2;
    const float cy = static_cast<float>(top) + ch / 2 + B / 2;
    const auto x =
        saturating_cast<std::int32_t>(std::round(cx - static_cast<float>(tilted.width()) / 2));
    const auto y =
        saturating_cast<std::int32_t>(std::round(cy - static_cast<float>(tilted.height()) / 2));
    blend_picture_over(frame, tilted, x, y);
    painter.frame_drawn_over();
    // The centre is worked out again from the rounded corner, so it matches the pixels drawn and
    // not the unrounded cx and cy.
    painter.beside_rect =
        BesideRect{x,
                   y,
                   tilted.width(),
                   tilted.height(),
                   static_cast<float>(x) + static_cast<float>(tilted.width()) / 2,
                   static_cast<float>(y) + static_cast<float>(tilted.height()) / 2,
                   painter.margin_colour};
    return frame;
}

}  // namespace qw
