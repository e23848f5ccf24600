// The command dispatcher: the lock guard, the setting cycles, the layout touches as undoable
// changes, names for new pieces, an earlier version's keys and leaving.
#include <gtest/gtest.h>

#include <cstdlib>

#include "key_press.hpp"
#include "qw/app.hpp"
#include "qw/edit/protocol.hpp"
#include "qw/edit/todays_date.hpp"
#include "writing_fixture.hpp"

namespace qw {
namespace {

using T = Command::Tag;
using test::press;
using test::write_file;

// An empty preset leaves the "preset" key out of the metadata altogether, so the app sees an unset
// preset and not a blank one.
Document doc_of(std::string_view preset, std::string_view text = "Some words.") {
    Document doc;
    doc.paragraphs.push_back(Paragraph::make(ParagraphKind::Body, text));
    if (!preset.empty()) doc.metadata["preset"] = std::string(preset);
    return doc;
}

// There is no file behind this app. The tests read changed settings straight from app.settings, so
// saves_settings is turned off before any command runs.
App app_of(std::string_view preset, std::string_view text = "Some words.") {
    App app(doc_of(preset, text), std::nullopt);
    app.saves_settings = false;
    return app;
}

// An absent key gives nullopt, while a key with an empty value gives an empty string. The undo
// checks depend on that difference: taking back a first change must remove the key, not blank it.
std::optional<std::string> meta(const App& app, const char* key) {
    const auto it = app.doc.metadata.find(key);
    if (it == app.doc.metadata.end()) return std::nullopt;
    return it->second;
}

// Null means either that no prompt is open or that the open one is of another kind. The pointer
// looks into app.screen, so fetch it again after each command that may replace the screen.
const Field* prompt_field(const App& app, FieldKind kind) {
    const auto* f = app.screen.get<Screen::Field>();
    if (f == nullptr || f->kind != kind) return nullptr;
    return &f->field;
}

using DispatcherTest = test::PieceTest;

// Everything a command could change, for comparing before and after.
std::string state_of(const App& app) {
    // Everything goes into one string so that a single comparison covers it and a failure prints
    // both sides. The menu and undo stacks are counted, not compared entry by entry.
    std::string s = app.doc.to_text();
    s += "|" + std::to_string(app.screen.number()) + "|" + app.status.value_or("-");
    s += "|" + std::to_string(app.menu.has_value()) + std::to_string(app.menu_stack.size());
    s += "|" + app.settings.updates + app.settings.text_size + app.settings.flourish;
    s += std::to_string(app.settings.usage) + std::to_string(app.settings.slips);
    s += "|" + std::to_string(app.update_check_requested) +
         std::to_string(app.choose_folder_requested) + std::to_string(app.bring_in_requested);
    s += "|" + std::to_string(app.modified) + std::to_string(app.undo_stack.size());
    s += "|" + std::to_string(app.cursor.paragraph) + ":" + std::to_string(app.cursor.offset);
    s += "|" + std::to_string(app.anchor.has_value()) + std::to_string(app.shortcuts_shown) +
         std::to_string(app.reveal_codes) + std::to_string(app.swallow_save_answers);
    return s;
}

// Each lock stage gets a freshly opened app, and every command must come back with no desktop
// action and leave state_of unchanged.
TEST_F(DispatcherTest, NoCommandRunsWhileTheLockIsNotOpen) {
    write_file(writing / "Locked.qw", "% preset: demy\nWords here\n");
    for (const LockState::Stage stage : {LockState::Stage::Locked, LockState::Stage::Checking}) {
        App app = open(writing / "Locked.qw");
        app.set_cursor(0, 5);
        // The typing comes before the stage is changed, so the app already holds fresh words that
        // a command could disturb.
        type(app, "more ");
        app.lock_state.stage = stage;
        // Taken once for each stage and never refreshed: if one command leaks a change, the ones
        // after it fail too, so the first failure names the culprit.
        const std::string before = state_of(app);
        // Walking the tags by number up to tag_count brings a newly added command under this check
        // without a list to keep up to date.
        for (std::size_t tag = 0; tag < Command::tag_count; ++tag) {
            const Command command{static_cast<T>(tag)};
            EXPECT_EQ(app.run_command(command), DesktopAction::none()) << command.to_text();
            EXPECT_EQ(state_of(app), before) << command.to_text();
        }
    }
}

// Updates go two steps forward and two back: off, betas, off, on. Text size is then tried where it
// can't change, at its top end, and from a value that is no known size.
TEST_F(DispatcherTest, TheUpdatesAndTextSizeCycles) {
    App app = app_of("demy");
    const auto run = [&](T tag) {
        (void)app.run_command(Command::plain(tag));
        return app.settings.updates;
    };
    // The first step gives "off", so the app starts from the same place as "on", which the last
    // step back returns to.
    EXPECT_EQ(run(T::NextUpdates), "off");
    EXPECT_EQ(run(T::NextUpdates), "betas");
    EXPECT_EQ(app.status, "Updates: betas, the newest of all, arriving by themselves");
    EXPECT_EQ(run(T::PrevUpdates), "off");
    EXPECT_EQ(run(T::PrevUpdates), "on");
    EXPECT_EQ(app.status, "Updates: stable versions, arriving by themselves");

    // Clearing the message left by the updates cycle lets the check below prove that BiggerText
    // itself says nothing while the app isn't zoomable.
    app.status.reset();
    (void)app.run_command(Command::plain(T::BiggerText));
    EXPECT_EQ(app.settings.text_size, "");
    EXPECT_FALSE(app.status);
    app.zoomable = true;
    // At the top of the range the size stays put and doesn't wrap round, but the status line is
    // still written, so the key press gets an answer.
    app.settings.text_size = "largest";
    (void)app.run_command(Command::plain(T::BiggerText));
    EXPECT_EQ(app.settings.text_size, "largest");
    EXPECT_EQ(app.status, "Text: largest  ·  Bigger (Ctrl+=)  ·  Smaller (Ctrl+-)");
    // An unknown size doesn't block the command: one step down from "odd" lands on "smaller".
    app.settings.text_size = "odd";
    (void)app.run_command(Command::plain(T::SmallerText));
    EXPECT_EQ(app.settings.text_size, "smaller");
}

TEST_F(DispatcherTest, OrnamentCyclesAreUndoableChanges) {
    // A before of nullopt means the key is unset, so the step has to start from what the preset
    // uses by itself.
    struct Case {
        const char* preset;
        T command;
        const char* key;
        std::optional<std::string> before;
        const char* after;
    };
    // For a journal, an unset ornament and the unknown "zz" both step to "leaves", so a value that
    // isn't recognised counts as unset. A stored "none" is a real place in the cycle and steps on
    // to "fleuron".
    const Case cases[] = {
        {"journal", T::NextChapterOrnament, "chapter_ornament", std::nullopt, "leaves"},
        {"journal", T::NextChapterOrnament, "chapter_ornament", "none", "fleuron"},
        {"journal", T::NextChapterOrnament, "chapter_ornament", "zz", "leaves"},
        {"article", T::NextBreakOrnament, "breaks", std::nullopt, "rule"},
        {"demy", T::NextBreakOrnament, "breaks", "rule", "none"},
    };
    for (const Case& c : cases) {
        App app = app_of(c.preset);
        // Written straight into the metadata, past the undo stack, so the one undo below can only
        // take back the command.
        if (c.before) app.doc.metadata[c.key] = *c.before;
        (void)app.run_command(Command::plain(c.command));
        EXPECT_EQ(meta(app, c.key), c.after) << c.preset << " " << c.before.value_or("unset");
        EXPECT_TRUE(app.modified);
        undo(app);
        // The exact earlier value must return: no key at all for the nullopt cases, and even the
        // unknown "zz" as it stood.
        EXPECT_EQ(meta(app, c.key), c.before);
    }
    // The wording is checked on a fresh app with no undo after the command. For a journal the
    // message speaks of entries.
    App journal = app_of("journal");
    (void)journal.run_command(Command::plain(T::NextChapterOrnament));
    EXPECT_EQ(journal.status, "Between entries: a pair of leaves  ·  Undo (Ctrl+Z)");
}

// With nothing stored, the first press gives 3, so an unset demy book counts as 2. From there 3
// goes to 1 and 1 goes to 2, which closes the circle.
TEST_F(DispatcherTest, DropCapitalsStepTwoThreeOne) {
    App app = app_of("demy");
    (void)app.run_command(Command::plain(T::ToggleDropCaps));
    EXPECT_EQ(meta(app, "dropcaps"), "3");
    EXPECT_EQ(app.status, "Chapters now open with a drop capital 3 lines deep  ·  Undo (Ctrl+Z)");
    undo(app);
    EXPECT_FALSE(meta(app, "dropcaps"));
    // Redo puts the 3 back, so the next press starts from a stored value and not from the unset
    // one.
    redo(app);
    (void)app.run_command(Command::plain(T::ToggleDropCaps));
    EXPECT_EQ(meta(app, "dropcaps"), "1");
    EXPECT_EQ(app.status, "Chapters now open with a raised initial  ·  Undo (Ctrl+Z)");
    (void)app.run_command(Command::plain(T::ToggleDropCaps));
    EXPECT_EQ(meta(app, "dropcaps"), "2");
}

// Picking a flourish can write to two places: the settings, for pieces started later, and the open
// piece's chapter_ornament. A book takes both; a manuscript takes only the setting, and the status
// line says which happened.
TEST_F(DispatcherTest, TheDefaultFlourish) {
    App book = app_of("demy");
    (void)book.run_command(Command::with_index(T::PickFlourish, 6));
    EXPECT_EQ(book.status,
              "Flourish: none, in this book and the ones you start  ·  Undo here (Ctrl+Z)");
    EXPECT_EQ(meta(book, "chapter_ornament"), "none");
    EXPECT_EQ(book.settings.flourish, "none");

    App manuscript = app_of("a4-manuscript");
    (void)manuscript.run_command(Command::with_index(T::PickFlourish, 6));
    EXPECT_EQ(manuscript.status, "Flourish: none, in the books you start");
    EXPECT_FALSE(meta(manuscript, "chapter_ornament"));
    // Only the settings changed, so the piece must not count as modified or gain an undo step that
    // would appear to do nothing.
    EXPECT_FALSE(manuscript.modified);
    EXPECT_TRUE(manuscript.undo_stack.empty());

    (void)book.run_command(Command::with_index(T::PickFlourish, 0));
    EXPECT_EQ(book.status,
              "Flourish: ❦, a floral heart, in this book and the ones you start  ·  Undo here "
              "(Ctrl+Z)");
    // Past the ornaments: nothing at all.
    const std::string before = book.settings.flourish;
    (void)book.run_command(Command::with_index(T::PickFlourish, 7));
    // Index 6 was accepted above as "none", so 7 is the first one past the end. The value to keep
    // is the one index 0 has just set.
    EXPECT_EQ(book.settings.flourish, before);
}

// All four commands run on a screenplay, whichever kind of piece the setting suits, and each must
// give the same refusal. Comparing the whole metadata also catches a change to some other key.
TEST_F(DispatcherTest, APieceWrittenByANewerVersionTakesNoSetting) {
    for (const T tag :
         {T::NextChapterOrnament, T::ToggleDropCaps, T::ToggleSceneNumbers, T::NextBreakOrnament}) {
        App app = app_of("bbc-screenplay");
        app.newer_format = true;
        const Metadata before = app.doc.metadata;
        (void)app.run_command(Command::plain(tag));
        EXPECT_EQ(app.doc.metadata, before);
        EXPECT_FALSE(app.modified);
        EXPECT_TRUE(app.undo_stack.empty());
        EXPECT_EQ(
            app.status,
            "Written by a newer Quenwick: update to change it  ·  Save a copy (Ctrl+Shift+S)");
    }
    App book = app_of("demy");
    // An unreadable part is a separate reason to refuse, with its own message, and it stops
    // PickFlourish from marking the book as modified.
    book.unreadable = true;
    (void)book.run_command(Command::with_index(T::PickFlourish, 1));
    EXPECT_EQ(book.status,
              "Part of this file can't be read, so it's left as it is: Save a copy (Ctrl+Shift+S) "
              "to work on it");
    EXPECT_FALSE(book.modified);
}

// Switching off stores "off" and doesn't remove the key, so the piece records the choice either
// way.
TEST_F(DispatcherTest, SceneNumbersGoOnAndOff) {
    App app = app_of("bbc-screenplay");
    (void)app.run_command(Command::plain(T::ToggleSceneNumbers));
    EXPECT_EQ(meta(app, "scenenumbers"), "on");
    EXPECT_EQ(app.status, "Scene numbers on: they print in both margins (Ctrl+L to see)");
    (void)app.run_command(Command::plain(T::ToggleSceneNumbers));
    EXPECT_EQ(meta(app, "scenenumbers"), "off");
    EXPECT_EQ(app.status, "Scene numbers off");
}

TEST_F(DispatcherTest, NamesForNewPiecesAndCopies) {
    // This file takes the plain name, so the suggestion for preset 1 has to move on to "Untitled
    // novel 2".
    write_file(writing / "Untitled novel.qw", "x\n");
    App app = app_of("demy");
    // Opens the prompt for one preset and returns the suggested name. With the anchor at 0 and the
    // cursor at the end the whole name is selected, so typing replaces it.
    const auto suggested = [&](std::size_t preset) -> std::string {
        (void)app.run_command(Command::with_index(T::NewDocumentAs, preset));
        const Field* f = prompt_field(app, FieldKind::NewDocument);
        if (f == nullptr) return "no prompt";
        EXPECT_EQ(f->anchor, 0u);
        EXPECT_EQ(f->cursor, f->text.size());
        EXPECT_EQ(app.new_piece_preset, preset);
        return f->text;
    };
    EXPECT_EQ(suggested(1), "Untitled novel 2");
    EXPECT_EQ(suggested(3), "Untitled screenplay");
    EXPECT_EQ(suggested(7), "Journal");
    EXPECT_EQ(suggested(8), "Untitled book of poems");
    // The expected date comes from the function that supplies today's date elsewhere, so the test
    // holds on any day.
    EXPECT_EQ(suggested(4), "Letter " + todays_date_text());
    // The last prompt is still open here. Going back to the writing screen first shows that index
    // 9, past the presets, opens nothing.
    app.screen = Screen::Writing{};
    (void)app.run_command(Command::with_index(T::NewDocumentAs, 9));
    EXPECT_TRUE(app.screen.is<Screen::Writing>());

    (void)app.run_command(Command::plain(T::NewDocument));
    const Field* empty = prompt_field(app, FieldKind::NewDocument);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text, "");
    EXPECT_FALSE(empty->anchor);
    // The prompts above set a preset; a plain new document must not inherit it.
    EXPECT_FALSE(app.new_piece_preset);

