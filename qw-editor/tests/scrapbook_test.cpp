/*
 * Runs the scrapbook store against real files in a temporary home: entries go in through add, land
 * in one file apiece, and come back through ScrapbookEntry::parse or Scrapbook::load. Lists run
 * newest first, so index 0 is the entry added or used last, and a change of order changes the
 * indexes a test holds. The fixture gives each test a store on its own folder, and some tests make
 * further stores on subfolders so that entries of one case cannot merge with another's. Write
 * failures are injected through a switch outside the store, which stays on until it is set back to
 * None. The last tests carry one cut from an App to the next through the saved file.
 */
#include "qw/tools/scrapbook.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "edit_fixture.hpp"
#include "qw/edit/clipboard.hpp"
#include "qw/storage/files.hpp"
#include "qw/storage/labels.hpp"

namespace fs = std::filesystem;

namespace qw {
namespace {

using test::body;
using test::read_file;
using test::write_file;

// Builds an entry of one body paragraph with no origin, bar or file. The file stays unset until a
// store saves the entry, so tests that read *file must add it to a store with a folder first.
ScrapbookEntry entry(std::string_view text, ScrapKind kind, std::uint64_t when) {
    ScrapbookEntry e;
    e.passage = {Paragraph::make(ParagraphKind::Body, text)};
    e.kind = kind;
    e.when = when;
    return e;
}

// A store on a folder of its own inside the temporary home.
class ScrapbookStore : public test::TestHome {
  protected:
    // The base class runs first because root comes from it. Setting book.folder is what makes the
    // store write files; a store without one keeps its entries in memory.
    void SetUp() override {
        TestHome::SetUp();
        folder = root / "scrapbook";
        book.folder = folder;
    }
    // The injected failure belongs to no store object, so it would outlive a test that stopped
    // early at a failed ASSERT. Clearing it here keeps the next test's writes working.
    void TearDown() override {
        inject_atomic_write_failure(AtomicWriteStep::None, 0);
        TestHome::TearDown();
    }

