/*
 * Checks the state an App begins with and what it gives up at its end. The first tests build Apps
 * from small documents and read the first paragraph, preset, typing style and selection; two more
 * compare screens by value. The lock tests follow the file that marks a piece as open: open_piece
 * creates it, a move hands it on, and dropping or overwriting the App removes it if it is still
 * its own. The last tests let App::start choose from a folder of pieces with set ages, and look at
 * Apps made for reading.
 */
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "app_fixture.hpp"
#include "qw/storage/open_lock.hpp"

namespace fs = std::filesystem;

namespace qw {
namespace {

using test::doc_of;
using test::para;
using test::read_file;
using test::write_file;

class AppState : public test::TestHome {};

TEST_F(AppState, AnEmptyPieceOpensOnItsPresetsFirstKind) {
    struct Case {
        std::string_view preset;
        ParagraphKind kind;
    };
    // The kind comes from the preset and is given to the one paragraph an empty document is filled
    // up with; an empty id behaves as the manuscript does.
    for (const Case& c :
         {Case{"bbc-screenplay", ParagraphKind::SceneHeading},
          Case{"letter", ParagraphKind::SenderAddress}, Case{"a4-manuscript", ParagraphKind::Body},
          Case{"poetry", ParagraphKind::Body}, Case{"", ParagraphKind::Body}}) {
        App app(doc_of(c.preset), std::nullopt);
        ASSERT_EQ(app.doc.paragraphs.size(), 1u) << c.preset;
        EXPECT_EQ(app.doc.paragraphs[0].kind, c.kind) << c.preset;
        // An empty paragraph still has a laid line, so there is a row for the cursor.
        EXPECT_EQ(
            std::ranges::count(app.rows, std::uint32_t{LayoutRow::LaidLine}, &LayoutRow::kind), 1)
            << c.preset;
        EXPECT_EQ(app.word_total, 0u);
    }
    // A paragraph with text keeps its kind.
    App written(doc_of("bbc-screenplay", {para(ParagraphKind::Body, "Hello")}), std::nullopt);
    EXPECT_EQ(written.doc.paragraphs[0].kind, ParagraphKind::Body);
}

TEST_F(AppState, AnUnknownPresetIsTypesetAsTheManuscriptAndKeptInTheMetadata) {
    App app(doc_of("no-such-preset", {para(ParagraphKind::Body, "Words here")}), std::nullopt);
    EXPECT_EQ(app.preset().id, "a4-manuscript");
    // The fallback is for typesetting alone: the unknown id stays in the document and is not
    // replaced by the one used.
    EXPECT_EQ(app.doc.metadata.at("preset"), "no-such-preset");
    EXPECT_EQ(app.word_total, 2u);
    EXPECT_GT(app.chars_per_line, 40u);
}

TEST_F(AppState, TypingStyleComesFromTheFirstRun) {
    Document doc = doc_of("");
    Paragraph p;
    // The second run is plain, so taking the style from the end of the paragraph would fail the
    // check.
    p.runs = {qw::Run{"Bold start", true, false, true}, qw::Run{" plain", false, false, false}};
    doc.paragraphs.push_back(p);
    App app(std::move(doc), std::nullopt);
    EXPECT_EQ(app.typing_style, (TypingStyle{true, false, true}));
}

// Anchor and cursor may come in either order; the range has the earlier position first, by
// paragraph and then by offset. In the last case {1, 2} and {1, 0} give {1, 0} to {1, 2}.
TEST_F(AppState, SelectionRangeIsOrderedAndEmptyWhenAnchorMeetsCursor) {
    struct Case {
        std::optional<Position> anchor;
        Position cursor;
        std::optional<std::pair<Position, Position>> want;
    };
    const Position a{0, 3}, b{1, 0}, c{1, 2};
    for (const Case& t :
         {Case{std::nullopt, a, std::nullopt}, Case{a, a, std::nullopt},
          Case{b, a, std::pair{a, b}}, Case{a, b, std::pair{a, b}}, Case{c, b, std::pair{b, c}}}) {
        App app(doc_of("", {para(ParagraphKind::Body, "abcdef"), para(ParagraphKind::Body, "xyz")}),
                std::nullopt);
        app.anchor = t.anchor;
        app.cursor = t.cursor;
        EXPECT_EQ(app.selection_range(), t.want);
    }
}

// Two screens are equal when they are the same kind and what they carry is equal, down to a
// field's scroll and anchor.
TEST(ScreenEquality, PayloadsDecide) {
    Field field{std::nullopt, "text", 2, 0};
    Field scrolled = field;
    scrolled.scroll = 3;
    Field anchored = field;
    anchored.anchor = 1;
    const Screen plain = Screen::Field{field, FieldKind::YourName, 0};
    EXPECT_NE(plain, (Screen::Field{scrolled, FieldKind::YourName, 0}));
    EXPECT_NE(plain, (Screen::Field{anchored, FieldKind::YourName, 0}));
    EXPECT_NE(plain, (Screen::Field{field, FieldKind::Feedback, 0}));
    EXPECT_EQ(plain, plain.clone());
    // The contact line counts only for the contact prompt.
    EXPECT_EQ(plain, (Screen::Field{field, FieldKind::YourName, 4}));
    EXPECT_NE((Screen::Field{field, FieldKind::MetaContact, 1}),
              (Screen::Field{field, FieldKind::MetaContact, 2}));

    EXPECT_EQ(Screen(Screen::MacroKey{}), Screen(Screen::MacroKey{}));
    EXPECT_NE(Screen(Screen::MacroKey{}), Screen(Screen::MacroName{}));
    EXPECT_NE(Screen(Screen::Page{1}), Screen(Screen::Page{2}));
    EXPECT_EQ(Screen(Screen::Page{2}), Screen(Screen::Page{2}));
    EXPECT_NE(Screen(Screen::Accents{1, U'e'}), Screen(Screen::Accents{1, U'a'}));
    // The contents are the same here, so it is the kind of screen alone that tells them apart.
    EXPECT_NE(Screen(Screen::ReplaceCard{"a", 1, false}),
              Screen(Screen::ReplacingOneByOne{"a", 1, false}));
    EXPECT_NE(Screen(Screen::BroughtInBefore{"/a", "/b", "today", 0}),
              Screen(Screen::BroughtInBefore{"/a", "/c", "today", 0}));
    // Pins two of the numbers, so a change in the list of screens that shifts them fails here.
    EXPECT_EQ(Screen().number(), 0u);
    EXPECT_EQ(Screen(Screen::LetterPreview{}).number(), 16u);
}

TEST(ScreenRestore, SavedScreenWinsOverTheFallback) {
    EXPECT_EQ(restore_saved_screen(std::make_unique<Screen>(Screen::Help{}), Screen::Menu{}),
              Screen(Screen::Help{}));
    // A null pointer means that no screen was saved, and the fallback is used.
    EXPECT_EQ(restore_saved_screen(nullptr, Screen::Menu{}), Screen(Screen::Menu{}));
}

class AppLock : public test::TestHome {
  protected:
    fs::path piece() const { return writing / "a.qw"; }
    // canonical throws when the piece does not exist, so the piece has to be written before this
    // is called.
    fs::path lock_file() const { return *open_lock_path(fs::canonical(piece())); }
    // The App returned holds the lock, so the lock file exists for as long as the caller keeps
    // that App.
    App opened() {
        write_file(piece(), "Some words.\n");
        App app(Document{}, std::nullopt);
        EXPECT_TRUE(app.open_piece(piece(), true));
        return app;
    }
};

TEST_F(AppLock, DroppingReleasesTheLockAndAMovedFromAppHoldsNone) {
    // Held in an optional so that the moved-from App can be destroyed at a chosen moment, while
    // the new owner is still alive.
    std::optional<App> holder(opened());
    ASSERT_TRUE(holder->piece_lock.has_value());
    EXPECT_EQ(holder->doc.paragraphs[0].text(), "Some words.");
    ASSERT_TRUE(fs::exists(lock_file()));
    {
        // The lock goes over with the move. Had both Apps kept it, the reset below would delete
        // the file under the one still using it.
        App moved = std::move(*holder);
        EXPECT_FALSE(holder->piece_lock.has_value());
        holder.reset();  // the moved-from App releases nothing
        EXPECT_TRUE(fs::exists(lock_file()));
    }
    // The new owner went out of scope at the brace above, and that is what removed the file.
    EXPECT_FALSE(fs::exists(lock_file()));
}

// The App assigned over holds a lock of its own, which has to be released before its place is
// taken, or the file would stay behind with no owner.
TEST_F(AppLock, MoveAssignmentReleasesTheOldLock) {
    App app = opened();
    ASSERT_TRUE(fs::exists(lock_file()));
    app = App(Document{}, std::nullopt);
    EXPECT_FALSE(fs::exists(lock_file()));
    EXPECT_FALSE(app.piece_lock.has_value());
}

// The App is dropped at the end of the inner block, after its lock file was overwritten. It finds
// that the file is no longer its own and leaves it, contents and all.
TEST_F(AppLock, ALockClaimedSinceByAnotherProcessIsLeftAlone) {
    {
        App app = opened();
        // Another window took the piece over meanwhile.
        write_file(lock_file(), "1\nsome other start\n77\n");
    }
    ASSERT_TRUE(fs::exists(lock_file()));
    EXPECT_EQ(read_file(lock_file()), "1\nsome other start\n77\n");
}

TEST_F(AppLock, OpeningANonTextFileFailsAndLeavesNoLock) {
    // The length is given because the text holds zero bytes, and without it the string would end
    // at the first: four bytes, two zeros and six letters make 12.
    write_file(piece(), std::string("PK\x03\x04\0\0binary", 12));
    App app(Document{}, std::nullopt);
    EXPECT_FALSE(app.open_piece(piece(), true));
    EXPECT_FALSE(app.path.has_value());
    EXPECT_FALSE(fs::exists(lock_file()));
}

class AppStart : public test::TestHome {
  protected:
    // Piece i is i minutes older than piece 0.
    void make_pieces(std::size_t count, std::size_t unreadable_newest) {
        // Read once for all the pieces, so that their ages differ by whole minutes.
        const auto now = fs::file_time_type::clock::now();
        for (std::size_t i = 0; i < count; ++i) {
            const fs::path p = writing / fmt::format("piece {:02}.qw", i);
            // The unreadable pieces are the newest ones, so they are the first that start comes
            // to.
            if (i < unreadable_newest)
                write_file(p, std::string("\0\0not a piece", 13));
            else
                write_file(p, fmt::format("Piece number {}\n", i));
            // Set after the writing, since writing a file gives it the present time.
            fs::last_write_time(p, now - std::chrono::minutes(i));
        }
    }
};

// Pieces 00 and 01 are newer but can't be read, so piece 02 is opened, and start holds its lock.
TEST_F(AppStart, OpensTheNewestPieceThatOpens) {
    make_pieces(5, 2);
    App app = App::start();
    ASSERT_TRUE(app.path.has_value());
    EXPECT_EQ(app.path->filename(), "piece 02.qw");
    EXPECT_FALSE(app.is_home);
    EXPECT_TRUE(app.piece_lock.has_value());
}

TEST_F(AppStart, TriesOnlyTheNewestTwentyThenShowsYourWriting) {
    // The twenty newest are unreadable and pieces 20 to 24 would open, so reaching home shows that
    // the search stopped at twenty.
    make_pieces(25, 20);
    App app = App::start();
    // Had any of the five older, readable pieces been tried, it would have opened.
    EXPECT_TRUE(app.is_home);
    EXPECT_FALSE(app.path.has_value());
    ASSERT_TRUE(app.menu);
    EXPECT_EQ(app.menu->title, "Your writing");
    // No lock is left behind; the claims' guard file stays, as it always does.
    std::error_code ec;
    // The error code takes the place of an exception: if the folder is missing, the loop ends at
    // once, which is right as there is then no lock in it.
    for (fs::directory_iterator it(data / "open", ec), end; !ec && it != end; it.increment(ec))
        EXPECT_EQ(it->path().filename(), ".claim");
}

TEST_F(AppStart, AnEmptyWritingFolderStartsSomethingNew) {
    App app = App::start();
    EXPECT_TRUE(app.is_home);
    ASSERT_TRUE(app.menu);
    // An empty folder gets another menu than one whose pieces would not open, which was titled
    // "Your writing" above.
    EXPECT_EQ(app.menu->title, "Start something new");
    EXPECT_EQ(app.screen, Screen(Screen::Menu{}));
}

TEST_F(AppState, FromDocShowsTheFirstPageAndNeverWritesSettings) {
    App preview = App::from_doc(doc_of("", {para(ParagraphKind::Body, "A preview")}));
    EXPECT_EQ(preview.screen, Screen(Screen::Page{0}));
    EXPECT_TRUE(preview.letter_doc);
    EXPECT_TRUE(preview.preview_doc);
    EXPECT_FALSE(preview.saves_settings);

    // This letter differs from the first document in its preset and in naming a sender, and it
    // does not count as a preview.
    Document letter = doc_of("letter", {para(ParagraphKind::Body, "Dear you")});
    letter.metadata["from"] = "someone";
    App shown = App::from_doc(std::move(letter));
    EXPECT_TRUE(shown.letter_doc);
    EXPECT_FALSE(shown.preview_doc);
    // Naming a sender in the metadata does not by itself make the signature anyone's.
    EXPECT_EQ(shown.signature_owner.kind, SignatureOwner::Kind::None);
}

}  // namespace
}  // namespace qw
