// Writing back: R from a letter to the piece that answers it, the reply store, the letter being
// answered found and shown beside the writing, and opened full size with Ctrl+Shift+A.
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <functional>

#include "app_fixture.hpp"
#include "key_press.hpp"
#include "qw/edit/clock.hpp"
#include "qw/letters/exchange.hpp"
#include "qw/letters/letters.hpp"
#include "qw/letters/pending_reply.hpp"
#include "qw/process.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/open_lock.hpp"
#include "writing_fixture.hpp"

namespace qw {
namespace {

namespace fs = std::filesystem;
using K = ParagraphKind;
using Tag = Key::Tag;
using test::para;
using test::press;
using test::read_file;
using test::write_file;

// The clock is fixed at noon UTC on 3 March 2026. The names of newly made letters end in this
// date, so the tests can spell them out in full.
std::chrono::system_clock::time_point march_third() {
    return std::chrono::system_clock::time_point(std::chrono::seconds(1772539200));
}

// A letter from `from` of at least `pages` pages.
Document letter_from(std::string_view from, std::size_t pages = 1) {
    Document doc = test::doc_of("letter", {para(K::Salutation, "Dear Ilvane,")});
    doc.metadata["from"] = std::string(from);
    // The paragraph is made long so that a few of them fill a page. The loop below lays the
    // document out anew after each one and stops once there are enough pages; the result has at
    // least that many, and a request for one page adds nothing.
    std::string long_text;
    for (int i = 0; i < 40; ++i) long_text += "A line of the letter that goes on for a while. ";
    while (App::from_doc(doc).page_count() < pages) doc.paragraphs.push_back(para(K::Body, long_text));
    return doc;
}

KeyEvent ctrl_shift_a() {
    return press("Ctrl+Shift", Key::typed(U'A'));
}

// Only the modification time is set; UTIME_OMIT leaves the access time alone. The nanoseconds
// count, since some cases differ by 5 of them within the same second. A failed ASSERT here leaves
// this helper but does not stop the test that called it.
void set_modified(const fs::path& path, std::int64_t seconds, long nanos) {
    const timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanos}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class WritingBack : public test::PieceTest {
  protected:
    // The base set-up comes first, because ilvanes() writes the settings into the config folder.
    // The wall clock and the pending reply are kept outside the fixture and outlast a test, so the
    // one is saved for TearDown and the other is replaced by a reply for a path that no test
    // opens.
    void SetUp() override {
        PieceTest::SetUp();
        previous_wall = set_wall_clock(&march_third);
        ilvanes();
        keep_pending_reply({root / "nowhere.qw", Document{}});  // an earlier test's reply goes
    }
    void TearDown() override {
        ::unsetenv("QW_FLAGS");
        // The clock is shared by the whole process, like QW_FLAGS above, so leaving either changed
        // would reach into the tests that run next.
        set_wall_clock(previous_wall);
        PieceTest::TearDown();
    }

    // A null flags argument removes the variable altogether instead of setting it to an empty
    // text. The settings file is replaced whole, so nothing from an earlier copy stays in it.
    void copy(const char* flags, std::string_view settings) const {
        if (flags) {
            ::setenv("QW_FLAGS", flags, 1);
        } else {
            ::unsetenv("QW_FLAGS");
        }
        write_file(config / "settings", settings);
    }
  public:
    // These three have to be public. The test tables take their addresses as
    // &WritingBack::ilvanes, and each TEST_F body belongs to a class derived from this one, where
    // naming a protected member that way does not compile.
    void ilvanes() const { copy("letters,writing-back", "author = Ilvane Test\n"); }
    void corrans() const { copy("letters:corran,writing-back", ""); }
    void nobodys() const { copy(nullptr, ""); }

  protected:

    // The piece of that text open in the window.
    App piece(std::string_view name, std::string_view text) {
        write_file(writing / name, text);
        return open(writing / name);
    }
    // The letter shown opened, as after its seal broke.
    static void show(App& app, Document letter) {
        // The id c1 is what ends up in letters-read once the letter has been answered. The seal is
        // set to opened because R does nothing on a letter that is still sealed.
        app.open_letters({Letter{"c1", std::move(letter)}});
        app.letter_app->seal_state = SealState::opened();
    }
    // The letter from Corran posted and seen, as the letters loop and the reading leave it.
    void corran_posted() const {
        // Two records are needed, the posted letter and the note that it was read. The letter is
        // stored as c1, but the read record and the letter found later carry the id with "post:"
        // in front.
        write_file(data / "letters-posted",
                   letter_json_line({"c1", "Corran Smith",
                                     "% preset: letter\n\n{Salutation}Dear Ilvane,\n\nThe roses.\n"}));
        write_file(data / "letters-read", "post:c1\n");
    }

    WallClock previous_wall = nullptr;
};

TEST_F(WritingBack, TheReplyStoreGivesItToItsPieceOnly) {
    fs::create_directories(writing);
    write_file(writing / "L.qw", "x\n");
    // The link lies outside the writing folder, so matching it to the piece takes more than
    // comparing the text of the two paths.
    fs::create_symlink(writing / "L.qw", root / "link.qw");
    const fs::path w = writing;
    const struct {
        const char* name;
        fs::path asked;
        bool taken;
    } cases[] = {
        {"the same path", w / "L.qw", true},
        {"a dot in it", w / "." / "L.qw", true},
        {"a link to it", root / "link.qw", true},
        {"another piece", w / "M.qw", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reply is put in anew for each case. The first ask tests the path; the second, under
        // the piece's own path, shows that a matching ask emptied the store and that a refused one
        // left the reply in place.
        keep_pending_reply({w / "L.qw", letter_from("Corran Smith")});
        const std::optional<PendingReply> reply = take_pending_reply(c.asked);
        EXPECT_EQ(reply.has_value(), c.taken);
        // Taken once; kept when it was not.
        EXPECT_EQ(take_pending_reply(w / "L.qw").has_value(), !c.taken);
    }
    // The store holds one reply. Keeping the one for M.qw pushes out the one for L.qw, although
    // they are for different pieces.
    keep_pending_reply({w / "L.qw", letter_from("Corran Smith")});
    keep_pending_reply({w / "M.qw", letter_from("Corran Jones")});
    EXPECT_FALSE(take_pending_reply(w / "L.qw"));
    const std::optional<PendingReply> second = take_pending_reply(w / "M.qw");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->letter.metadata.at("from"), "Corran Jones");
}

TEST_F(WritingBack, LetterFoldersMakeTheOpenPiecesFolderAndDropARepeat) {
    App app = piece("Letters/A.qw", "% preset: letter\n");
    fs::remove_all(writing / "Letters");
    // The writing folder is named again among the earlier ones, yet it comes back once. The order
    // is the open piece's folder, the writing folder, then the remaining earlier one.
    app.settings.earlier = {writing.string(), (root / "old").string()};
    const std::vector<fs::path> folders = letter_folders(app);
    EXPECT_TRUE(fs::is_directory(writing / "Letters"));
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_TRUE(paths_equal(folders[0], writing / "Letters"));
    EXPECT_TRUE(paths_equal(folders[1], writing));
    EXPECT_TRUE(paths_equal(folders[2], root / "old"));
}

TEST_F(WritingBack, TheLetterBeingAnsweredAttachedOrByName) {
    const std::string letter = "% preset: letter\n\n{Salutation}Dear Corran,\n";
    // Each case has a letter attached and a posted one from Corran on disk, so the empty answer
    // comes from the one condition the case changes. A null copy stands for a copy with the
    // letters flag but without writing-back.
    const struct {
        const char* name;
        void (WritingBack::*copy)() const;
        const char* text;
        bool home;
    } none_cases[] = {
        {"the flag off", nullptr, "% preset: letter\n\n{Salutation}Dear Corran,\n", false},
        {"another preset", &WritingBack::ilvanes, "{Salutation}Dear Corran,\n", false},
        {"a nobody's copy", &WritingBack::nobodys, "% preset: letter\n\n{Salutation}Dear Corran,\n", false},
        {"the start screen", &WritingBack::ilvanes, "% preset: letter\n\n{Salutation}Dear Corran,\n", true},
    };
    corran_posted();
    for (const auto& c : none_cases) {
        SCOPED_TRACE(c.name);
        if (c.copy) {
            (this->*c.copy)();
        } else {
            copy("letters", "author = Ilvane Test\n");
        }
        App app = piece("L.qw", c.text);
        app.is_home = c.home;
        app.answered_letter = letter_from("Corran Smith");
        EXPECT_FALSE(app.letter_being_answered());
    }

    ilvanes();
    App app = piece("L.qw", letter);
    // With nothing attached, the letter is found by name: "Dear Corran" gives Corran, which
    // matches the first name of the posted letter's sender. The answer is kept in answered_lookup
    // together with the name and a stamp of the records.
    std::optional<Letter> found = app.letter_being_answered();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, "post:c1");
    EXPECT_EQ(found->doc.metadata.at("from"), "Corran Smith");
    ASSERT_TRUE(app.answered_lookup);
    EXPECT_EQ(app.answered_lookup->name, "Corran");

