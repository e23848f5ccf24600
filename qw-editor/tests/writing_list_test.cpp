/*
 * Checks the writing list: which rows it holds, their wording and order, and which row starts
 * selected. The fixture tests put real files in a test home, build the list at a pinned time, then
 * read the menu along with the path lists kept on the App. A row's command carries an index into
 * one of those lists, and that index ties a row to its file, so a list must be built before a row
 * can be looked up. The plain tests further down call the row, ordering and label helpers directly
 * on values made in memory.
 */
#include "qw/storage/writing_list.hpp"

#include <algorithm>

#include "lists_fixture.hpp"
#include "qw/storage/text.hpp"
#include "qw/view/counts.hpp"

namespace fs = std::filesystem;

namespace qw {
namespace {

using test::kPinnedNow;
using test::piece_text;
using test::write_file;

// Builds the list and finds rows by file, so the tests don't depend on a row's position unless
// position is what they check.
class WritingList : public test::ListsTest {
  protected:
    // The pinned time keeps date wording the same on whatever day the tests run. The answer is
    // empty when nothing went wrong, otherwise the message for the writer.
    std::optional<std::string> build(App& app) { return writing_list_at(app, kPinnedNow, 0); }

    // Finds the row through its command, since the label may be a shortened title: the file's
    // index is looked up first, then the OpenFile row carrying it. The list must have been built
    // already. The reference points into the menu's own entries, so it lasts only until they are
    // replaced.
    const MenuEntry& row_for(const App& app, const fs::path& file) {
        const std::size_t i = index_of(app, file);
        for (const MenuEntry& row : app.menu->entries)
            if (row.command.eq(Command::with_index(Command::Tag::OpenFile, i))) return row;
        // This records the failure and carries on, because the fatal assertions can't be used in a
        // function that returns a value.
        ADD_FAILURE() << "no row for " << file;
        // A reference has to be returned even after a failure. The first entry will do, as the
        // menu has its two fixed rows even when the folder is empty.
        return app.menu->entries.front();
    }
};

TEST_F(WritingList, EmptyFolderOffersTheTwoRowsWithBringInChosen) {
    App app = App::home();
    EXPECT_EQ(build(app), std::nullopt);
    ASSERT_TRUE(app.menu);
    EXPECT_EQ(app.menu->title, "Your writing");
    EXPECT_EQ(app.menu->empty_text, "No writing yet.");
    ASSERT_EQ(app.menu->entries.size(), 2u);
    EXPECT_EQ(app.menu->entries[0].label, "Start something new…");
    EXPECT_EQ(app.menu->entries[0].keys, "Ctrl+N");
    EXPECT_EQ(app.menu->entries[1].label, "Bring in a file…");
    for (const MenuEntry& row : app.menu->entries) EXPECT_EQ(row.section, "Your writing");
    EXPECT_EQ(app.menu->selected, 1u);
}

// With A open here and C held elsewhere, B is the one piece free to be opened, so the selection
// falls on it.
TEST_F(WritingList, OpenPieceAndOneHeldElsewhereAreMarkedAndPassedOver) {
    const fs::path a = piece(writing / "A.qw", piece_text({"One two three"}), 0);
    const fs::path b = piece(writing / "B.qw", piece_text({"Bee"}), 100);
    const fs::path c = piece(writing / "C.qw", piece_text({"Sea"}), 50);
    hold_elsewhere(c);
    App app = open(a);
    (void)build(app);
    ASSERT_EQ(app.list_paths.size(), 3u);
    EXPECT_TRUE(paths_equal(app.list_paths[0], a));
    EXPECT_EQ(row_for(app, a).detail, "novel · 3 words · open now");
    EXPECT_EQ(row_for(app, a).help,
              "You're writing this one  ·  Back to it (↵)  ·  Rename (Ctrl+R)  ·  Throw away "
              "(Delete)");
    EXPECT_TRUE(row_for(app, c).detail.ends_with(" · open elsewhere")) << row_for(app, c).detail;
    EXPECT_TRUE(row_for(app, b).help.starts_with("Last written ")) << row_for(app, b).help;
    // Addresses are compared, not texts, so this passes only if the selected entry is B's very
    // row.
    EXPECT_EQ(&app.menu->entries[app.menu->selected], &row_for(app, b));
}

// The pieces share one folder and one build, so their names and titles must differ: equal titles
// would add file names to the details.
TEST_F(WritingList, RowTextsByPiece) {
    struct Case {
        std::string name;
        std::string bytes;
        std::string label;       // empty: not checked
        std::string detail_has;  // a part of the detail
    };
    // These two sit on either side of the title limit. 37 characters become 35 and an ellipsis, 36
    // in all, while a title of exactly 36 is left whole.
    const std::string title37(37, 't');
    const std::string title36(36, 's');
    // A piece holding only punctuation has text but no words and reads "just begun", while a file
    // of no bytes reads "0 words". The last case gives its length, 16, because a string made from
    // the literal alone would end at its first zero byte.
    const std::vector<Case> cases = {
        {"long.qw", piece_text({"x"}, title37), std::string(35, 't') + "…", ""},
        {"fits.qw", piece_text({"x"}, title36), title36, ""},
        {"Untitled piece.qw", piece_text({"x"}), "Untitled piece", ""},
        {"shout.qw", piece_text({"…!"}), "", " · just begun · "},
        {"empty.qw", "", "", " · 0 words · "},
        {"bin.qw", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "bin",
         "can't be read as writing"},
    };
    for (const Case& c : cases) piece(writing / c.name, c.bytes);
    App app = App::home();
    (void)build(app);
    for (const Case& c : cases) {
        const MenuEntry& row = row_for(app, writing / c.name);
        if (!c.label.empty()) {
            EXPECT_EQ(row.label, c.label) << c.name;
        }
        EXPECT_NE(row.detail.find(c.detail_has), std::string::npos) << c.name << ": " << row.detail;
    }
    // The loop looked only for a part of the detail. Here the whole text must match, so an
    // unreadable file shows no word count or date, and its help offers no way to open it.
    const MenuEntry& binary = row_for(app, writing / "bin.qw");
    EXPECT_EQ(binary.detail, "can't be read as writing");
    EXPECT_EQ(binary.help, "Rename (Ctrl+R)  ·  Throw away (Delete)");
}

// Two pieces titled "Draft" can't be told apart by label, so their details end with the file name.
// The piece with a title of its own doesn't get one.
TEST_F(WritingList, EqualTitlesGetTheirFileNames) {
    piece(writing / "x.qw", piece_text({"One"}, "Draft"), 10);
    piece(writing / "y.qw", piece_text({"Two"}, "Draft"), 20);
    piece(writing / "z.qw", piece_text({"Three"}, "Other"), 30);
    App app = App::home();
    (void)build(app);
    EXPECT_TRUE(row_for(app, writing / "x.qw").detail.ends_with(" · x.qw"));
    EXPECT_TRUE(row_for(app, writing / "y.qw").detail.ends_with(" · y.qw"));
    EXPECT_FALSE(row_for(app, writing / "z.qw").detail.ends_with(".qw"));
}

TEST_F(WritingList, OpenPieceOutsideEveryFolderComesFirstUnderElsewhere) {
    piece(writing / "Here.qw", piece_text({"Here"}));
    const fs::path outside = piece(root / "outside" / "Away.qw", piece_text({"Away"}), 500);
    App app = open(outside);
    app.folder_chosen = true;  // so the list's own folder is the writing folder
    (void)build(app);
    const std::vector<const MenuEntry*> pieces = rows_of(app, Command::Tag::OpenFile);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0]->command.index, index_of(app, outside));
    EXPECT_EQ(pieces[0]->section, "Elsewhere");
    EXPECT_TRUE(pieces[0]->detail.ends_with(" · in " + folder_display_name(root / "outside")))
        << pieces[0]->detail;
    EXPECT_EQ(pieces[1]->section, "");
}

