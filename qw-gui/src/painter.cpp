#include "qw/painter.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <thread>

#include "qw/app.hpp"
#include "qw/canvas.hpp"
#include "qw/edit/clock.hpp"
#include "qw/fault.hpp"
#include "qw/fnv1a.hpp"
#include "qw/marble.hpp"
#include "qw/transitions.hpp"

namespace qw {
namespace {

float label_size_for(float base_size, float scale) {
    return std::fmax(base_size * 0.62f, 12.0f * scale);
}

}  // namespace

bool no_animation_asked(const char* value) {
    return value != nullptr;
}

std::size_t CellKeyHash::operator()(const CellKey& key) const noexcept {
    Fnv1a h;
    h.text(key.text);
    for (std::uint8_t b :
         {std::uint8_t{key.bold}, std::uint8_t{key.italic}, std::uint8_t{key.underlined}, key.fg.r,
          key.fg.g, key.fg.b, key.bg.r, key.bg.g, key.bg.b})
        h.byte(b);
    return static_cast<std::size_t>(h.value());
}

void PictureSlot::publish(Frame made) {
    std::lock_guard lock(mutex);
    if (!sheet && !failed) sheet = std::move(made);
}

void PictureSlot::fail() {
    std::lock_guard lock(mutex);
    if (!sheet) failed = true;
}

void run_on_own_thread(std::function<void()> job) {
    try {
        std::thread(std::move(job)).detach();
    } catch (const std::system_error&) {
        internal_fault("failed to spawn thread");
    }
}

Painter::Painter(float base_size_)
    : Painter(base_size_, no_animation_asked(std::getenv("QW_NO_ANIMATION"))) {}

Painter::Painter(float base_size_, bool no_animation_)
    : base_size(base_size_),
      label_size(label_size_for(base_size_, 1.0f)),
      no_animation(no_animation_),
      marble_job(render_marble_job) {}

void Painter::keep_frame(Frame frame, bool presented) {
    // The cells' record holds for the frame they were painted on, given back once, as shown.
    if (shown_cells && presented && !shown_cells->presented &&
        shown_cells->pixels == frame.words().data())
        shown_cells->presented = true;
    else
        shown_cells.reset();
    damage.reset();
    spare_frame = std::move(frame);
}

void Painter::frame_drawn_over() {
    shown_cells.reset();
    damage.reset();
}

void Painter::set_scale_factor(float factor) {
    const float s = std::isfinite(factor) ? std::clamp(factor, 1.0f, 4.0f) : 1.0f;
    if (s == scale) return;
    scale = s;
    label_size = label_size_for(base_size, scale);
}

bool Painter::is_animating() const {
    if (page_turn || paper_pending || marble_pending || arrow_pulse) return true;
    if (page_arrival && !arrival_settled) return true;
    if (letter_stack) {
        // What waits for the wake needs a frame drawn at or after it, however late the frame
        // drawn before it was shown (within 2 s: a deck no screen draws any more asks for
        // nothing past its wake).
        const float t = stack_seconds(*letter_stack);
        const float until = letter_stack->busy_until;
        const std::optional<float> drawn = letter_stack->drawn_at;
        if (t < until || (drawn && *drawn < until && t < until + 2.0f)) return true;
    }
    if (letter_effect_at && seconds_since(*letter_effect_at) < 0.85f) return true;
    if (hint_shown_at && seconds_since(*hint_shown_at) < 0.85f) return true;
    if (letter_fade_at && !(seconds_since(*letter_fade_at) >= 0.4f)) return true;
    if (arrival) return true;
    if (letter_arrival && !arrival_settled) return true;
    // The transition lasts 0.45 s; frames keep coming a little longer so its last one shows,
    // and, on a slow machine, until a frame past its end has replaced one painted before it
    // (within 2 s: one no screen paints any more does not keep frames coming).
    if (!transition) return false;
    const float elapsed = seconds_since(transition->started_at);
    const std::optional<float> drawn = transition->drawn_until;
    return elapsed < 0.55f || (drawn && *drawn < transition_seconds && elapsed < 2.0f);
}

Frame take_frame(Painter& painter, std::uint32_t width, std::uint32_t height) {
    painter.frame_drawn_over();
    std::optional<Frame> frame = std::exchange(painter.spare_frame, std::nullopt);
    width = std::max<std::uint32_t>(width, 1);
    height = std::max<std::uint32_t>(height, 1);
    if (!frame || frame->width() != width || frame->height() != height) {
        frame.reset();  // freed before the new one is made
        // Not cleared: the paper goes over every pixel next.
        frame = make_frame_for_overwrite_or_fault(width, height, "frame has a size");
    }
    frame->fill({painter.theme.paper.r, painter.theme.paper.g, painter.theme.paper.b, 255});
    return std::move(*frame);
}

std::optional<std::vector<PixelRect>> take_frame_damage(Painter& painter, const Frame& frame) {
    std::optional<FrameDamage> damage = std::exchange(painter.damage, std::nullopt);
    if (!damage || damage->pixels != frame.words().data()) return std::nullopt;
    return std::move(damage->rects);
}

float cell_height(const Painter& painter) {
    return std::max(static_cast<float>(painter.cell_height), 1.0f);
}

void fill_rect(Frame& frame, Rgb colour, float x, float y, float width, float height) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height) ||
        width < 0 || height < 0)
        return;
    Canvas canvas(frame);
    if (!canvas.ok()) return;
    cairo_set_source_rgb(canvas.cr(), colour.r / 255.0, colour.g / 255.0, colour.b / 255.0);
    cairo_rectangle(canvas.cr(), x, y, width, height);
    cairo_fill(canvas.cr());
}

