// Key scripts through App::handle_key over small pieces: the lock, the writing screen's own keys,
// the menus' keys, the printed page and its visits, autosave before a key and the paste record.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app_fixture.hpp"
#include "key_press.hpp"
#include "qw/analytics/session.hpp"
#include "qw/edit/clipboard.hpp"
#include "qw/storage/open.hpp"
#include "qw/storage/text.hpp"
#include "qw/tools/scrapbook.hpp"
#include "usage_outbox.hpp"
#include "writing_fixture.hpp"

namespace qw {
namespace {

using namespace std::chrono_literals;
using test::press;
using test::read_file;
using test::write_file;
using K = Key::Tag;

// No Shift is set whatever the case of `c`, so `ch(U'P')` is a capital P arriving without the
// Shift modifier.
KeyEvent ch(char32_t c) {
    return press("", Key::typed(c));
}
KeyEvent key(K tag) {
    return press("", tag);
}
// The modifiers and the character are independent: `with("Ctrl", U'Q')` carries a capital without
// Shift, and `with("Ctrl+Shift", U'l')` a small letter with it. Both forms are used below, so that
// key meanings can't lean on the case of the letter.
KeyEvent with(std::string_view mods, char32_t c) {
    return press(mods, Key::typed(c));
}
KeyEvent with(std::string_view mods, K tag) {
    return press(mods, tag);
}

// Screen numbers, as Screen::number gives them.
constexpr std::size_t kWriting = 0, kHelp = 2, kMenu = 4, kPage = 11;

// Text only: a paragraph's kind and its emphasis don't show here, so a test about those has to
// look at `kind` and `runs` itself.
std::vector<std::string> texts(const App& app) {
    std::vector<std::string> out;
    for (const Paragraph& p : app.doc.paragraphs) out.push_back(p.text());
    return out;
}

// Offers two kinds of piece: `app_of` builds one in memory from body paragraphs, and
// `piece_on_disk` opens a real file, for tests that read back what was saved. Keys go in through
// `send`, or straight through `handle_key` where the answer to each key matters.
class KeyHandling : public test::PieceTest {
  protected:
    // The environment belongs to the whole process, so a `QW_FLAGS` left set by one test would
    // still be there for the next test run in it.
    void TearDown() override {
        ::unsetenv("QW_FLAGS");
        test::PieceTest::TearDown();
    }

    // An empty `preset` is passed on as it is. The cursor isn't set here, so tests that depend on
    // its place call `set_cursor` themselves.
    static App app_of(std::vector<std::string> paragraphs, std::string_view preset = "") {
        std::vector<Paragraph> paras;
        for (const std::string& t : paragraphs) paras.push_back(Paragraph::make(ParagraphKind::Body, t));
        App app(test::doc_of(preset, std::move(paras)), std::nullopt);
        return app;
    }

    // A piece on disk, opened, its cursor at the end of its one paragraph.
    App piece_on_disk(std::string_view text = "Start") {
        // The line end is added to the file only. The cursor offset is taken from `text`, so
        // "Start" gives offset 5, the end of the paragraph.
        write_file(writing / "Piece.qw", std::string(text) + "\n");
        App app = open(writing / "Piece.qw");
        app.set_cursor(0, text.size());
        return app;
    }

