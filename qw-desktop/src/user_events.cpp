#include "qw/user_events.hpp"

#include <fmt/format.h>

#include "qw/analytics/own_program.hpp"
#include "qw/edit/clock.hpp"
#include "qw/status_texts.hpp"

namespace qw {

using namespace std::chrono_literals;

namespace {

std::string update_here_text(std::string_view version) {
    return fmt::format("Quenwick {} is here: Restart to update (Ctrl+Shift+R)", version);
}

struct Apply {
    Shell& shell;

    void operator()(UserEvent::UpdateStatus& e) const {
        switch (e.kind) {
            case UserEvent::UpdateStatus::Kind::Nothing:
                break;
            case UserEvent::UpdateStatus::Kind::Text:
                shell.app.status = e.text;
                break;
            case UserEvent::UpdateStatus::Kind::Ready:
                shell.app.offered_update = e.text;
                shell.app.status = update_here_text(e.text);
                break;
        }
        request_redraw(shell);
    }

    void operator()(UserEvent::UpdateFound& e) const {
        if (!shell.splash || shell.update_notice) return;
        shell.update_notice = fmt::format("Quenwick {}", e.version);
        shell.update_progress = 0;
    }

    void operator()(UserEvent::DownloadProgress& e) const {
        if (!shell.update_notice) return;
        shell.update_progress = e.fraction;
        request_redraw(shell);
    }

    void operator()(UserEvent::DownloadFinished& e) const {
        std::optional<std::string> notice = std::move(shell.update_notice);
        shell.update_notice.reset();
        if (!notice) {
            if (!e.failed) {
                shell.app.offered_update = e.version;
                shell.app.status = update_here_text(e.version);
            }
            return;
        }
        std::vector<std::string> args{"--updated"};
        if (shell.start_path) args.push_back(*shell.start_path);
        std::optional<std::string> reason;
        if (e.failed) {
            reason = e.path_or_error;
        } else if (std::expected<void, std::string> started =
                       spawn_program(e.path_or_error, args);
                   !started) {
            reason = started.error();
        }
        if (!reason) {
            shell.end_loop = true;
            return;
        }
        shell.splash = false;
        shell.app.status = fmt::format("Couldn't fetch the new version ({}), so this is the one open",
                                       cut_os_error(*reason));
        request_redraw(shell);
    }

    void operator()(UserEvent::Quit&) const {
        shell.app.save_before_leaving();
        shell.end_loop = true;
    }

    void operator()(UserEvent::LettersChanged&) const {
        // Reloaded only when nothing else shows: the App's own refresh is still to come.
        App& app = shell.app;
        if (monotonic_now() - shell.opened_at < 10s && app.lock_state.is_open() &&
            app.screen.is<Screen::Writing>() && !app.letter_app)
            app.reload_letters();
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
    std::visit(Apply{shell}, event.value);
}

}  // namespace qw
