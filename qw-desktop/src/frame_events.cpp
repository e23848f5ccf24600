#include "qw/frame_events.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <variant>

#include "qw/analytics/flags.hpp"
#include "qw/app.hpp"
#include "qw/edit/clock.hpp"
#include "qw/shell.hpp"
#include "qw/view/reader.hpp"

namespace qw {

namespace {

// In the order of the screen variant.
constexpr std::array<std::string_view, 17> kScreenNames = {
    "Writing",   "Closing",  "Help",           "Reader",          "Menu",         "Outline",
    "Scrapbook", "Field",    "ReplaceCard",    "MacroKey",        "MacroName",    "Page",
    "QuickPaste", "Accents", "ReplacingOneByOne", "BroughtInBefore", "LetterPreview"};
static_assert(kScreenNames.size() == std::variant_size_v<Screen::Variant>);

std::string which_of_kind(const App& app) {
    if (app.screen.is<Screen::Menu>() && app.menu) return app.menu->title;
    if (app.screen.is<Screen::Reader>()) return std::string(reader_title(app.reader_document));
    if (const Screen::Field* field = app.screen.get<Screen::Field>())
        return field_kind_text(field->kind, field->contact_line);
    return {};
}

// A tab or line end in a title would split the line.
std::string one_field(std::string text) {
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return text;
}

}  // namespace

std::string_view screen_type_name(const Screen& screen) {
    return kScreenNames[screen.number()];
}

bool shell_still_moving(const Shell& shell) {
    return shell.splash || shell.painter.is_animating() ||
           shell.tui.is_animating() || shell.app.move_state || shell.app.kind_flash;
}

std::string frame_event_line(const Shell& shell, std::uint64_t number) {
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(
        shell.frame_started_at - shell.opened_at);
    const bool own_screen = shell.painted_screen.empty();
    const std::string_view screen =
        own_screen ? screen_type_name(shell.app.screen) : shell.painted_screen;
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        monotonic_now() - shell.frame_started_at);
    return fmt::format("{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\n", number, screen,
                       shell_still_moving(shell) ? "moving" : "still",
                       shell.app.modified ? "modified" : "saved",
                       std::max<std::int64_t>(since.count(), 0), shell.keys_taken,
                       own_screen ? one_field(which_of_kind(shell.app)) : std::string(),
                       one_field(shell.app.status.value_or("")),
                       std::max<std::int64_t>(took.count(), 0));
}

void note_presented_frame(Shell& shell) {
    // The pacing's own animations; the splash and the App's timers bring their last frames
    // themselves.
    shell.frame_moving = shell.painter.is_animating() || shell.tui.is_animating();
    // Opened once; a failure to open leaves the run without events, as without the variable.
    static const int fd = [] {
        const char* path = std::getenv("QW_E2E_EVENTS");
        if (path == nullptr || *path == '\0' || !is_test_run()) return -1;
        return ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    }();
    static std::uint64_t frames = 0;
    ++frames;
    if (fd < 0) return;
    // One write a line, so a reader never sees half of one.
    const std::string line = frame_event_line(shell, frames);
    (void)!::write(fd, line.data(), line.size());
}

}  // namespace qw
