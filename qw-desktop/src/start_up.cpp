#include "qw/start_up.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "qw/analytics/background_services.hpp"
#include "qw/analytics/updates_setting.hpp"
#include "qw/analytics/usage_switch.hpp"
#include "qw/app.hpp"
#include "qw/background_threads.hpp"
#include "qw/desktop_actions.hpp"
#include "qw/desktop_integration.hpp"
#include "qw/edit/clock.hpp"
#include "qw/edit/loading_beside.hpp"
#include "qw/edit/utilities.hpp"
#include "qw/fault.hpp"
#include "qw/letters/letters_loop.hpp"
#include "qw/painter.hpp"
#include "qw/process.hpp"
#include "qw/shell.hpp"
#include "qw/status_texts.hpp"
#include "qw/storage/open.hpp"
#include "qw/storage/settings.hpp"
#include "qw/storage/text.hpp"
#include "qw/update/install.hpp"
#include "qw/update/own_program.hpp"
#include "qw/update/thanks.hpp"
#include "qw/view/last_version.hpp"
#include "qw/window_loop.hpp"

namespace qw {

StartArguments parse_arguments(std::span<const std::string> arguments) {
    StartArguments out;
    std::size_t i = 0;
    if (i < arguments.size() && arguments[i] == "--updated") {
        out.updated = true;
        ++i;
    }
    if (i + 1 < arguments.size() && arguments[i] == "--place") {
        out.place = arguments[i + 1];
        i += 2;
    }
    if (i < arguments.size()) out.path = arguments[i];
    return out;
}

std::optional<std::uint64_t> letters_period(const char* text) {
    if (text == nullptr) return std::nullopt;
    std::string_view digits(text);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size() || value == 0)
        return std::nullopt;
    return value;
}

bool splash_wanted(bool updated, const char* no_splash) {
    if (updated) return false;
    return no_splash == nullptr || std::string_view(no_splash) != "1";
}

namespace {

// An internal fault on the UI thread writes a last recovery copy and a kept version first.
App* g_ui_app = nullptr;
std::thread::id g_ui_thread;
FaultHook g_previous_hook = nullptr;

void fault_on_ui_thread(std::string_view message) {
    static bool ran = false;
    if (std::this_thread::get_id() == g_ui_thread && g_ui_app != nullptr && !ran) {
        ran = true;
        g_ui_app->before_exit();
    }
    if (g_previous_hook != nullptr) g_previous_hook(message);
}

}  // namespace

void start_background_threads(Shell& shell, bool updated) {
    // Each thread that posts gets a proxy of its own.
    if (!updated)
        if (const std::optional<UpdateChannel> channel = read_update_channel())
            start_thread("update look-up", [c = *channel, proxy = EventProxy{}] {
                look_up_update_at_start(c, proxy);
            });
    start_thread("thanks", [proxy = EventProxy{}] { fetch_thank_you_letter(proxy); });
    start_signal_watcher(EventProxy{});
    start_thread("usage", [] { run_usage_statistics(real_usage_services()); });
    auto [wake_sender, wake_receiver] = wake_channel();
    shell.letters_wake = std::move(wake_sender);
    start_letters_loop(letters_period(std::getenv("QW_LETTERS_EVERY")), std::move(wake_receiver),
                       EventProxy{});
    spawn_update_check(running_version_text, EventProxy{});
}

App first_app(const StartArguments& args) {
    if (args.path) {
        // Only a ".qw" name starts a new piece where nothing is: any other name was meant to be
        // a file that is there, and a piece written under it would be no such file.
        std::error_code ec;
        const std::filesystem::path named(*args.path);
        if (!std::filesystem::exists(named, ec) && !ec &&
            ascii_lower(named.extension().string()) != ".qw") {
            App home = App::home();
            home.status = describe_io_error(named, "it isn't there");
            return home;
        }
        App app = App::home();
        if (std::expected<void, std::string> opened = app.open_piece_at(*args.path); !opened) {
            App home = App::home();
            home.status = describe_io_error(*args.path, opened.error());
            return home;
        }
        return app;
    }
    App app = App::start();
    app.ask_name_first_time();
    if (app.switch_to) {
        const std::string pending = std::move(*app.switch_to);
        app.switch_to.reset();
        App opened = App::home();
        if (opened.open_piece_at(pending)) return opened;
    }
    return app;
}

