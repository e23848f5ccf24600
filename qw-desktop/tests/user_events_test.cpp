/*
 * Covers the way background threads reach the window loop: EventProxy and the wake channel carry
 * messages, and handle_user_event applies them to a Shell. Most tests skip the queue and hand an
 * event straight to handle_user_event, then read the shell's notice, progress, status and end
 * flags. Whether the splash is showing or a notice is set decides how an update event is treated,
 * so the tests set these first. UpdateStatus events also depend on a status shared by the process,
 * which must be set before the event and put back after it.
 */
#include "qw/user_events.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "edit_fixture.hpp"
#include "qw/update/update_status.hpp"
#include "qw/window_loop.hpp"

namespace qw {
namespace {

using namespace std::chrono_literals;

TEST(EventProxy, PostsOnlyWhileTheLoopIsOpenAndFreesWhatIsLeft) {
    EXPECT_FALSE(EventProxy{}.post(UserEvent{UserEvent::Quit{}}));
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // The window system has to be running before an event can be queued, and the offscreen driver
    // lets it start without a display.
    ASSERT_TRUE(start_window_system());
    const Uint32 type = SDL_RegisterEvents(1);
    // Until this call there is no event type to post under, so the first post above was refused
    // and returned false.
    open_event_proxy(type);
    EXPECT_EQ(event_proxy_type(), type);
    EXPECT_TRUE(EventProxy{}.post(UserEvent{UserEvent::LettersChanged{}}));
    // The 100 letters are too many for a string's inner buffer in the common libraries, so this
    // event owns heap memory of its own that must be freed with it.
    EXPECT_TRUE(EventProxy{}.post(
        UserEvent{UserEvent::DownloadFinished{true, "2.0.0", std::string(100, 'x')}}));
    // The loop ends with both still queued: the guard frees them (the leak check would tell).
    close_event_proxy();
    // A type of 0 marks the closed state, in which posting is refused again.
    EXPECT_EQ(event_proxy_type(), 0u);
    EXPECT_FALSE(EventProxy{}.post(UserEvent{UserEvent::Quit{}}));
    ::unsetenv("SDL_VIDEODRIVER");
}

TEST(WakeChannel, EmptyMessagesWakeTheReceiver) {
    auto [sender, receiver] = wake_channel();
    EXPECT_FALSE(receiver.take());
    // Two sends before a take count as one wake: the first take clears both and the second finds
    // nothing. The receiver learns that something happened, not how often.
    sender.send();
    sender.send();
    EXPECT_TRUE(receiver.take());
    EXPECT_FALSE(receiver.take());
    EXPECT_FALSE(receiver.wait_for(1));
    // A sender with no channel at all does nothing.
    WakeSender{}.send();
}

class UserEventsTest : public test::EditorTest {
  protected:
    // The member shell is already constructed when SetUp runs, so only its flag is set here, after
    // the base fixture has prepared itself.
    void SetUp() override {
        test::EditorTest::SetUp();
        shell.headless_window = true;
    }
    Shell shell{test::make_app({test::body("")}), Painter(24.0f, true), TuiState(true)};
};

TEST_F(UserEventsTest, ProgressWithoutANoticeChangesNothing) {
    // Without a notice there is no bar to move, so the fraction is dropped rather than kept for
    // later.
    handle_user_event(shell, UserEvent{UserEvent::DownloadProgress{0.5f}});
    EXPECT_EQ(shell.update_progress, 0);
    shell.update_notice = "Quenwick 2.0.0";
    handle_user_event(shell, UserEvent{UserEvent::DownloadProgress{0.5f}});
    EXPECT_EQ(shell.update_progress, 0.5f);
}

TEST_F(UserEventsTest, AFinishedDownloadAfterTheNoticeWentOffersTheRestart) {
    // The fields are whether it failed, the version, and then the program's path or the error.
    // With no notice left the app isn't restarted by itself: the version is offered and the loop
    // goes on.
    handle_user_event(shell, UserEvent{UserEvent::DownloadFinished{false, "2.0.0", "/x/quenwick"}});
    EXPECT_EQ(shell.app.status, "Quenwick 2.0.0 is here: Restart to update (Ctrl+Shift+R)");
    EXPECT_EQ(shell.app.offered_update, "2.0.0");
    EXPECT_FALSE(shell.end_loop);

    // Its failure is said as well, and answers a check the writer asked for meanwhile.
    Shell other{test::make_app({test::body("")}), Painter(24.0f, true), TuiState(true)};
    other.headless_window = true;
    other.app.update_asked = true;
    handle_user_event(other,
                      UserEvent{UserEvent::DownloadFinished{true, "2.0.0", "couldn't fetch /p/q"}});
    EXPECT_EQ(other.app.status,
              "Couldn't fetch the new version (couldn't fetch /p/q), so this is the one open");
    // Clearing the flag matters because the question has now been answered; the failed version
    // must not be offered either.
    EXPECT_FALSE(other.app.update_asked);
    EXPECT_FALSE(other.app.offered_update);
}

TEST_F(UserEventsTest, AFailedDownloadFromTheSplashSaysWhyAndGoesOn) {
    shell.splash = true;
    shell.update_notice = "Quenwick 2.0.0";
    // The failure ends the splash and removes the notice, so the writer reaches the editor. The
    // system's "(os error 28)" is cut from the reason before it goes into the sentence.
    handle_user_event(shell, UserEvent{UserEvent::DownloadFinished{
                                 true, "2.0.0", "No space left on device (os error 28)"}});
    EXPECT_FALSE(shell.splash);
    EXPECT_FALSE(shell.update_notice);
    EXPECT_EQ(shell.app.status,
              "Couldn't fetch the new version (No space left on device), so this is the one open");
    EXPECT_FALSE(shell.end_loop);
}

TEST_F(UserEventsTest, AnUpdateFoundAfterTheSplashIsDropped) {
    // The same event is sent twice and only the splash differs, so the splash alone decides
    // whether the update is taken up.
    handle_user_event(shell, UserEvent{UserEvent::UpdateFound{"2.0.0", {}}});
    EXPECT_FALSE(shell.update_notice);
    shell.splash = true;
    handle_user_event(shell, UserEvent{UserEvent::UpdateFound{"2.0.0", {}}});
    EXPECT_EQ(shell.update_notice, "Quenwick 2.0.0");
}

TEST_F(UserEventsTest, QuitDuringTheSplashSavesAndLeavesAtOnce) {
    shell.splash = true;
    handle_user_event(shell, UserEvent{UserEvent::Quit{}});
    // The loop is ended directly. With quit_at unset there is no closing screen to wait through.
    EXPECT_TRUE(shell.end_loop);
    EXPECT_FALSE(shell.quit_at);
}

TEST_F(UserEventsTest, AnUnlockAnswerReachesTheApp) {
    shell.app.lock_state.stage = LockState::Stage::Locked;
    // A code other than 0 leaves the lock as it was and 0 opens it. The refusal comes first, since
    // an opened lock couldn't show it.
    handle_user_event(shell, UserEvent{UserEvent::UnlockAnswer{1}});
    EXPECT_FALSE(shell.app.lock_state.is_open());
    handle_user_event(shell, UserEvent{UserEvent::UnlockAnswer{0}});
    EXPECT_TRUE(shell.app.lock_state.is_open());
    EXPECT_TRUE(shell.redraw_wanted);
}

TEST_F(UserEventsTest, AnAskedCheckWhoseDownloadFailsEndsInASentence) {
    using Kind = UserEvent::UpdateStatus::Kind;
    shell.app.updates_available = true;
    shell.app.settings.updates = "on";
    (void)shell.app.check_for_updates();
    // The check must be marked as asked for, or the failure below would have no question to
    // answer.
    ASSERT_TRUE(shell.app.update_asked);
    // The event carries no text here; what is shown comes from this process-wide status, so it has
    // to be set before the event is handled.
    set_update_status(UpdateStatus{UpdateStatus::Getting{"1.30.0", 0.2f}});
    handle_user_event(shell, UserEvent{UserEvent::UpdateStatus{Kind::Nothing, {}}});
    EXPECT_FALSE(shell.app.status);  // the progress shows instead
    set_update_status(UpdateStatus{UpdateStatus::Offline{UpdateFailure::FetchFailed, "1.30.0"}});
    handle_user_event(shell, UserEvent{UserEvent::UpdateStatus{Kind::Nothing, {}}});
    // The failed version is named, taken from the Offline status, because the event's own payload
    // is empty.
    EXPECT_EQ(shell.app.status, "Couldn't fetch Quenwick 1.30.0, so this version stays");
    // The status outlives the test, so it is put back to its default for whichever test runs next.
    set_update_status(UpdateStatus{});
}

TEST_F(UserEventsTest, AnUpdateStatusShowsTheProcessWideStatusAndItsPayload) {
    using Kind = UserEvent::UpdateStatus::Kind;
    set_update_status(UpdateStatus{UpdateStatus::Getting{"1.30.0", 0.5f}});
    handle_user_event(shell, UserEvent{UserEvent::UpdateStatus{Kind::Nothing, {}}});
    // The fraction is turned into a percentage for the text, 0.5 giving 50%, while
    // app.update_progress keeps the fraction itself.
    EXPECT_EQ(shell.app.update_notice, "Getting 1.30.0… 50%");
    EXPECT_EQ(shell.app.update_progress, 0.5f);
    EXPECT_TRUE(shell.redraw_wanted);

    set_update_status(UpdateStatus{UpdateStatus::Message{"Please download 2.0 by hand"}});
    handle_user_event(
        shell, UserEvent{UserEvent::UpdateStatus{Kind::Text, "Please download 2.0 by hand"}});
    EXPECT_EQ(shell.app.status, "Please download 2.0 by hand");
    // A message isn't a download, so the progress left by the previous status has to go.
    EXPECT_FALSE(shell.app.update_progress);

    // A new version starts the thank-you fetch on a thread of its own, which may ask after the
    // test has ended: it asks a closed port here, and the variable stays.
    ::setenv("QW_UPDATE_URL", "http://127.0.0.1:9", 1);
    set_update_status(UpdateStatus{UpdateStatus::Ready{"1.30.0"}});
    handle_user_event(shell, UserEvent{UserEvent::UpdateStatus{Kind::Ready, "1.30.0"}});
    // The version from the payload becomes the offer, and two texts follow from it: a short one
    // for the notice and a full sentence with the keys for the status.
    EXPECT_EQ(shell.app.offered_update, "1.30.0");
    EXPECT_EQ(shell.app.update_notice, "Restart into 1.30.0");
    EXPECT_EQ(shell.app.status, "Quenwick 1.30.0 is here: Restart to update (Ctrl+Shift+R)");
    set_update_status(UpdateStatus{});
}

TEST_F(UserEventsTest, LettersChangedAlwaysResetsTheLettersTimer) {
    // The clock isn't set back between passes, so the letters arrive 3 s and then 33 s after
    // opening. The three fields are set again in each pass, so the second can't succeed on what
    // the first left.
    shell.opened_at = monotonic_now();
    for (const std::chrono::seconds after : {3s, 30s}) {
        test::advance_clock(after);
        shell.app.letters_look_idle = 5s;
        shell.app.letters_looked_on_menu = true;
        shell.redraw_wanted = false;
        handle_user_event(shell, UserEvent{UserEvent::LettersChanged{}});
        EXPECT_FALSE(shell.app.letters_look_idle) << after.count();
        EXPECT_FALSE(shell.app.letters_looked_on_menu) << after.count();
        EXPECT_TRUE(shell.redraw_wanted) << after.count();
    }
}

TEST_F(UserEventsTest, AnUpdateFoundDuringTheSplashStartsTheDownload) {
    shell.splash = true;
    // A program without a folder: the download this starts fails at once, touching no disk.
    handle_user_event(shell, UserEvent{UserEvent::UpdateFound{"2.0.0", {"2.0.0", {}, "q"}}});
    EXPECT_EQ(shell.update_notice, "Quenwick 2.0.0");
    // The bar starts at 0 together with the notice, which is what lets later progress events
    // through.
    EXPECT_EQ(shell.update_progress, 0);
    // A second one while the first downloads is dropped.
    shell.update_progress = 0.3f;
    handle_user_event(shell, UserEvent{UserEvent::UpdateFound{"2.0.1", {"2.0.1", {}, "q"}}});
    EXPECT_EQ(shell.update_notice, "Quenwick 2.0.0");
    EXPECT_EQ(shell.update_progress, 0.3f);
}

}  // namespace
}  // namespace qw