    App blank = app_of("demy");
    // A title of nothing but spaces counts as no title, so the copy is called "Untitled" with the
    // date. Below, "  Snow " is trimmed to "Snow".
    blank.doc.metadata["title"] = "   ";
    (void)blank.run_command(Command::plain(T::SaveCopy));
    ASSERT_NE(prompt_field(blank, FieldKind::SaveCopy), nullptr);
    EXPECT_EQ(prompt_field(blank, FieldKind::SaveCopy)->text, "Untitled, " + todays_date_text());
    EXPECT_EQ(blank.folder_purpose, FieldKind::SaveCopy);
    blank.doc.metadata["title"] = "  Snow ";
    (void)blank.run_command(Command::plain(T::SaveCopy));
    EXPECT_EQ(prompt_field(blank, FieldKind::SaveCopy)->text, "Snow, " + todays_date_text());
}

// The flag file_dialogs picks the route: without it the command opens a text prompt, and with it
// the command only raises a request and leaves the writing screen in place.
TEST_F(DispatcherTest, ChooseFolderAsksTheShellOrOpensThePrompt) {
    ::setenv("QW_WRITING_DIR", (home / "Writing").c_str(), 1);
    App app = app_of("demy");
    (void)app.run_command(Command::plain(T::ChooseFolder));
    const Field* f = prompt_field(app, FieldKind::WritingFolder);
    ASSERT_NE(f, nullptr);
    // The folder lies under the home directory, so the prompt shows it shortened with a tilde.
    EXPECT_EQ(f->text, "~/Writing");
    App desktop = app_of("demy");
    desktop.file_dialogs = true;
    (void)desktop.run_command(Command::plain(T::ChooseFolder));
    EXPECT_TRUE(desktop.choose_folder_requested);
    EXPECT_TRUE(desktop.screen.is<Screen::Writing>());
}

TEST_F(DispatcherTest, SelectAllAndGoto) {
    Document doc = doc_of("demy", "One.");
    doc.paragraphs.push_back(Paragraph::make(ParagraphKind::Body, "Two and more."));
    App app(std::move(doc), std::nullopt);
    (void)app.run_command(Command::plain(T::SelectAll));
    EXPECT_EQ(app.anchor, (Position{0, 0}));
    // The last paragraph, "Two and more.", is 13 characters long, so the selection ends just after
    // its full stop.
    EXPECT_EQ(app.cursor, (Position{1, 13}));
    (void)app.run_command(Command::with_index(T::Goto, 99));
    EXPECT_FALSE(app.anchor);
    // There are two paragraphs, so 99 is brought down to the last one, index 1, and the cursor
    // lands at its start with the selection dropped.
    EXPECT_EQ(app.cursor, (Position{1, 0}));
    EXPECT_TRUE(app.jump_to_cursor);
}

TEST_F(DispatcherTest, AnEarlierVersionIsOnlyForReading) {
    App app = app_of("demy", "As it was.");
    // While an earlier version is on show, the app holding the current writing waits inside
    // writing_app. Whether that pointer is set tells the test which of the two is on screen.
    app.writing_app = std::make_unique<App>(app_of("demy", "As it is now."));
    app.earlier_version = "yesterday at 3pm";
    // A true result means the key was dealt with here and goes no further; false lets it through
    // to its usual handling. A typed letter is caught and answered with the explanation, so the
    // old text stays as it was.
    auto handled = app.reading_version_key(press("", Key::typed(U'x')));
    ASSERT_TRUE(handled);
    EXPECT_EQ(app.status,
              "This is how it was yesterday at 3pm, just for reading  ·  Keep a passage (select, "
              "then Ctrl+C)  ·  Back (Esc)");
    EXPECT_EQ(app.doc.paragraphs[0].text(), "As it was.");
    // Copying and extending a selection are let through, because keeping a passage is what the
    // message offers.
    EXPECT_FALSE(app.reading_version_key(press("Ctrl", Key::typed(U'c'))));
    EXPECT_FALSE(app.reading_version_key(press("Shift", Key::Tag::Right)));

    // With a selection, Esc takes two presses: the first only drops the selection, the second goes
    // back to the current writing.
    app.anchor = Position{0, 0};
    app.cursor = Position{0, 2};
    EXPECT_TRUE(app.reading_version_key(press("", Key::Tag::Esc)));
    EXPECT_FALSE(app.anchor);
    EXPECT_TRUE(app.writing_app);
    EXPECT_TRUE(app.reading_version_key(press("", Key::Tag::Esc)));
    EXPECT_FALSE(app.writing_app);
    EXPECT_EQ(app.doc.paragraphs[0].text(), "As it is now.");
    EXPECT_EQ(app.status,
              "Back to your writing  ·  Paste what you copied (Ctrl+V)  ·  Anything earlier "
              "(Ctrl+Shift+B)");
    // Once back, Esc is an ordinary key again and this handler leaves it alone.
    EXPECT_FALSE(app.reading_version_key(press("", Key::Tag::Esc)));
}

// Three ways to quit: words that can't be kept hold the program open with a message, a piece with
// nothing unsaved quits at once, and unsaved words with autosave off bring up the closing screen.
TEST_F(DispatcherTest, QuitLeavesOnlyWhenTheWordsAreSafe) {
    // Words on the start screen with no folder that can be made: the program stays.
    write_file(root / "plain", "");
    ::setenv("QW_WRITING_DIR", (root / "plain" / "w").c_str(), 1);
    ::setenv("QW_DATA_DIR", (root / "plain" / "d").c_str(), 1);
    App home = App::home();
    home.screen = Screen::Writing{};
    type(home, "Words");
    EXPECT_EQ(home.run_command(Command::plain(T::Quit)), DesktopAction::none());
    EXPECT_EQ(home.status,
              "These words couldn't be kept anywhere: Save a copy (Ctrl+Shift+S) somewhere that "
              "works");
    ::setenv("QW_WRITING_DIR", writing.c_str(), 1);
    ::setenv("QW_DATA_DIR", data.c_str(), 1);

    write_file(writing / "Leave.qw", "Words\n");
    App piece = open(writing / "Leave.qw");
    EXPECT_EQ(piece.run_command(Command::plain(T::Quit)), DesktopAction::quit());
    // With autosave off, the "!" typed below stays unsaved, so Quit has to ask before it leaves.
    piece.settings.autosave = false;
    piece.set_cursor(0, 5);
    type(piece, "!");
    EXPECT_EQ(piece.run_command(Command::plain(T::Quit)), DesktopAction::none());
    EXPECT_TRUE(piece.screen.is<Screen::Closing>());
}

}  // namespace
}  // namespace qw
