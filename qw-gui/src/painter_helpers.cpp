/*
 * Helpers for drawing: cutting text, fitting a status line, drawing the page view beneath another
 * screen, and sorting out which pages still need rasterising.
 */
#include "qw/painter_helpers.hpp"

#include <algorithm>

#include "qw/app.hpp"
#include "qw/screen_painters.hpp"
#include "qw/unicode.hpp"
#include "qw/view/view.hpp"

namespace qw {

// Counts characters, not bytes, so a multi-byte one is not split; a text shorter than n comes back
// whole.
std::string take_chars(std::string_view text, std::size_t n) {
    std::size_t end = 0;
    for (std::size_t i = 0; i < n && end < text.size(); ++i) end = next_char_boundary(text, end);
    return std::string(text.substr(0, end));
}

std::pair<std::string, std::string> fit_status_line(std::span<const StatusItem> items,
                                                    std::string_view left, std::string_view right,
                                                    float size, float width) {
    if (!items.empty()) {
        View view;
        view.status_items.assign(items.begin(), items.end());
        return status_line_texts(view, pixels_fit(size, width));
    }
    if (status_fits_pixels(size, width, left, right)) return {std::string(left), std::string(right)};
    // The right text gives way first; the left is returned even if it is too wide alone.
    return {std::string(left), std::string()};
}

std::optional<Frame> draw_page_view_behind(Painter& painter, App& app, std::uint32_t width,
                                           std::uint32_t height) {
    Screen behind = app.field_screen ? app.field_screen->clone() : Screen(Screen::Writing{});
    std::swap(app.screen, behind);
    std::optional<Frame> frame = draw_page_view(painter, app, width, height);
    std::swap(app.screen, behind);
    return frame;
}

namespace {

bool same_pages(const SharedPages& a, const SharedPages& b) {
    // Shared pointers match without comparing contents, and so do two nulls.
    if (a == b) return true;
    if (!a || !b) return false;
    return *a == *b;
}

}  // namespace

// Reorders page_numbers in place, undrawn pages first, and returns their count: {3, 4, 5} with 4
// cached becomes {3, 5, 4} and gives 2.
std::size_t pages_to_rasterise(std::vector<std::size_t>& page_numbers,
                               const std::vector<PageImage>& cache, std::uint32_t resolution,
                               const SharedPages& pages) {
    auto drawn = [&](std::size_t number) {
        return std::any_of(cache.begin(), cache.end(), [&](const PageImage& image) {
            return image.key.page_index == number && image.key.resolution == resolution &&
                   same_pages(image.key.pages, pages);
        });
    };
    const auto end = std::stable_partition(page_numbers.begin(), page_numbers.end(),
                                           [&](std::size_t n) { return !drawn(n); });
    return static_cast<std::size_t>(end - page_numbers.begin());
}

}  // namespace qw