TEST_F(WritingList, AFolderNamedTwiceIsListedOnce) {
    piece(writing / "Once.qw", piece_text({"Once"}));
    App app = App::home();
    // The writing folder is listed anyway, so with these two it is named three times, once with
    // trailing slashes. A comparison of raw text would list the piece more than once.
    app.settings.earlier = {writing, fs::path(writing.string() + "//")};
    (void)build(app);
    EXPECT_EQ(app.list_paths.size(), 1u);
}

// One bad folder must not cost the writer the rest of the list: the message is both returned and
// put in the status, and the good folder's piece still appears.
TEST_F(WritingList, AFolderThatIsAFileIsReportedAndTheOthersListed) {
    piece(writing / "Still.qw", piece_text({"Still here"}));
    const fs::path file = root / "not a folder";
    write_file(file, "x");
    App app = App::home();
    app.settings.earlier = {file};
    const std::optional<std::string> message = build(app);
    const std::string expected = "Quenwick can't look in " + folder_display_name(file) +
                                 " just now (not a directory), so its writing isn't listed";
    EXPECT_EQ(message, expected);
    EXPECT_EQ(app.status, expected);
    EXPECT_EQ(app.list_paths.size(), 1u);
}

TEST_F(WritingList, DeletedHeadingOpensOnItsRowsAndStaysSelected) {
    const fs::path waste = writing / "Waste paper";
    piece(waste / "First.qw", piece_text({"One two three"}));
    piece(waste / "Second.qw", piece_text({"Four five six"}));
    App app = App::home();
    (void)build(app);
    std::vector<const MenuEntry*> heading = rows_of(app, Command::Tag::ToggleDeleted);
    ASSERT_EQ(heading.size(), 1u);
    EXPECT_EQ(heading[0]->label, "+ 2 pieces thrown away");
    EXPECT_EQ(heading[0]->section, "Deleted");
    EXPECT_TRUE(rows_of(app, Command::Tag::PutBack).empty());
    // The thrown-away pieces are gathered even while the heading is closed. Only their rows are
    // held back.
    ASSERT_EQ(app.waste_entries.size(), 2u);

    (void)app.writing_list_command(Command::plain(Command::Tag::ToggleDeleted));
    // The rows are fetched again because the earlier pointers belong to the menu as it stood
    // before the command.
    heading = rows_of(app, Command::Tag::ToggleDeleted);
    ASSERT_EQ(heading.size(), 1u);
    EXPECT_EQ(heading[0]->label, "\u2212 2 pieces thrown away");
    EXPECT_EQ(&app.menu->entries[app.menu->selected], heading[0]);
    const std::vector<const MenuEntry*> rows = rows_of(app, Command::Tag::PutBack);
    ASSERT_EQ(rows.size(), 2u);
    // Entries lie side by side in one vector, so the next address means the row directly under its
    // heading.
    EXPECT_EQ(rows[0], heading[0] + 1);
    // Newest change first: the order of the entries, which the change times sort.
    EXPECT_GE(path_with_change_time(app.waste_entries[0]),
              path_with_change_time(app.waste_entries[1]));
    // Row k must act on waste entry k. If rows and entries fell out of step, Put back would
    // restore the wrong piece.
    for (std::size_t k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(rows[k]->command.index, k);
        EXPECT_EQ(rows[k]->label, "  " + path_text(app.waste_entries[k].stem()));
        EXPECT_EQ(rows[k]->detail, "  novel  ·  3 words");
        EXPECT_EQ(rows[k]->section, "Deleted");
        EXPECT_TRUE(rows[k]->help.starts_with("A novel, 3 words, last written ")) << rows[k]->help;
    }
}

