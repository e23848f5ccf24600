// The main menu by kind of piece, the start screen's menu, the keys of a menu and what running
// a row leaves behind.
#include <gtest/gtest.h>

#include <cstdlib>

#include "key_press.hpp"
#include "qw/analytics/flags.hpp"
#include "qw/app.hpp"
#include "qw/commands/settings_rows.hpp"
#include "qw/commands/submenus.hpp"
#include "qw/edit/kind_change.hpp"
#include "qw/edit/typing.hpp"
#include "writing_fixture.hpp"

namespace qw {
namespace {

using T = Command::Tag;
using test::press;
using test::read_file;
using test::write_file;

// Sets "QW_FLAGS" for the test and takes it away after.
class Flags {
  public:
    // The final 1 makes setenv replace a value that is already set.
    explicit Flags(const char* value) { ::setenv("QW_FLAGS", value, 1); }
    // Unsets the variable instead of putting an earlier value back, so when two of these are
    // nested, the end of the inner one also takes away the outer one's value.
    ~Flags() { ::unsetenv("QW_FLAGS"); }
};

// Builds the piece in memory, with a Body paragraph for each text and the preset in the metadata.
// The preset is all that tells one kind of piece from another in these tests, so "demy" and
// "letter" get different menus from the same words.
Document doc_of(std::string_view preset, std::vector<std::string_view> texts = {"Some words."}) {
    Document doc;
    for (std::string_view t : texts)
        doc.paragraphs.push_back(Paragraph::make(ParagraphKind::Body, t));
    doc.metadata["preset"] = std::string(preset);
    return doc;
}

// Keeps the order of the rows and includes disabled ones, so comparing the result with a whole
// list checks order and completeness as well as presence.
std::vector<std::string> labels(const Menu& menu) {
    std::vector<std::string> out;
    for (const MenuEntry& e : menu.entries) out.push_back(e.label);
    return out;
}

// Compares whole labels, so "Print and export: PDF, Word ›" does not count as the longer row that
// also names the title page.
bool has_label(const Menu& menu, std::string_view label) {
    for (const MenuEntry& e : menu.entries)
        if (e.label == label) return true;
    return false;
}

// Gives the index of the first row with that label. A missing row is recorded as a failure, but
// the test goes on with row 0, because gtest's fatal assertions cannot be used in a function that
// returns a value. On an empty menu that 0 is not a row at all.
std::size_t row_labelled(const Menu& menu, std::string_view label) {
    for (std::size_t i = 0; i < menu.entries.size(); ++i)
        if (menu.entries[i].label == label) return i;
    ADD_FAILURE() << "no row " << label;
    return 0;
}

KeyEvent key(Key::Tag tag) {
    return press("", tag);
}

class MenusTest : public test::PieceTest {
  protected:
    // Clears the variable even if a test set it without the class above, so one test's flags
    // cannot change the menus of the next.
    void TearDown() override {
        ::unsetenv("QW_FLAGS");
        test::PieceTest::TearDown();
    }
    // Chooses the row with that label in the open menu and presses Enter.
    static DesktopAction choose(App& app, std::string_view label) {
        EXPECT_TRUE(app.menu);
        // EXPECT_TRUE only records the failure, so this return is what keeps the lines below from
        // reading a menu that isn't there.
        if (!app.menu) return {};
        app.menu->selected = row_labelled(*app.menu, label);
        return app.menu_key(key(Key::Tag::Enter));
    }
};

// The whole main menu of a "demy" piece with no flags set, in order. The test below inserts a row
// by its index, so adding or removing a row above "Help" means changing that number too.
const std::vector<std::string> novel_rows = {
    "New…",
    "Your writing…",
    "Save a copy as…",
    "Print and export: PDF, Word, title page ›",
    "Title and author…",
    "See the printed page",
    "Page layout ›",
    "Outline: chapters and scenes",
    "Scrapbook",
    "History: look back, or go back…",
    "Help: the guide and every key",
    "Send feedback…",
    "Settings ›",
    "Exit",
};

TEST_F(MenusTest, TheMainMenuByKindOfPiece) {
    EXPECT_EQ(labels(App(doc_of("demy"), std::nullopt).menu_entries()), novel_rows);
    {
        // The block limits the flag to this one check; the cases after it run with the variable
        // unset again.
        Flags macros("macros");
        std::vector<std::string> with_macros = novel_rows;
        // Index 10 is the "Help" row, so the new row lands between "History" and "Help".
        with_macros.insert(with_macros.begin() + 10, "Macros…");
        EXPECT_EQ(labels(App(doc_of("demy"), std::nullopt).menu_entries()), with_macros);
    }
    struct Case {
        const char* preset;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    };
    // Lists only what sets each kind apart, not its full menu. A letter has no "Preview the
    // letter" row here because no flag is set;
    // ACorrespondentsLetterOffersPreviewAndPostAfterTheCopy sets one and expects the row.
    const Case cases[] = {
        {"article",
         {"Print and export: PDF, Word ›", "Length you were commissioned for…",
          "Outline: crossheads and sections"},
         {"Element: action, character, dialogue… ›", "Print and export: PDF, Word, title page ›"}},
        {"bbc-screenplay",
         {"Outline: scenes and their lengths", "Element: action, character, dialogue… ›"},
         {"Length you were commissioned for…"}},
        {"journal", {"Outline: your entries, month by month"}, {"Outline: chapters and scenes"}},
        {"poetry", {"Outline: your poems"}, {"Outline: chapters and scenes"}},
        {"letter",
         {"Save a copy as…", "See the printed page"},
         {"Outline: chapters and scenes", "Print and export: PDF, Word, title page ›",
          "Title and author…", "Preview the letter"}},
    };
    // Each failure message carries the preset and the label, since the same assertion runs for all
    // the kinds.
    for (const Case& c : cases) {
        const Menu menu = App(doc_of(c.preset), std::nullopt).menu_entries();
        EXPECT_EQ(menu.title, "Menu");
        for (const char* label : c.present)
            EXPECT_TRUE(has_label(menu, label)) << c.preset << label;
        for (const char* label : c.absent)
            EXPECT_FALSE(has_label(menu, label)) << c.preset << label;
    }
    // The title page's help fits what it carries.
    const Menu novel = App(doc_of("demy"), std::nullopt).menu_entries();
    EXPECT_EQ(novel.entries[row_labelled(novel, "Title and author…")].help,
              "This piece's title and your name, as its title page shows them.");
}

TEST_F(MenusTest, TheTourRowFollowsHelpForANovelNeverForAnArticle) {
    // Stays set to the end of the test, so the article at the bottom lacks the row even with the
    // flag on.
    Flags tour("tour");
    const Menu novel = App(doc_of("demy"), std::nullopt).menu_entries();
    const std::size_t help = row_labelled(novel, "Help: the guide and every key");
    // Fatal, because the next lines read the row after "Help" and would run past the end if it
    // were the last.
    ASSERT_LT(help + 1, novel.entries.size());
    EXPECT_EQ(novel.entries[help + 1].label, "A tour of Quenwick");
    EXPECT_EQ(novel.entries[help + 1].section, "Help");
    EXPECT_FALSE(
        has_label(App(doc_of("article"), std::nullopt).menu_entries(), "A tour of Quenwick"));
}

TEST_F(MenusTest, ACorrespondentsLetterOffersPreviewAndPostAfterTheCopy) {
    // The flag's value has a part after the colon, and with it set a letter gains two rows that it
    // lacks without it.
    Flags letters("letters:corran");
    const Menu menu = App(doc_of("letter"), std::nullopt).menu_entries();
    const std::size_t copy = row_labelled(menu, "Save a copy as…");
    // Both rows after the copy are read below, so the check is on copy + 2 and not only on the
    // next one.
    ASSERT_LT(copy + 2, menu.entries.size());
    EXPECT_EQ(menu.entries[copy + 1].label, "Preview the letter");
    EXPECT_EQ(menu.entries[copy + 1].keys, "Ctrl+L");
    EXPECT_EQ(menu.entries[copy + 2].label, "Post it to Ilvane…");
    EXPECT_EQ(menu.entries[copy + 2].section, "File");
}

TEST_F(MenusTest, TheStartScreensMenu) {
    App app = App::home();
    // Drops the menus that home() may have stacked. With none under the main menu, the Esc at the
    // end of the test leads to the writing screen and not back to another menu.
    app.menu_stack.clear();
    (void)app.run_command(Command::plain(T::MainMenu));
    ASSERT_TRUE(app.menu);
    // Only the rows that can be chosen are compared, so this list does not say whether the menu
    // also shows disabled ones.
    std::vector<std::string> choosable;
    for (const MenuEntry& e : app.menu->entries)
        if (!e.disabled) choosable.push_back(e.label);
    EXPECT_EQ(choosable,
              (std::vector<std::string>{"New…", "Your writing…", "Help: the guide and every key",
                                        "Send feedback…", "Settings ›", "Exit"}));
    EXPECT_EQ(app.menu->entries[0].help,
              "A new journal, novel, screenplay, book of poems or article.");
    // "Help" is the next choosable row after "Your writing…" in the list above. Down has to land
    // there whether or not disabled rows stand between the two.
    app.menu->selected = row_labelled(*app.menu, "Your writing…");
    (void)app.menu_key(key(Key::Tag::Down));
    EXPECT_EQ(app.menu->entries[app.menu->selected].label, "Help: the guide and every key");
    // Up from the first row wraps round to the last one.
    app.menu->selected = 0;
    (void)app.menu_key(key(Key::Tag::Up));
    EXPECT_EQ(app.menu->entries[app.menu->selected].label, "Exit");
    // A character closes other menus; the start screen's stays.
    (void)app.menu_key(press("", Key::typed(U'x')));
    EXPECT_TRUE(app.screen.is<Screen::Menu>());
    (void)app.menu_key(key(Key::Tag::Esc));
    EXPECT_TRUE(app.screen.is<Screen::Writing>());
    EXPECT_EQ(app.status,
              "Start something new (Ctrl+N)  ·  Your writing (Ctrl+O)  ·  Exit (Ctrl+Q)");
}

// On the start screen, help (F1, or its row) and the readers under Settings close back to the
// menu they were opened from, on the same row and with the menus under it, whichever key
// closes them.
TEST_F(MenusTest, TheStartScreensHelpAndReadersGoBackToTheirMenu) {
    // One way into help or a reader and one way out: the rows are chosen in turn, F1 is pressed if
    // asked for, then the closing key. The title in back_to is that of the menu which must be open
    // afterwards.
    struct Case {
        std::vector<std::string_view> rows;  // chosen from the start screen's main menu
        bool f1;                             // F1 on the last menu rather than a row
        // Key::Tag::F stands for F1 here, since the tag alone carries no number; the loop below
        // turns it into the full key.
        Key::Tag closing;
        std::string_view back_to;
    };
    const std::vector<Case> cases = {
        {{}, true, Key::Tag::Esc, "Menu"},
        {{}, true, Key::Tag::F, "Menu"},
        {{"Help: the guide and every key"}, false, Key::Tag::Enter, "Menu"},
        {{"Your writing…"}, true, Key::Tag::Esc, "Your writing"},
        {{"Settings ›", "Release notes ›"}, false, Key::Tag::Esc, "Settings"},
        {{"Settings ›", "Licences ›"}, false, Key::Tag::Enter, "Settings"},
        {{"Settings ›"}, true, Key::Tag::Esc, "Settings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.rows.empty() ? "menu" : c.rows.back()) << " "
                                          << static_cast<int>(c.closing));
        App app = App::home();
        // The "Release notes ›" row needs a version: AScreenplaysSettings shows that it is missing
        // without one.
        app.set_running_version("1.29.1");
        app.menu_stack.clear();
        (void)app.run_command(Command::plain(T::MainMenu));
        // The menu is checked before each row, as the one before it may have opened another menu.
        // Keys go through handle_key and not menu_key because the later ones are pressed on a help
        // or reader screen.
        for (std::string_view row : c.rows) {
            ASSERT_TRUE(app.menu);
            app.menu->selected = row_labelled(*app.menu, row);
            (void)app.handle_key(key(Key::Tag::Enter));
        }
        if (c.f1) (void)app.handle_key(press("", Key::function(1)));
        ASSERT_TRUE(app.screen.is<Screen::Help>() || app.screen.is<Screen::Reader>());
        // Read while help or the reader is open, because closing it empties menu_kept_aside. If
        // nothing was kept, 99 stands in, a number these short menus do not reach, so the
        // comparisons below fail instead of reading an empty optional.
        const std::size_t under = app.menu_kept_aside ? app.menu_kept_aside->stack.size() : 99;
        const std::size_t selected = app.menu_kept_aside ? app.menu_kept_aside->menu.selected : 99;

        (void)app.handle_key(c.closing == Key::Tag::F ? press("", Key::function(1))
                                                      : key(c.closing));
        ASSERT_TRUE(app.screen.is<Screen::Menu>());
        ASSERT_TRUE(app.menu);
        EXPECT_EQ(app.menu->title, c.back_to);
        EXPECT_EQ(app.menu->selected, selected);
        // The stack has to come back as deep as it was: "Settings" still has the main menu under
        // it, so Esc from there can go on to that.
        EXPECT_EQ(app.menu_stack.size(), under);
        EXPECT_FALSE(app.menu_kept_aside);
        // Esc goes on down the menus as ever.
        if (!app.menu_stack.empty()) {
            (void)app.handle_key(key(Key::Tag::Esc));
            EXPECT_TRUE(app.screen.is<Screen::Menu>());
        }
    }

    // Help opened on the start screen with nothing to go back to shows the writing list.
    App app = App::home();
    // Menu and stack are emptied by hand and the screen is set directly, so no key press has put a
    // menu aside before Esc.
    app.menu.reset();
    app.menu_stack.clear();
    app.screen = Screen::Help{};
    (void)app.handle_key(key(Key::Tag::Esc));
    ASSERT_TRUE(app.menu);
    EXPECT_EQ(app.menu->title, "Your writing");
}

TEST_F(MenusTest, DisabledAndEmptyMenus) {
    App app(doc_of("demy"), std::nullopt);
    Menu all_disabled;
    all_disabled.title = "Odd";
    for (const char* label : {"a", "b", "c"}) {
        all_disabled.entries.emplace_back(label, "", Command::plain(T::Help));
        all_disabled.entries.back().disabled = true;
    }
    // The middle row is selected so that a step in either direction would show.
    all_disabled.selected = 1;
    app.install_menu(all_disabled);
    // Up and Down find no row to stop at and leave the selection alone. Enter does not run the
    // disabled row's command, which would have opened help.
    for (Key::Tag k : {Key::Tag::Up, Key::Tag::Down, Key::Tag::Enter}) {
        (void)app.menu_key(key(k));
        EXPECT_EQ(app.menu->selected, 1u);
        EXPECT_TRUE(app.screen.is<Screen::Menu>());
    }
    (void)app.menu_key(key(Key::Tag::Home));
    // Home goes to row 0 although that row is disabled, unlike the arrows, which did not move.
    EXPECT_EQ(app.menu->selected, 0u);

    app.install_menu(Menu{"Empty", {}, 0, ""});
    (void)app.menu_key(key(Key::Tag::End));
    // End on an empty menu has to stay at 0. The index is unsigned, so taking size() - 1 with no
    // entries would give a huge number.
    EXPECT_EQ(app.menu->selected, 0u);
    (void)app.menu_key(key(Key::Tag::Down));
    // An empty menu is closed by Down and gives way to the writing screen, where a menu full of
    // disabled rows stays open.
    EXPECT_FALSE(app.menu);
    EXPECT_TRUE(app.screen.is<Screen::Writing>());
}

TEST_F(MenusTest, ARowWithKeysTeachesThemAndALayoutRowDoesNot) {
    App app(doc_of("demy"), std::nullopt);
    (void)app.run_command(Command::plain(T::MainMenu));
    (void)choose(app, "See the printed page");
    EXPECT_TRUE(app.screen.is<Screen::Page>());
    // The message is made from the row's label and its keys, so changing either in the menu
    // changes this text.
    EXPECT_EQ(app.status, "See the printed page.  Next time: Ctrl+L");
    EXPECT_TRUE(app.menu_stack.empty());

    // The message from the first half has to go, or the check that "Page layout ›" leaves no
    // status would fail on the old one.
    app.status.reset();
    app.screen = Screen::Writing{};
    (void)app.run_command(Command::plain(T::MainMenu));
    (void)choose(app, "Page layout ›");
    EXPECT_TRUE(app.screen.is<Screen::Menu>());
    EXPECT_EQ(app.menu->title, "Page layout");
    EXPECT_FALSE(app.status);
    // Opening a submenu puts its parent on the stack, whereas choosing a row that leaves the
    // menus, as above, left the stack empty.
    ASSERT_EQ(app.menu_stack.size(), 1u);
    EXPECT_EQ(app.menu_stack[0].title, "Menu");
}

TEST_F(MenusTest, AMenuFromThePageViewGoesBackToAPageThatStillExists) {
    std::vector<std::string_view> texts;
    // Declared apart from the list of views, which point into these strings; they have to live
    // until doc_of has read them.
    std::vector<std::string> words(70,
                                   "A paragraph long enough to fill some of a page, with words.");
    // The loop takes each string by reference for the same reason: a view of a copy made for one
    // turn would dangle in the next.
    for (const std::string& w : words) texts.push_back(w);
    App app(doc_of("a4-manuscript", texts), std::nullopt);
    // Fixes the page count that the end of the test relies on: three pages, so the last index is
    // 2.
    ASSERT_EQ(app.page_count(), 3u);
    Menu jump;
    jump.title = "Jump";
    jump.entries.emplace_back("Start", "", Command::with_index(T::Goto, 0));
    app.install_menu(jump);
    // Page 9 is past the end of a three-page piece. Going back is held to the last page, index 2,
    // and return_page is then spent.
    app.return_page = 9;
    (void)app.menu_key(key(Key::Tag::Enter));
    EXPECT_EQ(app.screen, Screen(Screen::Page{2}));
    EXPECT_FALSE(app.return_page);
}

TEST_F(MenusTest, EscFromPrintAndExportGoesBackWhereItCameFrom) {
    App app(doc_of("demy"), std::nullopt);
    // Ctrl+P from the writing: the main menu lies under it, but Esc goes straight back.
    (void)app.run_command(Command::open_submenu(Submenu::Export));
    EXPECT_EQ(app.menu->title, "Print and export");
    // This mark tells the direct route from the one through the main menu, and it decides where
    // Esc goes.
    EXPECT_TRUE(app.menu_from_writing);
    (void)app.menu_key(key(Key::Tag::Esc));
    EXPECT_TRUE(app.screen.is<Screen::Writing>());
    EXPECT_FALSE(app.menu);
    EXPECT_TRUE(app.menu_left_at);

    // Cleared before the second route, which opens the same submenu from its row, so that Esc
    // there climbs to the main menu.
    app.menu_from_writing = false;
    (void)app.run_command(Command::plain(T::MainMenu));
    (void)choose(app, "Print and export: PDF, Word, title page ›");
    EXPECT_EQ(app.menu->title, "Print and export");
    (void)app.menu_key(key(Key::Tag::Esc));
    ASSERT_TRUE(app.menu);
    EXPECT_EQ(app.menu->title, "Menu");
    // Going back also restores the row the submenu was opened from, not just the menu.
    EXPECT_EQ(app.menu->entries[app.menu->selected].label,
              "Print and export: PDF, Word, title page ›");
    // The printed page chosen there comes back to it on Esc.
    (void)choose(app, "Print and export: PDF, Word, title page ›");
    (void)choose(app, "See the printed page");
    EXPECT_TRUE(app.screen.is<Screen::Page>());
    EXPECT_TRUE(app.page_view_from_print_menu);
}

TEST_F(MenusTest, TheUpdatesRowStepsInPlace) {
    App app(doc_of("demy"), std::nullopt);
    app.saves_settings = false;
    app.updates_available = true;
    (void)app.run_command(Command::open_submenu(Submenu::More));
    // The value is part of the label, so the row has to be looked up by its current value. From
    // here Right goes from stable to off and then to betas, and Left goes from betas back to off.
    app.menu->selected = row_labelled(*app.menu, "Updates:  ‹ stable ›");
    (void)app.menu_key(key(Key::Tag::Right));
    EXPECT_EQ(app.status,
              "Updates: off. New versions are on quenwick.example whenever you want one");
    ASSERT_TRUE(app.menu);
    // Still the same menu on the same row: stepping a value rebuilds the label without closing
    // anything.
    EXPECT_EQ(app.menu->title, "Settings");
    EXPECT_EQ(app.menu->entries[app.menu->selected].label, "Updates:  ‹ off ›");
    // Turning updates off asks for no check, while the step to betas does.
    EXPECT_FALSE(app.update_check_requested);
    (void)app.menu_key(key(Key::Tag::Right));
    EXPECT_EQ(app.menu->entries[app.menu->selected].label, "Updates:  ‹ betas ›");
    EXPECT_TRUE(app.update_check_requested);
    (void)app.menu_key(key(Key::Tag::Left));
    EXPECT_EQ(app.menu->entries[app.menu->selected].label, "Updates:  ‹ off ›");
    EXPECT_EQ(app.settings.updates, "off");
}

// An offered version takes precedence over the status: "Downloading 42%" with 1.30.0 on offer
// reads "Install 1.30.0". With no offer the row shows the status itself, except that "Up to date"
// becomes "Check for updates". Only an offer brings the keys.
TEST(UpdateActionEntry, TheStatusACheckOrTheOfferInItsInstallOrRestartForm) {
    const std::optional<std::string> none;
    const std::optional<std::string> offered = "1.30.0";
    struct Case {
        std::string_view status;
        // Refers to one of the two optionals above, which outlive the table.
        const std::optional<std::string>& offered;
        // Chooses between "Install" and "Restart into", and makes no difference when nothing is
        // offered, as the first two cases show.
        bool install;
        std::string_view label;
        std::string_view keys;
    };
    const Case cases[] = {
        {"Up to date", none, false, "Check for updates", ""},
        {"Up to date", none, true, "Check for updates", ""},
        {"Getting 1.30.0", none, true, "Getting 1.30.0", ""},
        {"Looking for updates", none, false, "Looking for updates", ""},
        {"Downloading 42%", none, true, "Downloading 42%", ""},
        {"Up to date", offered, false, "Restart into 1.30.0", "Ctrl+Shift+R"},
        {"Up to date", offered, true, "Install 1.30.0", "Ctrl+Shift+R"},
        {"Downloading 42%", offered, true, "Install 1.30.0", "Ctrl+Shift+R"},
        {"Looking for updates", offered, false, "Restart into 1.30.0", "Ctrl+Shift+R"},
    };
    for (const Case& c : cases) {
        const MenuEntry entry = update_action_entry(c.status, c.offered, c.install);
        EXPECT_EQ(entry.label, c.label) << c.status << " " << c.install;
        EXPECT_EQ(entry.keys, c.keys) << c.status << " " << c.install;
        // The command is the same in every case, whatever the label says, so the code that runs it
        // has to tell a check from an install or a restart.
        EXPECT_EQ(entry.command.tag, T::LookForUpdates);
        // The status still opens the help text when the label shows the offer instead.
        EXPECT_TRUE(entry.help.starts_with(std::string(c.status) + ". Quenwick looks"));
    }
}

TEST_F(MenusTest, PrintAndExportByKind) {
    // Returns the labels by value, as the app and its menu are gone when the lambda ends.
    const auto rows = [](std::string_view preset) {
        App app(doc_of(preset), std::nullopt);
        (void)app.run_command(Command::open_submenu(Submenu::Export));
        return labels(*app.menu);
    };
    using V = std::vector<std::string>;
    // A screenplay has Final Draft and Fountain where the other two kinds have LaTeX. An article
    // has no "Title and author…" row, in keeping with its main menu label, which leaves out the
    // title page.
    EXPECT_EQ(rows("bbc-screenplay"),
              (V{"See the printed page", "Title and author…", "Make a PDF", "Word document",
                 "Final Draft (.fdx)", "Fountain", "Plain text"}));
    EXPECT_EQ(rows("article"),
              (V{"See the printed page", "Make a PDF", "Word document", "LaTeX", "Plain text"}));
    EXPECT_EQ(rows("demy"), (V{"See the printed page", "Title and author…", "Make a PDF",
                               "Word document", "LaTeX", "Plain text"}));
}

TEST_F(MenusTest, AScreenplaysSettings) {
    App app(doc_of("bbc-screenplay"), std::nullopt);
    // Without a version there is no "Release notes ›" row, and the second half of the test sets
    // one to bring it back.
    app.version.reset();
    (void)app.run_command(Command::open_submenu(Submenu::More));
    ASSERT_TRUE(app.menu);
    const std::vector<std::string> rows = labels(*app.menu);
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0], "Scene numbers: off");
    EXPECT_EQ(rows[1], "Your name");
    // What the setting holds is kept in the entry's value, apart from the label, unlike "Scene
    // numbers: off", which carries it in the label.
    EXPECT_EQ(app.menu->entries[1].value, "not given");
    EXPECT_EQ(rows.back(), "Licences ›");
    EXPECT_FALSE(has_label(*app.menu, "Release notes ›"));
    EXPECT_FALSE(has_label(*app.menu, "Back up to the cloud…"));
    app.version = "1.2.3";
    // A sync command is what brings in the backup row. It takes index 1, where "Your name" stood
    // before.
    app.settings.sync = "rclone copy {file} drive:";
    (void)app.run_command(Command::open_submenu(Submenu::More));
    EXPECT_TRUE(has_label(*app.menu, "Release notes ›"));
    EXPECT_EQ(app.menu->entries[1].label, "Back up to the cloud…");
}

