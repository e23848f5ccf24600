/*
 * Checks how passages kept in the scrapbook come back to the writer: in the chooser, as rows for
 * other pieces, as extras of an imported file and in the note shown on leaving. The entries given
 * to make() become the scrapbook of a new App, and the tests look at its answers and at the files
 * on disk. Which entries count depends on the name of the open piece, so an entry's source or bar
 * has to match it: "Novel.qw" at first, "Storm.qw" in the farewell tests.
 */
#include "qw/tools/quickpaste.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qw/edit/utilities.hpp"
#include "qw/import.hpp"
#include "scrapbook_fixture.hpp"

namespace qw {
namespace {

using test::body;
using test::para;
using test::scrap;

class QuickPaste : public test::ScrapbookScreenTest {};

TEST_F(QuickPaste, OpensTheChooserOnlyWhenSomethingWaits) {
    // A copied passage doesn't wait to be pasted, so the chooser stays shut and the status says
    // why.
    make({scrap("Only copied", ScrapKind::Copied, 1)});
    app->quick_paste();
    EXPECT_TRUE(app->screen.is<Screen::Writing>());
    EXPECT_EQ(app->status,
              "No snippets waiting. Cut something (Ctrl+X), or the scrapbook (Ctrl+Shift+B)");

    // One cut among the entries is enough to open the chooser, with its first row selected.
    make({scrap("A cut", ScrapKind::Cut, 1), scrap("Only copied", ScrapKind::Copied, 2)});
    app->quick_paste();
    EXPECT_EQ(app->screen, Screen(Screen::QuickPaste{0}));
}

// All four entries come from another piece. The first waits because it was cut in this window, the
// second because it was put in this piece's bar. The third has neither, and the fourth was
// deleted, not cut, so its bar doesn't help.
TEST_F(QuickPaste, ACutFromElsewhereWaitsOnlyIfCutHereOrPutInTheBar) {
    ScrapbookEntry cut_here = scrap("Cut in this window", ScrapKind::Cut, 1, "Other.qw");
    // A cut_depth that is set marks the cut as made in this window.
    cut_here.cut_depth = 3;
    ScrapbookEntry in_bar = scrap("In our bar", ScrapKind::Cut, 2, "Other.qw");
    in_bar.bar = "Novel.qw";
    ScrapbookEntry deleted_in_bar = scrap("Deleted, in our bar", ScrapKind::Deleted, 3, "Other.qw");
    deleted_in_bar.bar = "Novel.qw";
    make({cut_here, in_bar, scrap("Never pasted", ScrapKind::Cut, 4, "Other.qw"), deleted_in_bar});
    EXPECT_EQ(app->snippets_waiting(), (std::vector<std::size_t>{0, 1}));
}

TEST_F(QuickPaste, ChooserTextsKeepThreeLines) {
    make(
        {scrap("one two three four five six seven eight nine ten eleven twelve", ScrapKind::Cut, 1),
         scrap("short", ScrapKind::Cut, 2)});
    // At width 10 "three four" just fills a line, while "one two three" would be too long. The
    // ellipsis marks text left over after the third line, so "short" gets none.
    EXPECT_EQ(snippet_chooser_texts(app->scrapbook, {0, 1}, 10),
              (std::vector<std::string>{"one two\nthree four\nfive six\u2026", "short"}));
}

TEST_F(QuickPaste, Delete_In_The_Chooser_Sets_The_Passage_Aside) {
    make({scrap("A cut", ScrapKind::Cut, 1)});
    // Put in the bar first, to show that setting aside also takes the passage out of it.
    app->scrapbook.entries[0].bar = "Novel.qw";
    ASSERT_TRUE(app->scrapbook.set_aside(0));
    EXPECT_TRUE(app->scrapbook.entries[0].aside);
    EXPECT_EQ(app->scrapbook.entries[0].bar, "");
    EXPECT_TRUE(app->snippets_waiting().empty());
    // The mark must be in the entry's file as well as in memory, or it would be lost when the
    // scrapbook is read again.
    EXPECT_NE(test::read_file(*app->scrapbook.entries[0].file).find("% aside: yes"),
              std::string::npos);
}

// Each command carries its row's position plus the first index, here 4 and 5, so the rows can
// follow others in a longer list. The label drops the ending, even a doubled one, but the help
// text keeps the file name.
TEST(OtherPieceRows, NameTheirPiecesAndCountFromTheFirstIndex) {
    const std::vector<MenuEntry> rows = other_piece_rows({{"Notes.qw.qw", 1}, {"Draft.qw", 3}}, 4);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].label, "Notes");
    EXPECT_EQ(rows[0].keys, "1 piece");
    EXPECT_EQ(rows[0].command, Command::with_index(Command::Tag::ScrapsFromDoc, 4));
    EXPECT_EQ(rows[1].label, "Draft");
    EXPECT_EQ(rows[1].keys, "3 pieces");
    EXPECT_EQ(rows[1].command, Command::with_index(Command::Tag::ScrapsFromDoc, 5));
    EXPECT_EQ(rows[1].help, "What you've cut, copied or deleted in Draft.qw, newest first.");
}