    // A line appended to the records changes the stamp: the answer is worked out again.
    const std::uint64_t stamp = app.answered_lookup->stamp;
    write_file(data / "letters-read", "post:c1\npost:c2\n");
    // The kept answer is spoiled on purpose. Getting post:c1 back then proves that the records
    // were read again and the kept answer was not simply returned.
    app.answered_lookup->answer->id = "stale";
    EXPECT_EQ(app.letter_being_answered()->id, "post:c1");
    EXPECT_NE(app.answered_lookup->stamp, stamp);

    // An attached letter comes before one found by name, and its id is "replying" instead of the
    // id of a posted letter.
    app.answered_letter = letter_from("Corran Smith");
    EXPECT_EQ(app.letter_being_answered()->id, "replying");
}

TEST_F(WritingBack, TheViewBesideTheWritingIsKeptWhileItsIdStays) {
    corran_posted();
    App app = piece("L.qw", "% preset: letter\n\n{Salutation}Dear Corran,\n");
    // The view is an App of its own, owned by answered_view. Asking twice must give the same
    // pointer, so the letter is not laid out afresh at each call while the id stays the same.
    App* first = app.answered_letter_view();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(app.answered_letter_view(), first);
    EXPECT_EQ(app.answered_view.shown_id, "post:c1");
    EXPECT_EQ(first->screen.get<Screen::Page>()->index, 0u);

    // The id now changes from post:c1 to replying. That builds a new view and puts the page back
    // to 0; page 1 of the previous letter would mean nothing in this one.
    app.answered_page = 1;
    app.answered_letter = letter_from("Corran Smith", 2);
    App* second = app.answered_letter_view();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(app.answered_view.letter->first, "replying");
    EXPECT_EQ(app.answered_page, 0u);
    EXPECT_EQ(second->screen.get<Screen::Page>()->index, 0u);

    // The posted letter from Corran is still on disk, so without the change each of these pieces
    // would have a view. The flag is switched off after the piece is open, which shows that it is
    // looked up at the call and not remembered from opening.
    const struct {
        const char* name;
        std::function<void(App&)> change;
    } none_cases[] = {
        {"the Page screen", [](App& a) { a.screen = Screen::Page{0}; }},
        {"a letter open", [](App& a) { a.letter_app = std::make_unique<App>(App::from_doc({})); }},
        {"locked", [](App& a) { a.lock_state.stage = LockState::Stage::Locked; }},
        {"the flag off", [](App&) { ::setenv("QW_FLAGS", "letters", 1); }},
    };
    for (const auto& c : none_cases) {
        SCOPED_TRACE(c.name);
        // The environment has to be put back before each piece is opened, as a case may change
        // QW_FLAGS for the whole process.
        ilvanes();
        App other = piece("L.qw", "% preset: letter\n\n{Salutation}Dear Corran,\n");
        c.change(other);
        EXPECT_EQ(other.answered_letter_view(), nullptr);
    }
}

TEST_F(WritingBack, CtrlShiftASaysWhenThereIsNoLetter) {
    App dear = piece("L.qw", "% preset: letter\n\n{Salutation}Dear Corran,\n");
    (void)dear.handle_key(ctrl_shift_a());
    // The name comes from the salutation of the open piece, so it can be given even when no letter
    // from that person exists.
    EXPECT_EQ(dear.status, "No letter from Corran to answer yet");
    EXPECT_FALSE(dear.letter_app);

    corrans();
    // This piece has no salutation to take a name from. On Corran's copy the message then falls
    // back to Ilvane.
    App plain = piece("M.qw", "% preset: letter\n\nHello.\n");
    (void)plain.handle_key(ctrl_shift_a());
    EXPECT_EQ(plain.status, "No letter from Ilvane to answer yet");
}

TEST_F(WritingBack, CtrlShiftAOpensItFullSizeAndHidesItWhereItWas) {
    App app = piece("L.qw", "% preset: letter\n\n{Salutation}Dear Corran,\n");
    app.answered_letter = letter_from("Corran Smith", 2);
    // A letter still closing from before and a page waiting for another letter are set up to see
    // what becomes of them. Opening the answered letter must drop the first, and closing it again
    // must leave the second at 7.
    app.closing_letter = std::make_unique<App>(App::from_doc(letter_from("Earlier")));
    app.pending_letter_page = 7;
    (void)app.handle_key(ctrl_shift_a());
    ASSERT_TRUE(app.letter_app);
    EXPECT_TRUE(app.answered_letter_open);
    EXPECT_TRUE(app.letter_app->seal_state.is(SealState::Kind::Plain));
    EXPECT_FALSE(app.closing_letter);
    EXPECT_EQ(App::page_position(app.letter_app.get()).first, 0u);

    (void)app.handle_key(press("", Tag::Right));
    // The pointer is kept to show that hiding moves this same App into closing_letter and does not
    // build another. It is only compared and never followed, since letter_app gives up ownership
    // at the next key.
    App* shown = app.letter_app.get();
    (void)app.handle_key(ctrl_shift_a());
    EXPECT_FALSE(app.letter_app);
    EXPECT_FALSE(app.answered_letter_open);
    // The page reached is handed back to the view beside the writing, and the next opening starts
    // from it.
    EXPECT_EQ(app.answered_page, 1u);
    EXPECT_EQ(app.closing_letter.get(), shown);
    EXPECT_TRUE(app.closing_to_beside);
    EXPECT_FALSE(app.open_letter_id);
    EXPECT_EQ(app.pending_letter_page, 7u);
    EXPECT_TRUE(app.screen.is<Screen::Writing>());
    // Looking at the letter again is not a first reading, so neither this file nor letters-opened
    // gains a record, whichever key closes it.
    EXPECT_EQ(read_file(data / "letters-read"), "");

    (void)app.handle_key(ctrl_shift_a());
    ASSERT_TRUE(app.letter_app);
    EXPECT_EQ(App::page_position(app.letter_app.get()).first, 1u);
    // Esc through the window's keys lays it back too, still unrecorded.
    (void)app.handle_key(press("", Tag::Esc));
    EXPECT_FALSE(app.letter_app);
    EXPECT_TRUE(app.closing_to_beside);
    EXPECT_EQ(read_file(data / "letters-read"), "");
    EXPECT_EQ(read_file(data / "letters-opened"), "");
}

TEST_F(WritingBack, TheKeysOfTheLetterOpenFullSize) {
    const struct {
        const char* name;
        KeyEvent key;
        std::size_t page;  // shown before the key
        bool open;         // after it
        // This is checked only while the letter stays open. When a key closes it, the test
        // compares answered_page with the page that was showing instead.
        std::size_t page_after;
        bool last_page_at;
    } cases[] = {
        {"Enter on the last page", press("", Tag::Enter), 1, false, 0, false},
        {"Enter before it", press("", Tag::Enter), 0, true, 1, false},
        {"Esc", press("", Tag::Esc), 0, false, 0, false},
        {"Right on the last page", press("", Tag::Right), 1, true, 1, true},
        {"Left", press("", Tag::Left), 1, true, 0, false},
        {"x", press("", Key::typed(U'x')), 0, true, 0, false},
        {"Ctrl+Shift+B", press("Ctrl+Shift", Key::typed(U'B')), 0, true, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        App app = piece("L.qw", "% preset: letter\n\n{Salutation}Dear Corran,\n");
        app.answered_letter = letter_from("Corran Smith", 2);
        app.answered_page = c.page;
        // The id is set to that of an attached letter beforehand. Otherwise the letter would count
        // as a new one and the page set just above would go back to 0.
        app.answered_view.shown_id = "replying";
        ASSERT_TRUE(app.show_letter_answered(ctrl_shift_a()));
        ASSERT_EQ(App::page_position(app.letter_app.get()).first, c.page);
        // The answer is none for every key in the table, also for those that do nothing, so a
        // letter typed here does not reach the piece underneath.
        EXPECT_EQ(app.answered_letter_key(c.key), DesktopAction::none());
        EXPECT_EQ(app.letter_app != nullptr, c.open);
        if (c.open) {
            EXPECT_EQ(App::page_position(app.letter_app.get()).first, c.page_after);
        } else {
            EXPECT_EQ(app.answered_page, c.page);
        }
        EXPECT_EQ(app.last_page_at.has_value(), c.last_page_at);
    }
}

TEST_F(WritingBack, WithTheFlagOffCtrlShiftAGoesOnAndNothingShows) {
    copy("letters", "author = Ilvane Test\n");
    App app = piece("L.qw", "% preset: letter\n\n{Salutation}Dear Corran,\n");
    app.answered_letter = letter_from("Corran Smith");
    // False means that the key was not used, so handle_key goes on with it. The check on the
    // status below therefore rules out only the message about a missing letter and allows any
    // other.
    EXPECT_FALSE(app.show_letter_answered(ctrl_shift_a()));
    EXPECT_EQ(app.answered_letter_view(), nullptr);
    (void)app.handle_key(ctrl_shift_a());
    EXPECT_FALSE(app.letter_app);
    EXPECT_FALSE(app.status && app.status->starts_with("No letter"));
}

// --- R ---

KeyEvent r_key(std::string_view mods = "", char32_t c = U'r') {
    return press(mods, Key::typed(c));
}

TEST_F(WritingBack, RActsOnlyOnALetterItMayAnswer) {
    // The setup runs after show(), on an opened letter of one page that R may answer, and each
    // refusing case spoils one thing about it. Only a plain or shifted R counts, and it needs the
    // last page and no letter waiting behind.
    const struct {
        const char* name;
        std::function<void(App&)> setup;  // on the open letter
        KeyEvent key;
        bool acts;
    } cases[] = {
        {"the only letter, its last page", [](App&) {}, r_key(), true},
        {"Shift+R", [](App&) {}, r_key("Shift", U'R'), true},
        {"Ctrl+R", [](App&) {}, r_key("Ctrl"), false},
        {"Alt+R", [](App&) {}, r_key("Alt"), false},
        {"a letter after it",
         [](App& a) { a.letters_waiting.push_back({"c2", letter_from("Corran Smith")}); }, r_key(),
         false},
        {"page 1 of 2",
         [](App& a) { a.letter_app = std::make_unique<App>(App::from_doc(letter_from("Corran", 2))); },
         r_key(), false},
        {"sealed", [](App& a) { a.letter_app->seal_state = SealState::sealed(); }, r_key(), false},
        {"the preview", [](App& a) { a.letter_preview = true; }, r_key(), false},
        {"read back", [](App& a) { a.posted_view = PostedView{}; }, r_key(), false},
        {"being answered", [](App& a) { a.answered_letter_open = true; }, r_key(), false},
        {"a blank from", [](App& a) { a.letter_app->doc.metadata["from"] = " "; }, r_key(), false},
        {"the stack, page 1 of 2",
         [](App& a) {
             // In the stack the rules about the last page and a letter behind do not hold: R acts
             // on page 1 of 2 with a second letter lying there.
             a.letter_app = std::make_unique<App>(App::from_doc(letter_from("Corran", 2)));
             a.letter_app->seal_state = SealState::opened();
             a.stack = {a.letter_app->doc, letter_from("Corran Smith")};
         },
         r_key(), true},
        {"a nobody's copy", [](App& a) { a.settings.author.reset(); ::unsetenv("QW_FLAGS"); },
         r_key(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ilvanes();
        App app = piece("Dear.qw", "% preset: letter\n\n{Salutation}Dear Corran,\n");
        show(app, letter_from("Corran Smith"));
        c.setup(app);
        const DesktopAction action = app.handle_key(c.key);
        // No action comes back even when R acts. The open piece is already an unposted letter to
        // Corran, so the reply is attached to it and no other piece has to be opened.
        EXPECT_EQ(action, DesktopAction::none());
        EXPECT_EQ(app.answered_letter.has_value(), c.acts);
        EXPECT_EQ(app.letter_app == nullptr, c.acts);
    }
}

TEST_F(WritingBack, RInAnUnpostedLetterToThemAttachesIt) {
    App app = piece("Dear.qw", "% preset: letter\n\n{Salutation}Dear Corran,\n");
    // A letter already beside the writing gives way to the new one at its first page.
    app.answered_letter = letter_from("Corran Jones", 2);
    // The view is built now so that an older one exists when R is pressed.
    ASSERT_NE(app.answered_letter_view(), nullptr);
    app.answered_page = 1;
    app.menu = qw::Menu{"Menu", {}, 0, ""};
    show(app, letter_from("Corran Smith"));
    EXPECT_EQ(app.handle_key(r_key()), DesktopAction::none());
    EXPECT_FALSE(app.letter_app);
    EXPECT_FALSE(app.menu);
    EXPECT_TRUE(app.screen.is<Screen::Writing>());
    EXPECT_EQ(read_file(data / "letters-read"), "c1\n");
    ASSERT_TRUE(app.answered_letter);
    EXPECT_EQ(app.answered_letter->metadata.at("from"), "Corran Smith");
    // Both attached letters have the id "replying", so the id alone would not tell the view to
    // change. Answering has to clear the old view itself, or Corran Jones's letter would stay
    // beside the writing at page 1.
    App* beside = app.answered_letter_view();
    ASSERT_NE(beside, nullptr);
    EXPECT_EQ(beside->doc.metadata.at("from"), "Corran Smith");
    EXPECT_EQ(beside->screen.get<Screen::Page>()->index, 0u);
}

TEST_F(WritingBack, RFromTheStartScreenSwitchesToTheNewestUnpostedLetter) {
    const std::string to_corran = "% preset: letter\n\n{Salutation}Dear Corran,\n";
    // The two times lie in the same second and differ by nanoseconds at most, so a comparison in
    // whole seconds would miss that B is newer. With equal times A.qw is chosen, and a piece open
    // in another window is passed over even when it is the newest.
    const struct {
        const char* name;
        long a_nanos, b_nanos;
        bool b_open_elsewhere;
        const char* chosen;
    } cases[] = {
        {"B newer", 0, 5, false, "B.qw"},
        {"equal times", 5, 5, false, "A.qw"},
        {"B open in another window", 0, 5, true, "A.qw"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(writing / "A.qw", to_corran);
        write_file(writing / "B.qw", to_corran);
        // This is the newest piece of all, but it is addressed to someone else. Notes.txt has the
        // right text without being a .qw piece. Neither may be chosen.
        write_file(writing / "Other.qw", "% preset: letter\n\n{Salutation}Dear Ann,\n");
        write_file(writing / "Notes.txt", to_corran);
        set_modified(writing / "A.qw", 1'700'000'000, c.a_nanos);
        set_modified(writing / "B.qw", 1'700'000'000, c.b_nanos);
        set_modified(writing / "Other.qw", 1'800'000'000, 0);
        pid_t other = -1;
        if (c.b_open_elsewhere) {
            // A real child process plays the other window, because the open lock names a process
            // and its start time. The sleep only has to outlast the key press.
            ChildCommand sleep;
            sleep.argv = {"sleep", "30"};
            const auto pid = spawn_child(sleep);
            ASSERT_TRUE(pid);
            other = *pid;
            write_file(*open_lock_path(writing / "B.qw"),
                       fmt::format("{}\n{}\n{}\n7\n", other, (writing / "B.qw").string(),
                                   process_start_time_utc(other).value_or("")));
        }
        App home = App::home();
        home.settings = Settings::load();
        show(home, letter_from("Corran Smith"));
        const DesktopAction action = home.handle_key(r_key());
        // The child is ended, waited for and its lock removed before anything is checked, so a
        // failing ASSERT below cannot leave either behind for the next case.
        if (other > 0) {
            ::kill(other, SIGKILL);
            wait_child(other);
            fs::remove(*open_lock_path(writing / "B.qw"));
        }
        EXPECT_EQ(action.tag, DesktopAction::Tag::Open);
        EXPECT_TRUE(paths_equal(action.path, writing / c.chosen)) << action.path;
        // The start screen only asks for the piece to be opened. The letter waits in the reply
        // store under that piece's path until the piece takes it.
        const std::optional<PendingReply> reply = take_pending_reply(writing / c.chosen);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->letter.metadata.at("from"), "Corran Smith");
    }
}

TEST_F(WritingBack, RWithoutALetterToThemMakesOne) {
    // The name is made of the sender's first name and the fixed date. If it is taken, a number
    // goes in before the extension, giving "3 March 2026 2.qw". The preset depends on whose copy
    // this is: letter for Ilvane, loveletter for Corran.
    const struct {
        const char* name;
        void (WritingBack::*copy)() const;
        const char* from;
        const char* taken;  // a piece of that name already there
        const char* made;
        const char* preset;
    } cases[] = {
        {"Ilvane's", &WritingBack::ilvanes, "Corran Smith", nullptr,
         "Letter to Corran 3 March 2026.qw", "letter"},
        {"the name taken", &WritingBack::ilvanes, "Corran Smith",
         "Letter to Corran 3 March 2026.qw", "Letter to Corran 3 March 2026 2.qw", "letter"},
        {"Corran's", &WritingBack::corrans, "Ilvane Rose", nullptr,
         "Letter to Ilvane 3 March 2026.qw", "loveletter"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        (this->*c.copy)();
        // The letter made by the case before would otherwise still be here, and its name would be
        // taken.
        fs::remove_all(writing / "Box");
        App app = piece("Box/Novel.qw", "Chapter one.\n");
        if (c.taken) write_file(writing / "Box" / c.taken, "Not a letter.\n");
        // The new letter goes into Box beside the open piece and not into this folder. The choice
        // is also cleared by R.
        app.chosen_folder = (root / "chosen").string();
        show(app, letter_from(c.from));
        const DesktopAction action = app.handle_key(r_key());
        const fs::path made = writing / "Box" / c.made;
        EXPECT_EQ(action.tag, DesktopAction::Tag::Open);
        EXPECT_TRUE(paths_equal(action.path, made)) << action.path;
        // The file holds only its preset line and no salutation, so no letter could be found by
        // name. The letter being answered must come from the reply store when the piece is opened.
        EXPECT_EQ(read_file(made), fmt::format("% preset: {}\n", c.preset));
        EXPECT_FALSE(app.chosen_folder);

        // Opening the piece takes the reply: the letter it answers is attached.
        App opened = open(made);
        ASSERT_TRUE(opened.answered_letter);
        const std::optional<Letter> answered = opened.letter_being_answered();
        ASSERT_TRUE(answered);
        EXPECT_EQ(answered->id, "replying");
    }
}

TEST_F(WritingBack, ASendersNameNeverLeavesTheFolder) {
    // Put into a file name as they stand, these would climb out of Box or point into a folder
    // named after the first part. The new piece has to land directly in Box, with no folder made
    // on the way.
    for (const char* from : {"../x Smith", "a/b"}) {
        SCOPED_TRACE(from);
        fs::remove_all(root / "x");
        fs::remove_all(writing / "Box");
        App app = piece("Box/Novel.qw", "Chapter one.\n");
        show(app, letter_from(from));
        const DesktopAction action = app.handle_key(r_key());
        ASSERT_EQ(action.tag, DesktopAction::Tag::Open);
        EXPECT_TRUE(paths_equal(action.path.parent_path(), writing / "Box")) << action.path;
        EXPECT_TRUE(fs::is_regular_file(action.path));
        EXPECT_FALSE(fs::exists(root / "x"));
        EXPECT_FALSE(fs::exists(writing / "x"));
        // Two pieces are expected, Novel.qw and the one new letter. The search goes through the
        // whole writing folder, so a stray piece or folder anywhere below it is noticed too.
        std::size_t pieces = 0;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(writing)) {
            EXPECT_FALSE(entry.is_directory() && entry.path() != writing / "Box") << entry.path();
            if (entry.path().extension() == ".qw") ++pieces;
        }
        EXPECT_EQ(pieces, 2u);
    }
}

// The writing-back flag governs the letter shown beside the writing, not R itself: without it the
// new piece is still made in the open piece's folder under the usual name.
TEST_F(WritingBack, WithTheFlagOffRStillMakesTheLetter) {
    copy("letters", "author = Ilvane Test\n");
    App app = piece("Novel.qw", "Chapter one.\n");
    show(app, letter_from("Corran Smith"));
    const DesktopAction action = app.handle_key(r_key());
    EXPECT_EQ(action.tag, DesktopAction::Tag::Open);
    EXPECT_TRUE(fs::is_regular_file(writing / "Letter to Corran 3 March 2026.qw"));
}

}  // namespace
}  // namespace qw