TEST_F(MenusTest, StartSomethingNewListsTheKindsAndSavesFirst) {
    write_file(writing / "Story.qw", "% preset: demy\nOnce\n");
    App app = open(writing / "Story.qw");
    // Offset 4 is the end of "Once", so the typed character makes it "Once!".
    app.set_cursor(0, 4);
    type(app, "!");
    ASSERT_TRUE(app.modified);
    (void)app.run_command(Command::open_submenu(Submenu::New));
    EXPECT_EQ(labels(*app.menu),
              (std::vector<std::string>{"Journal", "Novel", "Screenplay", "Poetry", "Article"}));
    // The command carries the row's own index: "Novel" is row 1 and passes 1, so the order of the
    // rows and the meaning of the index have to change together.
    EXPECT_EQ(app.menu->entries[1].command, Command::with_index(T::NewDocumentAs, 1));
    // Opening the list is enough to save, before any kind has been chosen. The next check reads
    // the file back from disk to prove it.
    EXPECT_FALSE(app.modified);
    EXPECT_EQ(Document::parse(read_file(writing / "Story.qw")).paragraphs[0].text(), "Once!");
}

TEST_F(MenusTest, TheKindChooserShowsTheStylesHelp) {
    App app(doc_of("demy"), std::nullopt);
    // Without this the test would pass silently if the Part row were missing, since the help is
    // only compared inside the loop.
    bool found = false;
    for (const MenuEntry& e : kind_menu_entries(app)) {
        // Finds the row by its command, so a change of label does not matter here.
        if (e.command == Command::with_kind(T::TabTo, ParagraphKind::Part)) {
            EXPECT_EQ(e.help,
                      "A heading for a group of chapters (Part One, Book Two…), on a page "
                      "of its own.");
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace qw
