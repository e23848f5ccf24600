/*
 * Applies events posted by other threads to the shell and its App. handle_user_event picks the
 * Apply overload for the event's kind. The overloads for an update found at the start share
 * shell.update_notice: finding one sets it and starts the download, progress counts while it is
 * set, and the finish clears it and either starts the new program or goes on with this one.
 * Leaving is asked for by setting end_loop.
 */
#include "qw/user_events.hpp"

#include <fmt/format.h>

#include "qw/analytics/update_results.hpp"
#include "qw/background_threads.hpp"
#include "qw/edit/clock.hpp"
#include "qw/status_texts.hpp"
#include "qw/update/own_program.hpp"

namespace qw {

using namespace std::chrono_literals;

namespace {

std::string fetch_failed_text(std::string_view reason) {
    return fmt::format("Couldn't fetch the new version ({}), so this is the one open",
                       cut_os_error(reason));
}

std::string update_here_text(std::string_view version) {
    return fmt::format("Quenwick {} is here: Restart to update (Ctrl+Shift+R)", version);
}

struct Apply {
    Shell& shell;

    void operator()(UserEvent::UpdateStatus& e) const {
        App& app = shell.app;
        // The notice, the progress and the outcome are read from the shared status as it is now,
        // which may have moved on since the event was posted. The event's own kind and text decide
        // the rest.
        replace_notice(app, update_status_text(update_status()));
        {
            // Kept in a local because getting points into it.
            const qw::UpdateStatus status = update_status();
            const auto* getting = status.get<qw::UpdateStatus::Getting>();
            app.set_update_progress(getting != nullptr, getting ? getting->fraction : 0.0f);
        }
        show_update_outcome(app, update_status());
        switch (e.kind) {
            case UserEvent::UpdateStatus::Kind::Nothing:
                break;
            case UserEvent::UpdateStatus::Kind::Text:
                set_status_text(app, e.text);
                break;
            case UserEvent::UpdateStatus::Kind::Ready:
                app.set_offered_update(e.text);
                start_thread("thanks after update", fetch_thank_you_after_update);
                set_status_text(app, update_here_text(e.text));
                break;
        }
        request_redraw(shell);
    }

    void operator()(UserEvent::UpdateFound& e) const {
        // An offer counts while the splash is up, and a notice already standing keeps a second
        // download from starting.
        if (!shell.splash || shell.update_notice) return;
        shell.update_notice = fmt::format("Quenwick {}", e.version);
        shell.update_progress = 0;
        // The thread outlives this event, so it takes the release and a proxy of its own.
        start_thread("download", [release = std::move(e.release), proxy = shell.proxy] {
            run_update_download(release, proxy);
        });
    }

    void operator()(UserEvent::DownloadProgress& e) const {
        if (!shell.update_notice) return;
        shell.update_progress = e.fraction;
        request_redraw(shell);
    }

    void operator()(UserEvent::DownloadFinished& e) const {
        std::optional<std::string> notice = std::move(shell.update_notice);
        // Moving from an optional leaves it holding a value, so the reset is what clears the
        // notice.
        shell.update_notice.reset();
        if (!notice) {
            // The writer left the update screen while the download went on: its end is said
            // on the status line, and answers a check asked meanwhile.
            if (!e.failed) {
                shell.app.set_offered_update(e.version);
                set_status_text(shell.app, update_here_text(e.version));
            } else {
                shell.app.update_asked = false;
                set_status_text(shell.app, fetch_failed_text(e.path_or_error));
            }
            request_redraw(shell);
            return;
        }
        // The new program reads "--updated" as its first argument, then skips the splash and the
        // update look-up. The piece follows it, as in "--updated" "Rain.qw".
        std::vector<std::string> args{"--updated"};
        if (shell.start_path) args.push_back(*shell.start_path);
        std::optional<std::string> reason;
        if (e.failed) {
            // path_or_error holds the reason after a failure, and the program to start after a
            // success.
            reason = e.path_or_error;
        } else if (std::expected<void, std::string> started = spawn_program(e.path_or_error, args);
                   !started) {
            reason = started.error();
        }
        if (!reason) {
            // The loop ends once the new program has started; with any reason set, this version
            // stays open instead.
            shell.end_loop = true;
            return;
        }
        shell.splash = false;
        shell.app.status = fmt::format(
            "Couldn't fetch the new version ({}), so this is the one open", cut_os_error(*reason));
        request_redraw(shell);
    }

    void operator()(UserEvent::Quit&) const {
        // Saving comes before the loop is told to end.
        shell.app.save_before_leaving();
        shell.end_loop = true;
    }

    void operator()(UserEvent::LettersChanged&) const {
        // A change 4 s after opening asks for a refresh when idle; one at 12 s just clears the
        // earlier looks, as both do below.
        if (monotonic_now() - shell.opened_at < 10s) shell.app.refresh_letters_when_idle();
        shell.app.letters_look_idle.reset();
        shell.app.letters_looked_on_menu = false;
        request_redraw(shell);
    }

    void operator()(UserEvent::UnlockAnswer& e) const {
        shell.app.unlock_answer(e.answer);
        request_redraw(shell);
    }
};

}  // namespace

void handle_user_event(Shell& shell, UserEvent event) {
    // Each kind of event needs an overload in Apply, or this doesn't compile. The event is this
    // function's own, so the overloads may move out of it.
    std::visit(Apply{shell}, event.value);
}

}  // namespace qw