std::uint32_t marble_sheet_height(std::int64_t page_width, std::int64_t page_height) {
    const std::int64_t divisor = std::max<std::int64_t>(2 * page_width, 1);
    const std::int64_t height = page_height * marble_sheet_width / divisor;
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(height, 1, UINT32_MAX));
}

namespace {

// The slot of the sheet for the seed and height, its job started when none is kept.
std::shared_ptr<MarbleSlot> marble_slot(Painter& painter, std::uint64_t seed, std::uint32_t height) {
    auto job = std::find_if(
        painter.marble_jobs.begin(), painter.marble_jobs.end(), [&](const MarbleJob& j) {
            return j.seed == seed && j.width == marble_sheet_width && j.height == height;
        });
    std::shared_ptr<MarbleSlot> slot;
    if (job != painter.marble_jobs.end()) {
        slot = job->slot;
    } else {
        slot = std::make_shared<MarbleSlot>();
        // An escaping exception would end the program: a failure stays on this thread and
        // marks the slot, so the sheet is answered as failed rather than awaited for ever.
        run_on_own_thread([run = painter.marble_job, seed, height, slot] {
            try {
                run(seed, height, slot);
            } catch (...) {
                slot->fail();
            }
        });
        painter.marble_jobs.insert(painter.marble_jobs.begin(),
                                   MarbleJob{seed, marble_sheet_width, height, slot});
        if (painter.marble_jobs.size() > 4) painter.marble_jobs.resize(4);
    }
    return slot;
}

}  // namespace

// Only starts the jobs: a copy of a ready sheet is several megabytes, and the writing frame that
// asks has no use for it.
void request_marble_sheets(Painter& painter, App& app) {
    const std::optional<std::uint64_t> seed = app.marbling_seed();
    if (!seed) return;
    const std::uint32_t height = marble_sheet_height(app.preset().width, app.preset().height);
    (void)marble_slot(painter, *seed, height);
    (void)marble_slot(painter, *seed ^ second_marble_seed, height);
}

MarbleRender start_marble_render(Painter& painter, std::uint64_t seed, std::uint32_t height) {
    const std::shared_ptr<MarbleSlot> slot = marble_slot(painter, seed, height);
    std::lock_guard lock(slot->mutex);
    if (slot->sheet) return {MarbleState::Ready, *slot->sheet};
    return {slot->failed ? MarbleState::Failed : MarbleState::Pending, std::nullopt};
}

float seconds_since(SteadyTime instant) {
    const auto elapsed = monotonic_now() - instant;
    if (elapsed <= std::chrono::nanoseconds::zero()) return 0.0f;
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - whole);
    return static_cast<float>(whole.count()) + static_cast<float>(nanos.count()) / 1e9f;
}

}  // namespace qw
