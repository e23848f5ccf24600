// Saving without being asked, and what happens to the words when the writer leaves the piece:
// whatever fails, they reach the disk as a recovery copy and a version that is never thinned.
#include "qw/storage/autosave.hpp"

#include <fmt/format.h>

#include <system_error>

#include "qw/analytics/session.hpp"
#include "qw/storage/recovery.hpp"
#include "qw/storage/save.hpp"
#include "qw/storage/text.hpp"
#include "qw/unicode.hpp"

namespace fs = std::filesystem;

namespace qw {

namespace {

using std::chrono::duration_cast;
using std::chrono::seconds;

// Decides when a piece is saved unasked, and gets the words to disk when the writer leaves,
// switches or quits. The tick and the next key ask whether a save is due; autosave then makes it
// and, on failure, notes the time that holds back the next try. The ways out try a full save
// first, apart from before_exit, which leaves the piece's file alone and writes only a recovery
// copy and a version. An App can stand in front of another held in writing_app, so leaving and
// exiting act on the innermost one.
bool whole_seconds_since(SteadyTime now, SteadyTime then, seconds at_least) {
    return duration_cast<seconds>(now - then) >= at_least;
}

// A piece without a path or on the start screen is never due. After a failure nothing is due until
// kRetryAfterFailure has passed, so a full disk isn't tried on each tick.
bool may_autosave(const App& app, SteadyTime now) {
    return app.modified && app.settings.autosave && app.path && !app.is_home &&
           (!app.autosave_failed_at ||
            whole_seconds_since(now, *app.autosave_failed_at, kRetryAfterFailure));
}

bool typing_on_too_long(const App& app, SteadyTime now) {
    return app.modified_since && whole_seconds_since(now, *app.modified_since, kTypingOnSaveAfter);
}

// The writer's own piece: the innermost App kept aside under those shown in its place.
App& writers_app(App& app) {
    App* inner = &app;
    while (inner->writing_app) inner = inner->writing_app.get();
    return *inner;
}

// Queues a copy of the piece at once and waits until the recovery thread has written it.
void last_recovery_copy(App& app) {
    if (app.modified) {
        // Makes the copy look overdue: the count differs from edit_count, and the last change
        // seems two seconds old, well beyond the 300 ms asked for.
        app.recovery_edit_count = app.edit_count - 1;
        app.last_change_at = monotonic_now() - seconds(2);
        app.keep_recovery_copy(std::chrono::milliseconds(300));
    }
    // Also run for an unmodified piece, so that copies queued earlier are waited for too.
    flush_recovery_copies();
}

bool all_blank(const Document& doc) {
    for (const Paragraph& p : doc.paragraphs)
        if (!trim_white_space(p.text()).empty()) return false;
    return true;
}

}  // namespace

// Two grounds: the writer has paused, or has typed on so long that waiting for a pause would leave
// too much unsaved.
bool autosave_due_on_tick(const App& app, SteadyTime now, std::chrono::nanoseconds idle) {
    return may_autosave(app, now) && (idle >= kIdleSaveAfter || typing_on_too_long(app, now));
}

// A key is just arriving, so only the limit on typing without a pause counts here.
bool autosave_due_before_key(const App& app, SteadyTime now) {
    return may_autosave(app, now) && typing_on_too_long(app, now);
}

void App::autosave() {
    const SteadyTime now = monotonic_now();
    SaveOptions options;
    // Versions and syncing each keep their own interval, both slower than the saving itself can
    // be; with no earlier time noted, the first autosave does both.
    options.keep_version =
        !last_version_at || whole_seconds_since(now, *last_version_at, kAutosaveVersionEvery);
    options.run_sync = !last_sync_at || whole_seconds_since(now, *last_sync_at, kAutosaveSyncEvery);
    std::expected<void, std::string> saved = save_piece(options);
    if (saved) {
        autosaved_since_full_save = true;
        const bool had_failed = autosave_failed_at.has_value();
        autosave_failed_at.reset();
        // Only a message about a failed save is cleared; anything else in the status stays for the
        // writer to read.
        if (had_failed && status && status->starts_with("Couldn't save")) status.reset();
        return;
    }
    autosave_failed_at = now;
    // The words go into a version instead, and the message points to History only when that
    // worked.
    const bool kept = path && keep_version(*path, doc.to_text());
    const std::string message = save_error_message(saved.error(), path);
    status =
        kept ? fmt::format("{}. Your writing is kept safe in History (in the menu, under Tools)",
                           message)
             : message;
    // Restarts the clock for typing without a pause as well, so it counts from this failure.
    modified_since = now;
}

void App::save_before_leaving() {
    // Each App in the chain has its session recorded, though only the innermost holds the writer's
    // words.
    for (App* app = this; app; app = app->writing_app.get())
        record_session(app->version.value_or("unknown"));
    App& writer = writers_app(*this);
    if (!writer.modified) return;
    if (writer.save_piece(SaveOptions::all())) {
        writer.autosaved_since_full_save = false;
        return;
    }
    // Reached only when the full save failed: the recovery copy doesn't need a path, the version
    // does.
    last_recovery_copy(writer);
    if (writer.path) (void)keep_version(*writer.path, writer.doc.to_text());
}

void App::before_exit() {
    App& writer = writers_app(*this);
    last_recovery_copy(writer);
    if (writer.path) (void)keep_version(*writer.path, writer.doc.to_text());
}

Screen App::rescue_unsaved_words() {
    const Screen stay = Screen::Writing{};
    // Words without a file are first given one; if that fails, is_home can still be true below,
    // and only blank text may then close at once.
    if (save_untitled() && save_piece(SaveOptions::all())) autosaved_since_full_save = false;
    if (is_home) {
        if (all_blank(doc)) return Screen::Closing{};
        status =
            "These words couldn't be kept anywhere: Save a copy (Ctrl+Shift+S) somewhere that "
            "works";
        screen = Screen::Closing{};
        return stay;
    }
    if (!settings.autosave || !path) {
        // With autosave off, changes aren't written unasked: an unmodified piece closes, a
        // modified one stays.
        if (!modified) return Screen::Closing{};
        screen = Screen::Closing{};
        return stay;
    }
    if (std::expected<void, std::string> saved = save_and_sync(); !saved) {
        status = save_error_message(saved.error(), path);
        screen = Screen::Closing{};
        return stay;
    }
    return Screen::Closing{};
}

// True means the writer may leave. Y or Enter saves and leaves only if the save worked; N leaves
// without saving; F7 and Ctrl+Q keep the question up; other keys go back to the writing.
bool App::answer_leave_question(const KeyEvent& key) {
    const char letter = key.key.letter();
    const bool plain = !key.ctrl && !key.alt;
    if ((plain && letter == 'y') || key.key.tag == Key::Tag::Enter) {
        if (std::expected<void, std::string> saved = save_piece(SaveOptions::all()); !saved) {
            screen = Screen::Writing{};
            status = save_error_message(saved.error(), path);
            return false;
        }
        autosaved_since_full_save = false;
        return true;
    }
    if (plain && letter == 'n') {
        // The version is kept before the recovery copies go, so there is no moment when the
        // refused words are in neither place.
        if (path) (void)keep_version(*path, doc.to_text());
        forget_recovery_copies();
        return true;
    }
    const bool ctrl_q = key.ctrl && !key.alt && letter == 'q';
    if (key.key == Key::function(7) || ctrl_q) return false;
    screen = Screen::Writing{};
    return false;
}

// switch_to is set only once there is nothing left unsaved, so callers can read an empty one as a
// switch that didn't happen.
void App::save_before_switching(const fs::path& piece) {
    if (modified) {
        if (std::expected<void, std::string> saved = save_piece(SaveOptions::all()); !saved) {
            status = fmt::format("Couldn't save before switching: {}", error_text(saved.error()));
            return;
        }
        autosaved_since_full_save = false;
    }
    switch_to = path_text(piece);
}

// Gives back the file to open, or nothing when the save failed; in that case screen and menus stay
// as they are.
std::optional<fs::path> App::save_then_open(const fs::path& file) {
    if (path && !is_home && modified) {
        if (!save_piece(SaveOptions::all())) {
            status = "Couldn't save, so nothing else is opened yet: try Ctrl+S";
            return std::nullopt;
        }
        autosaved_since_full_save = false;
    }
    screen = Screen::Writing{};
    menu.reset();
    menu_stack.clear();
    return file;
}

DesktopAction App::save_then_open_menu() {
    // Words on the start screen go through save_untitled first; when that gives no piece and there
    // is no path, the menu opens without a save.
    if (!is_home && (save_untitled() || path)) {
        if (std::expected<void, std::string> saved = save_and_sync(); !saved) {
            status = fmt::format("Couldn't save, so it stays open: {}", error_text(saved.error()));
            return DesktopAction::none();
        }
    }
    return run_command(Command::plain(Command::Tag::OpenMenu));
}

void App::forget_recovery_copies() {
    if (path) clear_recovery_copy(*path);
    if (std::optional<fs::path> backup = backup_copy_path()) {
        std::error_code ec;
        fs::remove(*backup, ec);
    }
    // Equal counts mark the present text as dealt with, the reverse of what last_recovery_copy
    // sets up to force a copy.
    recovery_edit_count = edit_count;
}

}  // namespace qw
