/*
 * Checks what a piece is called, which folder new pieces go to, and what saving and closing do to
 * the file and to the editor's state. The tests build an App with piece_at from a one-paragraph
 * document, set its fields directly where a case needs it, and then compare answers, status lines
 * and files on disk. The folders they use come from the TestHome fixture. The writing folder isn't
 * there from the start: a test that saves into it has to make it first, or let free_piece_path do
 * so.
 */
#include "app_fixture.hpp"
#include "qw/storage/folders.hpp"

namespace fs = std::filesystem;

namespace qw {
namespace {

using test::doc_of;
using test::para;
using test::read_file;
using test::write_file;

class AppIdentity : public test::TestHome {
  protected:
    // An empty title leaves the metadata without a title entry, whereas one of spaces is stored,
    // so the two cases stay distinct. No path stands for a piece that has no file yet.
    App piece_at(std::optional<fs::path> where, std::string_view title = {}) {
        Document doc = doc_of("", {para(ParagraphKind::Body, "Words")});
        if (!title.empty()) doc.metadata["title"] = std::string(title);
        return App(std::move(doc), std::move(where));
    }
};

TEST_F(AppIdentity, FileNamesStemsAndTitles) {
    struct Case {
        std::optional<fs::path> path;
        std::string_view title;
        std::string name, stem;
        std::optional<std::string> shown;
    };
    // The stem loses only a ".qw" ending, so "notes.txt" keeps its ending there but is shown as
    // "notes". A file named just ".qw" keeps its whole name. A blank title gives way to the file's
    // name, while any other is shown with its outer spaces.
    for (const Case& c : {
             Case{fs::path("/w/word.qw"), "", "word.qw", "word", "word"},
             Case{fs::path("/w/.qw"), "", ".qw", ".qw", ".qw"},
             Case{fs::path("/w/notes.txt"), "", "notes.txt", "notes.txt", "notes"},
             Case{fs::path("/w/word.qw"), "   ", "word.qw", "word", "word"},
             Case{fs::path("/w/word.qw"), " The Title ", "word.qw", "word", " The Title "},
             Case{std::nullopt, "", "untitled", "untitled", std::nullopt},
             Case{std::nullopt, "Named", "untitled", "untitled", "Named"},
         }) {
        App app = piece_at(c.path, c.title);
        EXPECT_EQ(app.file_name(), c.name);
        EXPECT_EQ(app.file_stem(), c.stem);
        EXPECT_EQ(app.piece_title(), c.shown);
    }
    App placed = piece_at(writing / "a.qw");
    EXPECT_EQ(placed.piece_name_and_path(),
              (std::pair<std::string, std::string>{"a.qw", (writing / "a.qw").string()}));
    EXPECT_EQ(piece_at(std::nullopt).piece_name_and_path().second, "");
}

TEST_F(AppIdentity, NewPiecesGoBesideTheOpenOneUnlessItLivesInAnEarlierFolder) {
    const fs::path elsewhere = home / "Stories";
    const fs::path earlier = home / "Old";
    App beside = piece_at(elsewhere / "a.qw");
    EXPECT_EQ(beside.folder_of_piece(), elsewhere);
    // Appending an empty part ends the path in a slash, so the folder has to be recognised with or
    // without one.
    beside.settings.earlier.push_back(earlier / "");
    App old = piece_at(earlier / "b.qw");
    old.settings.earlier.push_back(earlier / "");
    EXPECT_EQ(old.folder_of_piece(), writing);
    EXPECT_EQ(piece_at(std::nullopt).folder_of_piece(), writing);
    // A bare file name has an empty parent path; the answer must be the current folder, not an
    // empty path.
    EXPECT_EQ(piece_at(fs::path("bare.qw")).folder_of_piece(), fs::path("."));
    // A folder chosen by hand outranks the place of the open piece, which gave elsewhere a few
    // lines above.
    beside.folder_chosen = true;
    EXPECT_EQ(beside.folder_of_piece(), writing);
    App start = piece_at(elsewhere / "a.qw");
    start.is_home = true;
    EXPECT_EQ(start.folder_of_piece(), writing);
}

TEST_F(AppIdentity, FreePiecePathCountsOnPastTakenNames) {
    App app = piece_at(std::nullopt);
    EXPECT_EQ(app.free_piece_path("name"), writing / "name.qw");  // the folder is made
    EXPECT_TRUE(fs::is_directory(writing));
    write_file(writing / "name.qw", "x");
    write_file(writing / "name 2.qw", "x");
    // Both "name" and "name 2" are taken, so counting goes on to 3.
    EXPECT_EQ(app.free_piece_path("name"), writing / "name 3.qw");
    EXPECT_EQ(app.free_piece_name("name"), "name 3");
    // A link that points nowhere is not a free name: writing to it would land elsewhere.
    fs::create_symlink(root / "outside.qw", writing / "linked.qw");
    EXPECT_EQ(app.free_piece_name("linked"), "linked 2");
}

TEST_F(AppIdentity, ANameFromOutsideNeverLeavesTheFolder) {
    App app = piece_at(std::nullopt);
    struct Case {
        std::string name;
        std::string want;
    };
    const std::string long_name(300, 'a');
    const std::string long_accents = [] {
        std::string s;
        // Each é is two bytes, so this makes 300 bytes, well past the limit of 200.
        for (int i = 0; i < 150; ++i) s += "é";
        return s;
    }();
    // Separators and control characters turn into spaces, and leading dots and outer spaces go; a
    // name with nothing left becomes "Untitled". The case with a zero byte gives its length, as
    // the string would otherwise end at "a".
    for (const Case& c :
         {Case{"../x", "x"}, Case{"a/b", "a b"}, Case{"..", "Untitled"}, Case{".hidden", "hidden"},
          Case{std::string("a\0b", 3), "a b"}, Case{"tab\there\n", "tab here"},
          Case{"  ", "Untitled"}, Case{"", "Untitled"}, Case{"/etc/passwd", "etc passwd"},
          Case{". ./.x", "x"}, Case{"Chapter 1: Rain", "Chapter 1: Rain"}}) {
        EXPECT_EQ(safe_piece_name(c.name), c.want);
        const fs::path p = app.free_piece_path(c.name);
        EXPECT_EQ(p.parent_path(), writing) << c.name;
    }
    EXPECT_EQ(safe_piece_name(long_name).size(), 200u);
    const std::string capped = safe_piece_name(long_accents);
    EXPECT_LE(capped.size(), 200u);
    EXPECT_EQ(capped.size() % 2, 0u);  // cut between characters, never inside one
}

TEST_F(AppIdentity, FolderChoicesListEachFolderOnce) {
    App app = piece_at(std::nullopt);
    // The slash at the end must not make Desktop look like a further folder: the list stays at
    // three rows and the choice is found at row 1.
    app.chosen_folder = (home / "Desktop").string() + "/";
    const auto rows = app.folder_choices();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (std::pair<std::string, fs::path>{"writing", writing}));
    EXPECT_EQ(rows[1].first, "Desktop");
    EXPECT_EQ(rows[2].first, "Documents");
    EXPECT_EQ(app.index_of_current_folder(rows), 1u);
    // A chosen folder outside the usual three gets a row of its own at the end, named after its
    // last part.
    app.chosen_folder = "/somewhere/else";
    const auto more = app.folder_choices();
    ASSERT_EQ(more.size(), 4u);
    EXPECT_EQ(more[3].first, "else");
    EXPECT_EQ(app.index_of_current_folder(more), 3u);
    // With nothing chosen, the current folder is the writing folder in row 0.
    app.chosen_folder.reset();
    EXPECT_EQ(app.index_of_current_folder(more), 0u);
    app.chosen_folder = "/";
    // The root has no last part to be named after, so the row has to agree with
    // folder_display_name.
    EXPECT_EQ(app.folder_choices().back().first, folder_display_name("/"));
}

TEST_F(AppIdentity, AuthorWordsAndEndpapers) {
    App app = piece_at(std::nullopt);
    EXPECT_EQ(app.author_words(), std::nullopt);
    // Only the first word of the author is wanted, and a name of nothing but white space counts as
    // no author.
    app.settings.author = "  Ann  Test";
    EXPECT_EQ(app.author_words(), "Ann");
    app.settings.author = "\u00a0Ann\tMarie Writer ";  // any white space parts the words
    EXPECT_EQ(app.author_words(), "Ann");
    app.settings.author = " \t ";
    EXPECT_EQ(app.author_words(), std::nullopt);
    EXPECT_EQ(endpapers_path(), data / "endpapers");
}

TEST_F(AppIdentity, SaveNowSaysWhatHappened) {
    fs::create_directories(writing);
    App app = piece_at(writing / "story.qw", "My Story");
    // An unmodified piece gets the same reassuring status, but no file is written.
    app.save_now();
    EXPECT_EQ(app.status, "“My Story” is saved and safe");  // nothing to save, still safe
    EXPECT_FALSE(fs::exists(writing / "story.qw"));

    app.modified = true;
    // Stands for an autosave that failed earlier; a save that succeeds has to clear it together
    // with modified.
    app.autosave_failed_at = std::chrono::steady_clock::now();
    app.save_now();
    EXPECT_EQ(app.status, "“My Story” is saved and safe");
    EXPECT_FALSE(app.modified);
    EXPECT_FALSE(app.autosave_failed_at);
    EXPECT_EQ(Document::parse(read_file(writing / "story.qw")).paragraphs[0].text(), "Words");

    // Saving doesn't make the missing folder, so the write fails. The piece must stay modified, or
    // its changes would pass for saved.
    App lost = piece_at(writing / "missing folder" / "tale.qw");
    lost.modified = true;
    lost.save_now();
    EXPECT_EQ(lost.status, "“tale” couldn't be saved just now; it's kept safe in History");
    EXPECT_TRUE(lost.modified);

    // Without a path there is nowhere to save to, and save_now leaves the status unset.
    App untitled = piece_at(std::nullopt);
    untitled.modified = true;
    untitled.save_now();
    EXPECT_EQ(untitled.status, std::nullopt);
}

TEST_F(AppIdentity, ClosingAnEarlierVersionPutsTheWritingBackWithTheClips) {
    fs::create_directories(writing);
    App version = piece_at(std::nullopt, "As it was");
    version.earlier_version = "yesterday";
    auto writing_app = std::make_unique<App>(piece_at(writing / "story.qw", "Now"));
    // While an earlier version is on view, it owns the present writing; closing moves that back
    // into the same App object.
    version.writing_app = std::move(writing_app);
    ScrapbookEntry clip;
    clip.passage = {para(ParagraphKind::Body, "copied from the version")};
    version.scrapbook.entries.push_back(clip);
    version.screen = Screen::Help{};

    // There are two results to tell apart: the returned screen is Closing, while the App's own
    // screen goes from Help back to Writing. The scrapbook is carried over from the version, so
    // clips copied there aren't lost with it.
    const Screen answer = version.close_requested();
    EXPECT_EQ(version.piece_title(), "Now");
    EXPECT_FALSE(version.earlier_version);
    ASSERT_EQ(version.scrapbook.entries.size(), 1u);
    EXPECT_EQ(version.scrapbook.entries[0].passage[0].text(), "copied from the version");
    EXPECT_EQ(version.screen, Screen(Screen::Writing{}));
    EXPECT_EQ(answer, Screen(Screen::Closing{}));

    // A lock doesn't hold up saving: closing still writes the unsaved changes to disk, which is
    // why the folder was made at the start.
    App locked = piece_at(writing / "locked.qw");
    locked.lock_state.stage = LockState::Stage::Locked;
    locked.modified = true;
    EXPECT_EQ(locked.close_requested(), Screen(Screen::Closing{}));
    EXPECT_TRUE(fs::exists(writing / "locked.qw"));
}

}  // namespace
}  // namespace qw
