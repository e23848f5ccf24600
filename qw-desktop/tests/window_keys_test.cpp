/*
 * Checks how window keys become editor input, from the pure conversions (convert_key, is_altgr,
 * wheel_steps) up to handle_key_input acting on a whole Shell. The KeysTest fixture holds a Shell
 * with one empty body paragraph, a fake clipboard and helpers that press and release keys; its
 * tests then read the paragraph's text or the Shell's state. Time is moved by hand with
 * advance_clock, so tests of held keys do not sleep.
 */
#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "qw/window_keys.hpp"
#include "window_key_fixture.hpp"

namespace qw {
namespace {

using namespace std::chrono_literals;
using N = WindowKey::Named;

using test::character;
using test::named;

TEST(ConvertKey, NamedKeysCharactersAndModifiers) {
    struct Case {
        WindowKey key;
        HeldModifiers mods;
        std::optional<KeyEvent> expected;
    };
    // The flags are ordered differently on each side: the first held modifier comes out as the
    // event's third flag, the second (Ctrl) as its first and the third as its second, while the
    // fourth (Super) sets the first as well. With Ctrl or Super the unmodified character counts,
    // so "S" gives 's'; without them the typed text does, so "é" on the 'e' key stays 'é', and a
    // key without text gives no event.
    const std::vector<Case> cases = {
        {character("S", U's'), {true, true, false, false}, KeyEvent{Key::typed(U's'), true, false, true}},
        {character("s", U's'), {false, false, false, true}, KeyEvent{Key::typed(U's'), true, false, false}},
        {character("é", U'e'), {}, KeyEvent{Key::typed(U'é')}},
        {character("", U'x'), {}, std::nullopt},
        {named(N::Enter), {}, KeyEvent{Key::plain(Key::Tag::Enter)}},
        {named(N::Space), {}, KeyEvent{Key::typed(U' ')}},
        {named(N::Escape), {false, false, true, false}, KeyEvent{Key::plain(Key::Tag::Esc), false, true}},
        {named(N::F, 12), {}, KeyEvent{Key::function(12)}},
        {named(N::F, 13), {}, std::nullopt},
        {named(N::Other), {}, std::nullopt},
        {named(N::Control), {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<KeyEvent> got = convert_key(c.key, c.mods);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.key.text;
        if (got) {
            EXPECT_EQ(*got, *c.expected) << c.key.text;
        }
    }
}

class KeysTest : public test::EditorTest {
  protected:
    void SetUp() override {
        test::EditorTest::SetUp();
        shell.headless_window = true;
        // Replaced for the length of each test, so that neither reads nor writes reach the
        // desktop's clipboard; TearDown takes the fakes out again.
        set_clipboard_access(ClipboardAccess{read_fake, write_fake});
        clipboard_text().reset();
    }
    void TearDown() override {
        set_clipboard_access({});
        test::EditorTest::TearDown();
    }
    // Lives in a static because the fakes are static functions with no fixture to reach. It
    // therefore outlasts a test, which is why SetUp resets it. None means that there is nothing to
    // read.
    static std::optional<std::string>& clipboard_text() {
        static std::optional<std::string> text;
        return text;
    }
    static std::optional<std::string> read_fake() { return clipboard_text(); }
    static bool write_fake(const std::string& text) {
        clipboard_text() = text;
        return true;
    }

    // The modifiers stay set in the shell afterwards, and release does not change them, so a key
    // is let go under the modifiers of the last press. The repeat flag stays as the caller set it.
    void press(WindowKey key, HeldModifiers mods = {}) {
        shell.modifiers = mods;
        key.pressed = true;
        handle_key_input(shell, key);
    }
    void release(WindowKey key) {
        key.pressed = false;
        handle_key_input(shell, key);
    }
    std::string text() const { return shell.app.paragraph_text(0); }

    Shell shell{test::make_app({test::body("")}), Painter(24.0f, true), TuiState(true)};
};

TEST_F(KeysTest, AKeyDuringTheSplashOnlyEndsIt) {
    shell.splash = true;
    press(character("a", U'a'));
    EXPECT_FALSE(shell.splash);
    EXPECT_EQ(text(), "");
    press(character("a", U'a'));
    EXPECT_EQ(text(), "a");
    EXPECT_TRUE(shell.tui.typing);
}

// The key is swallowed like the one during the splash, and its effect shows only in the wake plan,
// which says to end the loop.
TEST_F(KeysTest, AKeyOnTheClosingScreenEndsTheProgramAtOnce) {
    const SteadyTime now = monotonic_now();
    shell.quit_at = now;
    press(character("a", U'a'));
    EXPECT_EQ(text(), "");
    EXPECT_EQ(plan_next_wake(shell, now).kind, WakePlan::Kind::EndLoop);
}

TEST_F(KeysTest, ControlWithAControlCharacterArrivesAsTheLetter) {
    // Ctrl+H that the layout typed as a backspace character still reaches the editor as "h": a
    // help key, held from its first press.
    press(character("\x08", U'h', 43), {false, true, false, false});
    ASSERT_TRUE(shell.hold_key);
    EXPECT_EQ(shell.hold_key->physical, 43u);
    // Super counts as Ctrl for the editor but not for this replacement.
    shell.hold_key.reset();
    press(character("\x08", U'h', 43), {false, false, false, true});
    EXPECT_FALSE(shell.hold_key);
}

TEST_F(KeysTest, AHeldHelpKeyShowsTheShortcutsOnlyWhileHeld) {
    // Physical key 11 differs from the helper's default of 22, so the check below proves that the
    // hold took its number from this press.
    const WindowKey h = character("h", U'h', 11);
    press(h, {false, true, false, false});
    ASSERT_TRUE(shell.hold_key);
    EXPECT_EQ(shell.hold_key->physical, 11u);
    shell.app.shortcuts_shown = true;  // as the help key shows them
    // Its repeats are ignored.
    WindowKey repeat = h;
    repeat.repeat = true;
    const SteadyTime pressed_at = shell.hold_key->at;
    test::advance_clock(500ms);
    // The repeat comes 500 ms into the hold and must not restart its time. The release then comes
    // 1000 ms after the first press, which counts as a hold and hides the shortcuts; the tap
    // further down lasts 100 ms and leaves them shown.
    press(repeat, {false, true, false, false});
    EXPECT_EQ(shell.hold_key->at, pressed_at);
    test::advance_clock(500ms);
    release(h);
    EXPECT_FALSE(shell.hold_key);
    EXPECT_FALSE(shell.app.shortcuts_shown);

    // A tap leaves them as the press left them.
    press(h, {false, true, false, false});
    shell.app.shortcuts_shown = true;
    test::advance_clock(100ms);
    release(h);
    EXPECT_TRUE(shell.app.shortcuts_shown);
}

TEST_F(KeysTest, CtrlVPastesOutsideTextButNotTheWindowsOwn) {
    shell.clipboard = true;
    const HeldModifiers ctrl{false, true, false, false};
    clipboard_text() = "from elsewhere";
    press(character("", U'v'), ctrl);
    EXPECT_EQ(text(), "from elsewhere");

    shell.copied_text = "from elsewhere";
    // The clipboard still holds the same words, and their match with copied_text is what makes the
    // text the window's own.
    EXPECT_FALSE(paste_from_clipboard(shell, KeyEvent{Key::typed(U'v'), true}));
    // Only exactly Ctrl+V.
    shell.copied_text.reset();
    EXPECT_FALSE(paste_from_clipboard(shell, KeyEvent{Key::typed(U'v'), true, false, true}));
    EXPECT_FALSE(paste_from_clipboard(shell, KeyEvent{Key::typed(U'v'), true, true}));
    EXPECT_TRUE(paste_from_clipboard(shell, KeyEvent{Key::typed(U'v'), true}));
    clipboard_text() = "";
    EXPECT_FALSE(paste_from_clipboard(shell, KeyEvent{Key::typed(U'v'), true}));
    shell.clipboard = false;
    // Filled again so that the switched-off clipboard flag is the only reason left for the
    // refusal.
    clipboard_text() = "text";
    EXPECT_FALSE(paste_from_clipboard(shell, KeyEvent{Key::typed(U'v'), true}));
}

TEST_F(KeysTest, ModifierKeysAloneDoNothing) {
    press(named(N::Control), {false, true, false, false});
    press(named(N::AltGraph));
    EXPECT_EQ(text(), "");
    EXPECT_EQ(shell.app.key_count, 0u);
}

TEST(ConvertKey, AltGrIsNotAlt) {
    // The second flag counts only when the text differs from the key's own character: '@' on the
    // 'q' key is AltGr, while "q", "Q" or no text is not. The first flag is enough without any
    // text.
    EXPECT_TRUE(is_altgr(false, true, std::string("@"), U'q'));
    EXPECT_TRUE(is_altgr(true, false, std::nullopt, std::nullopt));
    // Right Alt that typed the key's own character, in either case, is Alt.
    EXPECT_FALSE(is_altgr(false, true, std::string("q"), U'q'));
    EXPECT_FALSE(is_altgr(false, true, std::string("Q"), U'q'));
    EXPECT_FALSE(is_altgr(false, true, std::nullopt, U'q'));
    EXPECT_FALSE(is_altgr(false, false, std::string("@"), U'q'));
}

TEST(Wheel, LinesCountTwoStepsEachAndPixelsACellHeight) {
    // The sign is turned round: 3 lines give 3 * 2 = 6 steps, returned as -6, and 60 pixels over a
    // cell height of 30 give -2.
    EXPECT_FLOAT_EQ(wheel_steps(3, true, 30), -6);
    EXPECT_FLOAT_EQ(wheel_steps(-1, true, 30), 2);
    EXPECT_FLOAT_EQ(wheel_steps(60, false, 30), -2);
}

}  // namespace
}  // namespace qw