    // The names in the folder, sorted.
    std::vector<std::string> names() const {
        // Passing an error_code makes a folder that doesn't exist read as an empty list instead of
        // throwing. Directory order is unspecified, hence the sort before names are compared.
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& item : fs::directory_iterator(folder, ec))
            out.push_back(item.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path folder;
    Scrapbook book;
};

TEST_F(ScrapbookStore, AddingDropsBlanksAndMergesRepeats) {
    // An entry counts as blank when its paragraphs hold nothing but white space, and the no-break
    // space counts as such. Blank entries reach neither the list nor the disk, whether they have
    // one paragraph or three.
    book.add(entry(" \n \t", ScrapKind::Copied, 100));
    ScrapbookEntry lines;
    lines.passage = {body("  "), body(""), body("\u00A0")};
    book.add(lines);
    EXPECT_TRUE(book.entries.empty());
    EXPECT_TRUE(names().empty());

    struct Case {
        ScrapKind first, second;
        std::uint64_t second_when;  // the first is stamped 1000
        std::size_t entries;
    };
    // Equal text merges when the stamps lie less than 600 s apart: 1599 - 1000 = 599 merges, 1600
    // - 1000 = 600 does not. A stamp earlier than the first, as after a clock change, still
    // merges. Two cuts stay apart even one second from each other.
    const Case cases[] = {
        {ScrapKind::Copied, ScrapKind::Copied, 1599, 1},  // 599 s apart: one
        {ScrapKind::Copied, ScrapKind::Copied, 1600, 2},  // 600 s: two
        {ScrapKind::Copied, ScrapKind::Copied, 970, 1},   // stamped 30 s earlier: still one
        {ScrapKind::Cut, ScrapKind::Cut, 1001, 2},        // two cuts are never merged
    };
    for (const Case& c : cases) {
        Scrapbook store;
        // The second stamp differs in each case, so it alone gives each store a folder of its own.
        // In a shared folder the file names of one case would push up the counters of the next.
        store.folder = folder / std::to_string(c.second_when) / std::to_string(int(c.first));
        store.add(entry("same words", c.first, 1000));
        // Copied out before the second add, since that may put a new entry at index 0 and move
        // this one down.
        const fs::path first_file = *store.entries[0].file;
        store.add(entry("same words", c.second, c.second_when));
        ASSERT_EQ(store.entries.size(), c.entries) << c.second_when;
        // The front entry carries the second stamp in either outcome. For 970 this means that a
        // merge takes the later add's time even when it is the smaller number.
        EXPECT_EQ(store.entries[0].when, c.second_when);
        // One entry keeps the older file; two have a file each.
        EXPECT_EQ(store.entries[0].file == first_file, c.entries == 1) << c.second_when;
    }

    // A copy of words just cut becomes the cut, keeping its placed flag.
    ScrapbookEntry cut = entry("cut words", ScrapKind::Cut, 2000);
    // The flag is set before adding, so it is already in the saved entry when the copy arrives 10
    // s later. Losing it in the merge would make a cut that is back in the text look as if it were
    // still waiting.
    cut.placed = true;
    book.add(cut);
    book.add(entry("cut words", ScrapKind::Copied, 2010));
    ASSERT_EQ(book.entries.size(), 1u);
    EXPECT_EQ(book.entries[0].kind, ScrapKind::Cut);
    EXPECT_TRUE(book.entries[0].placed);
    // Checks the file as well as memory: after the merge it must still say cut, or the next load
    // would bring the entry back as a copy.
    EXPECT_NE(read_file(*book.entries[0].file).find("% kind: cut\n"), std::string::npos);
}

TEST_F(ScrapbookStore, AboveTwoHundredTheCopyAmongWaitingCutsLeaves) {
    // Fills the list to exactly 200 with different texts, so nothing merges. The single copy sits
    // in the middle at i = 57, which tells apart dropping the oldest entry from dropping the one
    // that isn't waiting.
    for (int i = 0; i < 200; ++i) {
        const ScrapKind kind = i == 57 ? ScrapKind::Copied : ScrapKind::Cut;
        book.add(entry("clip " + std::to_string(i), kind, 5000));
    }
    ASSERT_EQ(book.entries.size(), 200u);
    // Each add goes to the front, so clip i ends at index 199 - i; for i = 57 that is 142. The
    // path is taken now because the entry is about to leave the list.
    const fs::path copy_file = *book.entries[200 - 1 - 57].file;
    // The 201st entry forces one out. The oldest is clip 0, but it is a waiting cut, so the copy
    // goes instead and 200 waiting cuts remain. The folder then holds 201 files, since leaving the
    // list deletes nothing.
    book.add(entry("one more cut", ScrapKind::Cut, 5000));
    ASSERT_EQ(book.entries.size(), 200u);
    EXPECT_TRUE(std::all_of(book.entries.begin(), book.entries.end(), is_waiting_cut));
    EXPECT_TRUE(fs::exists(copy_file));  // its file stays
    EXPECT_EQ(names().size(), 201u);
}

TEST_F(ScrapbookStore, NamesCountUpWithinASecond) {
    // A file is named by its second and a counter. Two entries with the same stamp but different
    // words don't merge, so the second has to take 001.
    book.add(entry("first", ScrapKind::Copied, 1700000000));
    book.add(entry("second", ScrapKind::Copied, 1700000000));
    EXPECT_EQ(names(), (std::vector<std::string>{"1700000000-000.qw", "1700000000-001.qw"}));

    // A name taken by anything (here a folder) is passed over.
    fs::create_directories(folder / "1700000001-000.qw");
    book.add(entry("third", ScrapKind::Copied, 1700000001));
    EXPECT_EQ(book.entries[0].file, folder / "1700000001-001.qw");

    // The counter keeps three digits at least: 999, then 1000.
    for (int n = 0; n < 1000; ++n) write_file(folder / fmt::format("7-{:03}.qw", n), "");
    // The names 7-000 to 7-999 are taken by now, so the counter has to pass 999 and grow a fourth
    // digit. Three digits is a minimum width and no limit on entries in one second.
    book.add(entry("fourth", ScrapKind::Copied, 7));
    EXPECT_EQ(book.entries[0].file, folder / "7-1000.qw");
}

TEST_F(ScrapbookStore, TwoStoresInOneSecondWriteTwoFiles) {
    // The second store has not loaded the folder, so its own list knows nothing of the first
    // entry. What is on disk must settle which name is free, or two windows cutting in the same
    // second would overwrite each other.
    Scrapbook other;
    other.folder = folder;
    book.add(entry("from this window", ScrapKind::Cut, 42));
    other.add(entry("from the other window", ScrapKind::Cut, 42));
    ASSERT_EQ(names(), (std::vector<std::string>{"42-000.qw", "42-001.qw"}));
    EXPECT_NE(read_file(folder / "42-000.qw").find("from this window"), std::string::npos);
    EXPECT_NE(read_file(folder / "42-001.qw").find("from the other window"), std::string::npos);
}

TEST_F(ScrapbookStore, TheEntryFileHoldsItsHeaderAndPassage) {
    // A second paragraph of another kind shows that the passage is saved as a document with its
    // paragraph kinds, not as bare text.
    ScrapbookEntry e = entry("A passage", ScrapKind::Copied, 12);
    e.passage.push_back(Paragraph::make(ParagraphKind::Chapter, "Chapter Two"));
    book.add(e);
    // Header lines stand in alphabetical order, followed by the passage as a document. Empty from
    // and place still get a line, while aside, bar, bar-path and from-path are left out when they
    // are unset.
    EXPECT_EQ(read_file(folder / "12-000.qw"),
              "% dropped: no\n% from: \n% kind: copied\n% place: \n% placed: no\n% used: 0\n"
              "% when: 12\n% whole: no\n" +
                  (Document{e.passage, {}}).to_text());

    e.bar = "Other.qw";
    e.bar_path = "/w/Other.qw";
    e.from = "Mine.qw";
    e.from_path = "/w/Mine.qw";
    e.place = "Chapter One";
    e.aside = e.dropped = e.placed = e.whole = true;
    e.kind = ScrapKind::Kept;
    e.when = 13000;  // too late to merge with the first
    e.used = 99;
    book.add(e);
    // Reads the file back on its own, without a store. Every field set above differs from its
    // default, so one that was not written or not read would show.
    const auto back = ScrapbookEntry::parse(folder / "13000-000.qw");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->passage, e.passage);
    EXPECT_EQ(back->file, folder / "13000-000.qw");
    EXPECT_EQ(std::tie(back->bar, back->bar_path, back->from, back->from_path, back->place),
              std::tie(e.bar, e.bar_path, e.from, e.from_path, e.place));
    EXPECT_EQ(
        std::tie(back->aside, back->dropped, back->placed, back->whole, back->when, back->used),
        std::tie(e.aside, e.dropped, e.placed, e.whole, e.when, e.used));
    EXPECT_EQ(back->kind, ScrapKind::Kept);
    // The two depths were unset when the entry was written, and reading must not make any up: a
    // set cut_depth makes an entry wait in whatever piece is open.
    EXPECT_FALSE(back->cut_depth || back->placed_depth);
}

TEST_F(ScrapbookStore, ReadingIsTolerant) {
    struct Case {
        std::string header;
        ScrapKind kind;
        std::uint64_t used, when;
    };
    // A bad value costs its own field and not the entry. The kind is matched by case, so Cut falls
    // back to Deleted. A negative number, trailing letters or 21 digits, too many for 64 bits,
    // give 0, while a leading plus is accepted. Unknown keys are passed over.
    const Case cases[] = {
        {"% kind: Cut\n", ScrapKind::Deleted, 0, 0},
        {"% kind: cut\n% used: -5\n", ScrapKind::Cut, 0, 0},
        {"% kind: kept\n% when: +12\n", ScrapKind::Kept, 0, 12},
        {"% when: 123456789012345678901\n% used: 7\n", ScrapKind::Deleted, 7, 0},
        {"% used:\n% when: 1x\n% kind: copied\n% extra: ignored\n", ScrapKind::Copied, 0, 0},
        {"", ScrapKind::Deleted, 0, 0},
    };
    for (const Case& c : cases) {
        write_file(folder / "case.qw", c.header + "Text\n");
        const auto e = ScrapbookEntry::parse(folder / "case.qw");
        ASSERT_TRUE(e) << c.header;
        EXPECT_EQ(e->kind, c.kind) << c.header;
        EXPECT_EQ(e->used, c.used) << c.header;
        EXPECT_EQ(e->when, c.when) << c.header;
        EXPECT_EQ(e->text(), "Text");
    }
    // Two things do make reading fail: text that isn't valid UTF-8 and a file that isn't there.
    // Callers get an empty result and must skip the file.
    write_file(folder / "bad.qw", "% kind: cut\nnot \xFF UTF-8\n");
    EXPECT_FALSE(ScrapbookEntry::parse(folder / "bad.qw"));
    EXPECT_FALSE(ScrapbookEntry::parse(folder / "missing.qw"));
}

TEST_F(ScrapbookStore, LoadTakesTheNewestAndTheOlderThatWait) {
    // 250 files named by their second; the 50 oldest are copies, except the few below.
    const auto header = [](std::string_view kind, std::string_view extra) {
        // The optional extra line comes after placed and before the text, so a case can add one
        // header line to an otherwise waiting cut.
        return fmt::format("% kind: {}\n% placed: no\n{}", kind, extra);
    };
    // File i is named 1000 + i, so files 50 to 249 are the newest 200 and load whatever they hold.
    // Files 0 to 49 load only if they wait. Of the special ones, 3, 6 and 9 do. File 8 has a bar,
    // but its line comes after more than 5000 characters and isn't noticed.
    for (int i = 0; i < 250; ++i) {
        std::string text = header(i < 50 ? "copied" : "cut", "") + "x\n";
        if (i == 3) text = header("cut", "") + "waiting\n";
        if (i == 4) text = header("cut", "% dropped: yes\n") + "dropped\n";
        if (i == 5) text = header("cut", "  % aside: yes  \r\n") + "aside\n";
        if (i == 6) text = header("copied", "% bar: x\n") + "in a bar\n";
        if (i == 7) text = header("copied", "% bar: \n") + "an empty bar\n";
        if (i == 8) text = "% a: " + std::string(5000, 'a') + "\n% bar: x\n% kind: cut\nlate\n";
        if (i == 9) text = "% kind: cut \r\n% placed: no\t\r\nwith returns\r\n";
        write_file(folder / fmt::format("{}-000.qw", 1000 + i), text);
    }
    // Neither name ends in .qw exactly, so both are passed over although their headers describe
    // waiting cuts. The first has the suffix that an unfinished atomic write leaves.
    write_file(folder / "1.qw.writing", header("cut", "") + "a temporary\n");
    write_file(folder / "2.QW", header("cut", "") + "another extension\n");

    // 200 newest plus three older ones make 203. None of these files has a when line, so their
    // times all read as 0 and the order checked below comes from the file names, highest first.
    const Scrapbook loaded = Scrapbook::load(folder);
    EXPECT_EQ(loaded.folder, folder);
    ASSERT_EQ(loaded.entries.size(), 203u);
    EXPECT_EQ(loaded.entries[0].file, folder / "1249-000.qw");
    EXPECT_EQ(loaded.entries[199].file, folder / "1050-000.qw");
    std::vector<std::string> older;
    for (std::size_t i = 200; i < loaded.entries.size(); ++i)
        older.push_back(loaded.entries[i].text());
    EXPECT_EQ(older, (std::vector<std::string>{"with returns", "in a bar", "waiting"}));

    EXPECT_TRUE(Scrapbook::load(root / "nowhere").entries.empty());
}

TEST_F(ScrapbookStore, LoadSortsByTheLaterOfTakenAndUsed) {
    // The sort key is the larger of when and used: 900 here against 500 for the other two,
    // although this passage was taken first. The two at 500 tie, and the higher file name,
    // 500-001, goes ahead.
    write_file(folder / "100-000.qw", "% when: 100\n% used: 900\nused late\n");
    write_file(folder / "500-000.qw", "% when: 500\ntaken later\n");
    write_file(folder / "500-001.qw", "% when: 500\nsame moment\n");
    std::vector<std::string> texts;
    for (const ScrapbookEntry& e : Scrapbook::load(folder).entries) texts.push_back(e.text());
    EXPECT_EQ(texts, (std::vector<std::string>{"used late", "same moment", "taken later"}));
}

// The three files are written behind the store's back, as another window would do it. The result
// merges the readable ones by time with the store's own entry and leaves out the one that isn't
// UTF-8.
TEST_F(ScrapbookStore, UnreadFilesOfOtherWindowsJoinTheList) {
    book.add(entry("ours", ScrapKind::Copied, 300));
    write_file(folder / "200-000.qw", "% when: 200\nolder, elsewhere\n");
    write_file(folder / "400-000.qw", "% when: 400\nnewer, elsewhere\n");
    write_file(folder / "500-000.qw", "not \xFF UTF-8\n");
    std::vector<std::string> texts;
    for (const ScrapbookEntry& e : book.with_unread_files()) texts.push_back(e.text());
    EXPECT_EQ(texts, (std::vector<std::string>{"newer, elsewhere", "ours", "older, elsewhere"}));
    // The merged list is a separate result: the store itself still holds its one entry, so asking
    // for the list doesn't shift indexes into it.
    EXPECT_EQ(book.entries.size(), 1u);
}

TEST_F(ScrapbookStore, CaptionsSayWhatAndWhen) {
    const std::int64_t now = 1'750'000'000;
    const PieceIdentity here{"Mine.qw", "/w/Mine.qw"};
    struct Case {
        std::int64_t age;
        std::string caption;
    };
    // The ages sit at the last second before the wording changes: 3599 s is 59 whole minutes,
    // 43199 s is 11 whole hours. At 43200 s, twelve hours, a date label takes over. The entry's
    // origin is the open piece and it has no place, so the caption names neither.
    const Case ages[] = {
        {59, "copied just now"},
        {119, "copied a minute ago"},
        {3599, "copied 59 minutes ago"},
        {7199, "copied an hour ago"},
        {43199, "copied 11 hours ago"},
        {43200, "copied " + relative_date_label(now - 43200, now, local_utc_offset())},
        {-30, "copied just now"},  // the clock behind the entry
    };
    for (const Case& c : ages) {
        // An age of -30 gives a stamp 30 s after now. The age has to be worked out signed, since
        // an unsigned difference would wrap to an enormous one.
        ScrapbookEntry e = entry("x", ScrapKind::Copied, std::uint64_t(now - c.age));
        e.from = "Mine.qw";
        e.from_path = "/w/Mine.qw";
        EXPECT_EQ(e.caption(here, now), c.caption) << c.age;
    }

    struct Where {
        std::string from, from_path, place, caption;
    };
    // The piece is named only when it isn't the open one, and the chapter whenever there is one. A
    // comma parts the origin from the time. An entry with a file name but no chapter says just the
    // name, and one with only a chapter counts as local.
    const Where places[] = {
        {"Mine.qw", "/w/Mine.qw", "Chapter One", "cut from Chapter One, just now"},
        {"Other.qw", "/w/Other.qw", "Chapter One", "cut from Chapter One in Other.qw, just now"},
        {"Other.qw", "", "", "cut from Other.qw, just now"},
        {"", "", "Chapter Two", "cut from Chapter Two, just now"},
    };
    for (const Where& w : places) {
        ScrapbookEntry e = entry("x", ScrapKind::Cut, std::uint64_t(now));
        e.from = w.from;
        e.from_path = w.from_path;
        e.place = w.place;
        EXPECT_EQ(e.caption(here, now), w.caption);
    }
}

TEST_F(ScrapbookStore, PreviewsFitTheirColumns) {
    struct Case {
        std::string text;
        std::size_t width;
        std::string preview;
    };
    // Width is counted in columns, with the ellipsis as one. Two wide characters and the ellipsis
    // take 5 of 6 columns; a third would need 7. Runs of blanks and paragraph breaks become one
    // blank, and a full stop before the ellipsis goes. At 16 columns the text ends after "quiet",
    // though "The quiet word," and an ellipsis would just fill them. At 6 a word is cut. Width 0
    // still gives the ellipsis.
    const Case cases[] = {
        {"one two three four five", 10, "one two…"},
        {"abcdefgh", 5, "abcd…"},
        {"\u4E00\u4E01\u4E02\u4E03\u4E04", 6, "\u4E00\u4E01…"},
        {"  The   quiet\nword, processor", 40, "The quiet word, processor"},
        {"  The   quiet\nword, processor", 16, "The quiet…"},
        {"  The   quiet\nword, processor", 6, "The q…"},
        {"Stop. Go on", 7, "Stop…"},
        {"abc", 0, "…"},
    };
    for (const Case& c : cases) {
        ScrapbookEntry e = entry("", ScrapKind::Copied, 0);
        // The helper has already put in one empty paragraph, which would come first in the
        // preview's text. It is removed so that the passage is exactly the lines of the case.
        e.passage.clear();
        for (const std::string_view line : split_lines(c.text)) e.passage.push_back(body(line));
        EXPECT_EQ(e.preview(c.width), c.preview) << c.text << " at " << c.width;
    }
}

TEST_F(ScrapbookStore, MarkingUsedMovesToTheTopAndSaves) {
    // The texts differ, so the shared stamp doesn't merge them, and the list reads clip 2, clip 1,
    // clip 0.
    for (int i = 0; i < 3; ++i) book.add(entry("clip " + std::to_string(i), ScrapKind::Copied, 10));
    const fs::path top_file = *book.entries[0].file;
    // With its file gone, any save of the top entry would bring the file back. Its absence below
    // therefore proves that marking the entry already on top neither stamps nor writes it.
    fs::remove(top_file);
    book.mark_used(0);
    EXPECT_EQ(book.entries[0].used, 0u);
    EXPECT_FALSE(fs::exists(top_file));  // nothing written

    // Index 2 is clip 0, the oldest. It moves to the front, takes the current time as used and is
    // saved. The check allows five seconds since the real clock runs on between the call and the
    // comparison.
    book.mark_used(2);
    EXPECT_EQ(book.entries[0].text(), "clip 0");
    EXPECT_GE(book.entries[0].used, std::uint64_t(*unix_seconds_now() - 5));
    EXPECT_NE(
        read_file(*book.entries[0].file).find(fmt::format("% used: {}\n", book.entries[0].used)),
        std::string::npos);
    book.mark_used(9);  // out of range
    EXPECT_EQ(book.entries.size(), 3u);
}

TEST_F(ScrapbookStore, ARenamedPieceIsFollowedByPath) {
    ScrapbookEntry by_path = entry("by path", ScrapKind::Cut, 1);
    by_path.from = "Old.qw";
    by_path.from_path = "/w/Old.qw";
    ScrapbookEntry by_name = entry("by name", ScrapKind::Cut, 2);
    by_name.from = "Old.qw";
    ScrapbookEntry in_bar = entry("in its bar", ScrapKind::Copied, 3);
    in_bar.from = "Else.qw";
    in_bar.bar = "Old.qw";
    in_bar.bar_path = "/w/Old.qw";
    for (const ScrapbookEntry& e : {by_path, by_name, in_bar}) book.add(e);
    // The files are removed so that a file's presence after the rename tells which entries were
    // saved again.
    for (const ScrapbookEntry& e : book.entries) fs::remove(*e.file);

    // Entries are matched by path, for the origin and the bar separately. by_name has the old name
    // but no path, so it stays as it is: another piece could bear the same name. in_bar changes
    // its bar and keeps Else.qw as its origin.
    book.piece_renamed({"Old.qw", "/w/Old.qw"}, {"New.qw", "/w/New.qw"});
    const auto& es = book.entries;  // newest first: in_bar, by_name, by_path
    EXPECT_EQ(std::tie(es[2].from, es[2].from_path), std::tie("New.qw", "/w/New.qw"));
    EXPECT_EQ(es[1].from, "Old.qw");
    EXPECT_EQ(std::tie(es[0].bar, es[0].bar_path, es[0].from),
              std::tie("New.qw", "/w/New.qw", "Else.qw"));
    EXPECT_TRUE(fs::exists(*es[0].file));
    EXPECT_FALSE(fs::exists(*es[1].file));  // unchanged, not saved
    EXPECT_NE(read_file(*es[2].file).find("% from-path: /w/New.qw\n"), std::string::npos);

    // Two entries here have an empty from_path, so an empty old path taken as a match would rename
    // pieces that have nothing to do with this one.
    book.piece_renamed({"New.qw", ""}, {"Newer.qw", ""});  // no old path: nothing
    EXPECT_EQ(es[2].from, "New.qw");
}

TEST_F(ScrapbookStore, WhatWaitsInAPiece) {
    const PieceIdentity here{"Mine.qw", "/w/Mine.qw"};
    struct Case {
        std::string name;
        ScrapbookEntry e;
        bool waits, snippet;
    };
    const auto make = [](ScrapKind kind, std::string from, std::string from_path) {
        ScrapbookEntry e = entry("x", kind, 1);
        e.from = std::move(from);
        e.from_path = std::move(from_path);
        return e;
    };
    // A cut waits in the piece it came from, matched by path, or by name when it has no path. A
    // copy doesn't wait in its own piece merely for having been taken there.
    std::vector<Case> cases = {
        {"a cut of this piece", make(ScrapKind::Cut, "Mine.qw", "/w/Mine.qw"), true, true},
        {"a cut of this piece by name", make(ScrapKind::Cut, "Mine.qw", ""), true, true},
        {"a cut of another piece", make(ScrapKind::Cut, "Other.qw", "/w/Other.qw"), false, false},
        {"a copy of this piece", make(ScrapKind::Copied, "Mine.qw", "/w/Mine.qw"), false, false},
    };
    Case placed{"a placed cut", make(ScrapKind::Cut, "Mine.qw", "/w/Mine.qw"), false, false};
    placed.e.placed = true;
    Case aside{"a cut put aside", make(ScrapKind::Cut, "Mine.qw", "/w/Mine.qw"), false, false};
    aside.e.aside = true;
    Case fresh{"another piece's cut made here", make(ScrapKind::Cut, "Other.qw", "/w/O.qw"), true,
               true};
    // A set cut_depth marks a cut made in this session, and that is enough for it to wait here
    // although its origin is another piece.
    fresh.e.cut_depth = 3;
    Case bar{"a copy in this bar", make(ScrapKind::Copied, "Other.qw", "/w/O.qw"), true, true};
    bar.e.bar = "Mine.qw";
    bar.e.bar_path = "/w/Mine.qw";
    // The cases from here on are copies of bar with one thing changed, so they start with waits
    // and snippet true. aside_bar keeps both: putting aside stops a cut from waiting but not an
    // entry that is in the bar.
    Case deleted_bar = bar;
    deleted_bar.name = "deleted text in this bar";
    deleted_bar.e.kind = ScrapKind::Deleted;
    deleted_bar.snippet = false;  // waits, but is no snippet
    Case dropped_bar = bar;
    dropped_bar.name = "a dropped entry of this bar";
    dropped_bar.e.dropped = true;
    dropped_bar.waits = dropped_bar.snippet = false;
    Case aside_bar = bar;
    aside_bar.name = "an entry of this bar put aside";
    aside_bar.e.aside = true;
    Case other_bar = bar;
    other_bar.name = "a copy in another bar";
    // The bar's name still matches, but its path is another one, and the path decides.
    other_bar.e.bar_path = "/w/Else.qw";
    other_bar.waits = other_bar.snippet = false;
    cases.insert(cases.end(),
                 {placed, aside, fresh, bar, deleted_bar, dropped_bar, aside_bar, other_bar});

    Scrapbook store;
    for (const Case& c : cases) {
        EXPECT_EQ(c.e.waits_in(here), c.waits) << c.name;
        // Entries go straight into the vector because add would merge the copies, which share text
        // and time. That would break the match between an index in cases and one in the store.
        store.entries.push_back(c.e);
    }
    // The result is a list of store indexes, here 0, 1, 6, 7 and 10. Starting at 1 drops the first
    // of them, and an end of 100 is cut to the 12 entries there are.
    std::vector<std::size_t> expected;
    for (std::size_t i = 0; i < cases.size(); ++i)
        if (cases[i].snippet) expected.push_back(i);
    EXPECT_EQ(waiting_snippets(store, 0, store.entries.size(), here), expected);
    EXPECT_EQ(waiting_snippets(store, 1, 100, here),
              std::vector<std::size_t>(expected.begin() + 1, expected.end()));
}

TEST_F(ScrapbookStore, OlderFilesThatWait) {
    struct Case {
        std::string text;
        bool waits;
    };
    // This check decides from the header alone whether an old file is worth loading. A cut must
    // say placed: no and not be dropped; any kind waits with a bar that isn't empty. A blank
    // before the bar line hides it, whereas the aside line in the load test is found despite its
    // indent.
    const Case cases[] = {
        {"% kind: cut\n% placed: no\n", true},
        {"% kind: cut\n% placed: yes\n", false},
        {"% kind: cut\n% placed: no\n% dropped: yes\n", false},
        {"% kind: copied\n% bar: x\n", true},
        {"% kind: copied\n% bar: \n", false},
        {" % bar: x\n", false},  // the bar line is not trimmed
        {"", false},
    };
    for (const Case& c : cases) {
        write_file(folder / "e.qw", c.text);
        EXPECT_EQ(entry_file_waits(folder / "e.qw"), c.waits) << c.text;
    }
    EXPECT_FALSE(entry_file_waits(folder / "missing.qw"));
}

// A failed write of an entry leaves what was on disk as it was, and the entry without a file.
TEST_F(ScrapbookStore, FailedWritesLoseNothing) {
    // The two steps fail at different moments, while the new content is being written and when it
    // should take its final name. Both must leave the same state behind.
    for (const AtomicWriteStep step : {AtomicWriteStep::Write, AtomicWriteStep::Rename}) {
        Scrapbook store;
        store.folder = folder / std::to_string(int(step));
        store.add(entry("kept safe", ScrapKind::Cut, 50));
        const fs::path file = *store.entries[0].file;
        const std::string before = read_file(file);

        // The failure stays on for both the save and the add below. save_entry reports it by
        // returning false, while add keeps the new entry in memory with no file.
        inject_atomic_write_failure(step, ENOSPC);
        store.entries[0].placed = true;
        EXPECT_FALSE(store.save_entry(0));
        store.add(entry("new words", ScrapKind::Copied, 60));
        inject_atomic_write_failure(AtomicWriteStep::None, 0);

        // The old file still lacks the placed flag that memory has. The folder holds that one
        // file, so the failed attempts left no temporary and no half-made entry.
        EXPECT_EQ(read_file(file), before);
        EXPECT_FALSE(store.entries[0].file);
        std::error_code ec;
        EXPECT_EQ(std::distance(fs::directory_iterator(*store.folder, ec), {}), 1);

        EXPECT_TRUE(store.save_entry(0));  // the next save tries again, under a fresh name
        EXPECT_EQ(store.entries[0].file, *store.folder / "60-000.qw");
    }
}

// The write that claims a new name never replaces what is there, and says so apart from other
// failures.
TEST_F(ScrapbookStore, ClaimingANameNeverReplaces) {
    write_file(folder / "taken.qw", "the first window's");
    fs::create_directories(folder / "folder.qw");
    // A folder of the wanted name must refuse the write just as a file does. The name_taken flag
    // is what lets a caller count on to the next name.
    for (const char* name : {"taken.qw", "folder.qw"}) {
        const auto written = write_atomically(folder / name, "ours", IfNameTaken::Refuse);
        ASSERT_FALSE(written) << name;
        EXPECT_TRUE(written.error().name_taken) << name;
    }
    EXPECT_EQ(read_file(folder / "taken.qw"), "the first window's");
    EXPECT_FALSE(fs::exists(folder / "taken.qw.writing"));

    // A disk error on a free name must not set name_taken, or a caller would go on trying names
    // that fail alike. Once the failure is cleared the same name can be claimed, so the attempt
    // left nothing on it.
    inject_atomic_write_failure(AtomicWriteStep::Write, EIO);
    const auto failed = write_atomically(folder / "free.qw", "ours", IfNameTaken::Refuse);
    inject_atomic_write_failure(AtomicWriteStep::None, 0);
    ASSERT_FALSE(failed);
    EXPECT_FALSE(failed.error().name_taken);
    EXPECT_TRUE(write_atomically(folder / "free.qw", "ours", IfNameTaken::Refuse));
    EXPECT_EQ(read_file(folder / "free.qw"), "ours");
}

TEST_F(ScrapbookStore, NoFolderKeepsEntriesInMemory) {
    Scrapbook memory;
    memory.add(entry("only here", ScrapKind::Copied, 1));
    ASSERT_EQ(memory.entries.size(), 1u);
    EXPECT_FALSE(memory.entries[0].file);
    // Without a folder there is nothing to write, and that counts as success: a false here would
    // be reported to the user as a failed save.
    EXPECT_TRUE(memory.save_entry(0));
    ::unsetenv("QW_DATA_DIR");
    ::unsetenv("HOME");
    // With neither variable set there is no place to derive a folder from, so the loaded store is
    // one that works in memory.
    EXPECT_FALSE(Scrapbook::load().folder);
}

class ScrapbookAcrossApps : public test::EditorTest {};

TEST_F(ScrapbookAcrossApps, ACutWaitsInItsPieceNextTime) {
    const fs::path story = writing / "Story.qw";
    {
        App app(Document{{body("Keep this, cut this.")}, {}}, story);
        // Columns 10 to 20 cover " cut this.", with the blank in front. The block ends the first
        // App before the second starts, so the cut can only reach it through the file.
        test::select(app, {0, 10}, {0, 20});
        cut_selection(app);
        ASSERT_EQ(app.scrapbook.entries.size(), 1u);
    }
    App again(Document{{body("Keep this,")}, {}}, story);
    const Scrapbook& book = again.scrapbook;
    EXPECT_EQ(book.folder, data / "scrapbook");
    const auto waiting =
        waiting_snippets(book, 0, book.entries.size(), again.piece_name_and_path());
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(book.entries[waiting[0]].text(), " cut this.");
    // The depth is gone after loading, so the cut waits here because its origin is this piece.
    // That is why the App on Other.qw, reading the same folder, has nothing waiting.
    EXPECT_FALSE(book.entries[waiting[0]].cut_depth);

    App elsewhere(Document{{body("Other")}, {}}, writing / "Other.qw");
    EXPECT_TRUE(
        waiting_snippets(elsewhere.scrapbook, 0, 200, elsewhere.piece_name_and_path()).empty());
}

}  // namespace
}  // namespace qw
