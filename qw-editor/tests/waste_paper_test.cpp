/*
 * Pieces are thrown into the "Waste paper" folder and taken back out, and the tests check the
 * files on disk together with the status text and the list. A throw saves unsaved work first,
 * moves the piece under a free name and remembers it in last_thrown for the way back. When the
 * open piece goes, the returned DesktopAction says what to show next, and a stored ListPlace
 * carries the list and its message to the App that opens there. The list has to be built with
 * writing_list before a piece is looked up by index.
 */
#include "qw/storage/waste_paper.hpp"

#include <cerrno>

#include "key_press.hpp"
#include "lists_fixture.hpp"
#include "qw/storage/recovery.hpp"
#include "qw/storage/save.hpp"
#include "qw/storage/versions.hpp"
#include "qw/storage/writing_list.hpp"

namespace fs = std::filesystem;

namespace qw {
namespace {

using test::kAt1405;
using test::kPinnedNow;
using test::piece_text;
using test::read_file;
using test::write_file;

class WastePaper : public test::ListsTest {
  protected:
    // The hook, the injected failure and the list place outlive a test, so they are cleared here.
    // A place stored for a named piece refuses take_list_place(nullopt); an empty one is stored
    // over it first, and that one can be taken away.
    void TearDown() override {
        set_free_name_hook(nullptr);
        inject_piece_save_failure(AtomicWriteStep::None, 0);
        store_list_place(ListPlace{});
        (void)take_list_place(std::nullopt);
        ListsTest::TearDown();
    }

    fs::path waste() const { return writing / "Waste paper"; }

