/*
 * Builds the short texts the status line and the update menu row show, draws the app's screen for
 * a picture, and works out how many pixels the monitor has per millimetre. The text helpers write
 * straight into the App they are given. The density is tried from QW_SCREEN_MM first and then from
 * the X screen's figures, and both must pass the same range check.
 */
#include "qw/status_texts.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cstdlib>

#include "qw/cell_layer.hpp"
#include "qw/screen_painters.hpp"
#include "qw/tui_state.hpp"
#include "qw/writing_frame.hpp"
#include "qw/app.hpp"
#include "qw/commands/settings_rows.hpp"
#include "qw/edit/utilities.hpp"
#include "qw/painter.hpp"
#include "qw/screen_painters.hpp"
#include "qw/unicode.hpp"
#include "x_screen.hpp"

namespace fs = std::filesystem;

namespace qw {

std::string cut_os_error(std::string_view text) {
    return error_text(text);
}

std::string describe_io_error(const fs::path& path, std::string_view error) {
    // A path such as "/poems/Rain.qw" is named "Rain"; one with no stem, such as "/", is named in
    // full.
    const std::string name = path.stem().empty() ? path.string() : path.stem().string();
    return fmt::format("Couldn't open “{}”: {}", os_str_to_string(name, name), cut_os_error(error));
}

void replace_notice(App& app, std::string_view status_text) {
    MenuEntry entry = update_action_entry(status_text, app.offered_update, app.update_ready);
    if (app.menu)
        for (MenuEntry& row : app.menu->entries)
            if (row.command.tag == Command::Tag::LookForUpdates) {
                // The entry is moved away here, so the loop has to stop at the first matching row.
                row = std::move(entry);
                break;
            }
    app.update_notice = std::string(status_text);
}

void set_status_text(App& app, std::string_view text) {
    app.status = std::string(text);
}

std::optional<Frame> render_screen_for_picture(App& app, Painter& painter, std::uint32_t width,
                                               std::uint32_t height, TuiState& tui) {
    // The app's own screen is set aside while another is drawn and put back before the return; a
    // return added in between would leave the app on the wrong screen.
    Screen own = std::move(app.screen);
    app.screen = app.field_screen ? app.field_screen->clone() : Screen(Screen::Writing{});
    std::optional<Frame> frame;
    if (app.letter_app)
        frame = draw_letter_view(painter, app, width, height);
    else if (app.lock_state.is_open() && app.screen.is<Screen::Page>())
        frame = draw_page_view(painter, app, width, height);
    // The views above may give no frame, and the writing frame then stands in.
    if (!frame) frame = draw_writing_frame(painter, tui, app, width, height);
    app.screen = std::move(own);
    return frame;
}

namespace {

std::optional<double> decimal(std::string_view text) {
    text = trim_white_space(text);
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "344mm" is refused.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<float> plausible(double density) {
    // Asked as a negated range so that NaN is refused too.
    if (!(density >= 1.0 && density <= 30.0)) return std::nullopt;
    return static_cast<float>(density);
}

}  // namespace

std::optional<float> pixels_per_mm_from(const char* screen_mm, std::uint32_t monitor_width,
                                        std::optional<std::pair<int, int>> x_screen) {
    if (screen_mm != nullptr) {
        const std::string_view text(screen_mm);
        const std::size_t x = text.find('x');
        if (x != std::string_view::npos) {
            const std::optional<double> w = decimal(text.substr(0, x));
            const std::optional<double> h = decimal(text.substr(x + 1));
            // "344x194" on a monitor 1920 pixels wide gives 1920 / 344, about 5.58. The height is
            // just checked, not used in the result.
            if (w && h && *w > 50 && *h > 30) return plausible(monitor_width / *w);
        }
    }
    if (x_screen && x_screen->second > 50)
        return plausible(static_cast<double>(x_screen->first) / x_screen->second);
    return std::nullopt;
}

std::optional<float> pixels_per_mm(std::uint32_t monitor_width) {
    const char* screen_mm = std::getenv("QW_SCREEN_MM");
    if (std::optional<float> given = pixels_per_mm_from(screen_mm, monitor_width, std::nullopt))
        return given;
    // The setting is left out here because one that parses but gives an implausible density would
    // end the function before the X figures were tried.
    return pixels_per_mm_from(nullptr, monitor_width, x_screen_figures());
}

}  // namespace qw
