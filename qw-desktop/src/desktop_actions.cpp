/*
 * Carries out what the App asks of the desktop. The App leaves its wishes as flags and optional
 * values; perform_desktop_action takes them out, clears them, and then performs the action it was
 * given. File dialogs come after that, and their answers go through finish_file_dialog, which may
 * call back into perform_desktop_action. Opening a piece or going home puts a whole new App into
 * the shell, always through replace_app, so that desktop features and the lock carry over.
 */
#include "qw/desktop_actions.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cstdlib>

#include "qw/analytics/background_services.hpp"
#include "qw/analytics/feedback.hpp"
#include "qw/app.hpp"
#include "qw/background_threads.hpp"
#include "qw/edit/clock.hpp"
#include "qw/file_dialogs.hpp"
#include "qw/png.hpp"
#include "qw/process.hpp"
#include "qw/status_texts.hpp"
#include "qw/storage/files.hpp"
#include "qw/storage/folders.hpp"
#include "qw/update/own_program.hpp"
#include "qw/update/update_status.hpp"
#include "qw/window_keys.hpp"

namespace fs = std::filesystem;

namespace qw {

using namespace std::chrono_literals;

namespace {

// The window's inner size in pixels; none without a window.
std::optional<std::pair<std::uint32_t, std::uint32_t>> window_pixels(const Shell& shell) {
    if (!window_exists(shell) || shell.window_pixels.first == 0 || shell.window_pixels.second == 0)
        return std::nullopt;
    return shell.window_pixels;
}

// Draws the screen anew at the window's size and saves it as a PNG. It gives up quietly without a
// window, a path or a frame.
void take_feedback_picture(Shell& shell) {
    const std::optional<std::pair<std::uint32_t, std::uint32_t>> size = window_pixels(shell);
    if (!size) return;
    const std::optional<fs::path> path = feedback_picture_path();
    if (!path) return;
    std::optional<Frame> frame =
        render_screen_for_picture(shell.app, shell.painter, size->first, size->second, shell.tui);
    if (!frame) return;
    std::error_code ec;
    fs::create_directories(path->parent_path(), ec);
    if (std::optional<std::vector<unsigned char>> png = encode_png(*frame))
        (void)write_atomically(
            *path, std::string_view(reinterpret_cast<const char*>(png->data()), png->size()));
    // Comes last because it moves the frame away, and the encoder above still needs it.
    shell.painter.keep_frame(std::move(*frame));
}

// A replacing App takes over the lock of the App it replaces, locked when that was not open.
void replace_app(Shell& shell, App replacement) {
    // The lock must be carried over before the assignment below, which overwrites the App it is
    // read from.
    enable_desktop_features(replacement);
    replacement.carry_lock_from(shell.app);
    shell.app = std::move(replacement);
}

// Starts the new process first and quits only if that worked; otherwise the window stays and the
// status line says why.
void restart(Shell& shell) {
    std::optional<std::string> reason;
    if (!shell.own_path) {
        reason = "this copy can't tell where it is";
    } else if (std::expected<void, std::string> started =
                   spawn_program(*shell.own_path, restart_arguments(shell.app));
               !started) {
        reason = cut_os_error(started.error());
    }
    if (!reason) {
        // A quit time a minute in the past, where Quit uses the present: any wait of up to a
        // minute counted from it is already over.
        shell.quit_at = monotonic_now() - 60s;
    } else {
        shell.app.status = fmt::format("Couldn't restart Quenwick ({})", *reason);
    }
    request_redraw(shell);
}

FileDialog dialog_for(const DialogRequest& request) {
    FileDialog dialog;
    switch (request.kind) {
        case DialogRequest::Kind::Folder:
            dialog.kind = FileDialog::Kind::OpenFolder;
            dialog.title = "Where should your writing be kept?";
            // Opens one level up, so the present folder is seen among its neighbours:
            // /home/w/Writing opens /home/w. The root is its own parent and a bare relative name
            // has none, so those are used as they are.
            dialog.folder =
                request.folder.has_parent_path() && request.folder.parent_path() != request.folder
                    ? request.folder.parent_path()
                    : request.folder;
            break;
        case DialogRequest::Kind::BringIn:
            dialog.kind = FileDialog::Kind::OpenFile;
            dialog.title = "Bring in a Word, Final Draft or Fountain file";
            dialog.filter_name = "Writing";
            dialog.extensions = {"docx", "fdx", "fountain", "spmd", "txt", "md"};
            break;
        case DialogRequest::Kind::Export:
            dialog.kind = FileDialog::Kind::SaveFile;
            dialog.title = fmt::format("Save the {} as", request.label);
            dialog.folder = request.folder;
            dialog.file_name = request.file_name;
            dialog.filter_name = request.label;
            dialog.extensions = {request.format};
            break;
    }
    return dialog;
}

// The first dialog asked for, taken out of the App: folder, bring-in, export.
std::optional<DialogRequest> take_dialog_request(App& app) {
    // Each request is cleared as it is taken, so a dialog isn't shown twice for one wish. Only one
    // is taken per call; the others stay in the App.
    if (app.choose_folder_requested) {
        app.choose_folder_requested = false;
        return DialogRequest{DialogRequest::Kind::Folder, app.writing_dir()};
    }
    if (app.bring_in_requested) {
        app.bring_in_requested = false;
        return DialogRequest{DialogRequest::Kind::BringIn};
    }
    if (app.save_request) {
        // Folder, name and label are moved out before the reset destroys what held them. The
        // format is kept in a separate field and must be cleared along with them.
        auto [folder, name, label] = std::move(*app.save_request);
        app.save_request.reset();
        std::string format = app.export_format.value_or("");
        app.export_format.reset();
        return DialogRequest{DialogRequest::Kind::Export, fs::path(folder), std::move(format),
                             std::move(name), std::move(label)};
    }
    return std::nullopt;
}

}  // namespace

// The flags are handled before the action, because Open and Home replace the App and would take
// unserved wishes with it.
void perform_desktop_action(Shell& shell, const DesktopAction& action) {
    App& app = shell.app;
    if (app.update_check_requested) {
        app.update_check_requested = false;
        request_update_check();
        replace_notice(app, update_status_text(UpdateStatus{UpdateStatus::Looking{}}));
    }
    if (app.screenshot_pending) {
        app.screenshot_pending = false;
        // Taken before the action below, so the picture shows the screen the writer asked about.
        take_feedback_picture(shell);
    }
    if (app.clipboard_out) {
        std::string text = std::move(*app.clipboard_out);
        // Cleared whether or not the clipboard takes the text, so a failed copy is not tried
        // again; copied_text changes only on success.
        app.clipboard_out.reset();
        const ClipboardAccess access = clipboard_access();
        if (shell.clipboard && access.write != nullptr && access.write(text))
            shell.copied_text = std::move(text);
    }
    if (app.identity_check_requested) {
        app.identity_check_requested = false;
        check_identity_for_unlock(shell.proxy);
    }
    switch (action.tag) {
        case DesktopAction::Tag::None:
            break;
        case DesktopAction::Tag::Quit:
            shell.quit_at = monotonic_now();
            request_redraw(shell);
            break;
        case DesktopAction::Tag::Open:
            open_path_or_report(shell, action.path);
            break;
        case DesktopAction::Tag::Home:
            // Assigns into the same shell.app object, so the reference taken at the top stays
            // valid.
            replace_app(shell, App::home());
            break;
        case DesktopAction::Tag::Restart:
            restart(shell);
            break;
    }
    // While the lock is not open, dialogs wait: an answer could open a piece past the lock.
    if (shell.app.lock_state.is_open()) {
        // With the lock closed this is not reached and the request stays in the App for a later
        // call.
        if (std::optional<DialogRequest> request = take_dialog_request(shell.app)) {
            // The dialog holds up this call until it is answered, so before_exit has to run ahead
            // of it.
            shell.app.before_exit();
            const DialogAnswer answer = show_file_dialog(dialog_for(*request));
            finish_file_dialog(shell, *request, answer.path, answer.unavailable);
        }
    }
    if (shell.app.pdf_to_open) {
        // Taken out and reset before use, so the folder opens once; finish_file_dialog does the
        // same, and what it opened is not found here again.
        const fs::path folder = std::move(*shell.app.pdf_to_open);
        shell.app.pdf_to_open.reset();
        open_exports_folder(folder);
    }
    request_redraw(shell);
}

// Three endings: a path is used, an unavailable dialog falls back to the App's own way of asking
// or saving, and neither means the writer closed it. Only an export says anything in that last
// case.
void finish_file_dialog(Shell& shell, const DialogRequest& request,
                        const std::optional<fs::path>& answer, bool unavailable) {
    App& app = shell.app;
    switch (request.kind) {
        case DialogRequest::Kind::Folder:
            if (answer)
                app.use_writing_folder(*answer);
            else if (unavailable)
                perform_desktop_action(shell, app.run_fixed_command());
            break;
        case DialogRequest::Kind::BringIn:
            if (answer) {
                // Bringing a file in may give no piece, and then nothing is opened.
                if (std::optional<fs::path> piece = app.bring_in_file(*answer))
                    open_path_or_report(shell, *piece);
            } else if (unavailable) {
                app.open_bring_in_field();
            }
            break;
        case DialogRequest::Kind::Export:
            if (answer)
                app.export_into_folder(request.format, *answer);
            else if (unavailable)
                app.export_as(request.format);
            else
                app.nothing_exported();
            break;
    }
    if (shell.app.pdf_to_open) {
        const fs::path folder = std::move(*shell.app.pdf_to_open);
        shell.app.pdf_to_open.reset();
        open_exports_folder(folder);
    }
    request_redraw(shell);
}

// The piece is opened in a fresh App, so a failure leaves the present one as it was apart from its
// status line. Only a success replaces it.
void open_path_or_report(Shell& shell, const fs::path& path) {
    App opened = App::home();
    if (std::expected<void, std::string> done = opened.open_piece_at(path); !done) {
        shell.app.status = describe_io_error(path, done.error());
        return;
    }
    replace_app(shell, std::move(opened));
}

void open_exports_folder(const fs::path& folder) {
    const char* setting = std::getenv("QW_OPEN_EXPORTS");
    // Setting QW_OPEN_EXPORTS to exactly "0" keeps the folder from being opened; any other value,
    // or none, lets it open.
    if (setting != nullptr && std::string_view(setting) == "0") return;
    ChildCommand command;
    command.argv = {"xdg-open", folder.string()};
    command.out = ChildStream{ChildOutput::Discard};
    command.err = ChildStream{ChildOutput::Discard};
    (void)start_child(command);
}

// Tells the new process which screen to return to. The path of the piece goes last, and only when
// a piece with a path is open.
std::vector<std::string> restart_arguments(const App& app) {
    std::vector<std::string> args{"--updated", "--place", app.screen_name()};
    if (!app.is_home && app.path) args.push_back(app.path->string());
    return args;
}

// Must run for each App put into the window, since these switches live in the App and a new one
// starts without them; replace_app sees to that for replacements.
void enable_desktop_features(App& app) {
    // Only the window's App shows letters; the Apps built inside it for a letter never do.
    app.may_show_letters = true;
    app.file_dialogs = true;
    app.updates_available = true;
    replace_notice(app, update_status_text(update_status()));
    const UpdateStatus status = update_status();
    // An update that became ready under an earlier App is offered again in the new one.
    if (const auto* ready = status.get<UpdateStatus::Ready>())
        app.set_offered_update(ready->version);
    app.zoomable = true;
    // The lock is offered only when fake_identity_answer has an answer to give.
    app.lock_available = fake_identity_answer().has_value();
    app.can_take_picture = true;
    start_feedback_sender();
}

}  // namespace qw
