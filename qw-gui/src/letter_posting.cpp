// A letter just posted is sent off: pictured once as the page view shows it, then folded, sealed
// and carried away over 2.75 s, before the window goes back to its usual screens.
#include <algorithm>
#include <memory>

#include "qw/app.hpp"
#include "qw/arrival.hpp"
#include "qw/edit/clock.hpp"
#include "qw/page_view.hpp"
#include "qw/painter.hpp"
#include "qw/screen_painters.hpp"

namespace qw {
namespace {

constexpr float posting_length = 2.75f;

}  // namespace

std::optional<Frame> draw_letter_posting(Painter& painter, App& app, std::uint32_t width,
                                         std::uint32_t height) {
    if (!painter.no_animation) {
        if (std::optional<std::pair<App, std::string>> letter = app.open_pending_letter()) {
            // Pictured as the letters screen pictures a letter's page.
            letter->first.is_letter = true;
            std::optional<LetterScene> scene =
                page_view_arrival_scene(painter, letter->first, width, height, letter->second);
            painter.arrival.reset();
            if (scene)
                painter.arrival =
                    PageArrival{monotonic_now(), std::max<std::uint32_t>(width, 1),
                                std::max<std::uint32_t>(height, 1),
                                std::make_shared<const LetterScene>(std::move(*scene))};
        }
    }
    auto end = [&] {
        app.letter_handed_over = false;
        painter.arrival.reset();
        return std::nullopt;
    };
    if (!app.letter_handed_over) {
        painter.arrival.reset();
        return std::nullopt;
    }
    if (!painter.arrival || !arrival_fits(painter.arrival, width, height)) return end();
    const float t = seconds_since(painter.arrival->started_at);
    if (t >= posting_length) return end();
    Frame frame = take_frame(painter, width, height);
    LetterScene::draw(*painter.arrival->scene, frame, true, {}, true,
                      std::max(posting_length - t, 0.0f));
    return frame;
}

}  // namespace qw