// ---- A brought-in file's extras ----

class BroughtInExtras : public test::ScrapbookScreenTest {
  protected:
    // Starts afresh with a screenplay of two scenes, for the extras to be matched against, saved
    // as "Script.qw".
    App& script() {
        make({},
             {para(ParagraphKind::SceneHeading, "INT. KITCHEN - DAY"), body("Tea."),
              para(ParagraphKind::SceneHeading, "EXT. GARDEN - NIGHT"), body("Rain.")},
             true, "bbc-screenplay");
        const std::filesystem::path script = writing / "Script.qw";
        // The file moves first, while app->path still holds its old name; then the path follows,
        // so that both agree.
        std::filesystem::rename(*app->path, script);
        app->path = script;
        return *app;
    }
};

TEST_F(BroughtInExtras, TheMessageCountsThemByKind) {
    const auto extra = [](std::string kind) {
        // The counter lives on between calls, so no two extras have the same text.
        static int n = 0;
        return ImportExtra{"", "Extra text " + std::to_string(++n), std::move(kind)};
    };
    struct Case {
        std::vector<ImportExtra> extras;
        std::string tail;
    } cases[] = {
        {{extra("note"), extra("synopsis"), extra("synopsis")},
         ", with its 1 note and 2 synopses kept in the scrapbook"},
        {{extra("note"), extra("note"), extra("note"), extra("cut passage"), extra("synopsis"),
          extra("synopsis"), extra("synopsis"), extra("synopsis")},
         ", with its 3 notes, 1 cut passage and 4 synopses kept in the scrapbook"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        script();
        EXPECT_EQ(app->keep_brought_in_extras(c.extras), c.tail);
        EXPECT_EQ(app->scrapbook.entries.size(), c.extras.size());
    }
    // The extras of a saved piece don't go into the scrapbook folder under the data directory,
    // which isn't even created.
    EXPECT_FALSE(std::filesystem::exists(data / "scrapbook"));
}

TEST_F(BroughtInExtras, EachIsKeptWithItsSceneAsThePlace) {
    script();
    // Read after script() has renamed the piece, since the entries must carry the new path.
    const std::string path = app->piece_name_and_path().second;
    (void)app->keep_brought_in_extras({{"EXT. GARDEN - NIGHT #2#", "A note on rain", "note"},
                                       {"INT. NOWHERE", "Nowhere", "synopsis"},
                                       {"  INT. KITCHEN - DAY", "Kettle", "cut passage"}});
    ASSERT_EQ(app->scrapbook.entries.size(), 3u);
    // The newest entry stands first, so the extras come back in the reverse of the order given. A
    // scene is found although its heading has a number in "#" signs or blanks in front; an unknown
    // heading leaves the place empty.
    struct Want {
        std::string text, place;
    } wants[] = {{"Kettle", "scene 1 (INT. KITCHEN - DAY)"},
                 {"Nowhere", ""},
                 {"A note on rain", "scene 2 (EXT. GARDEN - NIGHT)"}};
    for (std::size_t i = 0; i < 3; ++i) {
        const ScrapbookEntry& e = app->scrapbook.entries[i];
        EXPECT_EQ(e.text(), wants[i].text);
        EXPECT_EQ(e.place, wants[i].place);
        // Whatever the extra was, a note or a cut passage, it is filed as Kept.
        EXPECT_EQ(e.kind, ScrapKind::Kept);
        EXPECT_EQ(e.from, "Script.qw");
        EXPECT_EQ(e.from_path, path);
        ASSERT_TRUE(e.file);
        EXPECT_NE(test::read_file(*e.file).find("% kind: kept"), std::string::npos);
    }
}

// ---- The farewell ----

class Farewell : public test::ScrapbookScreenTest {
  protected:
    // "Storm.qw" in "$HOME/Writing", saved.
    App& storm(std::vector<ScrapbookEntry> entries = {}) {
        // Each call builds a new App, so flags set by an earlier check, such as is_home or
        // modified, are gone.
        make(std::move(entries));
        const std::filesystem::path folder = home / "Writing";
        std::filesystem::create_directories(folder);
        std::filesystem::rename(*app->path, folder / "Storm.qw");
        app->path = folder / "Storm.qw";
        return *app;
    }
    // The end of every farewell: an empty line, the day's quotation indented by four blanks and
    // its source by eight.
    static std::string quotation() {
        const Quotation q = quote_of_the_day();
        return fmt::format("\n\n    {}\n        {}\n", q.text, q.attribution);
    }
};

// Each check starts from a piece that would get a note and spoils one thing: the start screen,
// unsaved changes, a missing file, and last a piece that was never saved.
TEST_F(Farewell, NoNoteWithoutASavedPieceOnDisk) {
    storm();
    app->is_home = true;
    EXPECT_EQ(app->farewell(), std::nullopt);
    storm();
    app->modified = true;
    EXPECT_EQ(app->farewell(), std::nullopt);
    storm();
    std::filesystem::remove(*app->path);
    EXPECT_EQ(app->farewell(), std::nullopt);
    make({}, {}, false);
    EXPECT_EQ(app->farewell(), std::nullopt);
}

TEST_F(Farewell, SaysWhereThePieceIsAndWhatStillWaits) {
    ScrapbookEntry deleted_in_bar = scrap("Deleted, in our bar", ScrapKind::Deleted, 3, "Other.qw");
    // The bar names the piece as storm() saves it. The farewell counts this deleted passage,
    // although snippets_waiting leaves such an entry out.
    deleted_in_bar.bar = "Storm.qw";
    struct Case {
        const char* name;
        std::vector<ScrapbookEntry> entries;
        std::string middle;
    } cases[] = {
        {"nothing waits", {scrap("Copied", ScrapKind::Copied, 1)}, ""},
        {"one snippet",
         {scrap("A cut", ScrapKind::Cut, 1, "Storm.qw")},
         "\nOne snippet you cut wasn't pasted anywhere. It's kept in the snippets bar: "
         "Ctrl+Shift+V."},
        {"two snippets",
         {scrap("A cut", ScrapKind::Cut, 1, "Storm.qw"), scrap("B", ScrapKind::Cut, 2, "Storm.qw")},
         "\nSome snippets you cut weren't pasted anywhere. They're kept in the snippets bar: "
         "Ctrl+Shift+V."},
        {"a deleted passage put in this bar counts",
         {deleted_in_bar},
         "\nOne snippet you cut wasn't pasted anywhere. It's kept in the snippets bar: "
         "Ctrl+Shift+V."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storm(c.entries);
        EXPECT_EQ(app->farewell(),
                  "Saved Storm in Writing, in your home folder." + c.middle + quotation());
    }
}

TEST(Quotations, OnePerDayRoundTheTwelve) {
    const std::int64_t day = 86400;
    // One hour into day 20000. Adding a day less 3601 seconds gives second 86399, the last of the
    // same day, and one more second for every hour already gone would cross into the next.
    const std::int64_t morning = 20000 * day + 3600;
    EXPECT_EQ(quote_of_the_day(morning).text, quote_of_the_day(morning + day - 3601).text);
    EXPECT_NE(quote_of_the_day(morning).text, quote_of_the_day(morning + day).text);
    // Twelve days apart, so the round has come back to the same quotation.
    EXPECT_EQ(quote_of_the_day(morning + day).text, quote_of_the_day(morning + 13 * day).text);
    for (int i = 0; i < 12; ++i) {
        const Quotation q = quote_of_the_day(i * day);
        EXPECT_GE(q.text.size(), 25u) << q.text;
        EXPECT_LE(q.text.size(), 94u) << q.text;
        EXPECT_FALSE(q.attribution.empty());
        // Comparing each day with all those before it proves that the twelve quotations differ.
        for (int j = 0; j < i; ++j) EXPECT_NE(q.text, quote_of_the_day(j * day).text);
    }
}

}  // namespace
}  // namespace qw