    // Returns the answer to the last key alone, and a default `DesktopAction` for an empty list.
    // No time passes between the keys, so a test about pauses calls `advance` between two sends.
    static DesktopAction send(App& app, const std::vector<KeyEvent>& keys) {
        DesktopAction last;
        for (const KeyEvent& k : keys) last = app.handle_key(k);
        return last;
    }
};

// ---- The lock ----

TEST_F(KeyHandling, ALockedWindowAnswersOnlyEnterAndCtrlQ) {
    App app = piece_on_disk();
    // A switch to another piece is already waiting, so the empty answers below also show that a
    // locked window doesn't carry it out.
    app.switch_to = path_text(writing / "Other.qw");
    app.lock_state.stage = LockState::Stage::Locked;
    // None of these may type, leave the locked stage or start an identity check; all three are
    // looked at after each key, as one key could otherwise hide what another did.
    for (const KeyEvent& k : {with("Ctrl+Shift", U'l'), ch(U'a'), key(K::Esc)}) {
        EXPECT_EQ(app.handle_key(k), DesktopAction::none());
        EXPECT_EQ(texts(app), std::vector<std::string>{"Start"});
        EXPECT_EQ(app.lock_state.stage, LockState::Stage::Locked);
        EXPECT_FALSE(app.identity_check_requested);
    }
    // Enter moves the stage from Locked to Checking and raises the request flag. The answer stays
    // `none`, so the request is found in the app's state and not in the returned action.
    EXPECT_EQ(app.handle_key(key(K::Enter)), DesktopAction::none()) << "never opens a piece";
    EXPECT_EQ(app.lock_state.stage, LockState::Stage::Checking);
    EXPECT_TRUE(app.identity_check_requested);
    // Lowered by hand, as if the request had been picked up. Without this the flag would still be
    // up from the first Enter, and the next check couldn't tell whether the second one asked
    // again.
    app.identity_check_requested = false;
    EXPECT_EQ(app.handle_key(key(K::Enter)), DesktopAction::none());
    EXPECT_FALSE(app.identity_check_requested) << "a second Enter while checking asks nothing";
    EXPECT_EQ(app.lock_state.stage, LockState::Stage::Checking);

    // The stage is set directly, with no identity check, just to get unsaved words into the piece
    // before it is locked again.
    app.lock_state.stage = LockState::Stage::Open;
    type(app, " changed");
    app.lock_state.stage = LockState::Stage::Locked;
    ASSERT_TRUE(app.modified);
    // Quitting works from the locked stage and must not lose words: the piece is modified at this
    // point, and the file has to hold "Start changed" once the key has been answered.
    EXPECT_EQ(app.handle_key(with("Ctrl", U'Q')), DesktopAction::quit());
    EXPECT_NE(read_file(writing / "Piece.qw").find("Start changed"), std::string::npos);
}

// The lock needs both the flag in `QW_FLAGS` and `lock_available`. Where either is lacking, the
// same key isn't refused but falls through to its ordinary meaning in the key table.
TEST_F(KeyHandling, CtrlShiftLLocksOnlyWhereTheLockIsOn) {
    struct Row {
        const char* name;
        bool available;
        const char* flags;
        bool locks;
    };
    for (const Row& row : {Row{"available, flag on", true, "lock", true},
                           Row{"available, flag off", true, nullptr, false},
                           Row{"flag on, unavailable", false, "lock", false}}) {
        SCOPED_TRACE(row.name);
        // Each row sets or clears the flag itself; otherwise the second row would inherit "lock"
        // from the first and lock after all.
        if (row.flags) {
            ::setenv("QW_FLAGS", row.flags, 1);
        } else {
            ::unsetenv("QW_FLAGS");
        }
        App app = piece_on_disk();
        app.lock_available = row.available;
        // Starts from values that locking has to change: the answer goes from 1 back to 255 and
        // the request from true to false. The typed character does the same for `modified`, which
        // only a save would clear here.
        app.last_unlock_answer = 1;
        app.identity_check_requested = true;
        type_character(app, U'!');
        EXPECT_EQ(app.handle_key(with("Ctrl+Shift", U'L')), DesktopAction::none());
        if (row.locks) {
            EXPECT_EQ(app.lock_state.stage, LockState::Stage::Locked);
            EXPECT_EQ(app.last_unlock_answer, 255);
            EXPECT_FALSE(app.identity_check_requested);
            EXPECT_FALSE(app.modified) << "saved first";
            EXPECT_EQ(app.screen.number(), kWriting);
        } else {
            // Shift has no meaning of its own with L, so Ctrl+Shift+L is read as Ctrl+L and shows
            // the printed page.
            EXPECT_TRUE(app.lock_state.is_open());
            EXPECT_EQ(app.screen.number(), kPage) << "the key table's printed page";
        }
    }
}

TEST_F(KeyHandling, AKeyOnANewLettersAppIsOnlySwallowed) {
    App app = app_of({"Text"});
    app.set_cursor(0, 4);
    // The flag is good for one key: the first "a" clears it and leaves "Text" alone, the second is
    // typed and gives "Texta".
    app.swallow_next_key = true;
    send(app, {ch(U'a')});
    EXPECT_FALSE(app.swallow_next_key);
    EXPECT_EQ(texts(app), std::vector<std::string>{"Text"});
    send(app, {ch(U'a')});
    EXPECT_EQ(texts(app), std::vector<std::string>{"Texta"});
}

// ---- The writing screen ----

struct WritingCase {
    // Passed to `SCOPED_TRACE`, so a failure in the loop says which case it came from.
    const char* name;
    Position start;
    // A `K::F` in this list is a placeholder, which the loop turns into F10 before sending it.
    std::vector<KeyEvent> keys;
    std::vector<std::string> texts;  // empty: as they were
    Position cursor;
    std::size_t screen;
    // Without a value the status isn't checked at all; it doesn't mean that there must be no
    // status.
    std::optional<std::string> status;
};

TEST_F(KeyHandling, WritingScreenKeys) {
    const std::vector<std::string> piece = {"First line here", "Second line here",
                                            "Third line here"};
    // The number of Homes before an arrow decides how far it goes. From {2, 5}, Home Up ends at
    // {1, 0}, one line up, while Home Home Up ends at {0, 0}. Downwards, three Homes lead to {2,
    // 15}, as "Third line here" has 15 characters. After F10 a "y" and the Enter following it are
    // dropped, so in F10 y Enter y only the last "y" reaches the text; a "q" straight after F10 is
    // typed at once.
    const WritingCase cases[] = {
        {"Home Home Up goes to the very start", {2, 5}, {key(K::Home), key(K::Home), key(K::Up)},
         {}, {0, 0}, kWriting, std::nullopt},
        {"Home Up goes a line up", {2, 5}, {key(K::Home), key(K::Up)}, {}, {1, 0}, kWriting,
         std::nullopt},
        {"Home Home Home Down goes to the very end", {0, 5},
         {key(K::Home), key(K::Home), key(K::Home), key(K::Down)}, {}, {2, 15}, kWriting,
         std::nullopt},
        {"Home Down goes a line down", {0, 5}, {key(K::Home), key(K::Down)}, {}, {1, 0}, kWriting,
         std::nullopt},
        {"an unused key names itself", {0, 0}, {with("Ctrl", U'm')}, {}, {0, 0}, kWriting,
         "Ctrl+M isn't used. The menu shows everything you can do"},
        {"Esc without a selection opens the menu", {0, 0}, {key(K::Esc)}, {}, {0, 0}, kMenu,
         std::nullopt},
        {"F10's answers are swallowed twice", {0, 5},
         {key(K::F) /* replaced below */, ch(U'y'), key(K::Enter), ch(U'y')},
         {"Firsty line here", "Second line here", "Third line here"}, {0, 6}, kWriting,
         std::nullopt},
        {"a key other than y ends the swallowing", {0, 5}, {key(K::F), ch(U'q')},
         {"Firstq line here", "Second line here", "Third line here"}, {0, 6}, kWriting,
         std::nullopt},
        {"typing and Backspace", {1, 6}, {ch(U'!'), ch(U'?'), key(K::Backspace)},
         {"First line here", "Second! line here", "Third line here"}, {1, 7}, kWriting,
         std::nullopt},
        {"Shift+Right selects, plain Left collapses to the start", {0, 0},
         {with("Shift", K::Right), key(K::Left)}, {}, {0, 0}, kWriting, std::nullopt},
    };
    for (const WritingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new app for each case, since pending Homes, F10's swallowing and an open menu would
        // otherwise carry over into the next one.
        App app = app_of(piece);
        app.set_cursor(c.start.paragraph, c.start.offset);
        // Taken by copy, because the cases are const and the placeholder is replaced in place.
        for (KeyEvent k : c.keys) {
            if (k.key.tag == K::F) k = press("", Key::function(10));
            // Spaces the keys 100 ms apart, close enough for Home Home Up to be taken as one
            // sequence.
            advance(100ms);
            app.handle_key(k);
        }
        EXPECT_EQ(texts(app), c.texts.empty() ? piece : c.texts);
        EXPECT_EQ(app.cursor, c.cursor);
        EXPECT_EQ(app.screen.number(), c.screen);
        if (c.status) {
            EXPECT_EQ(app.status, c.status);
        }
    }
}

TEST_F(KeyHandling, EscClearsASelectionThenOpensTheMenuAndASlipAfterItIsIgnored) {
    App app = app_of({"Some words"});
    // Anchor at 0 and cursor at 4 select "Some". The first Esc is used up by dropping the anchor,
    // and only the second one opens the menu.
    app.anchor = Position{0, 0};
    app.set_cursor(0, 4);
    send(app, {key(K::Esc)});
    EXPECT_EQ(app.status, "Selection cleared  ·  Menu (Esc)");
    EXPECT_EQ(app.screen.number(), kWriting);
    EXPECT_FALSE(app.anchor);
    send(app, {key(K::Esc)});
    ASSERT_EQ(app.screen.number(), kMenu);
    // Kept because a letter can move the choice in a menu: the "x" below must neither move it nor
    // reach the text.
    const std::size_t chosen = app.menu->selected;
    // Both keys of the next send arrive 400 ms after the menu opened, as no time passes within a
    // send. That is inside the half second in which Enter is ignored.
    advance(400ms);
    send(app, {ch(U'x'), key(K::Enter)});
    EXPECT_EQ(app.screen.number(), kMenu) << "Enter within 0.5 s runs no row";
    EXPECT_EQ(app.menu->selected, chosen);
    EXPECT_EQ(texts(app), std::vector<std::string>{"Some words"});
}

TEST_F(KeyHandling, AShownFindMatchLivesOneKey) {
    // Each block needs a fresh app, because one key uses up the match. Offsets 4 to 7 cover "two",
    // and the cursor stands at 0, away from it, so a result of 4 or 7 can only come from the
    // match.
    const auto shown = [] {
        App app = app_of({"one two three"});
        app.set_cursor(0, 0);
        app.current_match = std::pair{Position{0, 4}, Position{0, 7}};
        return app;
    };
    {
        App app = shown();
        send(app, {key(K::Left)});
        // Left goes to the start of the match. A plain Left from offset 0 would have stayed at 0.
        EXPECT_EQ(app.cursor, (Position{0, 4}));
        EXPECT_FALSE(app.current_match);
    }
    {
        App app = shown();
        send(app, {key(K::Right)});
        EXPECT_EQ(app.cursor, (Position{0, 7}));
    }
    {
        App app = shown();
        send(app, {key(K::Backspace)});
        // The spaces beside it stay, for the word typed in its place.
        EXPECT_EQ(texts(app), std::vector<std::string>{"one  three"});
    }
    {
        App app = shown();
        send(app, {key(K::Esc)});
        // With a match showing, Esc takes the match away and leaves the writing screen in place;
        // the status tells that the menu is one more Esc away.
        EXPECT_EQ(app.status, "Menu (Esc)");
        EXPECT_EQ(app.screen.number(), kWriting);
        send(app, {key(K::Right)});
        // An ordinary step from 0 to 1; with the match still alive, Right would have gone to 7.
        EXPECT_EQ(app.cursor, (Position{0, 1})) << "the match is gone after one key";
    }
    {
        // A key that ends early still ends the match's life.
        App app = shown();
        // The swallowed "a" returns before it does anything, yet it has to drop the match too. If
        // it didn't, the Left after it would land on 4 instead of staying at 0.
        app.swallow_next_key = true;
        send(app, {ch(U'a'), key(K::Left)});
        EXPECT_EQ(app.cursor, (Position{0, 0}));
    }
}

TEST_F(KeyHandling, TabOnAWholeParagraphSetsEmphasisAndWithoutOneChangesTheKind) {
    App app = app_of({"Whole"});
    // The selection runs from 0 to 5, all of "Whole". That makes Tab set italic on the text and
    // leave the paragraph's kind alone.
    app.anchor = Position{0, 0};
    app.set_cursor(0, 5);
    send(app, {key(K::Tab)});
    // Fatal on failure, because the next line reads the first run.
    ASSERT_FALSE(app.doc.paragraphs[0].runs.empty());
    EXPECT_TRUE(app.doc.paragraphs[0].runs[0].italic);
    EXPECT_EQ(app.doc.paragraphs[0].kind, ParagraphKind::Body);

    App other = app_of({"Plain"});
    other.set_cursor(0, 2);
    send(other, {key(K::Tab)});
    // The test doesn't fix which kind comes after Body, only that Tab moves away from it and
    // Shift+Tab comes back.
    const ParagraphKind forward = other.doc.paragraphs[0].kind;
    EXPECT_NE(forward, ParagraphKind::Body);
    send(other, {with("Shift", K::Tab)});
    EXPECT_EQ(other.doc.paragraphs[0].kind, ParagraphKind::Body);
}

TEST_F(KeyHandling, HelpFromTheMenuGoesBackToItOnEscAndToTheWritingOnEnter) {
    for (const bool by_esc : {true, false}) {
        SCOPED_TRACE(by_esc ? "Esc" : "Enter");
        App app = app_of({"Words"});
        send(app, {key(K::Esc)});
        ASSERT_EQ(app.screen.number(), kMenu);
        // Gets past the half second after opening in which Enter runs no row.
        advance(1s);
        // The row is looked up by its command, so the test holds when rows are added to the menu
        // or moved.
        const auto row = row_of_command(*app.menu, Command::plain(Command::Tag::Help));
        ASSERT_TRUE(row);
        app.menu->selected = *row;
        send(app, {key(K::Enter)});
        ASSERT_EQ(app.screen.number(), kHelp);
        send(app, {key(by_esc ? K::Esc : K::Enter)});
        EXPECT_EQ(app.screen.number(), by_esc ? kMenu : kWriting);
    }
}

TEST_F(KeyHandling, HelpScrollsAndSaturatesAfterEnd) {
    App app = app_of({"Words"});
    // Help is put up directly, without the menu, so closing it here leads to the writing.
    app.screen = Screen::Help{};
    send(app, {key(K::PageDown), ch(U' '), key(K::Down), key(K::Up), key(K::Up)});
    // With Down and Up at one line each, PageDown and Space together bring 20 lines: 20 + 1 - 2 =
    // 19.
    EXPECT_EQ(app.reader_top, 19u);
    // More page-ups than there are lines left to go. `reader_top` is unsigned, so it has to stop
    // at 0 and not wrap to a huge number.
    send(app, {key(K::PageUp), key(K::PageUp), key(K::PageUp)});
    EXPECT_EQ(app.reader_top, 0u);
    // End puts the top at the largest value there is, and PageDown must stay there: adding to
    // `SIZE_MAX` would wrap round to the first lines.
    send(app, {key(K::End), key(K::PageDown)});
    EXPECT_EQ(app.reader_top, SIZE_MAX);
    send(app, {key(K::Home)});
    EXPECT_EQ(app.reader_top, 0u);
    send(app, {with("Ctrl", U'a')});
    EXPECT_EQ(app.screen.number(), kWriting) << "closed, the key goes on to the writing";
    EXPECT_TRUE(app.anchor) << "and selects all there";
}

// ---- Menus ----

TEST_F(KeyHandling, CtrlAOnAnOpenMenuClosesItAndSelects) {
    App app = app_of({"Some words"});
    send(app, {key(K::Esc)});
    advance(1s);
    send(app, {with("Ctrl", U'a')});
    EXPECT_EQ(app.screen.number(), kWriting);
    // "Some words" has 10 characters, so the selection runs over the whole paragraph.
    EXPECT_EQ(app.selection_range(), (std::pair{Position{0, 0}, Position{0, 10}}));

    // The same key on the menu of `App::home()` gives the opposite result. The screen is set to
    // the writing first, so that Esc is what opens the menu.
    App home = App::home();
    home.screen = Screen::Writing{};
    send(home, {key(K::Esc)});
    ASSERT_EQ(home.screen.number(), kMenu);
    advance(1s);
    send(home, {with("Ctrl", U'a')});
    EXPECT_EQ(home.screen.number(), kMenu) << "the start screen's menu stays";
}

TEST_F(KeyHandling, CtrlQOnTheStartMenuKeepsTypedWordsFirst) {
    // "plain" is an ordinary file, so no folder can be made beneath it. The three variables point
    // below it, which leaves the words no place to be saved.
    write_file(root / "plain", "");
    ::setenv("QW_WRITING_DIR", (root / "plain" / "w").c_str(), 1);
    ::setenv("QW_DATA_DIR", (root / "plain" / "d").c_str(), 1);
    ::setenv("HOME", (root / "plain" / "h").c_str(), 1);
    App home = App::home();
    home.screen = Screen::Writing{};
    type(home, "Words");
    send(home, {key(K::Esc)});
    ASSERT_EQ(home.screen.number(), kMenu);
    // The answer must not be `quit`, since leaving now would lose the typed words; the menu's app
    // says so in its status instead.
    EXPECT_EQ(home.handle_key(with("Ctrl", U'q')), DesktopAction::none());
    ASSERT_TRUE(home.status);
    EXPECT_TRUE(home.status->starts_with("These words couldn't be kept anywhere"));
}

TEST_F(KeyHandling, CtrlShiftPOnAMenuActsAsEsc) {
    App app = app_of({"Words"});
    send(app, {key(K::Esc)});
    advance(1s);
    send(app, {with("Ctrl+Shift", U'P')});
    EXPECT_EQ(app.screen.number(), kWriting);
    send(app, {with("Ctrl+Shift", U'P')});
    EXPECT_EQ(app.screen.number(), kMenu) << "from the writing it opens the menu";
}

qw::Menu list_of(std::string_view title, std::vector<std::string> labels) {
    qw::Menu menu;
    menu.title = std::string(title);
    // Row `i` carries `OpenFile` with index `i`, so the rows line up with `list_paths` where a
    // test fills that in.
    for (std::size_t i = 0; i < labels.size(); ++i)
        menu.entries.emplace_back(labels[i], "", Command::with_index(Command::Tag::OpenFile, i));
    return menu;
}

TEST_F(KeyHandling, TypeToFindOnYourWriting) {
    struct Step {
        char32_t c;
        // The pause before the character, not the one following it, so a first step has 0.
        std::chrono::milliseconds after;
    };
    struct Row {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::size_t> chosen;  // after each step
    };
    const std::vector<std::string> pieces = {"Apple", "Pine", "Pasta", "Plum", "École"};
    // Letters close together build up a beginning: "p" picks Pine (1), then "a" makes "pa" and
    // picks Pasta (2). The same letter again steps on instead: Pine, Pasta, Plum. After 1300 ms
    // the "a" stands alone and picks Apple (0). Case doesn't matter, for é as well.
    const Row rows[] = {
        {"p a picks the first PA piece", {{U'p', 0ms}, {U'a', 300ms}}, {1, 2}},
        {"p p p steps through the P pieces", {{U'p', 0ms}, {U'p', 300ms}, {U'P', 300ms}},
         {1, 2, 3}},
        {"1.2 s still continues", {{U'p', 0ms}, {U'a', 1200ms}}, {1, 2}},
        {"a pause over 1.2 s starts afresh", {{U'p', 0ms}, {U'a', 1300ms}}, {1, 0}},
        {"é finds École", {{U'é', 0ms}}, {4}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        App app = app_of({"Words"});
        // One path for each of the five rows.
        app.list_paths = {"a", "b", "c", "d", "e"};
        app.install_menu(list_of("Your writing", pieces));
        for (std::size_t i = 0; i < row.steps.size(); ++i) {
            advance(row.steps[i].after);
            send(app, {ch(row.steps[i].c)});
            // Fatal, because the next line reads the menu, which has to be still open after a
            // letter.
            ASSERT_EQ(app.screen.number(), kMenu);
            EXPECT_EQ(app.menu->selected, row.chosen[i]) << "after step " << i;
        }
    }
}

TEST_F(KeyHandling, ALetterOnAnotherListJumpsToTheNextRowWithIt) {
    App app = app_of({"Words"});
    // Under this title, letters don't build up as they do on "Your writing"; each one looks
    // onwards from the chosen row and wraps at the end. From Alpha, "b" gives beta (1), "B" gives
    // Bravo (2), past its spaces and quote mark, "b" wraps back to 1, "z" finds nothing and stays,
    // and "a" wraps to 0.
    qw::Menu menu = list_of("Things", {"Alpha", "beta", "  ‹Bravo›", "Charlie"});
    app.install_menu(std::move(menu));
    std::vector<std::size_t> seen;
    for (char32_t c : {U'b', U'B', U'b', U'z', U'a'}) {
        send(app, {ch(c)});
        seen.push_back(app.menu->selected);
    }
    EXPECT_EQ(seen, (std::vector<std::size_t>{1, 2, 1, 1, 0}));
}

TEST_F(KeyHandling, TheThrowAwayProtocolOnYourWriting) {
    App app = app_of({"Words"});
    // The paths need not exist: Delete only notes which piece is meant, and the test disarms each
    // time before anything would be removed.
    app.list_paths = {"/x/a.qw", "/x/b.qw"};
    app.install_menu(list_of("Your writing", {"A", "B"}));
    send(app, {with("Ctrl", U'z')});
    EXPECT_EQ(app.status, "Nothing thrown away to take back");
    send(app, {key(K::Delete)});
    ASSERT_TRUE(app.pending_throw);
    EXPECT_EQ(app.pending_throw->piece, std::filesystem::path("/x/a.qw"));
    send(app, {key(K::Esc)});
    EXPECT_FALSE(app.pending_throw) << "Esc disarms and does nothing else";
    EXPECT_EQ(app.screen.number(), kMenu);
    send(app, {key(K::Backspace), key(K::Down)});
    EXPECT_FALSE(app.pending_throw) << "any other key disarms";
}

// ---- The printed page ----

class PrintedPage : public KeyHandling {
  protected:
    // The base class goes first, since `usage` is built from its `data`; `TearDown` takes the two
    // apart in the opposite order.
    void SetUp() override {
        KeyHandling::SetUp();
        usage.emplace(data);
    }
    void TearDown() override {
        usage.reset();
        KeyHandling::TearDown();
    }
    // Optional so that `SetUp` and `TearDown` decide when it begins and ends, rather than the
    // fixture's constructor and destructor.
    std::optional<test::ReleasedCopy> usage;
    // A one-sided piece of exactly four pages.
    App four_pages() {
        // Tries 40 lines, then 44, 48 and so on until the layout gives four pages, so the test
        // doesn't depend on how many lines fit on a page. Once past four, more lines can't help
        // and the search stops.
        for (std::size_t n = 40; n < 400; n += 4) {
            App app(test::doc_of("a4-manuscript", test::short_lines(n)), std::nullopt);
            if (app.page_count() == 4) return app;
            if (app.page_count() > 4) break;
        }
        // An `ASSERT_` macro can't be used in a function that returns a value, so the failure is
        // recorded here and an empty app is handed back.
        ADD_FAILURE() << "no four-page piece";
        return App(Document{}, std::nullopt);
    }
};

TEST_F(PrintedPage, AVisitCountsTurnsAndStuckKeysAndEndsWithHowItWasLeft) {
    App app = four_pages();
    ASSERT_FALSE(app.layout->two_sided);
    send(app, {with("Ctrl", U'l')});
    ASSERT_EQ(app.screen.number(), kPage);
    ASSERT_TRUE(app.page_visit);
    EXPECT_EQ(app.page_visit->via, "key");
    EXPECT_EQ(app.page_visit->pages, 4u);
    // Pages count from 0, so three presses go from 0 to 3, the last of the four. The fourth press
    // has nowhere to go and counts as a stuck key, not a turn.
    send(app, {key(K::Right), key(K::Right), key(K::Right), key(K::Right)});
    EXPECT_EQ(app.screen, Screen(Screen::Page{3}));
    EXPECT_EQ(app.page_visit->turns, 3u);
    EXPECT_EQ(app.page_visit->stuck_keys, 1u);
    EXPECT_TRUE(app.stuck_key_at);
    EXPECT_EQ(app.settings.pages_turned, 3u);
    // Read while the page is still showing: the count is on disk before the visit ends.
    EXPECT_NE(read_file(config / "settings").find("pages_turned = 3"), std::string::npos);
    send(app, {ch(U'l')});
    EXPECT_EQ(app.screen, Screen(Screen::Page{3})) << "l does nothing";
    send(app, {key(K::Esc)});
    EXPECT_EQ(app.screen.number(), kWriting);
    EXPECT_FALSE(app.page_visit);
    std::vector<nlohmann::json> visits = usage->named("printed page");
    ASSERT_EQ(visits.size(), 1u);
    // A reference into `visits`, valid only until that vector is assigned again for the second
    // visit.
    const nlohmann::json& visit = visits[0]["properties"];
    EXPECT_EQ(visit["via"], "key");
    EXPECT_EQ(visit["several_pages"], "yes");
    EXPECT_EQ(visit["turns"], 3);
    EXPECT_EQ(visit["wheel_turns"], 0);
    EXPECT_EQ(visit["turned"], "yes");
    EXPECT_EQ(visit["stuck_keys"], 1);
    EXPECT_EQ(visit["left_by"], "esc");
    EXPECT_EQ(visit["version"], "unknown");

    // The "x" neither closes the page nor counts as a turn, so the visit stands at one turn, from
    // Right. The settings keep their 3, although this is a fourth turn in all.
    send(app, {with("Ctrl", U'l'), key(K::Right), ch(U'x')});
    EXPECT_EQ(app.settings.pages_turned, 3u) << "later turns leave it";
    EXPECT_EQ(app.page_visit->turns, 1u);
    send(app, {with("Alt", U's')});
    EXPECT_EQ(app.screen.number(), kWriting) << "closed, the key goes on to the writing";
    // The list holds the first visit too, so the new one is at index 1.
    visits = usage->named("printed page");
    ASSERT_EQ(visits.size(), 2u);
    EXPECT_EQ(visits[1]["properties"]["left_by"], "another key");
}

TEST_F(PrintedPage, CtrlPGoesToPrintAndExportRememberingThePage) {
    App app = four_pages();
    send(app, {with("Ctrl", U'l'), key(K::Right), with("Ctrl", U'p')});
    ASSERT_EQ(app.screen.number(), kMenu);
    EXPECT_EQ(app.menu->title, "Print and export");
    // One Right from the first page, counted from 0.
    EXPECT_EQ(app.return_page, 1u);
    const std::vector<nlohmann::json> visits = usage->named("printed page");
    ASSERT_EQ(visits.size(), 1u);
    EXPECT_EQ(visits[0]["properties"]["left_by"], "ctrl+p");

    App from_menu = four_pages();
    // Set up as if the page had been opened from the print menu. The flag sends Esc back there
    // instead of to the writing, and is cleared on the way so that it doesn't steer a later visit.
    from_menu.screen = Screen::Page{2};
    from_menu.page_view_from_print_menu = true;
    send(from_menu, {key(K::Esc)});
    ASSERT_EQ(from_menu.screen.number(), kMenu);
    EXPECT_EQ(from_menu.menu->title, "Print and export");
    EXPECT_FALSE(from_menu.page_view_from_print_menu);
}

// ---- The frame around the key ----

TEST_F(KeyHandling, AKeyAfterTwentySecondsOfChangesAutosavesTheTextBeforeIt) {
    App app = piece_on_disk();
    ASSERT_TRUE(app.settings.autosave);
    send(app, {ch(U'!')});
    // The save comes before the key is applied. The file therefore gets "Start!" without the "?",
    // and the piece counts as modified again because of that last character.
    advance(20s);
    send(app, {ch(U'?')});
    EXPECT_NE(read_file(writing / "Piece.qw").find("Start!\n"), std::string::npos);
    EXPECT_EQ(read_file(writing / "Piece.qw").find("?"), std::string::npos);
    EXPECT_TRUE(app.modified);
}

TEST_F(KeyHandling, ThePasteRecordLivesOneKey) {
    App app = app_of({"Text"});
    app.set_cursor(0, 4);
    ScrapbookEntry clip = ScrapbookEntry::make({Paragraph::make(ParagraphKind::Body, "more")},
                                               ScrapKind::Copied, "Other.qw", "");
    app.scrapbook.entries.push_back(std::move(clip));
    // Called directly and not through a key, so the record is fresh when the first key arrives.
    paste_paragraphs(app, 0);
    ASSERT_TRUE(app.last_paste);
    EXPECT_EQ(app.last_paste->cursor_before, (Position{0, 4}));
    EXPECT_EQ(app.last_paste->clip, 0u);

    // A key that leaves the menu showing keeps the offer for the paste before it.
    app.install_menu(list_of("Scrapbook: choose a piece to paste instead", {"one", "two"}));
    // Two things with different lives: `last_paste` ends with this key, while `just_pasted` lasts
    // for as long as the menu is showing.
    send(app, {key(K::Down)});
    EXPECT_FALSE(app.last_paste);
    EXPECT_TRUE(app.just_pasted);
    send(app, {key(K::Esc)});
    EXPECT_FALSE(app.just_pasted) << "withdrawn once the menu no longer shows";
}

TEST_F(KeyHandling, EditsOnTheWritingAreNotedForTheSession) {
    App app = app_of({"Text"});
    app.set_cursor(0, 4);
    // Moving the cursor isn't an edit, so the session flag stays down until the "x". Ctrl+Left
    // then clears `last_key_typed`, and the count of 3 includes the moves as well as the typed
    // key.
    send(app, {key(K::Left)});
    EXPECT_FALSE(app.edited_this_session);
    send(app, {ch(U'x')});
    EXPECT_TRUE(app.edited_this_session);
    EXPECT_TRUE(app.last_key_typed);
    send(app, {with("Ctrl", K::Left)});
    EXPECT_FALSE(app.last_key_typed);
    EXPECT_EQ(app.key_count, 3u);
}

}  // namespace
}  // namespace qw