int run_quenwick(int argc, char** argv) {
    // 1. Before any thread: the cell painter reads its colours from it.
    ::setenv("COLORTERM", "truecolor", 1);
    set_desktop_mode(true);
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    const StartArguments args = parse_arguments(arguments);
    install_crash_hook(running_version_text);
    // The window's text is set in Courier Prime: its faces load while the window system starts
    // and the piece opens, instead of inside the first frame.
    const std::vector<std::jthread> interface_faces = load_faces_beside(FontFamily::CourierPrime);
    // The piece named is read and laid out while the window system starts.
    if (args.path) prepare_opening_beside(*args.path);
    integrate_with_desktop();
    keep_list_versions_with(list_versions_in_data_folder());
    // A download cut short by a kill left its staging folder behind.
    if (std::optional<std::filesystem::path> own = exe_location()) remove_left_staging_folder(*own);

    if (std::getenv("QW_TEST_CRASH") != nullptr) {
        load_usage_switch();
        internal_fault("a test crash, inside `words the writer wrote`");
    }
    if (!settle_updates_setting(running_version_text, std::nullopt))
        spawn_version_watch(running_version_text);

    if (std::expected<void, std::string> started = start_window_system(); !started)
        internal_fault(fmt::format("an event loop: {}", started.error()));

    // After another version ran, this copy's thank-you text is fetched once, briefly.
    if (read_last_version(running_version_text)) {
        const std::string updates = read_setting_or_on();
        if (updates == "on" || updates == "betas") {
            if (std::optional<std::string> thanks = fetch_thanks(copy_id(), 2))
                store_letters_text(*thanks);
        }
    }

    load_usage_switch();
    App app = first_app(args);
    drop_prepared_opening();
    enable_desktop_features(app);
    if (args.place) {
        app.set_running_version(running_version_text);
        app.restore_screen(*args.place);
    }
    app.set_version(running_version_text);
    app.lock_at_start();
    if (std::optional<std::string> unread = unreadable_settings_notice()) add_status(app, *unread);

    Painter painter(24.0f);
    TuiState tui(std::getenv("QW_NO_ANIMATION") != nullptr);

    Shell shell(std::move(app), std::move(painter), std::move(tui));
    shell.splash = splash_wanted(args.updated, std::getenv("QW_NO_SPLASH"));
    shell.clipboard = open_clipboard();
    shell.start_path = args.path;
    if (std::optional<std::filesystem::path> own = exe_location()) shell.own_path = own->string();
    if (std::optional<std::string> notice = usage_notice()) {
        shell.app.status = *notice;
        shell.usage_notice = std::move(*notice);
    }
    start_background_threads(shell, args.updated);

    g_ui_app = &shell.app;
    g_ui_thread = std::this_thread::get_id();
    g_previous_hook = set_fault_hook(fault_on_ui_thread);

    run_window_loop(shell);
    // Nothing of this run goes on after it: the download's staging folder goes, and every child
    // ends (the writer's sync command is given a few seconds to finish).
    stop_installations();
    end_children(std::chrono::seconds(5));

    if (shell.window_error) {
        std::fprintf(stderr, "a window: %s\n", shell.window_error->c_str());
        g_ui_app = nullptr;
        return 1;
    }
    if (std::optional<std::string> note = shell.app.farewell())
        std::fprintf(stderr, "%s\n", note->c_str());
    g_ui_app = nullptr;
    return 0;
}

}  // namespace qw
