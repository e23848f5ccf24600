/*
 * Checks the scrapbook's clips list: which stored entries become rows, how the rows are worded,
 * and which command leads from one list to the next. A typical test fills app.scrapbook.entries,
 * newest first, runs a Command or calls show_scrapbook_clips_from_start, then reads the rows back
 * from app.menu. A clip is named by its position in app.scrapbook.entries, so the order in which a
 * test lists its entries fixes the numbers it expects. ScrapDocs also fills app.scrap_sources,
 * whose positions ScrapsFromDoc takes as its index, so the first has to run before the second.
 */
#include "qw/edit/clips.hpp"

#include <gtest/gtest.h>

#include "edit_fixture.hpp"

namespace qw {
namespace {

using test::body;
using test::make_app;

// Adds builders but no state: the tests make their own App and entries, so a clip or a scope set
// in one can't reach another.
class ClipsList : public test::EditorTest {
  protected:
    App piece() {
        App app = make_app({body("Text")});
        app.path = writing / "Mine.qw";
        return app;
    }
    // A clip from this piece (by path) or from another piece (by name alone).
    static ScrapbookEntry entry(std::string from, std::string text,
                                ScrapKind kind = ScrapKind::Copied, std::string from_path = "") {
        ScrapbookEntry e = ScrapbookEntry::make({body(text)}, kind, std::move(from), "");
        e.from_path = std::move(from_path);
        return e;
    }
    // Carries the same path that piece() gives the app. Change one without the other and these
    // entries turn into clips from elsewhere, because two known paths that differ outweigh a
    // matching name.
    ScrapbookEntry ours(std::string text, ScrapKind kind = ScrapKind::Copied) {
        return entry("Mine.qw", std::move(text), kind, (writing / "Mine.qw").string());
    }
};

// Copies the labels in display order, so one comparison checks order, number and wording together.
// It dereferences app.menu, so call it after something has opened a menu.
std::vector<std::string> labels(const App& app) {
    std::vector<std::string> out;
    for (const MenuEntry& e : app.menu->entries) out.push_back(e.label);
    return out;
}

constexpr std::string_view other_writing = "From your other writing…";
constexpr std::string_view whole_book =
    "The whole scrapbook: search everything ever cut or copied…";

TEST_F(ClipsList, AnEmptyScrapbookShowsNoRowsInAnyScope) {
    App app = piece();
    // With no entries at all, even the rows that lead to other lists are left out, and the menu
    // opens with its empty_text instead.
    for (const Command::Tag tag :
         {Command::Tag::ScrapMenu, Command::Tag::ScrapsHereAll, Command::Tag::ScrapDocs}) {
        app.run_command(Command::plain(tag));
        EXPECT_TRUE(app.menu->entries.empty());
        EXPECT_EQ(app.menu->empty_text,
                  "Nothing yet. Whatever you cut (Ctrl+X) or copy (Ctrl+C) is kept here.");
        EXPECT_TRUE(app.screen.is<Screen::Menu>());
    }
}

TEST_F(ClipsList, ThisPieceOffersTheLatestFromElsewhereAndTheWaysOn) {
    App app = piece();
    // Neither entry is from this piece. The first is offered as a taste of the other writing, and
    // the older one is left for the lists further on.
    app.scrapbook.entries = {entry("Other.qw", "newest elsewhere"),
                             entry("Other.qw", "older elsewhere")};
    app.run_command(Command::plain(Command::Tag::ScrapMenu));
    EXPECT_EQ(app.menu->title, "Scrapbook: what you've cut or copied here, newest first");
    EXPECT_EQ(labels(app), (std::vector<std::string>{"newest elsewhere", std::string(other_writing),
                                                     std::string(whole_book)}));
    const auto& rows = app.menu->entries;
    EXPECT_EQ(rows[0].section, "The latest from your other writing");
    EXPECT_EQ(rows[0].command, Command::with_index(Command::Tag::PasteScrap, 0));
    EXPECT_EQ(rows[1].section, "More");
    EXPECT_EQ(rows[1].command, Command::plain(Command::Tag::ScrapDocs));
    EXPECT_EQ(rows[1].help, "Pieces from your other novels, scripts and notes, by name.");
    EXPECT_EQ(rows[2].command, Command::plain(Command::Tag::Scrapbook));
    EXPECT_EQ(rows[2].help,
              "Every piece ever cut or copied, grouped by chapter, dated and searchable.");
    EXPECT_EQ(app.menu->selected, 0u);
}

TEST_F(ClipsList, ClipRowsSayHowMuchTheyHoldAndWhetherTheyWait) {
    App app = piece();
    const PieceIdentity id = app.piece_name_and_path();
    ScrapbookEntry cut = ours("two words", ScrapKind::Cut);
    // The index 3 goes into the row's PasteScrap command and is also what a PasteRecord is matched
    // against. The nullopt means there is no recent paste to point out.
    MenuEntry row = clip_row(id, std::nullopt, 3, cut);
    EXPECT_EQ(row.label, "two words");
    EXPECT_EQ(row.keys, "2 words, not pasted yet");
    EXPECT_EQ(row.help, "Cut just now. Not pasted anywhere yet.\n\ntwo words");
    EXPECT_EQ(row.command, Command::with_index(Command::Tag::PasteScrap, 3));
    cut.placed = true;
    EXPECT_EQ(clip_row(id, std::nullopt, 3, cut).keys, "2 words");
    EXPECT_EQ(clip_row(id, std::nullopt, 3, cut).help, "Cut just now.\n\ntwo words");

    std::string long_text;
    // These 1,232 words and the two in the opening paragraph make 1,234, enough to need the
    // thousands comma. The empty last paragraph adds no words but still counts, giving 3
    // paragraphs.
    for (int i = 0; i < 1232; ++i) long_text += "word ";
    ScrapbookEntry three = ours("one");
    three.passage = {body("Opening words"), body(long_text), body("")};
    EXPECT_EQ(clip_row(id, std::nullopt, 0, three).keys, "3 paragraphs, 1,234 words");

    PasteRecord record;
    // Matches the index passed to clip_row, which marks the row as the one just pasted. cut.placed
    // is still true from above, so without the record the help would say no more than "Cut just
    // now."
    record.clip = 3;
    EXPECT_EQ(clip_row(id, record, 3, cut).help,
              "Cut just now. This is the piece just pasted.\n\ntwo words");

    ScrapbookEntry elsewhere = entry("Notes.qw", "x");
    elsewhere.place = "Chapter Two";
    EXPECT_EQ(clip_row(id, std::nullopt, 0, elsewhere).help,
              "Copied from Chapter Two in Notes.qw, just now.\n\nx");
}

TEST_F(ClipsList, DeletedAndDroppedEntriesAreNeverClips) {
    App app = piece();
    ScrapbookEntry dropped = entry("Other.qw", "dropped");
    dropped.dropped = true;
    // The scrapbook isn't empty here, though none of its entries qualifies, so the two rows that
    // lead on remain and the empty text isn't used.
    app.scrapbook.entries = {entry("Other.qw", "deleted", ScrapKind::Deleted), dropped,
                             ours("deleted here", ScrapKind::Deleted)};
    app.run_command(Command::plain(Command::Tag::ScrapMenu));
    EXPECT_EQ(labels(app),
              (std::vector<std::string>{std::string(other_writing), std::string(whole_book)}));
}

TEST_F(ClipsList, OtherWritingGroupsByPieceAndLeadsToEachPiecesClips) {
    App app = piece();
    // The positions are a1 0, mine 1, b1 2 and a2 3. A.qw gets both of its clips although they
    // aren't neighbours, and mine is left out because it belongs to the open piece.
    app.scrapbook.entries = {entry("A.qw", "a1"), ours("mine"), entry("B.qw", "b1"),
                             entry("A.qw", "a2")};
    app.run_command(Command::plain(Command::Tag::ScrapDocs));
    EXPECT_EQ(app.menu->title, "Scrapbook: your other writing");
    EXPECT_EQ(app.scrap_sources, (std::vector<std::string>{"A.qw", "B.qw"}));
    ASSERT_EQ(app.menu->entries.size(), 3u);  // A, B, the whole scrapbook
    EXPECT_EQ(app.menu->entries[0].label, "A");
    EXPECT_EQ(app.menu->entries[0].keys, "2 pieces");
    EXPECT_EQ(app.menu->entries[0].help,
              "What you've cut, copied or deleted in A.qw, newest first.");
    EXPECT_EQ(app.menu->entries[1].keys, "1 piece");
    // The 1 is B.qw's position in scrap_sources, not that of b1 in the scrapbook, which is 2.
    EXPECT_EQ(app.menu->entries[1].command, Command::with_index(Command::Tag::ScrapsFromDoc, 1));
    EXPECT_EQ(app.menu->entries[2].label, whole_book);

    app.run_command(app.menu->entries[1].command);
    EXPECT_EQ(app.menu->title, "Scrapbook: from another piece of your writing, newest first");
    EXPECT_EQ(labels(app), (std::vector<std::string>{"b1", std::string(other_writing),
                                                     std::string(whole_book)}));

    // Index 7 is past the two sources. The list still opens, without clips but with the rows that
    // lead on.
    app.run_command(Command::with_index(Command::Tag::ScrapsFromDoc, 7));
    EXPECT_EQ(labels(app),
              (std::vector<std::string>{std::string(other_writing), std::string(whole_book)}));

    // Unlike ScrapMenu, this scope offers no clip from elsewhere: a1 is missing although it is the
    // newest entry.
    app.run_command(Command::plain(Command::Tag::ScrapsHereAll));
    EXPECT_EQ(app.menu->title, "Scrapbook: everything cut or copied in this piece");
    EXPECT_EQ(labels(app), (std::vector<std::string>{"mine", std::string(other_writing),
                                                     std::string(whole_book)}));
    // The clips list always opens on this piece again.
    app.run_command(Command::plain(Command::Tag::ScrapMenu));
    EXPECT_EQ(app.clips_scope, ClipsScope{});
}

TEST_F(ClipsList, WhichEntriesAreThisPiecesOwn) {
    App app = piece();
    const PieceIdentity id = app.piece_name_and_path();
    struct Case {
        std::string from, from_path;
        bool ours;
    };
    const Case cases[] = {
        {"Mine.qw", "", true},  // no path kept: the name decides
        {"Mine.qw", id.second, true},
        {"Other.qw", id.second, true},             // the paths decide
        {"Mine.qw", "/elsewhere/Mine.qw", false},  // both paths known and different
        {"Other.qw", "", false},
    };
    // The path outweighs the name when both sides have one, so the third case is ours under
    // another name and the fourth isn't despite the same name.
    for (const Case& c : cases) {
        ScrapbookEntry e = entry(c.from, "x", ScrapKind::Copied, c.from_path);
        EXPECT_EQ(entry_is_from(e, id), c.ours) << c.from << " " << c.from_path;
    }
}

TEST_F(ClipsList, AGivenPasteIsOfferedForReplacing) {
    App app = piece();
    app.scrapbook.entries = {ours("first"), ours("second"), entry("Other.qw", "there")};
    PasteRecord record;
    record.clip = 0;
    show_scrapbook_clips_from_start(app, record);
    EXPECT_EQ(app.menu->title,
              "Scrapbook: choose a piece to paste instead  ·  Next one down (Ctrl+V)");
    EXPECT_EQ(app.menu->selected, 1u);  // the row after the one just pasted
    record.clip = 2;  // the latest from elsewhere is the one just pasted: listed once
    show_scrapbook_clips_from_start(app, record);
    EXPECT_EQ(labels(app),
              (std::vector<std::string>{"first", "second", "there", std::string(other_writing),
                                        std::string(whole_book)}));
    EXPECT_EQ(app.menu->entries[2].section, "");
}

}  // namespace
}  // namespace qw
