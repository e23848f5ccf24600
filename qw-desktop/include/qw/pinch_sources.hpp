#pragma once
// Pinches as the window systems report them, before they reach the editor: the sources asked
// for them and what each report changes. Free of the editor's headers, so the X11 side, whose
// headers define clashing macros, can use it.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct SDL_Window;

namespace qw {

// One change of a pinch: the zoom is multiplied by 1 + `delta`, around `at` (window pixels) when
// the window system says where the fingers are, else around the pointer.
struct PinchInput {
    double delta = 0;
    std::optional<std::pair<float, float>> at;
    bool operator==(const PinchInput&) const = default;
};

enum class PinchPhase : std::uint8_t { Begin, Update, End };

// A touchpad reports a pinch's scale since the pinch began: the scale of the update before, from
// which the next one counts.
struct PinchScale {
    std::optional<double> last;
};

// The change one report of a touchpad pinch makes: an update's scale over the last one's, less 1.
// An update with no begin before it (the pinch began before the window asked) only sets where the
// next one counts from; a scale that is not a positive, finite number changes nothing.
std::optional<PinchInput> pinch_change(PinchScale& scale, PinchPhase phase, double value,
                                       std::optional<std::pair<float, float>> at);

// Pinches the window system reports while the loop waits, kept in order until the loop takes
// them at the event that comes with them (UI thread only).
void queue_pinch(const PinchInput& pinch);
std::vector<PinchInput> take_queued_pinches();

// Posts the loop's event that says pinches wait; for the compositor's gestures, which bring no
// event of SDL's own. `pinch_wake_type` is its type, 0 when SDL had none to give.
void post_pinch_wake();
std::uint32_t pinch_wake_type();

// Asks the window's window system for its touchpad pinches: X11's XInput 2.4 gestures, which SDL
// then hands on as window-system events, or the Wayland compositor's pointer gestures. The reason
// when it has none.
std::expected<void, std::string> start_pinch(SDL_Window* window);

}  // namespace qw