    // Two Deletes on the piece's row, through the list's own keys: the throw, the list built
    // again with the message kept and the row at the same position, and the list place when
    // the open piece itself went.
    static DesktopAction throw_row(App& app, std::size_t index) {
        // The row is found by its command, because the index counts pieces and need not be the
        // row's position in the menu.
        for (std::size_t r = 0; r < app.menu->entries.size(); ++r)
            if (app.menu->entries[r].command.eq(Command::with_index(Command::Tag::OpenFile, index)))
                app.menu->selected = r;
        (void)app.handle_key(test::press("", Key::Tag::Delete));
        return app.handle_key(test::press("", Key::Tag::Delete));
    }
};

TEST_F(WastePaper, ThrownUnderTheNextFreeNameAndTakenBackUnderItsOwn) {
    const fs::path open_piece = piece(writing / "Open.qw", piece_text({"Open"}));
    const fs::path draft = piece(writing / "Draft.qw", piece_text({"The draft"}), 60);
    write_file(writing / ".Draft.qw.backup", "backup");
    // Both names are taken, so the throw must go on to "Draft (3)". The backup has to get the same
    // number, or it would no longer belong to its piece.
    write_file(waste() / "Draft.qw", "first");
    write_file(waste() / "Draft (2).qw", "second");
    App app = open(open_piece);
    (void)app.writing_list();
    EXPECT_EQ(throw_row(app, index_of(app, draft)), DesktopAction::none());
    EXPECT_EQ(app.status, "“Draft” is in Deleted, at the foot  ·  Take it back out (Ctrl+Z)");
    EXPECT_FALSE(fs::exists(draft));
    EXPECT_EQ(read_file(waste() / "Draft (3).qw"), piece_text({"The draft"}));
    EXPECT_EQ(read_file(waste() / ".Draft (3).qw.backup"), "backup");
    EXPECT_EQ(read_file(waste() / "Draft.qw"), "first");
    ASSERT_TRUE(app.last_thrown);

    // The piece returns as "Draft", without the number it had while thrown away, and last_thrown
    // is cleared so that it can't be taken out twice.
    app.take_back_out();
    EXPECT_EQ(app.status, "Back out of Deleted");
    EXPECT_EQ(read_file(draft), piece_text({"The draft"}));
    EXPECT_EQ(read_file(writing / ".Draft.qw.backup"), "backup");
    EXPECT_FALSE(app.last_thrown);

    // A piece of that name made meanwhile: it comes back numbered.
    (void)app.writing_list();
    (void)throw_row(app, index_of(app, draft));
    // The number now comes from the writing folder: "Draft.qw" is taken there, so the piece
    // returns as "Draft (2)", whatever it was called in Waste paper.
    write_file(draft, "made meanwhile");
    app.take_back_out();
    EXPECT_EQ(read_file(draft), "made meanwhile");
    EXPECT_EQ(read_file(writing / "Draft (2).qw"), piece_text({"The draft"}));
}

TEST_F(WastePaper, ANameTakenDuringTheMoveIsNeverReplaced) {
    const fs::path file = piece(writing / "Note.qw", "mine");
    // The hook runs once a name has been chosen and before the move, so writing the file here acts
    // as another program taking it in between. It answers to "Note.qw" alone; taking every
    // candidate would leave no free name to find.
    set_free_name_hook([&](const fs::path& candidate) {
        if (candidate.filename() == "Note.qw") write_file(candidate, "theirs");
    });
    auto moved = move_to_free_name(file, waste());
    ASSERT_TRUE(moved) << moved.error();
    EXPECT_EQ(*moved, waste() / "Note (2).qw");
    EXPECT_EQ(read_file(waste() / "Note.qw"), "theirs");
    EXPECT_EQ(read_file(waste() / "Note (2).qw"), "mine");
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(WastePaper, RefusalsLeaveThePieceWhereItIs) {
    const fs::path open_piece = piece(writing / "Open.qw", piece_text({"Open"}));
    const fs::path held = piece(writing / "Held.qw", piece_text({"Held"}), 60);
    hold_elsewhere(held);
    App app = open(open_piece);
    (void)app.writing_list();
    app.throw_away_piece(index_of(app, held));
    EXPECT_EQ(app.status, "That one's open in another Quenwick window: close it there first");
    EXPECT_TRUE(fs::exists(held));

    // Without a change there would be nothing to save, and the injected write error would not be
    // met.
    type(app, "x");
    ASSERT_TRUE(app.modified);
    inject_piece_save_failure(AtomicWriteStep::Write, EIO);
    app.throw_away_piece(index_of(app, open_piece));
    ASSERT_TRUE(app.status);
    EXPECT_TRUE(app.status->starts_with("Couldn't save it first, so it stays where it is: "))
        << *app.status;
    EXPECT_TRUE(fs::exists(open_piece));
    EXPECT_FALSE(app.last_thrown);
    EXPECT_FALSE(app.left_piece);
    // Neither refusal got as far as making the folder.
    EXPECT_FALSE(fs::exists(waste()));
}

TEST_F(WastePaper, ThrowingTheOpenPieceMovesTheWindowOnAndTheListWithIt) {
    const fs::path a = piece(writing / "A.qw", piece_text({"One"}), 0);
    const fs::path b = piece(writing / "B.qw", piece_text({"Bee"}), 50);
    const fs::path c = piece(writing / "C.qw", piece_text({"Sea"}), 100);
    // B is next in the list but open elsewhere, so the window has to pass over it and go on to C.
    hold_elsewhere(b);
    App app = open(a);
    app.set_cursor(0, app.paragraph_len(0));
    type(app, " two");
    (void)app.writing_list();
    const std::size_t versions_before = list_versions(a).size();

    const DesktopAction next = throw_row(app, index_of(app, a));
    EXPECT_EQ(next, DesktopAction::open(c));
    const std::string message = "“A” is in Deleted, at the foot  ·  Take it back out (Ctrl+Z)";
    EXPECT_EQ(app.status, message);
    EXPECT_FALSE(fs::exists(a));
    // " two" was typed and not saved by hand, so finding it here shows that the throw saved first.
    // The versions are still listed under the old path, with one more than before.
    EXPECT_NE(read_file(waste() / "A.qw").find("One two"), std::string::npos);
    EXPECT_GT(list_versions(a).size(), versions_before);
    // The lock and the recovery copy must go with the piece; left behind, they would speak for a
    // file that is no longer there.
    EXPECT_FALSE(fs::exists(*open_lock_path(a)));
    EXPECT_FALSE(fs::exists(*recovery_copy_path(a)));
    EXPECT_FALSE(app.path);
    EXPECT_FALSE(app.modified);

    // The shell opens the next piece; its App shows the list as it was left.
    App there(Document{}, std::nullopt);
    ASSERT_TRUE(there.open_piece(c, true));
    ASSERT_TRUE(there.menu);
    EXPECT_EQ(there.menu->title, "Your writing");
    EXPECT_EQ(there.menu->entries[there.menu->selected].command,
              Command::with_index(Command::Tag::OpenFile, index_of(there, c)));
    EXPECT_EQ(there.status, message);
    // Ctrl+Z on the list shown again takes the piece back out, as on the list it was thrown from.
    (void)there.handle_key(test::press("Ctrl", Key::typed(U'z')));
    EXPECT_NE(read_file(a).find("One two"), std::string::npos);
    EXPECT_FALSE(fs::exists(waste() / "A.qw"));
}

TEST_F(WastePaper, TheOnlyPieceSendsTheWindowHomeWithTheList) {
    const fs::path only = piece(writing / "Only.qw", piece_text({"Alone"}));
    App app = open(only);
    (void)app.writing_list();
    // With no other piece to open, the place is stored for no path, and App::home picks it up with
    // its message and last_thrown.
    EXPECT_EQ(throw_row(app, index_of(app, only)), DesktopAction::home());
    App home = App::home();
    ASSERT_TRUE(home.menu);
    EXPECT_EQ(home.menu->title, "Your writing");
    EXPECT_EQ(home.status, "“Only” is in Deleted, at the foot  ·  Take it back out (Ctrl+Z)");
    EXPECT_TRUE(home.last_thrown);
}

TEST_F(WastePaper, ThePlaceWaitsForTheAppItNames) {
    store_list_place(ListPlace{"m", "/w/Waste paper/x.qw", "/w/x.qw", fs::path("/w/y.qw"), true});
    // A caller with the wrong path, or with none, gets nothing and leaves the place waiting.
    EXPECT_FALSE(take_list_place(std::nullopt));
    EXPECT_FALSE(take_list_place(fs::path("/w/z.qw")));
    // Paths compare by their parts, so the doubled slash still matches. Taking the place removes
    // it, and the same path gets nothing the second time.
    std::optional<ListPlace> place = take_list_place(fs::path("/w//y.qw"));
    ASSERT_TRUE(place);
    EXPECT_TRUE(place->show_deleted);
    EXPECT_FALSE(take_list_place(fs::path("/w/y.qw")));
}

TEST_F(WastePaper, PutBackReturnsAPieceToTheFolderItWasThrownFrom) {
    const fs::path other = root / "Earlier";
    piece(other / "Waste paper" / "Poem.qw", piece_text({"Roses"}));
    const fs::path open_piece = piece(writing / "Open.qw", piece_text({"Open"}));
    App app = open(open_piece);
    // The earlier folder must be set before the list is built, since that is when its Waste paper
    // is read.
    app.settings.earlier = {other};
    (void)app.writing_list();
    ASSERT_EQ(app.waste_entries.size(), 1u);
    app.put_back_piece(0);
    EXPECT_EQ(app.status, "Poem is back in your writing");
    EXPECT_TRUE(fs::exists(other / "Poem.qw"));
    EXPECT_FALSE(fs::exists(writing / "Poem.qw"));
}

TEST_F(WastePaper, EmptyWastePaperList) {
    App app = App::home();
    app.show_waste_paper();
    ASSERT_TRUE(app.menu);
    EXPECT_EQ(app.menu->title, "Deleted: pieces thrown away");
    EXPECT_EQ(app.menu->empty_text,
              "Nothing thrown away. Delete twice on a piece in Your writing puts it here.");
    EXPECT_TRUE(app.menu->entries.empty());

    // The larger number makes the older piece. The newest comes first, so "Old" is entry 1 and its
    // command carries that index.
    piece(waste() / "Old.qw", piece_text({"Old"}), 100);
    piece(waste() / "New.qw", piece_text({"New"}), 0);
    app.show_waste_paper();
    ASSERT_EQ(app.menu->entries.size(), 2u);
    EXPECT_EQ(app.menu->entries[0].label, "New");
    EXPECT_EQ(app.menu->entries[1].command, Command::with_index(Command::Tag::PutBack, 1));
}

TEST_F(WastePaper, DescriptionOfAThrownPiece) {
    const std::string long_paragraph(200, 'a');
    struct Case {
        std::string text;
        std::int64_t written;
        std::string expected;
    };
    const std::string tail = " Enter puts it back in your writing folder.";
    // Blank paragraphs are left out and the others trimmed and joined with " / ". The 200 letters
    // are one word, cut to 180 and an ellipsis. Six days back gives a date in place of "today".
    // The last text isn't valid UTF-8 and counts as empty; its length is given so that the zero
    // byte is kept.
    const std::vector<Case> cases = {
        {piece_text({"", "  "}), kAt1405,
         "A novel, 0 words, last written today at 14:05. Empty." + tail},
        {piece_text({" One. ", "", "Two."}), kAt1405,
         "A novel, 2 words, last written today at 14:05. “One. / Two.”" + tail},
        {piece_text({long_paragraph}), kAt1405,
         "A novel, 1 word, last written today at 14:05. “" + std::string(180, 'a') + "…”" + tail},
        {piece_text({"Last week"}), kAt1405 - 6 * 86400,
         "A novel, 2 words, last written on Sat 28 Dec. “Last week”" + tail},
        {std::string("\xff\xfe\x00", 3), kAt1405,
         "A novel, 0 words, last written today at 14:05. Empty." + tail},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const fs::path file = writing / fmt::format("{}.qw", i);
        write_file(file, cases[i].text);
        // The time is set after the writing, which would otherwise replace it with the current
        // one.
        test::set_mtime(file, cases[i].written);
        EXPECT_EQ(thrown_away_description(file, kPinnedNow, 0), cases[i].expected) << i;
    }
}

}  // namespace
}  // namespace qw
