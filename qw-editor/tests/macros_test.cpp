// Macros: the "macros" file read tolerantly and written whole, recording and playing through the
// key handling with one undo step for a playback, and the summary the macros card shows.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

#include "app_fixture.hpp"
#include "key_press.hpp"
#include "qw/commands/macros.hpp"
#include "qw/storage/files.hpp"
#include "writing_fixture.hpp"

namespace qw {
namespace {

using test::press;
using test::read_file;
using test::write_file;
using K = Key::Tag;

// A key press without modifiers that types one character.
KeyEvent ch(char32_t c) {
    return press("", Key::typed(c));
}
KeyEvent ctrl(char32_t c) {
    return press("Ctrl", Key::typed(c));
}

// One key for each code point, so "é" is one key although it takes two bytes in the file.
std::vector<KeyEvent> typed(std::u32string_view text) {
    std::vector<KeyEvent> out;
    for (char32_t c : text) out.push_back(ch(c));
    return out;
}

// ---- The file ----

TEST(MacroFile, KeyLinesReadByTheirPrefixesAndNames) {
    struct Case {
        std::string_view line;
        std::optional<KeyEvent> key;
    };
    // Modifier prefixes may come in any order and repeat. After "char:" there must be exactly one
    // character, which may be a colon itself. Key names match in case, so "enter" is refused, and
    // "C-x" fails because a bare "x" is neither a name nor a "char:" key. A function number may
    // carry a plus sign, but 256 is out of range.
    const Case cases[] = {
        {"C-S-char:x", press("Ctrl+Shift", Key::typed(U'x'))},
        {"S-C-char:x", press("Ctrl+Shift", Key::typed(U'x'))},
        {"A-A-char:q", press("Alt", Key::typed(U'q'))},
        {"F12", press("", Key::function(12))},
        {"F+7", press("", Key::function(7))},
        {"F0", press("", Key::function(0))},
        {"S-Tab", press("Shift", K::Tab)},
        {"PageDown", press("", K::PageDown)},
        {"char:é", press("", Key::typed(U'é'))},
        {"char::", press("", Key::typed(U':'))},
        {"C-x", std::nullopt},
        {"F256", std::nullopt},
        {"F", std::nullopt},
        {"F1x", std::nullopt},
        {"char:", std::nullopt},
        {"char:ab", std::nullopt},
        {"x", std::nullopt},
        {"enter", std::nullopt},
        {"C-", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_macro_key_line(c.line), c.key) << c.line;
}

TEST(MacroFile, MacroLinesStartNamesAndKeysOutsideOneAreIgnored) {
    const MacroTable table = MacroStore::parse(
        "char:a\n"          // before any macro line
        "macro w\r\n"       // "\r" before "\n" dropped
        "char:o\n"
        "Enter\r\n"
        "\n"
        "x\n"
        "macro é and the rest\n"
        "char:1\n"
        "macro \n"          // no current name
        "char:z\n"
        "macro w\n"         // w afresh
        "S-char:W\n"
        "char:m");          // a last line without its "\n"
    // Only two macros come out. "char:a" stands before any macro line and "char:z" follows one
    // without a name, so both are dropped. The name is the first character after "macro ", and the
    // second "macro w" starts w again instead of adding to it.
    const MacroTable expected = {
        {U'w', {press("Shift", Key::typed(U'W')), ch(U'm')}},
        {U'é', {ch(U'1')}},
    };
    EXPECT_EQ(table, expected);
}

// Runs real key presses through an App with the macros flag on and a config folder of its own.
// Tests write the macros file before they make the App that is to play from it.
class Macros : public test::PieceTest {
  protected:
    void SetUp() override {
        test::PieceTest::SetUp();
        ::setenv("QW_FLAGS", "macros", 1);
    }
    void TearDown() override {
        // Cleared here too, because a test that stops early on a failed ASSERT would leave the
        // write failure on for the next one.
        inject_atomic_write_failure(AtomicWriteStep::None, 0);
        ::unsetenv("QW_FLAGS");
        test::PieceTest::TearDown();
    }

    // An app on a document without a file, with the cursor at the end of the last paragraph, so
    // that typed or played text is appended: {"Start"} puts it at paragraph 0, offset 5.
    static App app_of(std::vector<std::string> paragraphs) {
        std::vector<Paragraph> paras;
        for (const std::string& t : paragraphs) paras.push_back(test::para(ParagraphKind::Body, t));
        App app(test::doc_of("", std::move(paras)), std::nullopt);
        app.set_cursor(app.doc.paragraphs.size() - 1,
                       app.paragraph_text(app.doc.paragraphs.size() - 1).size());
        return app;
    }

    // Only the answer to the last key is returned; those to the keys before it are lost.
    static DesktopAction send(App& app, const std::vector<KeyEvent>& keys) {
        DesktopAction last;
        for (const KeyEvent& k : keys) last = app.handle_key(k);
        return last;
    }

    static std::vector<std::string> texts(const App& app) {
        std::vector<std::string> out;
        for (const Paragraph& p : app.doc.paragraphs) out.push_back(p.text());
        return out;
    }

    std::filesystem::path macros_file() const { return config / "macros"; }
};

TEST_F(Macros, SavingWritesTheFileFormatAndLoadingGivesItBack) {
    MacroStore store = MacroStore::load();
    ASSERT_EQ(store.path, macros_file());
    store.macros[U'w'] = {press("Shift", Key::typed(U'W')), ch(U'm'), press("", K::Enter)};
    ASSERT_TRUE(store.save());
    // Each macro is its name line followed by one line for each key, in the order pressed.
    EXPECT_EQ(read_file(macros_file()), "macro w\nS-char:W\nchar:m\nEnter\n");

    store.macros[U'1'] = {press("Ctrl+Alt+Shift", Key::function(10)), press("", K::Esc),
                          ch(U'é')};
    ASSERT_TRUE(store.save());
    const MacroStore again = MacroStore::load();
    EXPECT_EQ(again.macros, store.macros);
    // Each save writes the whole table, so w is there again, after 1 because macros go in order of
    // their names. Modifiers are written as C, A, S.
    EXPECT_EQ(read_file(macros_file()),
              "macro 1\nC-A-S-F10\nEsc\nchar:é\nmacro w\nS-char:W\nchar:m\nEnter\n");
}

TEST_F(Macros, WithoutAConfigFolderNothingIsWrittenAndTheSaveCounts) {
    ::unsetenv("QW_CONFIG_DIR");
    ::unsetenv("HOME");
    MacroStore store = MacroStore::load();
    EXPECT_FALSE(store.path);
    store.macros[U'a'] = {ch(U'a')};
    // Having nowhere to save is not a failure: the path is empty, and save() returns true without
    // writing.
    EXPECT_TRUE(store.save());
}

TEST_F(Macros, AFailedSaveKeepsTheMacroForTheRunAndTheOldFileWhole) {
    const std::string old_file = "macro a\nchar:A\nmacro b\nchar:B\n";
    write_file(macros_file(), old_file);
    App app = app_of({""});
    // The failure strikes while the new text is being written, before it could take the old file's
    // place.
    inject_atomic_write_failure(AtomicWriteStep::Write, ENOSPC);
    // Ctrl+K opens the macro screen, "+" asks for a name and "w" gives it; the keys after that are
    // recorded while they also act on the document.
    send(app, {ctrl(U'k'), ch(U'+'), ch(U'w')});
    send(app, typed(U"Hi"));
    // The second Ctrl+K ends the recording, and that is when the file is saved.
    send(app, {ctrl(U'k')});
    EXPECT_EQ(app.status, "Macro kept for now, but couldn't be saved: No space left on device");
    EXPECT_EQ(read_file(macros_file()), old_file);
    EXPECT_FALSE(std::filesystem::exists(macros_file().string() + ".writing"));

    inject_atomic_write_failure(AtomicWriteStep::None, 0);
    // The new macro plays from the table in memory: the first "Hi" was typed while recording,
    // Enter opens a paragraph, and playing adds the second.
    send(app, {press("", K::Enter), ctrl(U'k'), ch(U'w')});
    EXPECT_EQ(texts(app), (std::vector<std::string>{"Hi", "Hi"}));
}

// ---- Recording and playing ----

TEST_F(Macros, RecordingSavesUnderItsNameAndSaysHowToPlayIt) {
    App app = app_of({""});
    send(app, {ctrl(U'k'), ch(U'+')});
    EXPECT_TRUE(app.screen.is<Screen::MacroName>());
    send(app, {ch(U'7')});
    EXPECT_EQ(app.status, "Recording macro 7: do what you want it to repeat, then Ctrl+K to stop");
    send(app, typed(U"Hello"));
    send(app, {ctrl(U'k')});
    // Five keys: neither the name nor the Ctrl+K that stops the recording is counted.
    EXPECT_EQ(app.status, "Saved macro 7 (5 keys)  ·  Play it (Ctrl+K, then 7)");
    EXPECT_FALSE(app.recording);
    EXPECT_EQ(read_file(macros_file()), "macro 7\nchar:H\nchar:e\nchar:l\nchar:l\nchar:o\n");

    // The first Enter goes into the document; the one after Ctrl+K does on the macro screen what
    // "+" does.
    send(app, {press("", K::Enter), ctrl(U'k'), press("", K::Enter), ch(U'W')});
    EXPECT_EQ(app.status,
              "Recording macro W: do what you want it to repeat, then Ctrl+K to stop");
    // Messages show the name as a capital, but a letter is kept in lower case, so W and w are the
    // same macro.
    EXPECT_EQ(app.recording_macro_name, U'w');
}

TEST_F(Macros, TheMacroKeyPlaysByLetterInEitherCaseOrSaysThereIsNone) {
    write_file(macros_file(), "macro a\nchar:a\n");
    App app = app_of({""});
    // The macro is stored under "a"; the capital finds it and still types the recorded small
    // letter.
    send(app, {ctrl(U'k'), ch(U'A')});
    EXPECT_TRUE(app.screen.is<Screen::Writing>());
    send(app, {ctrl(U'k'), ch(U'a')});
    EXPECT_EQ(texts(app), (std::vector<std::string>{"aa"}));

    send(app, {ctrl(U'k'), ch(U'q')});
    EXPECT_EQ(app.status, "No macro Q  ·  Record one (Ctrl+K, then +)");
    // Any other key only closes the screen.
    send(app, {ctrl(U'k'), ch(U'!')});
    EXPECT_TRUE(app.screen.is<Screen::Writing>());
    EXPECT_EQ(texts(app), (std::vector<std::string>{"aa"}));
    // Tab can't be a name: it closes the name screen and no recording begins.
    send(app, {ctrl(U'k'), ch(U'+'), press("", K::Tab)});
    EXPECT_FALSE(app.recording);
    EXPECT_TRUE(app.screen.is<Screen::Writing>());
}

TEST_F(Macros, RecordingUnderAUsedNameReplacesTheMacro) {
    write_file(macros_file(), "macro x\nchar:o\nchar:l\nchar:d\n");
    App app = app_of({""});
    send(app, {ctrl(U'k'), ch(U'+'), ch(U'x'), ch(U'n'), ctrl(U'k')});
    // The new recording takes the place of the three old keys rather than adding to them.
    EXPECT_EQ(app.macro_table.macros.at(U'x'), std::vector<KeyEvent>{ch(U'n')});
    EXPECT_EQ(read_file(macros_file()), "macro x\nchar:n\n");
}

TEST_F(Macros, APlaybackIsTakenBackByOneUndo) {
    write_file(macros_file(), "macro h\nchar:H\nchar:e\nchar:l\nchar:l\nchar:o\nEnter\n"
                              "macro i\nchar:H\nchar:i\n");
    App app = app_of({"Start"});
    const std::size_t depth = app.undo_stack.size();
    send(app, {ctrl(U'k'), ch(U'h')});
    EXPECT_EQ(texts(app), (std::vector<std::string>{"StartHello", ""}));
    // Six keys, one of them a new paragraph, leave a single undo record.
    EXPECT_EQ(app.undo_stack.size(), depth + 1);
    EXPECT_TRUE(app.modified);
    send(app, {ctrl(U'z')});
    EXPECT_EQ(texts(app), (std::vector<std::string>{"Start"}));
    EXPECT_EQ(app.cursor, (Position{0, 5}));

    // Typing alone adds the one record typing would.
    send(app, {ctrl(U'k'), ch(U'i')});
    EXPECT_EQ(texts(app), (std::vector<std::string>{"StartHi"}));
    // The undo brought the stack back to its old depth, so this is again one record more, of the
    // same kind as for typing by hand.
    EXPECT_EQ(app.undo_stack.size(), depth + 1);
    EXPECT_EQ(app.undo_stack.back().kind, UndoKind::Typing);
}

TEST_F(Macros, QuitAndTheMacroKeysAreSkippedWhenPlayed) {
    // Keys that would quit or open the macro screen stand between the letters. "abc" shows that
    // each is passed over without ending the playback, and the answer none() that no request to
    // quit gets out.
    write_file(macros_file(),
               "macro q\nchar:a\nC-char:q\nA-F4\nchar:b\nC-F10\nA-F10\nC-char:K\nchar:c\n");
    App app = app_of({""});
    const DesktopAction answer = send(app, {ctrl(U'k'), ch(U'q')});
    EXPECT_EQ(answer, DesktopAction::none());
    EXPECT_EQ(texts(app), (std::vector<std::string>{"abc"}));
    EXPECT_TRUE(app.screen.is<Screen::Writing>());
}

TEST_F(Macros, ARecordedCtrlShiftKStopsTheRecordingAndIsKept) {
    App app = app_of({""});
    send(app, {ctrl(U'k'), ch(U'+'), ch(U'k'), ch(U'z'), press("Ctrl", Key::typed(U'K'))});
    EXPECT_FALSE(app.recording);
    // Ctrl with a capital K ends the recording but stays in it as the last key, unlike the plain
    // Ctrl+K. Playback passes over it, so the text is one z typed and one z played, with no screen
    // left open.
    EXPECT_EQ(app.macro_table.macros.at(U'k'),
              (std::vector<KeyEvent>{ch(U'z'), press("Ctrl", Key::typed(U'K'))}));
    send(app, {ctrl(U'k'), ch(U'k')});
    EXPECT_EQ(texts(app), (std::vector<std::string>{"zz"}));
    EXPECT_TRUE(app.screen.is<Screen::Writing>());
}

TEST_F(Macros, AMacroThatReachesItsOwnKeyPlaysOnce) {
    // A first app is used just to find how far down the "Macros…" row lies in the command menu, so
    // the macro below doesn't depend on the menu's present order.
    App probe = app_of({""});
    send(probe, {press("Ctrl+Shift", Key::typed(U'P'))});
    ASSERT_TRUE(probe.menu);
    std::size_t downs = 0;
    bool found = false;
    for (std::size_t i = 0; i < probe.menu->entries.size(); ++i) {
        if (probe.menu->entries[i].label == "Macros…") {
            downs = i >= probe.menu->selected ? i - probe.menu->selected : 0;
            found = true;
        }
    }
    ASSERT_TRUE(found);
    // The macro types x, walks the menu to the macro screen, presses its own name and types y. If
    // that key played it again, more than one x would appear.
    std::string file = "macro r\nchar:x\nC-S-char:P\n";
    for (std::size_t i = 0; i < downs; ++i) file += "Down\n";
    file += "Enter\nchar:r\nchar:y\n";
    write_file(macros_file(), file);

    App app = app_of({""});
    send(app, {ctrl(U'k'), ch(U'r')});
    EXPECT_EQ(texts(app), (std::vector<std::string>{"xy"}));
    EXPECT_TRUE(app.screen.is<Screen::Writing>());
    // The mark must be cleared when the playback ends, or later ones would be turned away like the
    // inner one.
    EXPECT_FALSE(app.playing_macro);
}

TEST_F(Macros, AKeyThatOpensAPieceEndsThePlaybackWithItsOpen) {
    write_file(writing / "Other.qw", "Other\n");
    write_file(writing / "Piece.qw", "Start\n");
    App app = open(writing / "Piece.qw");
    // Opened once by hand to learn which row holds the other piece and which is selected at first;
    // Esc then closes the list.
    send(app, {ctrl(U'o')});
    ASSERT_TRUE(app.menu);
    std::optional<std::size_t> row;
    for (std::size_t i = 0; i < app.menu->entries.size(); ++i)
        if (app.menu->entries[i].label.starts_with("Other")) row = i;
    ASSERT_TRUE(row);
    const std::size_t from = app.menu->selected;
    send(app, {press("", K::Esc)});
    std::string file = "macro o\nC-char:o\n";
    // At most one of the two loops adds lines: from row 1 to row 3 gives two Downs, from row 1 to
    // row 0 one Up.
    for (std::size_t i = from; i < *row; ++i) file += "Down\n";
    for (std::size_t i = *row; i < from; ++i) file += "Up\n";
    file += "Enter\nchar:z\n";
    write_file(macros_file(), file);
    // This app was made before the file was written, so its table is read again here.
    app.macro_table = MacroStore::load();
    app.screen = Screen::Writing{};

    const DesktopAction answer = send(app, {ctrl(U'k'), ch(U'o')});
    // The app doesn't open the piece itself but hands the request to its caller. The playback must
    // stop there: playing on would lose this answer under that of the next key, and the z would
    // land in the piece being left.
    EXPECT_EQ(answer, DesktopAction::open(writing / "Other.qw"));
    EXPECT_EQ(texts(app), (std::vector<std::string>{"Start"}));
}

// ---- The summary ----

TEST(MacroSummary, TheTypedCharactersUpToFortyOrTheCount) {
    std::vector<KeyEvent> hello = typed(U"Hello");
    hello.push_back(press("", K::Enter));
    // Enter is shown as an arrow among the characters and counts as a key.
    EXPECT_EQ(macro_summary(hello), "“Hello↵” (6 keys)");
    // With no typed characters there is nothing to quote, so the count stands alone.
    EXPECT_EQ(macro_summary({press("", K::Left), press("", K::Up), press("", K::Right)}),
              "3 keys");
    const std::vector<KeyEvent> fifty(50, ch(U'a'));
    // The quotation stops at 40 characters, without a mark that it was cut, while the count still
    // covers all 50.
    EXPECT_EQ(macro_summary(fifty), "“" + std::string(40, 'a') + "” (50 keys)");
    // Characters pressed with Ctrl or Alt are commands, not text, so they are counted but not
    // quoted; Tab isn't quoted either.
    EXPECT_EQ(macro_summary({ctrl(U'b'), press("Alt", Key::typed(U'x')), ch(U'é'),
                             press("", K::Tab)}),
              "“é” (4 keys)");
    EXPECT_EQ(macro_summary({}), "0 keys");
}

}  // namespace
}  // namespace qw