TEST_F(WritingList, NoPostedLettersOnACopyThatIsNoCorrespondents) {
    piece(writing / "Posted letters" / "Dear.qw", piece_text({"Dear you"}));
    App app = App::home();
    (void)build(app);
    for (const MenuEntry& row : app.menu->entries) EXPECT_NE(row.section, "Posted letters");
    EXPECT_TRUE(app.posted_entries.empty());
}

// The letters are handed over in the wrong order. The one posted yesterday must come first
// although its file is older, 10 against 50, because the posting day counts before the file time.
TEST(PostedLetterRows, HeadingThenLettersInTheirOrder) {
    auto letter = [](std::string path, std::int64_t posted, std::int64_t mtime, std::string title,
                     std::string to) {
        PostedLetter l;
        l.path = path;
        l.posted = posted;
        l.modified_seconds = mtime;
        if (!title.empty()) l.doc.metadata["title"] = title;
        if (!to.empty()) l.doc.metadata["posted-to"] = to;
        return l;
    };
    // Posting days are whole days since the epoch, so the pinned seconds are divided by 86,400.
    const std::int64_t today = kPinnedNow / 86400;
    std::vector<PostedLetter> letters = {
        letter("/w/Posted letters/old.qw", 0, 50, "", ""),
        letter("/w/Posted letters/new.qw", today - 1, 10, "To the sea", "  Ilvane "),
    };
    std::vector<fs::path> paths;
    std::vector<MenuEntry> closed =
        posted_letter_rows(letters, false, std::nullopt, kPinnedNow, 0, paths);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].label, "+ 2 letters");
    EXPECT_EQ(closed[0].section, "Posted letters");
    // The paths are filled in even when the closed heading is the only row.
    EXPECT_EQ(paths.size(), 2u);

    std::vector<MenuEntry> open =
        posted_letter_rows(letters, true, std::nullopt, kPinnedNow, 0, paths);
    ASSERT_EQ(open.size(), 3u);
    EXPECT_EQ(open[0].label, "\u2212 2 letters");
    EXPECT_EQ(open[1].label, "  To the sea");
    // The spaces around the recipient's name in the metadata are trimmed before it is shown.
    EXPECT_EQ(open[1].detail, "  to Ilvane · yesterday");
    EXPECT_EQ(open[1].command, Command::with_index(Command::Tag::ReadPosted, 0));
    // Without a title the label falls back to the file's stem. Without a recipient a default name
    // is used, and posting day 0 leaves the day out of the detail.
    EXPECT_EQ(open[2].label, "  old");
    EXPECT_EQ(open[2].detail, "  to Corran");
    EXPECT_EQ(open[2].help, "Posted to Corran, kept here just as it went.  ·  Read it (↵)");
    // The same vector went through both calls and still holds two paths, so each call replaces its
    // contents instead of adding to them. Index 0 in the first letter's command refers to the
    // first path here.
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0], "/w/Posted letters/new.qw");
}

