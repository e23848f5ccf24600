/*
 * Drives the scrapbook screen through keys and drawn rows, with a pinned clock, and checks the
 * store behind it. The screen holds its own list of entries, whose order stays put while it is
 * open, whereas using an entry moves it to the top of the store. Expected rows therefore index the
 * screen's list, and find_or_add leads from one of its entries to the store. Rows follow from the
 * entries, the query, the groups opened and the open piece's headings. Drawing also settles the
 * scroll position, so tests draw before they read it. The last tests call the store's own
 * operations without the screen.
 */
#include "qw/view/scrapview.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "scrapbook_fixture.hpp"

namespace qw {
namespace {

using test::body;
using test::para;
using test::scrap;
using Kind = ScrapbookRow::Kind;
using Tag = Key::Tag;

using Rows = std::vector<ScrapbookRow>;
// These short builders keep the expected row lists readable. A chapter row carries its piece as
// well as its place, since two pieces can have chapters of the same name.
ScrapbookRow P(std::string from) {
    return ScrapbookRow::piece(std::move(from));
}
ScrapbookRow C(std::string from, std::string place) {
    return ScrapbookRow::chapter(std::move(from), std::move(place));
}
ScrapbookRow E(std::size_t i) {
    return ScrapbookRow::entry(i);
}
const ScrapbookRow D = ScrapbookRow::deleted();

class ScrapbookScreenView : public test::ScrapbookScreenTest {};

// ---- Which entries list, and where ----

struct ListCase {
    // Used in the failure trace, so a failing row list can be told from the others in the loop.
    const char* name;
    std::vector<ScrapbookEntry> entries;  // newest first
    std::vector<Paragraph> piece;         // the open piece's paragraphs
    std::string query;
    bool open_everything = false;  // every group opened by hand
    Rows rows;
    std::vector<std::string> labels;  // the group rows' texts, in order
    std::string shows = {};           // found in some entry row
};

// In the entries here the number after the kind is an age in minutes before the pinned noon: 1
// shows as 11:59. Leaving out the last arguments gives an entry from Novel.qw with no chapter.
std::vector<ListCase> list_cases() {
    ScrapbookEntry dropped_cut = scrap("Back in its place.", ScrapKind::Cut, 2);
    dropped_cut.placed = true;
    // Copied before dropped is set on the original, so this one is placed but not dropped. The two
    // cases that use them differ in that flag alone.
    ScrapbookEntry pasted_back = dropped_cut;
    dropped_cut.dropped = true;
    ScrapbookEntry third = scrap("the  same\nwords", ScrapKind::Copied, 9);
    third.dropped = true;
    // Copies that differ only in spacing show once, as the newest, so entry 1 is absent from the
    // first case; a dropped one lists apart from them. A search opens the groups it matches by
    // itself, and its words may be spread over text, chapter and piece. Chapters without a heading
    // now follow those that have one, and the empty chapter comes last. A first letter is raised
    // for ASCII, so the accented one stays small.
    return {
        {"two copies apart by spacing, a third in Deleted",
         {scrap("The same words", ScrapKind::Copied, 1),
          scrap("The   same\nwords", ScrapKind::Copied, 5), third},
         {},
         "",
         true,
         {P("Novel.qw"), C("Novel.qw", ""), E(0), D, E(2)},
         {"  \u2212 Novel  (1)", "      \u2212 Before the first heading  (1)", "",
          "  \u2212 Deleted: 1 piece"}},
        {"a cut pasted back lists nowhere",
         {pasted_back, scrap("Kept words", ScrapKind::Copied, 3)},
         {},
         "",
         true,
         {P("Novel.qw"), C("Novel.qw", ""), E(1)},
         {"  \u2212 Novel  (1)", "      \u2212 Before the first heading  (1)"}},
        {"the same cut dropped lists under Deleted",
         {dropped_cut},
         {},
         "",
         true,
         {D, E(0)},
         {"", "  \u2212 Deleted: 1 piece"},
         "moved"},
        {"two words in any case and order, in text, chapter or piece",
         {scrap("A storm at sea", ScrapKind::Copied, 1, "Notes.qw", "Harbour"),
          scrap("The harbour in a STORM", ScrapKind::Copied, 2, "Notes.qw", "Later"),
          scrap("A storm", ScrapKind::Copied, 3, "Harbour.qw", "One"),
          scrap("Only a storm", ScrapKind::Copied, 4, "Notes.qw", "One")},
         {},
         "harbour  Storm",
         false,
         {P("Notes.qw"), C("Notes.qw", "Harbour"), E(0), C("Notes.qw", "Later"), E(1),
          P("Harbour.qw"), C("Harbour.qw", "One"), E(2)},
         {"  \u2212 Notes  (2)", "      \u2212 Harbour  (1)", "      \u2212 Later  (1)",
          "  \u2212 Harbour  (1)", "      \u2212 One  (1)"}},
        {"the open piece's chapters in the order of its headings now",
         {scrap("a", ScrapKind::Copied, 1, "Novel.qw", "The Old Name"),
          scrap("b", ScrapKind::Copied, 2, "Novel.qw", "Second"),
          scrap("c", ScrapKind::Copied, 3, "Novel.qw", ""),
          scrap("d", ScrapKind::Copied, 4, "Novel.qw", "First"),
          scrap("e", ScrapKind::Copied, 5, "Other.qw", "Second")},
         {para(ParagraphKind::Chapter, "First"), body("x"), para(ParagraphKind::Chapter, "Second"),
          body("y")},
         "",
         false,
         {P("Novel.qw"), C("Novel.qw", "First"), E(3), C("Novel.qw", "Second"), E(1),
          C("Novel.qw", "The Old Name"), E(0), C("Novel.qw", ""), E(2), P("Other.qw")},
         {"  \u2212 Novel  (4)", "      \u2212 First  (1)", "      \u2212 Second  (1)",
          "      \u2212 The Old Name (as it was called then)  (1)",
          "      \u2212 Before the first heading  (1)", "  + Other  (1)"}},
        {"an unsaved piece, a lower-case chapter, an accented one",
         {scrap("a", ScrapKind::Copied, 1, "untitled", "chapter one"),
          scrap("b", ScrapKind::Copied, 2, "untitled", "\u00E9cole")},
         {},
         "",
         true,
         {P("untitled"), C("untitled", "chapter one"), E(0), C("untitled", "\u00E9cole"), E(1)},
         {"  \u2212 An unsaved piece  (2)", "      \u2212 Chapter one  (1)",
          "      \u2212 \u00E9cole  (1)"}},
    };
}

TEST_F(ScrapbookScreenView, ListsEachEntryOnceWhereItBelongs) {
    for (ListCase& c : list_cases()) {
        SCOPED_TRACE(c.name);
        make(c.entries, c.piece);
        open_scrapbook(*app);
        ScrapbookScreen& s = screen();
        s.query = c.query;
        // The set holds the groups of several cases together. Opening one that the case doesn't
        // have adds no row, so the same set serves them all.
        if (c.open_everything) {
            for (const ScrapbookRow& r :
                 Rows{P("Novel.qw"), C("Novel.qw", ""), D, P("untitled"),
                      C("untitled", "chapter one"), C("untitled", "\u00E9cole")})
                s.open.insert(r);
        }
        // Opening the screen chose an entry. Without that choice the rows depend on the query and
        // the open groups alone.
        s.chosen.reset();
        EXPECT_EQ(rows(), c.rows);
        std::vector<std::string> labels;
        const std::vector<std::string> shown = list();
        // Starts true when the case names no text to look for, so the last check passes for it.
        bool found = c.shows.empty();
        for (const std::string& line : shown) {
            // Indent tells the rows apart: pieces have two blanks, chapters six, entries eight or
            // more. The empty line above Deleted counts as a label, which is why some expected
            // lists contain an empty string.
            if (!line.starts_with("        "))
                labels.push_back(line);
            else
                found = found || line.find(c.shows) != std::string::npos;
        }
        EXPECT_EQ(labels, c.labels);
        EXPECT_TRUE(found) << c.shows;
    }
}

TEST_F(ScrapbookScreenView, OpensOnTheNewestEntryWithTheOpenPieceOpen) {
    // The newest entry belongs to another piece. The screen still opens on entry 1, the newest of
    // the open piece, with that piece and its chapter open and Other.qw shut.
    make({scrap("Elsewhere", ScrapKind::Copied, 1, "Other.qw"),
          scrap("Here", ScrapKind::Cut, 2, "Novel.qw", "One")},
         {para(ParagraphKind::Chapter, "One")});
    open_scrapbook(*app);
    ASSERT_TRUE(app->screen.is<Screen::Scrapbook>());
    EXPECT_EQ(rows(), (Rows{P("Novel.qw"), C("Novel.qw", "One"), E(1), P("Other.qw")}));
    EXPECT_EQ(screen().chosen, E(1));
}

// ---- The empty list ----

TEST_F(ScrapbookScreenView, EmptyListsSayWhy) {
    // A placed cut is back in the text, so it lists nowhere. That gives a store with an entry and
    // a screen with none, which needs other words than an empty store.
    ScrapbookEntry moved = scrap("Moved words", ScrapKind::Cut, 1);
    moved.placed = true;
    struct Case {
        const char* name;
        std::vector<ScrapbookEntry> entries;
        std::string query;
        std::vector<std::string> lines;
        std::vector<std::string> hints;
    } cases[] = {
        {"no entries",
         {},
         "",
         {"Nothing yet. Whatever you cut or copy is kept here."},
         {"Back (Esc)"}},
        {"every entry hidden",
         {moved},
         "",
         {"Nothing here yet. What you cut and paste back is in your",
          "writing, so it isn't kept twice. Whatever you copy, or cut",
          "and leave out, is kept here for good."},
         {"Back (Esc)"}},
        {"a search matching nothing",
         {scrap("Words", ScrapKind::Copied, 1)},
         "zzz",
         {"Nothing matches."},
         {"Type to search", "Back (Esc)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.entries);
        open_scrapbook(*app);
        screen().query = c.query;
        EXPECT_EQ(list(), c.lines);
        // The search hint appears only where a search could find something: with no entries listed
        // and no query, Esc is the one key offered. The search line is drawn regardless, with its
        // cursor mark after the query.
        const View view = scrapbook_view(*app, 30);
        EXPECT_EQ(status_texts_at_level(view.status_items, 0, 0), c.hints);
        EXPECT_EQ(view.rows[1].text(), "Search: " + c.query + "\u258F");
    }
}

// ---- The chosen entry, scrolling and the height ----

TEST_F(ScrapbookScreenView, TheChosenEntryOpensIntoFourLinesAndStaysInSight) {
    std::vector<ScrapbookEntry> entries;
    for (int i = 0; i < 20; ++i)
        entries.push_back(scrap("Filler " + std::to_string(i), ScrapKind::Copied, i + 1));
    // Six paragraphs, two more than the chosen entry shows, and dropped so that it lies below
    // everything else in its own group.
    ScrapbookEntry six = scrap("one\ntwo\nthree\nfour\nfive\nsix", ScrapKind::Copied, 30);
    six.dropped = true;
    entries.push_back(six);
    make(entries);
    open_scrapbook(*app);
    const std::string gap(8, ' ');
    // Rows 0 and 1 of the list are the piece and its chapter. The chosen entry has its text on the
    // lines below, while the next one has it on the same line after the gap.
    EXPECT_EQ(list(10)[2], "        \u25B8 [ ]  copied   today 11:59" + gap);
    EXPECT_EQ(list(10)[3], "               Filler 0");
    EXPECT_EQ(list(10)[4], "          [ ]  copied   today 11:58" + gap + "Filler 1");

    // Deleted must be opened before End is pressed, since End goes to the last row there is, and
    // with the group shut that would be its heading.
    screen().open.insert(D);
    key(Tag::End);
    const View view = scrapbook_view(*app, 10);
    std::vector<std::string> bottom;
    // The list begins at row 3 of the view, so a height of 10 leaves it seven rows. They just hold
    // the group's row, the chosen entry, its four lines and the line naming its piece.
    for (std::size_t i = 3; i < 10; ++i) bottom.push_back(view.rows[i].text());
    EXPECT_EQ(bottom,
              (std::vector<std::string>{
                  "  \u2212 Deleted: 1 piece", "        \u25B8 [ ]  copied   today 11:30" + gap,
                  "               one", "               two", "               three",
                  "               four \u2026", "               from Novel"}));
    EXPECT_EQ(view.rows[4].spans[0].bold, 1);
    EXPECT_EQ(view.rows[5].spans[0].italic, 1);
    // The list is 30 lines long: 2 headings, 20 fillers, a blank, the Deleted row, the entry, its
    // 4 lines and its origin. With 7 in sight, the last possible start is 30 - 7 = 23.
    EXPECT_EQ(screen().scroll, 23u);

    // Back up to the first row: one row above the chosen one stays in sight when there is one.
    key(Tag::Home);
    (void)scrapbook_view(*app, 10);
    // The view just drawn was thrown away; it was called because drawing is what brings scroll in
    // line with the new choice.
    EXPECT_EQ(screen().scroll, 0u);
}

TEST_F(ScrapbookScreenView, AShortWindowStillShowsThreeListRows) {
    make({scrap("a", ScrapKind::Copied, 1), scrap("b", ScrapKind::Copied, 2),
          scrap("c", ScrapKind::Copied, 3)});
    open_scrapbook(*app);
    const View view = scrapbook_view(*app, 5);
    ASSERT_EQ(view.rows.size(), 5u);
    EXPECT_EQ(view.rows[0].text(), "Scrapbook");
    // The chosen entry and its line of detail are in sight, a row above them; the detail row is
    // the one cut.
    EXPECT_EQ(screen().scroll, 1u);
    EXPECT_EQ(view.rows[3].text(), "      \u2212 Before the first heading  (3)");
    EXPECT_EQ(view.rows[4].text(), "        \u25B8 [ ]  copied   today 11:59" + std::string(8, ' '));
}

// ---- The status line and the side panel ----

TEST_F(ScrapbookScreenView, StatusItemsShortenByLevel) {
    make({scrap("Words", ScrapKind::Copied, 1)});
    open_scrapbook(*app);
    const View view = scrapbook_view(*app, 30);
    EXPECT_EQ(view.status_text, "Scrapbook");
    // Levels stand for ever less room. The first argument after the items stays 0 here, so what
    // changes between the checks is the level alone.
    const auto at = [&](std::uint8_t level) {
        return status_texts_at_level(view.status_items, 0, level);
    };
    using L = std::vector<std::string>;
    // The order of giving way: the long Enter text shortens first, then the hints for opening,
    // marking and searching go one after another. Sending to the bar and leaving are still there
    // at level 7.
    EXPECT_EQ(at(3), (L{"Mark (Space)", "To the snippets bar (\u21B5)",
                        "Open, shut (\u2192 \u2190)", "Type to search", "Back (Esc)"}));
    EXPECT_EQ(at(4), (L{"Mark (Space)", "To the bar (\u21B5)", "Open, shut (\u2192 \u2190)",
                        "Type to search", "Back (Esc)"}));
    EXPECT_EQ(at(5), (L{"Mark (Space)", "To the bar (\u21B5)", "Type to search", "Back (Esc)"}));
    EXPECT_EQ(at(6), (L{"To the bar (\u21B5)", "Type to search", "Back (Esc)"}));
    EXPECT_EQ(at(7), (L{"To the bar (\u21B5)", "Back (Esc)"}));

    // With a query typed, Space goes into the search instead of marking, so the hint for marking
    // has to go even where there is room for it.
    type("wo");
    EXPECT_EQ(status_texts_at_level(scrapbook_view(*app, 30).status_items, 0, 0),
              (L{"To the snippets bar (\u21B5)", "Open, shut (\u2192 \u2190)", "Type to search",
                 "Back (Esc)"}));
}

TEST_F(ScrapbookScreenView, TheSidePanelShowsWhatWaitsInTheStore) {
    ScrapbookEntry in_bar = scrap("Put in the bar", ScrapKind::Copied, 2, "Other.qw");
    // The cut from the open piece waits at once. The first word is longer than a panel line and
    // the second doesn't fit after it, which tests both the wrap and the ellipsis.
    make({scrap(std::string(40, 'x') + " " + std::string(40, 'y') + " and more words after that",
                ScrapKind::Cut, 1),
          in_bar, scrap("Only copied", ScrapKind::Copied, 3)});
    open_scrapbook(*app);
    EXPECT_EQ(scrapbook_view(*app, 30).snippets.size(), 1u);
    // Changed in the store and not in the screen's own list. The panel has to follow on the next
    // draw, which shows that it asks the store each time.
    app->scrapbook.entries[1].bar = "Novel.qw";
    const View view = scrapbook_view(*app, 30);
    EXPECT_EQ(view.snippets_hint, "In the snippets bar");
    ASSERT_EQ(view.snippets.size(), 2u);
    // The preview keeps the 40 x and an ellipsis, 41 columns in all. Lines of 34 columns break it
    // into 34 and 6 with the ellipsis.
    EXPECT_EQ(view.snippets[0], std::string(34, 'x') + "\n" + std::string(6, 'x') + "\u2026");
    EXPECT_EQ(view.snippets[1], "Put in the bar");
}

TEST_F(ScrapbookScreenView, TheScreenNeedsItsState) {
    make({});
    // Sets the mode by hand without open_scrapbook, so the state that goes with it is missing. The
    // two must be set together, and the view stops the program rather than draw without it.
    app->screen = Screen::Scrapbook{};
    EXPECT_DEATH((void)scrapbook_view(*app, 10), "scrapbook mode without the scrapbook");
}

// ---- Keys ----

class ScrapbookScreenKeys : public test::ScrapbookScreenTest {
  protected:
    // Three entries of Novel's first chapter, two of Notes, one in Deleted.
    void open_three_groups() {
        // Of kind Deleted, so it lists under Deleted without its dropped flag being set. It keeps
        // Novel and One as its origin for when it is taken back out.
        ScrapbookEntry gone = scrap("Gone words", ScrapKind::Deleted, 6, "Novel.qw", "One");
        // The row numbers in the tests below follow this order: 0 to 2 are in Novel, 3 and 4 in
        // Notes, 5 in Deleted. The heading One makes the Novel chapter open at the start, with
        // First chosen, while Notes and Deleted are shut.
        make({scrap("First", ScrapKind::Copied, 1, "Novel.qw", "One"),
              scrap("Second", ScrapKind::Cut, 2, "Novel.qw", "One"),
              scrap("Third", ScrapKind::Copied, 3, "Novel.qw", "One"),
              scrap("Fourth", ScrapKind::Copied, 4, "Notes.qw", "Sea"),
              scrap("Fifth", ScrapKind::Copied, 5, "Notes.qw", "Sea"), gone},
             {para(ParagraphKind::Chapter, "One"), body("The piece itself.")});
        open_scrapbook(*app);
    }
    std::optional<ScrapbookRow> chosen() { return screen().chosen; }
};

TEST_F(ScrapbookScreenKeys, SpaceMarksAndEnterSendsTheMarked) {
    open_three_groups();
    // Marks are kept by index into the screen's entries. Without a query Space turns the chosen
    // entry's mark on and off.
    key("", Key::typed(U' '));
    EXPECT_TRUE(screen().marked.contains(0));
    key("", Key::typed(U' '));
    EXPECT_FALSE(screen().marked.contains(0));

    // Marks First and Second and leaves the choice on Third. Enter must then send the two marked
    // ones and leave the chosen one alone. Ctrl+Space marks just as Space does.
    key("", Key::typed(U' '));
    key(Tag::Down);
    key("Ctrl", Key::typed(U' '));
    key(Tag::Down);
    key(Tag::Enter);
    EXPECT_EQ(app->status, "2 put in the snippets bar: Ctrl+Shift+V pastes them");
    EXPECT_TRUE(screen().marked.empty());
    const PieceIdentity piece = app->piece_name_and_path();
    std::vector<std::string> waiting;
    // The waiting list holds indexes into the store, so the texts are read there. Sending First
    // and then Second moves each to the front, which puts Second ahead.
    for (const std::size_t i : app->snippets_waiting())
        waiting.push_back(app->scrapbook.entries[i].text());
    // The two sent go to the top of the store, the later sent first.
    EXPECT_EQ(waiting, (std::vector<std::string>{"Second", "First"}));
    EXPECT_EQ(app->scrapbook.entries[0].bar, "Novel.qw");
    EXPECT_EQ(app->scrapbook.entries[0].bar_path, piece.second);
    EXPECT_TRUE(test::read_file(*app->scrapbook.entries[0].file).find("% bar: Novel.qw") !=
                std::string::npos);

    // Nothing is marked any more, so Enter falls back on the chosen entry, Third, and the message
    // is in the singular.
    key(Tag::Enter);
    EXPECT_EQ(app->status, "Put in the snippets bar: Ctrl+Shift+V pastes it");

    // With a search typed, Space types a blank.
    type("fi");
    key("", Key::typed(U' '));
    EXPECT_EQ(screen().query, "fi ");
    EXPECT_TRUE(screen().marked.empty());
}

TEST_F(ScrapbookScreenKeys, GroupsOpenShutAndTheChoiceMoves) {
    open_three_groups();
    const ScrapbookRow notes = P("Notes.qw");
    struct Step {
        const char* what;
        std::function<void()> press;
        std::optional<ScrapbookRow> chosen;
        bool notes_open;
        bool chapter_open;
    };
    // The steps build on one another, so one can't be moved or left out alone. End lands on the
    // shut Deleted row, and Up from there is Notes. The open flags are the groups opened by hand:
    // the search near the end shows rows without changing them, so the chapter stays noted as
    // shut.
    const std::vector<Step> steps = {
        {"to the Notes row",
         [&] {
             key(Tag::End);
             key(Tag::Up);
         },
         notes, false, false},
        {"Enter opens it", [&] { key(Tag::Enter); }, notes, true, false},
        {"Enter again shuts it", [&] { key(Tag::Enter); }, notes, false, false},
        {"Right opens it", [&] { key(Tag::Right); }, notes, true, false},
        {"Right on it open moves in", [&] { key(Tag::Right); }, C("Notes.qw", "Sea"), true, false},
        {"Right opens the chapter", [&] { key(Tag::Right); }, C("Notes.qw", "Sea"), true, true},
        {"into its first entry", [&] { key(Tag::Right); }, E(3), true, true},
        {"Left goes to its chapter", [&] { key(Tag::Left); }, C("Notes.qw", "Sea"), true, true},
        {"Left again shuts it", [&] { key(Tag::Left); }, C("Notes.qw", "Sea"), true, false},
        {"a third Left goes to the piece", [&] { key(Tag::Left); }, notes, true, false},
        {"Ctrl+Home to the first row", [&] { key(Tag::Home, "Ctrl"); }, P("Novel.qw"), true, false},
        {"Up on the first stays", [&] { key(Tag::Up); }, P("Novel.qw"), true, false},
        {"PageDown stops on the last", [&] { key(Tag::PageDown); }, D, true, false},
        {"PageDown there stays", [&] { key(Tag::PageDown); }, D, true, false},
        {"Home with a search does nothing",
         [&] {
             type("i");
             key(Tag::Home);
         },
         E(0), true, false},
        {"Ctrl+Home with a search", [&] { key(Tag::Home, "Ctrl"); }, P("Novel.qw"), true, false},
    };
    // Both open flags are checked after every step, also where the choice is what moves. A key
    // that moves must not open or shut a group on the way.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.press();
        EXPECT_EQ(chosen(), step.chosen);
        EXPECT_EQ(screen().open.contains(notes), step.notes_open);
        EXPECT_EQ(screen().open.contains(C("Notes.qw", "Sea")), step.chapter_open);
    }
}

TEST_F(ScrapbookScreenKeys, DeleteMovesEntriesIntoDeletedAndBack) {
    open_three_groups();
    // Opened beforehand so that entries moved into Deleted remain visible rows. The choice can
    // then stay on the entry after it has changed groups.
    screen().open.insert(D);
    key(Tag::Delete);
    EXPECT_EQ(app->status, "In Deleted: Delete there takes it back out");
    EXPECT_TRUE(screen().entries[0].dropped);
    // The choice follows the entry into Deleted, which is what lets the next press take it out
    // again. The last three rows are now the Deleted row, entry 0 and entry 5.
    EXPECT_EQ(chosen(), E(0));
    EXPECT_EQ(rows().back(), E(5));
    EXPECT_EQ(rows()[rows().size() - 3], D);
    // The change must reach the store and its file as well as the screen's copy. find_or_add gives
    // the store's index, which may differ from the screen's.
    const std::size_t at = app->scrapbook.find_or_add(screen().entries[0]);
    EXPECT_TRUE(app->scrapbook.entries[at].dropped);
    EXPECT_NE(test::read_file(*app->scrapbook.entries[at].file).find("% dropped: yes"),
              std::string::npos);

    // With no query Backspace works as Delete does. Entry 0 returns to its old row, straight below
    // the piece and its chapter.
    key(Tag::Backspace);
    EXPECT_EQ(app->status, "Back out of Deleted");
    EXPECT_FALSE(screen().entries[0].dropped);
    EXPECT_EQ(rows()[2], E(0));

    // A deleted passage comes back as one copied.
    key(Tag::End);
    EXPECT_EQ(chosen(), E(5));
    key(Tag::Delete);
    EXPECT_EQ(app->status, "Back out of Deleted");
    // This entry was in Deleted because of its kind, so clearing dropped would not bring it out.
    // Its kind has to change, in the screen's list and in the store.
    EXPECT_EQ(screen().entries[5].kind, ScrapKind::Copied);
    EXPECT_EQ(app->scrapbook.entries[app->scrapbook.find_or_add(screen().entries[5])].kind,
              ScrapKind::Copied);
    EXPECT_NE(list()[5].find("copied"), std::string::npos);
}

TEST_F(ScrapbookScreenKeys, DeleteOnAChapterDropsItsEntries) {
    open_three_groups();
    // Home goes to the piece's row and Down to its chapter, so that Delete acts on a group and not
    // on an entry.
    key(Tag::Home);
    key(Tag::Down);
    ASSERT_EQ(chosen(), C("Novel.qw", "One"));
    key(Tag::Delete);
    EXPECT_EQ(app->status, "3 pieces in Deleted: Delete there takes each back out");
    // The chapter's row is gone; the choice falls on the row now in its place.
    EXPECT_EQ(rows(), (Rows{P("Notes.qw"), D}));
    // The chapter was at row 1, and with Novel's rows gone row 1 is Deleted. Its count of 4 is the
    // three just moved and the one already there.
    EXPECT_EQ(chosen(), D);
    EXPECT_EQ(screen().row_count(D), 4u);

    // Taken as a copy, since the comparison is with the text before the key. On the Deleted row
    // itself Delete changes nothing, so a second press can't bring the four pieces back by
    // accident.
    const std::string before = *app->status;
    key(Tag::Delete);
    EXPECT_EQ(app->status, before);
    EXPECT_EQ(screen().row_count(D), 4u);
}

TEST_F(ScrapbookScreenKeys, SearchingChoosesAListedEntryAndEscLeaves) {
    open_three_groups();
    key(Tag::Down);
    ASSERT_EQ(chosen(), E(1));
    // Set by hand to show that typing puts the list back at its top; a shorter list could
    // otherwise begin past its end.
    screen().scroll = 2;
    // Case doesn't matter in a search. Entry 1 is no longer listed, so the choice moves to the one
    // match, Fifth, although its group was shut.
    type("FIF");
    EXPECT_EQ(chosen(), E(4));
    EXPECT_EQ(screen().scroll, 0u);
    // With a query Backspace takes off its last letter instead of deleting an entry. FI matches
    // First as well, but the chosen entry still lists and so keeps the choice.
    key(Tag::Backspace);
    EXPECT_EQ(screen().query, "FI");
    EXPECT_EQ(chosen(), E(4));

    // A menu left open must not survive the screen. The first Esc clears the query and stays; the
    // second returns to the writing, drops the screen's state and empties the menu stack.
    app->menu_stack.push_back(qw::Menu{});
    key(Tag::Esc);
    EXPECT_EQ(screen().query, "");
    EXPECT_TRUE(app->screen.is<Screen::Scrapbook>());
    key(Tag::Esc);
    EXPECT_TRUE(app->screen.is<Screen::Writing>());
    EXPECT_FALSE(app->scrapbook_screen);
    EXPECT_TRUE(app->menu_stack.empty());
}

TEST_F(ScrapbookScreenKeys, AFailedWriteIsReportedAndTheChangeKeptForNow) {
    open_three_groups();
    key(Tag::Down);
    key(Tag::Down);
    // ENOSPC makes the write fail as on a full disk. It stays in force for both keys below, so
    // sending and dropping are each tried without a save.
    inject_atomic_write_failure(AtomicWriteStep::Write, ENOSPC);
    key(Tag::Enter);
    ASSERT_TRUE(app->status);
    // Compares the start of the message, since what follows is the reason for the failure and may
    // be worded differently from system to system.
    EXPECT_TRUE(app->status->starts_with("Kept for now, but the scrapbook couldn't save it: "))
        << *app->status;
    // The change holds in memory despite the failed save. Second waits as a cut of this piece, and
    // Third because it was just put in the bar.
    EXPECT_EQ(app->snippets_waiting().size(), 2u);

    key(Tag::Delete);
    EXPECT_TRUE(app->status->starts_with("Kept for now, but the scrapbook couldn't save it: "));
    EXPECT_TRUE(screen().entries[2].dropped);
}

// ---- The store's operations ----

class ScrapbookStoreOps : public test::ScrapbookScreenTest {};

TEST_F(ScrapbookStoreOps, FindOrAddByFileThenByTimeAndText) {
    make({scrap("One", ScrapKind::Copied, 1), scrap("Two", ScrapKind::Copied, 2)});
    Scrapbook& book = app->scrapbook;
    // A copy that keeps the file of entry 1. The file is compared first, so the entry is found
    // although its text no longer agrees.
    ScrapbookEntry by_file = book.entries[1];
    by_file.passage = {body("changed since")};
    EXPECT_EQ(book.find_or_add(by_file), 1u);

    // An entry whose save failed has no file to compare, so time and text together must find it.
    ScrapbookEntry unsaved = book.entries[1];
    unsaved.file.reset();
    EXPECT_EQ(book.find_or_add(unsaved), 1u);

    // Neither file nor text matches, so the entry is added at the end, at index 2. It keeps the
    // file name it came with, and nothing is written: finding an entry must not create files.
    ScrapbookEntry other_window = scrap("Three", ScrapKind::Copied, 3);
    other_window.file = folder() / "elsewhere.qw";
    EXPECT_EQ(book.find_or_add(other_window), 2u);
    EXPECT_EQ(book.entries[2].text(), "Three");
    EXPECT_FALSE(std::filesystem::exists(folder() / "elsewhere.qw"));
}

TEST_F(ScrapbookStoreOps, PutInBarAndSetDropped) {
    // Four flags are set at once so that one call shows which of them it clears.
    ScrapbookEntry old = scrap("Old", ScrapKind::Cut, 10);
    old.placed = old.dropped = old.aside = old.whole = true;
    make({scrap("New", ScrapKind::Copied, 1), old});
    Scrapbook& book = app->scrapbook;
    const PieceIdentity piece{"Novel.qw", "/w/Novel.qw"};
    // Index 1 moves to the top with its bar filled in and the pinned time as used. placed, dropped
    // and aside are cleared, since they would say that the entry is done with; whole describes the
    // passage and stays.
    ASSERT_TRUE(book.put_in_bar(1, piece));
    const ScrapbookEntry& top = book.entries[0];
    EXPECT_EQ(top.text(), "Old");
    EXPECT_EQ(top.bar, "Novel.qw");
    EXPECT_EQ(top.bar_path, "/w/Novel.qw");
    EXPECT_FALSE(top.placed || top.dropped || top.aside);
    EXPECT_TRUE(top.whole);
    EXPECT_EQ(top.used, static_cast<std::uint64_t>(test::kPinnedNow));
    // An index past the end does nothing and still returns true. False is kept for a failed save,
    // which the screen reports to the user.
    EXPECT_TRUE(book.put_in_bar(7, piece));

    // Dropping also empties the bar, so an entry in Deleted can't go on waiting in a piece. Taking
    // it out again writes dropped: no to the file, so the change holds at the next load.
    ASSERT_TRUE(book.set_dropped(0, true));
    EXPECT_TRUE(book.entries[0].dropped);
    EXPECT_EQ(book.entries[0].bar, "");
    EXPECT_EQ(book.entries[0].bar_path, "");
    ASSERT_TRUE(book.set_dropped(0, false));
    EXPECT_FALSE(book.entries[0].dropped);
    EXPECT_NE(test::read_file(*book.entries[0].file).find("% dropped: no"), std::string::npos);
}

}  // namespace
}  // namespace qw
