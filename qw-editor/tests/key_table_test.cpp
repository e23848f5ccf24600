/*
 * Checks the pure functions behind the keys, with no app or screen involved: a key press goes into
 * `key_command` and comes out as a command, a hint or nothing, and `key_label` gives the name to
 * show for it. Most tests are tables of input and wanted result, walked by one loop that adds the
 * key or the numbers to a failure. The width given to a panel beside the writing and the equality
 * of `Key` values, on which the table comparisons depend, are checked here too.
 */
#include "qw/commands/key_table.hpp"

#include <gtest/gtest.h>

#include "key_press.hpp"

namespace qw {
namespace {

using T = Command::Tag;
using K = Key::Tag;
using test::press;

// For commands that need nothing but their tag; rows whose command carries a submenu, a kind or a
// direction build it in full.
KeyMeaning run(T tag) {
    return KeyMeaning::run(Command::plain(tag));
}

// Not the same as `not_used`: this is for presses the table has no say in, such as a plain letter
// or Ctrl+Up, while `not_used` gives the writer a hint.
const KeyMeaning nothing = KeyMeaning::nothing();
const KeyMeaning not_used = KeyMeaning::show(not_used_hint);

// Turns a meaning into text, so that a failed comparison prints a command or a hint that can be
// read.
std::string shown(const KeyMeaning& m) {
    // There is no default branch, so a compiler that warns about unhandled enum values can point
    // here when a tag is added.
    switch (m.tag) {
        case KeyMeaning::Tag::Command:
            return m.command.to_text();
        case KeyMeaning::Tag::Hint:
            return std::string(m.hint);
        case KeyMeaning::Tag::Nothing:
            break;
    }
    return "nothing";
}

TEST(KeyTable, MeaningsOfKeyPresses) {
    const Key c = Key::typed(U'c');
    // Alt is looked at before Ctrl: Ctrl+Alt+S gives the scene break and not Save. Shift is
    // dropped for most characters, so Ctrl+Shift+Z is still Undo, but Ctrl+Shift+S is a copy.
    // Function keys are stricter: F2 has a meaning with Ctrl and another with Shift, yet none with
    // both, while F5 shows the same hint for each combination with Ctrl or Shift listed here.
    const struct {
        KeyEvent event;
        KeyMeaning want;
    } table[] = {
        {press("Ctrl", Key::typed(U's')), run(T::Save)},
        {press("Ctrl", Key::typed(U'S')), run(T::Save)},
        {press("Ctrl+Shift", Key::typed(U'S')), run(T::SaveCopy)},
        {press("Ctrl+Shift", Key::typed(U's')), run(T::SaveCopy)},
        {press("Ctrl", Key::typed(U'P')), KeyMeaning::run(Command::open_submenu(Submenu::Export))},
        {press("Ctrl+Shift", Key::typed(U'P')), run(T::MainMenu)},
        {press("Alt", Key::typed(U'P')), not_used},
        {press("Ctrl", Key::typed(U'n')), KeyMeaning::run(Command::open_submenu(Submenu::New))},
        // Shift counts for B, F, O, P, R, S and V alone.
        {press("Ctrl+Shift", Key::typed(U'B')), run(T::Scrapbook)},
        {press("Ctrl+Shift", Key::typed(U'v')), run(T::QuickPaste)},
        {press("Ctrl+Shift", Key::typed(U'Z')), run(T::Undo)},
        {press("Ctrl+Shift", Key::typed(U'7')), run(T::ToggleShortcuts)},
        // The Alt table wins over Ctrl.
        {press("Ctrl+Alt", Key::typed(U'S')), run(T::SceneBreak)},
        {press("Alt", c), KeyMeaning::run(Command::with_kind(T::Style, ParagraphKind::Chapter))},
        {press("Ctrl+Alt+Shift", Key::typed(U'C')),
         KeyMeaning::run(Command::with_kind(T::Style, ParagraphKind::Chapter))},
        {press("Alt", Key::typed(U'q')),
         KeyMeaning::run(Command::with_kind(T::Style, ParagraphKind::BlockQuote))},
        {press("Ctrl", Key::plain(K::Enter)), run(T::NewChapter)},
        {press("Ctrl+Shift", Key::plain(K::Enter)), run(T::NewChapter)},
        {press("", Key::plain(K::Enter)), nothing},
        {press("Alt", Key::plain(K::Enter)), nothing},
        {press("Shift", Key::plain(K::Esc)), nothing},
        {press("Ctrl", Key::plain(K::Esc)), nothing},
        {press("Ctrl", Key::plain(K::Up)), nothing},
        {press("Ctrl", Key::plain(K::Tab)), nothing},
        {press("", Key::typed(U'\u00E9')), nothing},
        {press("Shift", Key::typed(U'A')), nothing},
        {press("", Key::plain(K::Esc)), run(T::MainMenu)},
        {press("Ctrl+Alt", Key::plain(K::Up)), KeyMeaning::run(Command::move_paragraphs(true))},
        {press("Alt+Shift", Key::plain(K::Up)), KeyMeaning::run(Command::move_paragraphs(true))},
        {press("Alt", Key::plain(K::Down)), KeyMeaning::run(Command::move_paragraphs(false))},
        {press("Ctrl", Key::typed(U'M')), not_used},
        {press("Ctrl", Key::typed(U'\u00E9')), not_used},
        {press("Ctrl", Key::typed(U'8')), not_used},
        {press("Ctrl", Key::typed(U'\x01')), not_used},
        // Letters are A to Z only, whatever the locale would fold: dotless i, the Kelvin sign.
        {press("Ctrl", Key::typed(U'\u0131')), not_used},
        {press("Ctrl", Key::typed(U'\u212A')), not_used},
        {press("Alt", Key::typed(U'\u0130')), not_used},
        {press("Ctrl+Shift", Key::function(2)), not_used},
        {press("Alt+Shift", Key::function(3)), not_used},
        {press("Shift", Key::function(5)), KeyMeaning::show(one_document_hint)},
        {press("Ctrl", Key::function(5)), KeyMeaning::show(one_document_hint)},
        {press("Ctrl+Shift", Key::function(5)), KeyMeaning::show(one_document_hint)},
        {press("Ctrl+Alt+Shift", Key::function(5)), KeyMeaning::show(one_document_hint)},
        {press("", Key::function(5)), run(T::TrueView)},
        {press("", Key::function(2)), run(T::Find)},
        {press("Shift", Key::function(2)), run(T::FindPrev)},
        {press("Ctrl", Key::function(2)), KeyMeaning::show(spell_check_hint)},
        {press("Alt", Key::function(2)), run(T::Replace)},
        {press("", Key::function(10)), run(T::SaveWp)},
        {press("Shift", Key::function(10)), run(T::OpenMenu)},
        {press("Ctrl", Key::function(10)), run(T::MacroMenu)},
        {press("Alt", Key::function(10)), run(T::MacroMenu)},
        {press("", Key::function(4)), KeyMeaning::show(indents_hint)},
        {press("Ctrl", Key::function(4)), run(T::Cut)},
        {press("Alt", Key::function(4)), run(T::Quit)},
        {press("Shift", Key::function(6)), KeyMeaning::show(centring_hint)},
        {press("Ctrl", Key::function(8)), KeyMeaning::show(fonts_hint)},
        {press("Shift", Key::function(7)), run(T::ExportPdf)},
        {press("", Key::function(12)), run(T::SaveCopy)},
        {press("Ctrl", Key::typed(U'7')), run(T::ToggleShortcuts)},
        {press("Ctrl", Key::typed(U'/')), run(T::ToggleShortcuts)},
        {press("Ctrl", Key::typed(U' ')), run(T::GrowSelection)},
        {press("Ctrl", Key::typed(U'@')), run(T::GrowSelection)},
        {press("Ctrl", Key::typed(U'=')), run(T::BiggerText)},
        {press("Ctrl", Key::typed(U'-')), run(T::SmallerText)},
        {press("Alt", Key::plain(K::Backspace)), run(T::DeleteWordBack)},
        {press("Ctrl+Alt", Key::plain(K::Delete)), run(T::DeleteWordForward)},
    };
    for (const auto& row : table) {
        EXPECT_EQ(shown(key_command(row.event)), shown(row.want)) << key_label(row.event);
        // The text alone isn't enough: a command and a hint could read the same, so the values are
        // compared as well.
        EXPECT_EQ(key_command(row.event), row.want) << key_label(row.event);
    }
}

TEST(KeyTable, FunctionKeysOutsideOneToTwelveAreUnusedWithEveryModifier) {
    // The neighbours of the valid range, 0 and 13, and the largest value the type can hold.
    for (const std::uint8_t n : {0, 13, 255}) {
        // Counts through the eight combinations by bits: 1 is Ctrl, 2 is Alt and 4 is Shift, in
        // the order of the event's fields. For example, 5 is Ctrl+Shift.
        for (int mods = 0; mods < 8; ++mods) {
            const KeyEvent event{Key::function(n), (mods & 1) != 0, (mods & 2) != 0,
                                 (mods & 4) != 0};
            EXPECT_EQ(key_command(event), not_used) << key_label(event);
        }
    }
}

TEST(KeyTable, Labels) {
    // Modifiers come out as Ctrl, Alt, Shift, and characters as capitals even without Shift. A
    // capital can be longer than its letter: ß becomes SS and the ﬁ ligature FI, so a label can't
    // be built one character for one.
    const std::pair<KeyEvent, std::string_view> table[] = {
        {press("Ctrl+Alt+Shift", Key::function(10)), "Ctrl+Alt+Shift+F10"},
        {press("", Key::typed(U' ')), "Space"},
        {press("Ctrl+Shift", Key::typed(U's')), "Ctrl+Shift+S"},
        {press("Ctrl", Key::typed(U'm')), "Ctrl+M"},
        {press("", Key::typed(U'\u00DF')), "SS"},
        {press("", Key::typed(U'\uFB01')), "FI"},
        {press("Shift", Key::plain(K::Esc)), "Shift+Esc"},
        {press("Alt", Key::typed(U'\u00E9')), "Alt+\u00C9"},
        {press("", Key::typed(U'i')), "I"},
        {press("", Key::plain(K::PageDown)), "PageDown"},
        {press("Ctrl", Key::plain(K::Backspace)), "Ctrl+Backspace"},
    };
    for (const auto& [event, label] : table) EXPECT_EQ(key_label(event), label);
}

TEST(KeyTable, BesidePanelWidth) {
    // With the panel, 200 - 44 leaves 156 and half of that, 78, is wanted; 100 - 44 leaves 56,
    // where half would be 28 but 44 is wanted. When less than 44 is left, all of it can go: 56 -
    // 44 gives 12, but 55 - 44 leaves 11 and gives 0. Without the panel it is half: 100 - 44 gives
    // 28. A writing width above the total, 44 of 10, gives 0 and must not wrap.
    const struct {
        std::size_t total, writing;
        bool panel;
        std::size_t want;
    } table[] = {
        {100, 44, true, 44},  {200, 44, true, 78}, {50, 44, true, 0},  {29, 10, true, 9},
        {100, 44, false, 28}, {56, 44, true, 12},  {55, 44, true, 0},  {10, 44, true, 0},
        {60, 10, true, 44},   {30, 10, true, 20},  {20, 0, false, 10},
    };
    for (const auto& row : table) {
        EXPECT_EQ(beside_panel_width(row.total, row.writing, row.panel), row.want)
            << row.total << " " << row.writing << " " << row.panel;
    }
}

TEST(Keys, EqualityLettersAndNames) {
    EXPECT_EQ(Key::typed(U'a'), Key::typed(U'a'));
    EXPECT_NE(Key::typed(U'a'), Key::typed(U'A'));
    EXPECT_NE(Key::function(1), Key::function(7));
    // Leftover values in fields that the tag doesn't use must not count, or an Enter made from an
    // earlier key would differ from a plain one.
    Key stale = Key::plain(K::Enter);
    stale.character = U'x';
    stale.number = 3;
    EXPECT_EQ(stale, Key::plain(K::Enter));
    EXPECT_NE(Key::typed(U'a'), Key::plain(K::Enter));
    // `letter()` gives the small letter for either case, and 0 for whatever isn't A to Z.
    EXPECT_EQ(Key::typed(U'Q').letter(), 'q');
    EXPECT_EQ(Key::typed(U'q').letter(), 'q');
    EXPECT_EQ(Key::typed(U'\u0130').letter(), 0) << "dotted capital I is no letter key";
    EXPECT_EQ(Key::typed(U'7').letter(), 0);
    EXPECT_EQ(Key::function(1).letter(), 0);
    // The name leaves out the number, so F7 is just "F" here; the number appears in `key_label`.
    EXPECT_EQ(Key::function(7).name(), "F");
    EXPECT_EQ(Key::plain(K::Esc).name(), "Esc");
}

}  // namespace
}  // namespace qw