TEST(PostedLetterOrder, DayThenTimeThenPathByComponents) {
    auto letter = [](std::string path, std::int64_t posted, std::int64_t seconds,
                     std::int64_t nanos) {
        PostedLetter l;
        l.path = path;
        l.posted = posted;
        l.modified_seconds = seconds;
        l.modified_nanos = nanos;
        return l;
    };
    // In the list's order: the later day, the later second, the later nanosecond, then the
    // path by its components ("a" before "a b.qw", though ' ' sorts before '/' byte by byte);
    // an undated letter (day 0) after every dated one, however new its file.
    const std::vector<PostedLetter> ordered = {
        letter("/w/x.qw", 20515, 2, 0),   letter("/w/y.qw", 20515, 1, 5),
        letter("/w/a/b.qw", 20515, 1, 0), letter("/w/a b.qw", 20515, 1, 0),
        letter("/w/z.qw", 0, 99, 99),
    };
    // Each pair is tried both ways round, and each letter against itself, which must answer false.
    // Sorting relies on such a strict order.
    for (std::size_t i = 0; i < ordered.size(); ++i)
        for (std::size_t j = 0; j < ordered.size(); ++j) {
            SCOPED_TRACE(ordered[i].path.string() + " / " + ordered[j].path.string());
            EXPECT_EQ(posted_letter_order(ordered[i], ordered[j]), i < j);
        }
}

// "é" takes two bytes in UTF-8, so a limit counted in bytes would cut far too early, or through
// the middle of a character.
TEST(TitleCut, CountsCharactersNotBytes) {
    const std::string e37 = [] {
        std::string s;
        for (int i = 0; i < 37; ++i) s += "é";
        return s;
    }();
    std::string e35;
    for (int i = 0; i < 35; ++i) e35 += "é";
    EXPECT_EQ(shortened_title(e37), e35 + "…");
    // 72 bytes are 36 whole characters, just within the limit, so the title comes back unchanged.
    EXPECT_EQ(shortened_title(e37.substr(0, 72)), e37.substr(0, 72));
}

}  // namespace
}  // namespace qw

namespace qw {
namespace {

// Counts below 10,000 are written in full, then in thousands with one decimal. 99,949 still gives
// 99.9k, but 99,950 would round to 100.0k, so from there the decimal is dropped.
TEST(WordCountLabel, WholeCountsThenThousands) {
    const std::vector<std::pair<std::uint64_t, std::string>> cases = {
        {0, "0 words"},          {1, "1 word"},           {9'999, "9,999 words"},
        {10'000, "10.0k words"}, {12'345, "12.3k words"}, {99'949, "99.9k words"},
        {99'950, "100k words"},  {123'456, "123k words"},
    };
    for (const auto& [count, label] : cases) EXPECT_EQ(word_count_label(count), label) << count;
}

}  // namespace
}  // namespace qw
