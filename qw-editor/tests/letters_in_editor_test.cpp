// Letters shown in the window, driven by keys: the start-up step that shows them and What's
// new, the seal, turning pages and letters, putting them away and the records that keeps, the
// closing, the zoom keys, Your letters, the looks for letters and the way back from a posted
// letter.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <limits>

#include "app_fixture.hpp"
#include "key_press.hpp"
#include "letters_fixture.hpp"
#include "qw/commands/guided_tour.hpp"
#include "qw/edit/utilities.hpp"
#include "qw/letters/exchange.hpp"
#include "qw/letters/letter_state.hpp"
#include "qw/letters/letters.hpp"
#include "qw/letters/letters_loop.hpp"
#include "qw/letters/records.hpp"
#include "qw/update/semantic_version.hpp"
#include "qw/whatsnew/whats_new.hpp"
#include "writing_fixture.hpp"

namespace qw {
namespace {

using test::press;
using test::read_file;
using test::write_file;
using Tag = Key::Tag;
using Kind = SealState::Kind;

// A named key pressed without a modifier; the empty string stands where ctrl() below passes
// "Ctrl".
KeyEvent key(Tag tag) {
    return press("", tag);
}
KeyEvent ctrl(char32_t c) {
    return press("Ctrl", Key::typed(c));
}

// A letter from Corran of about `pages` pages.
Document letter_doc(std::size_t pages, std::string_view first_words) {
    // The opening paragraph is what first_words() reads back later, so letters in one test need
    // different openings to be told apart.
    Document doc = test::doc_of("letter", {test::para(ParagraphKind::Body, first_words)});
    doc.metadata["from"] = "Corran Smith";
    // Forty copies of a 47-character phrase make a paragraph of 1880 characters, so a longer
    // letter needs few rounds of the loop below.
    std::string long_text;
    for (int i = 0; i < 40; ++i) long_text += "A line of the letter that goes on for a while. ";
    // The document is laid out anew before each added paragraph, so the loop stops at the first
    // count that reaches `pages`. A paragraph that fills more than a page could carry it past the
    // number asked for; show_abc() therefore asserts the exact counts. For one page nothing is
    // added.
    while (App::from_doc(doc).page_count() < pages)
        doc.paragraphs.push_back(test::para(ParagraphKind::Body, long_text));
    return doc;
}

std::string first_words(const App* letter) {
    // A missing letter or an empty document gives "-", so a comparison fails with a readable value
    // where a null pointer would end the run.
    return letter && !letter->doc.paragraphs.empty() ? letter->doc.paragraphs[0].text() : "-";
}

std::size_t shown_page(const App& letter) {
    // Pages count from 0 here: the last page of a three-page letter is 2.
    return App::page_position(&letter).first;
}

// The makers' letters text of the data folder, one letter a part.
std::string makers_letters(const std::vector<std::string>& ids) {
    // The separator goes in front of each letter but the first, so {"n1", "n2"} gives two parts
    // with one "===" line between them. The id on the "% note:" line is the one that later turns
    // up in open_letter_id and in the record files.
    std::string text;
    for (const std::string& id : ids) {
        if (!text.empty()) text += "===\n";
        text += "% version: 1.29.1\n% note: " + id + "\nDear {name},\n\nLetter " + id + ".\n";
    }
    return text;
}

// Each test gets its own home from PieceTest, and SetUp puts back the two things that reach beyond
// it: the QW_FLAGS variable and the ids of letters seen in this run. Tests write record files
// under `data`, open a window() and press keys, then check both the App's fields and the files.
class LettersInEditor : public test::PieceTest {
  protected:
    void SetUp() override {
        test::PieceTest::SetUp();
        ::unsetenv("QW_FLAGS");
        // Every test is a fresh run of the program.
        std::lock_guard lock(letters_seen_this_run().mutex);
        // These ids are shared by the whole process and outlive a test. An "n1" left from an
        // earlier test would count as shown already, and Ctrl+Q would quit at once where a test
        // expects the letter first. The lock is held until SetUp returns.
        letters_seen_this_run().ids.clear();
    }

    // The window's App on a piece of its own, the version running.
    App window() {
        // The file is written again for each window, so a second window in the same test also
        // starts from "Start". The start-up step is not run here: a test that wants it calls
        // set_version() itself.
        write_file(writing / "Piece.qw", "Start\n");
        App app = open(writing / "Piece.qw");
        app.may_show_letters = true;
        // Without this the zoom keys leave the camera alone, as the end of the zoom test checks.
        app.zoomable = true;
        app.set_running_version("1.29.1");
        return app;
    }

    // A one-page A, a three-page B and a one-page C, shown as they arrive.
    void show_abc(App& app) {
        std::vector<Letter> letters{
            {"a", letter_doc(1, "A")}, {"b", letter_doc(3, "B")}, {"c", letter_doc(1, "C")}};
        // The page indexes in the tests rest on these counts: B has pages 0 to 2, A only page 0.
        // They are checked before the move, which leaves `letters` unusable. A failed ASSERT
        // leaves only this helper, not the test that called it.
        ASSERT_EQ(App::from_doc(letters[1].doc).page_count(), 3u);
        ASSERT_EQ(App::from_doc(letters[0].doc).page_count(), 1u);
        app.open_letters(std::move(letters));
    }

    // Tests expect "" from this while no letter has been read; where it matters that the file was
    // not even created, they ask exists() as well.
    std::string record(std::string_view name) const { return read_file(data / name); }
    // The ids of a record file, one a line, in order.
    std::vector<std::string> ids_in(std::string_view name) const {
        std::vector<std::string> ids;
        const std::string text = record(name);
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            // A last line without a newline still counts: `end` becomes the size, and the `start`
            // after it lies past the end, which stops the loop.
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(start, end - start);
            // Only the part before a tab is the id. Without a tab, find() gives npos and substr()
            // keeps the whole line, so "n1" and "n1\t..." both yield "n1".
            ids.push_back(line.substr(0, line.find('\t')));
            start = end + 1;
        }
        return ids;
    }
    using Ids = std::vector<std::string>;
};

// --- the start-up step ---

void make_old(const std::filesystem::path& path, int seconds) {
    struct timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    // utimensat() takes the access time first and the modification time second; both are set back
    // by the same number of seconds.
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

std::vector<std::string_view> step_ids(const std::vector<TourStep>& steps) {
    // The views copy no text, so whatever holds the ids of the steps must outlive the result.
    std::vector<std::string_view> ids;
    for (const TourStep& s : steps) ids.push_back(s.id);
    return ids;
}

TEST_F(LettersInEditor, SetVersionShowsWhatIsNewOnlyAfterAnotherVersion) {
    const ReaderDocument since = whats_new_since("1.28.2", "1.29.1");
    const ReaderDocument current = whats_new_text("1.29.1");
    // With an empty text on either side, the cases below could pass without showing anything.
    ASSERT_FALSE(since.empty());
    ASSERT_FALSE(current.empty());
    // The expected value goes through show_in_reader() on a throwaway App, so it is compared in
    // the form the reader holds and not in the form the text functions return.
    const auto shown = [](ReaderDocument document) {
        App app(Document{}, std::nullopt);
        app.show_in_reader(std::move(document));
        return app.reader_document;
    };
    std::vector<std::string_view> new_steps;
    const auto from = parse_semantic_version("1.28.2");
    const auto to = parse_semantic_version("1.29.1");
    for (const TourStep& s : tour_steps()) {
        const auto v = parse_semantic_version(s.version);
        // The range leaves out the old version and takes in the new one: a step of 1.28.2 compares
        // as 0 with `from` and is skipped, a step of 1.29.1 compares as 0 with `to` and is kept. A
        // step whose version does not parse is skipped too.
        if (v && compare_versions(*v, *from) > 0 && compare_versions(*v, *to) <= 0)
            new_steps.push_back(s.id);
    }

    // What each case expects: `reader` is the document on show, or none; `rewritten` tells whether
    // last-version was touched; `steps` tells whether new tour steps and releases are pending.
    const struct {
        const char* name;
        std::function<void(const std::filesystem::path&)> prepare;
        std::optional<ReaderDocument> reader;
        bool rewritten;
        bool steps;
    } cases[] = {
        {"an empty data folder", [](const std::filesystem::path&) {}, std::nullopt, true, false},
        {"an older program without last-version",
         [](const std::filesystem::path& d) {
             // A letters-read file three minutes old, with no last-version beside it, is the trace
             // of an earlier run whose version is unknown. There is no range to compare, so the
             // current text is shown and no steps or releases are expected.
             write_file(d / "letters-read", "");
             make_old(d / "letters-read", 180);
         },
         shown(current), true, false},
        {"another version ran last",
         [](const std::filesystem::path& d) { write_file(d / "last-version", "1.28.2\n"); },
         shown(since), true, true},
        {"this version ran last",
         [](const std::filesystem::path& d) { write_file(d / "last-version", "1.29.1"); },
         std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The data folder is emptied for each case, since the case before has left a last-version
        // of 1.29.1 that would make the next look like a plain restart.
        std::filesystem::remove_all(data);
        std::filesystem::create_directories(data);
        c.prepare(data);
        // A missing file has the identity {0, 0}, so creating last-version counts as a rewrite. In
        // the last case the inode and time must stay the same, which comparing the contents alone
        // would not show.
        const auto before = test::file_identity(data / "last-version");
        App app = window();
        app.set_version("1.29.1");
        EXPECT_EQ(app.version, "1.29.1");
        EXPECT_EQ(app.screen.is<Screen::Reader>(), c.reader.has_value());
        if (c.reader) {
            EXPECT_EQ(app.reader_document, *c.reader);
        }
        EXPECT_EQ(read_file(data / "last-version"), "1.29.1");
        EXPECT_EQ(test::file_identity(data / "last-version") != before, c.rewritten);
        EXPECT_EQ(step_ids(app.pending_new_steps),
                  c.steps ? new_steps : std::vector<std::string_view>{});
        EXPECT_EQ(!app.releases.empty(), c.steps);
        if (c.steps) {
            EXPECT_EQ(app.releases, releases_between("1.28.2", "1.29.1"));
        }
    }

    // No data folder at all: the version is kept, and nothing else happens.
    write_file(data / "letters", makers_letters({"n1"}));
    ::unsetenv("QW_DATA_DIR");
    ::unsetenv("HOME");
    ::unsetenv("USERPROFILE");
    // The letters file written above is still on disk, but with the data variable and both home
    // variables unset nothing leads to it. So no letter may open even though may_show_letters is
    // true.
    App app(Document{}, std::nullopt);
    app.may_show_letters = true;
    app.set_version("1.29.1");
    EXPECT_EQ(app.version, "1.29.1");
    EXPECT_FALSE(app.letter_app);
    EXPECT_FALSE(app.screen.is<Screen::Reader>());
}

TEST_F(LettersInEditor, StartUpShowsTheServersLettersFirstTheFirstSealed) {
    write_file(data / "letters", makers_letters({"n1"}));
    write_file(data / "letters-posted",
               letter_json_line({"s1", "Corran", "% preset: letter\n\nFirst from the server.\n"}) +
                   letter_json_line({"s2", "Corran", "% preset: letter\n\nSecond.\n"}));
    // The same version ran last, so What's new has nothing to show and the start-up step goes on
    // to the letters.
    write_file(data / "last-version", "1.29.1");
    App app = window();
    app.set_version("1.29.1");
    ASSERT_TRUE(app.letter_app);
    EXPECT_TRUE(app.letter_app->seal_state.is(Kind::Sealed));
    EXPECT_TRUE(app.first_letter_ever);
    ASSERT_TRUE(app.open_letter_id);
    // Letters from the server carry ids that start with "post:", unlike the bare note ids of the
    // makers' letters. Only the prefix is checked.
    EXPECT_TRUE(app.open_letter_id->starts_with("post:")) << *app.open_letter_id;
    // Of the three letters, the first is open and no longer among those waiting, which leaves s2
    // and then n1.
    ASSERT_EQ(app.letters_waiting.size(), 2u);
    EXPECT_TRUE(app.letters_waiting[0].id.starts_with("post:"));
    EXPECT_EQ(app.letters_waiting[1].id, "n1");
    EXPECT_TRUE(app.letters_read.empty());

    // Each showing takes a larger serial.
    const std::uint64_t first = app.letters_serial;
    app.open_letters(app.load_letters());
    EXPECT_GT(app.letters_serial, first);
    show_your_letters(app);
    EXPECT_GT(app.letters_serial, first);
}

// --- the keys ---

TEST_F(LettersInEditor, TheSealBreaksWithEnterAndEscKeepsTheLetterUnread) {
    write_file(data / "letters", makers_letters({"n1"}));
    App app = window();
    app.open_letters(app.load_letters());
    ASSERT_TRUE(app.letter_app);
    // True until a first seal is broken: the Enter below records n1 in letters-opened and turns it
    // false.
    EXPECT_TRUE(app.first_letter_ever);
    // Other keys do nothing to a sealed letter.
    for (Tag tag : {Tag::Right, Tag::Left, Tag::Down})
        EXPECT_TRUE(app.handle_key(key(tag)).is(DesktopAction::Tag::None));
    EXPECT_TRUE(app.letter_app->seal_state.is(Kind::Sealed));

    app.handle_key(key(Tag::Enter));
    ASSERT_TRUE(app.letter_app);
    EXPECT_TRUE(app.letter_app->seal_state.is(Kind::Broken));
    // now() is read a second time here, so the check needs a clock that stands still between the
    // key press and this line.
    EXPECT_EQ(app.letter_app->seal_state.broken_at, now());
    // Breaking the seal writes letters-opened at once, while letters-read stays empty until the
    // letter is left. The two records therefore part for a letter that is open.
    EXPECT_EQ(ids_in("letters-opened"), Ids{"n1"});
    EXPECT_FALSE(app.first_letter_ever);
    EXPECT_EQ(record("letters-read"), "");
    // The only letter, on its only page: Enter puts it away, read.
    app.handle_key(key(Tag::Enter));
    EXPECT_FALSE(app.letter_app);
    EXPECT_EQ(ids_in("letters-read"), Ids{"n1"});
}

TEST_F(LettersInEditor, ASealedLetterPutAwayComesBackAtStartAndAtTheTickButNotAtClosing) {
    write_file(data / "letters", makers_letters({"n1"}));
    write_file(data / "last-version", "1.29.1");
    {
        App app = window();
        app.set_version("1.29.1");
        ASSERT_TRUE(app.letter_app);
        app.handle_key(key(Tag::Esc));
        EXPECT_FALSE(app.letter_app);
        EXPECT_FALSE(app.open_letter_id);
        // Esc on a sealed letter creates neither record, and this is why the next start can offer
        // it again.
        EXPECT_FALSE(std::filesystem::exists(data / "letters-opened"));
        EXPECT_FALSE(std::filesystem::exists(data / "letters-read"));
        // Leaving now shows nothing again: it was shown in this run.
        EXPECT_TRUE(app.handle_key(ctrl(U'q')).is(DesktopAction::Tag::Quit));
        // Quit is only the action returned to the caller. The App itself lives on, so the test can
        // go on to the tick with the same window.
        EXPECT_FALSE(app.letter_app);
        // The tick's look after a pause of idling offers it again.
        EXPECT_TRUE(app.screen.is<Screen::Writing>());
        app.tick(letters_pause());
        ASSERT_TRUE(app.letter_app);
        EXPECT_EQ(app.open_letter_id, "n1");
    }
    // A second App in the same process, with the seen ids not cleared: the start-up step shows n1
    // all the same, so only the closing heeds them.
    App next = window();
    next.set_version("1.29.1");
    ASSERT_TRUE(next.letter_app);
    EXPECT_EQ(next.open_letter_id, "n1");
    EXPECT_TRUE(next.letter_app->seal_state.is(Kind::Sealed));
}

TEST_F(LettersInEditor, TurningThroughTheLetters) {
    App app = window();
    show_abc(app);
    ASSERT_EQ(first_words(app.letter_app.get()), "A");
    app.handle_key(key(Tag::Enter));  // the seal
    ASSERT_TRUE(app.letter_app->seal_state.is(Kind::Broken));

    // Up on a first page and Down on a last page (A has one) do nothing.
    app.handle_key(key(Tag::Up));
    app.handle_key(key(Tag::Down));
    EXPECT_EQ(first_words(app.letter_app.get()), "A");
    EXPECT_EQ(record("letters-read"), "");

    // A's only page is also its last, so Right moves on to the next letter. Leaving A is what
    // records it as read, and B comes with its own seal.
    app.handle_key(key(Tag::Right));
    EXPECT_EQ(first_words(app.letter_app.get()), "B");
    EXPECT_TRUE(app.letter_app->seal_state.is(Kind::Sealed));
    EXPECT_EQ(ids_in("letters-read"), Ids{"a"});
    EXPECT_EQ(app.open_letter_id, "b");
    app.handle_key(key(Tag::Enter));
    app.handle_key(key(Tag::Down));
    EXPECT_EQ(shown_page(*app.letter_app), 1u);
    // The sheet enters page 2 at its top: the pan is brought back from far past it.
    EXPECT_LT(app.sheet_camera.pan_y, std::numeric_limits<float>::max() / 8);
    app.handle_key(key(Tag::Up));
    EXPECT_EQ(shown_page(*app.letter_app), 0u);

    app.handle_key(key(Tag::Left));
    EXPECT_EQ(first_words(app.letter_app.get()), "A");
    // Broken is the state of a seal just opened by Enter; a letter shown before comes back as
    // Opened, with its arrival already at the last phase, 2, so no key is spent on it.
    EXPECT_TRUE(app.letter_app->seal_state.is(Kind::Opened));
    EXPECT_EQ(app.letter_app->arrival_phase, 2);
    EXPECT_EQ(shown_page(*app.letter_app), 0u) << "its last page is its only one";
    // Counts how many letters the reader has gone back; the next Right brings it to 0 again.
    EXPECT_EQ(app.letters_turned_back, 1u);
    // B counts as read although only two of its three pages were shown: with the seal broken,
    // leaving the letter is enough.
    EXPECT_EQ(ids_in("letters-read"), (Ids{"a", "b"}));

    app.handle_key(key(Tag::Right));
    EXPECT_EQ(first_words(app.letter_app.get()), "B");
    EXPECT_TRUE(app.letter_app->seal_state.is(Kind::Opened)) << "shown before";
    EXPECT_EQ(app.letter_app->arrival_phase, 2);
    EXPECT_EQ(shown_page(*app.letter_app), 0u) << "forwards starts at the beginning";
    EXPECT_EQ(app.letters_turned_back, 0u);
    // Back from C shows B at its last page.
    app.handle_key(key(Tag::PageDown));
    // Two presses take B from page 0 to page 2. Only from that last page does Right go on to C.
    app.handle_key(key(Tag::PageDown));
    EXPECT_EQ(shown_page(*app.letter_app), 2u);
    app.handle_key(key(Tag::Right));
    EXPECT_EQ(first_words(app.letter_app.get()), "C");
    EXPECT_TRUE(app.letter_app->seal_state.is(Kind::Sealed)) << "never shown";
    EXPECT_EQ(app.letter_app->arrival_phase, 0);
    app.handle_key(key(Tag::Enter));
    app.handle_key(key(Tag::Left));
    EXPECT_EQ(first_words(app.letter_app.get()), "B");
    // The way in decides the page: turning back enters B at its last page, 2, while turning
    // forwards entered it at 0 above.
    EXPECT_EQ(shown_page(*app.letter_app), 2u);
    app.handle_key(key(Tag::Right));
    ASSERT_EQ(first_words(app.letter_app.get()), "C");
    EXPECT_TRUE(app.letter_app->seal_state.is(Kind::Opened));

    // The last page of the last letter: Right only notes the try, Enter puts them away.
    app.sheet_camera.zoom = 2;
    app.handle_key(key(Tag::Right));
    // Right finds no letter after C, so only the time of the try is kept. The letter, the two
    // already read behind it and the zoom set just above all stay as they were.
    EXPECT_EQ(app.last_page_at, now());
    EXPECT_EQ(first_words(app.letter_app.get()), "C");
    EXPECT_EQ(app.letters_read.size(), 2u);
    EXPECT_EQ(app.sheet_camera.zoom, 2);
    EXPECT_EQ(app.open_letter_id, "c");
    app.handle_key(key(Tag::Enter));
    EXPECT_FALSE(app.letter_app);
    EXPECT_FALSE(app.last_page_at);
    EXPECT_TRUE(app.letters_read.empty());
    // A was left twice, B three times and C twice, yet each has one line, in the order they were
    // first left.
    EXPECT_EQ(ids_in("letters-read"), (Ids{"a", "b", "c"}));
}

TEST_F(LettersInEditor, EscGoesOnToTheNextLetterAndPutsAwayTheLast) {
    App app = window();
    show_abc(app);
    app.handle_key(key(Tag::Enter));
    // A's seal is broken, so Esc records it and goes on to B instead of closing the letters.
    app.handle_key(key(Tag::Esc));
    EXPECT_EQ(first_words(app.letter_app.get()), "B");
    // A sealed letter put away is forgotten: B stays unread, A was read.
    app.handle_key(key(Tag::Esc));
    // C, still waiting behind B, goes away with it and appears in neither record.
    EXPECT_FALSE(app.letter_app);
    EXPECT_EQ(ids_in("letters-read"), Ids{"a"});
    EXPECT_EQ(ids_in("letters-opened"), Ids{"a"});
}

// A long letter is left in one press of Esc, not one a page: on to the next letter from its first
// page, put away from the first page of the last one; turning back finds it at its last page.
TEST_F(LettersInEditor, EscPassesOverTheRestOfALongLetter) {
    App app = window();
    app.open_letters({{"b", letter_doc(3, "B")}, {"c", letter_doc(1, "C")}});
    app.handle_key(key(Tag::Enter));
    ASSERT_EQ(shown_page(*app.letter_app), 0u);
    // Pressed on page 0 of 3, Esc goes straight to C without stopping at pages 1 and 2, and B is
    // still recorded as read.
    app.handle_key(key(Tag::Esc));
    EXPECT_EQ(first_words(app.letter_app.get()), "C");
    EXPECT_EQ(ids_in("letters-read"), Ids{"b"});
    app.handle_key(key(Tag::Enter));
    app.handle_key(key(Tag::Left));
    EXPECT_EQ(first_words(app.letter_app.get()), "B");
    // The last page is shown although Esc left B from its first one, so the page is not remembered
    // from the earlier visit.
    EXPECT_EQ(shown_page(*app.letter_app), 2u);

    // This window uses the same data folder, so its record is added after the b and c of the
    // first.
    App last = window();
    last.open_letters({{"d", letter_doc(3, "D")}});
    last.handle_key(key(Tag::Enter));
    last.handle_key(key(Tag::Esc));
    EXPECT_FALSE(last.letter_app);
    EXPECT_EQ(ids_in("letters-read"), (Ids{"b", "c", "d"}));  // C as it was turned back from
}

TEST_F(LettersInEditor, ArrivalsAndTheHandOverTakeOnlyTheirKey) {
    App app = window();
    show_abc(app);
    app.handle_key(key(Tag::Enter));
    // Phase 1 is set by hand to stand in the middle of an arrival. Right then only finishes it,
    // where otherwise it would have turned from A to B.
    app.letter_app->arrival_phase = 1;
    app.handle_key(key(Tag::Right));
    EXPECT_EQ(app.letter_app->arrival_phase, 2);
    EXPECT_EQ(first_words(app.letter_app.get()), "A");

    // A letter handed to the arrival: a key only ends the hand-over.
    App writer = window();
    writer.pending_letter = letter_doc(1, "Posted");
    // This moves the letter from pending to handed over, the state in which the next key is used
    // up by ending the hand-over.
    ASSERT_TRUE(writer.open_pending_letter());
    ASSERT_TRUE(writer.letter_handed_over);
    writer.handle_key(press("", Key::typed(U'x')));
    EXPECT_FALSE(writer.letter_handed_over);
    EXPECT_EQ(writer.doc.paragraphs[0].text(), "Start") << "the key went nowhere else";
    // A letter the painters have not taken yet goes with the next key.
    writer.pending_letter = letter_doc(1, "Posted");
    // Here open_pending_letter() has not been called, so the letter is still only pending, and one
    // key drops it.
    writer.handle_key(key(Tag::Right));
    EXPECT_FALSE(writer.pending_letter);
}

TEST_F(LettersInEditor, CtrlQOnLettersShownAtClosing) {
    write_file(data / "letters", makers_letters({"n1"}));
    const struct {
        const char* name;
        bool open;
        KeyEvent leave;
    } cases[] = {
        {"Ctrl+Q, sealed", false, ctrl(U'q')},
        {"Esc, sealed", false, key(Tag::Esc)},
        {"Ctrl+Q, open", true, ctrl(U'q')},
    };
    // The names bind to the struct's fields by position, so they must stay in the order name,
    // open, leave.
    for (const auto& [name, open, leave] : cases) {
        SCOPED_TRACE(name);
        // The records and the seen ids both have to go between cases: either one would keep n1
        // from being shown at the next closing.
        std::filesystem::remove(data / "letters-read");
        std::filesystem::remove(data / "letters-opened");
        {
            std::lock_guard lock(letters_seen_this_run().mutex);
            letters_seen_this_run().ids.clear();
        }
        App app = window();
        // An unread letter not seen in this run holds up the first Ctrl+Q: the action is None and
        // the letter opens instead.
        EXPECT_TRUE(app.handle_key(ctrl(U'q')).is(DesktopAction::Tag::None));
        ASSERT_TRUE(app.letter_app);
        ASSERT_TRUE(app.letters_at_closing);
        if (open) app.handle_key(key(Tag::Enter));
        // Once letters are shown at closing, leaving them finishes the quit, so one press is
        // enough, with the seal broken or not.
        EXPECT_TRUE(app.handle_key(leave).is(DesktopAction::Tag::Quit));
        EXPECT_FALSE(app.letter_app);
        EXPECT_FALSE(app.letters_at_closing);
        EXPECT_EQ(ids_in("letters-read"), open ? Ids{"n1"} : Ids{});
    }
}

TEST_F(LettersInEditor, TheZoomKeysMoveTheWindowsCameraOnly) {
    App app = window();
    show_abc(app);
    app.handle_key(key(Tag::Enter));
    // A marker value: the letter's App has a camera of its own, and the check for 2 further down
    // shows that no zoom key reached it.
    app.letter_app->sheet_camera.zoom = 2;
    // Set by hand so that the check below shows the zoom key clearing it.
    app.last_page_at = now();
    app.handle_key(ctrl(U'='));
    EXPECT_GT(app.sheet_camera.zoom, 1);
    EXPECT_TRUE(app.zoom_hint);
    EXPECT_FALSE(app.last_page_at);
    app.sheet_camera.pan_x = 30;
    app.sheet_camera.pan_y = -40;
    // Turned off first, so that the reset with Ctrl+0 has to turn the animation on itself.
    app.sheet_camera.animate = false;
    app.handle_key(ctrl(U'0'));
    EXPECT_EQ(app.sheet_camera.zoom, 1);
    EXPECT_EQ(app.sheet_camera.pan_x, 0);
    EXPECT_EQ(app.sheet_camera.pan_y, 0);
    EXPECT_TRUE(app.sheet_camera.animate);
    EXPECT_TRUE(app.zoom_hint);
    // Any other key clears the hint.
    app.handle_key(key(Tag::Up));
    EXPECT_FALSE(app.zoom_hint);
    EXPECT_EQ(app.letter_app->sheet_camera.zoom, 2) << "the letter's own camera is not used";

    // Without the desktop features the zoom stays.
    app.zoomable = false;
    app.handle_key(ctrl(U'='));
    // The zoom was reset to 1 above, so a value still at 1 means the key changed nothing.
    EXPECT_EQ(app.sheet_camera.zoom, 1);
    EXPECT_FALSE(app.zoom_hint);
}

// --- Your letters ---

class YourLetters : public LettersInEditor {
  protected:
    // n1 and n2 read, n2 the later.
    void two_read() {
        write_file(data / "letters", makers_letters({"n1", "n2"}));
        // The order of the lines is the order of reading, which makes n2 the later one and puts it
        // at the top of the stack.
        write_file(data / "letters-read", "n1\nn2\n");
    }
    static DesktopAction run(App& app, Command::Tag tag) {
        return app.run_command(Command::plain(tag));
    }
};

TEST_F(YourLetters, NoneReadUnreadFirstOrTheStackNewestFirst) {
    App app = window();
    run(app, Command::Tag::YourLetters);
    EXPECT_EQ(app.status, "No letters yet");
    EXPECT_FALSE(app.letter_app);

    write_file(data / "letters", makers_letters({"n1"}));
    run(app, Command::Tag::YourLetters);
    // A letter still unread goes before the stack: the command opens it as a fresh arrival with
    // its seal, and the stack stays empty.
    ASSERT_TRUE(app.letter_app);
    EXPECT_TRUE(app.letter_app->seal_state.is(Kind::Sealed)) << "the unread letter opens instead";
    EXPECT_TRUE(app.stack.empty());
    app.put_letters_away();

    two_read();
    run(app, Command::Tag::YourLetters);
    ASSERT_TRUE(app.letter_app);
    EXPECT_TRUE(app.letter_app->seal_state.is(Kind::Opened));
    // Letters read again have no open id. They are tracked by read_again_index, and nothing is
    // written to the records for them.
    EXPECT_FALSE(app.open_letter_id);
    ASSERT_EQ(app.stack.size(), 2u);
    EXPECT_EQ(app.letter_app->doc.paragraphs, app.stack[0].paragraphs);
    EXPECT_TRUE(std::ranges::any_of(app.letter_app->doc.paragraphs, [](const Paragraph& p) {
        return p.text() == "Letter n2.";
    })) << "the later one first";
    const std::uint64_t serial = app.read_again_serial;
    EXPECT_GT(serial, 0u);

    app.handle_key(key(Tag::Right));
    // The index runs from the newest letter: 0 is n2 and 1 is n1. Each has one page, so Right
    // turns a whole letter.
    EXPECT_EQ(app.read_again_index, 1u);
    EXPECT_TRUE(app.letter_app->seal_state.is(Kind::Opened));
    EXPECT_EQ(app.letter_app->arrival_phase, 2);
    app.handle_key(key(Tag::Right));
    EXPECT_EQ(app.last_page_at, now());
    // n1 is the last of the stack, so the second Right only notes the time and the index stays at
    // 1.
    EXPECT_EQ(app.read_again_index, 1u);
    // Esc puts them away from any letter of the stack.
    app.handle_key(key(Tag::Left));
    EXPECT_EQ(app.read_again_index, 0u);
    app.handle_key(key(Tag::Esc));
    EXPECT_FALSE(app.letter_app);
    EXPECT_TRUE(app.stack.empty());
    EXPECT_EQ(read_file(data / "letters-read"), "n1\nn2\n") << "nothing recorded";

    run(app, Command::Tag::YourLetters);
    EXPECT_GT(app.read_again_serial, serial);
}

TEST_F(YourLetters, TheMenusOfferThemOnceTheFirstLetterIsPutAway) {
    write_file(data / "letters", makers_letters({"n1"}));
    App app = window();
    const auto your_letters_rows = [](const qw::Menu& menu) {
        return std::ranges::count_if(menu.entries, [](const MenuEntry& e) {
            return e.command.tag == Command::Tag::YourLetters;
        });
    };
    run(app, Command::Tag::MainMenu);
    ASSERT_TRUE(app.menu);
    // The unread letter is due, so the row is there already; it is never there twice.
    EXPECT_EQ(your_letters_rows(*app.menu), 1);
    // With the letters file gone and no letter ever read, a main menu built anew has no row for
    // them.
    std::filesystem::remove(data / "letters");
    run(app, Command::Tag::MainMenu);
    EXPECT_EQ(your_letters_rows(*app.menu), 0) << "nothing to read";

    qw::Menu plain{"Plain", {}, 0, ""};
    // A menu without an Open row, placed on the stack to show that the row is not added to such a
    // menu.
    plain.entries.push_back(MenuEntry("Save", "", Command::plain(Command::Tag::Save)));
    app.menu_stack.push_back(std::move(plain));
    write_file(data / "letters", makers_letters({"n1"}));
    app.open_letters(app.load_letters());
    // The first Enter breaks the seal and the second puts the one-page letter away. The main menu
    // opened before is still there and must have the row by now.
    app.handle_key(key(Tag::Enter));
    app.handle_key(key(Tag::Enter));
    ASSERT_FALSE(app.letter_app);
    ASSERT_TRUE(app.menu);
    const std::optional<std::size_t> open =
        row_of_command(*app.menu, Command::plain(Command::Tag::OpenMenu));
    ASSERT_TRUE(open);
    // Guards the index below, since the new row is looked for directly after the Open row.
    ASSERT_LT(*open + 1, app.menu->entries.size());
    const MenuEntry& row = app.menu->entries[*open + 1];
    EXPECT_EQ(row.label, "Your letters");
    EXPECT_EQ(row.command, Command::plain(Command::Tag::YourLetters));
    EXPECT_EQ(row.help, "Letters you've had, to read again, the newest first.");
    EXPECT_EQ(row.section, app.menu->entries[*open].section);
    EXPECT_TRUE(row.keys.empty());
    EXPECT_TRUE(row.detail.empty());
    EXPECT_EQ(your_letters_rows(*app.menu), 1);
    EXPECT_EQ(your_letters_rows(app.menu_stack.back()), 0) << "a menu without an Open row";
    // Putting away again with no letter open must not add a second row.
    app.put_letters_away();
    EXPECT_EQ(your_letters_rows(*app.menu), 1);
}

// --- the looks for letters ---

TEST_F(LettersInEditor, RefreshShowsLettersOnlyBeforeAnyKeyOnAQuietWindow) {
    write_file(data / "letters", makers_letters({"n1"}));
    const struct {
        const char* name;
        std::function<void(App&)> prepare;
        bool shown;
    } cases[] = {
        {"the writing before any key", [](App&) {}, true},
        {"after a key", [](App& app) { app.handle_key(key(Tag::Right)); }, false},
        {"locked", [](App& app) { app.lock_state.stage = LockState::Stage::Locked; }, false},
        {"another letter open",
         [](App& app) {
             app.letter_app = std::make_unique<App>(App::from_doc(letter_doc(1, "Other")));
         },
         false},
        {"a letter arriving", [](App& app) { app.letter_handed_over = true; }, false},
        {"the menu", [](App& app) { app.screen = Screen::Menu{}; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        App app = window();
        c.prepare(app);
        // The look for letters must not count as a key itself, because a counted key stops letters
        // from being shown, as the second case has it.
        const std::uint64_t keys = app.key_count;
        app.refresh_letters_when_idle();
        // An unset id compares as unequal to "n1", so the cases with nothing open give false
        // without a check of their own.
        EXPECT_EQ(app.open_letter_id == "n1", c.shown);
        EXPECT_EQ(app.key_count, keys);
    }
}

TEST_F(LettersInEditor, UnlockingShowsNewLettersOnlyWhileNoneWasTurned) {
    for (const bool turned : {false, true}) {
        SCOPED_TRACE(turned ? "after a page turn" : "on page 0");
        write_file(data / "letters", makers_letters({"n1"}));
        std::filesystem::remove(data / "letters-read");
        App app = window();
        std::vector<Letter> b{{"b", letter_doc(3, "B")}};
        // B is opened by hand and stands in no letters file, so after the unlock the id tells
        // whether the letters were loaded afresh (n1) or left alone (b).
        app.open_letters(std::move(b));
        app.handle_key(key(Tag::Enter));
        // One Down moves B to page 1, and this is enough for the unlock to leave the reader's
        // place as it is.
        if (turned) app.handle_key(key(Tag::Down));
        app.show_letters_after_unlock();
        EXPECT_EQ(app.open_letter_id, turned ? "b" : "n1");
    }
}

// --- back from a posted letter ---

TEST_F(LettersInEditor, BackFromAPostedLetterSelectsItsRow) {
    // Ilvane's copy, whose Your writing lists the letters posted.
    ::setenv("QW_FLAGS", "letters", 1);
    const std::filesystem::path posted = writing / "Posted letters";
    const std::string letter_text = "% preset: letter\n% posted: 3 March 2026\n\nDear Ilvane,\n";
    const struct {
        const char* name;
        std::vector<std::string> files;
        std::string shown;
        std::optional<Command::Tag> selected;  // none: the first row
    } cases[] = {
        {"its own row", {"One.qw", "Two.qw"}, "Two.qw", Command::Tag::ReadPosted},
        {"a letter no longer there", {"One.qw"}, "Gone.qw", Command::Tag::TogglePosted},
        {"no posted letters", {}, "Gone.qw", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(posted);
        for (const std::string& f : c.files) write_file(posted / f, letter_text);
        App app = window();
        app.settings.author = "Ilvane Test";
        app.letter_app = std::make_unique<App>(App::from_doc(letter_doc(1, "Posted")));
        // Kept to check that Esc hands this very App over to closing_letter: a copy would have
        // another address.
        App* shown = app.letter_app.get();
        app.open_letter_id = "";
        app.last_page_at = now();
        qw::Menu kept{"Menu", {}, 0, ""};
        // What was on show before the letter: the menus to go back to, the path of the letter and
        // the title. The path decides which row is selected on return.
        app.posted_view = PostedView{{std::move(kept)}, posted / c.shown, "Posted to Ilvane"};
        app.handle_key(key(Tag::Esc));
        EXPECT_FALSE(app.posted_view);
        EXPECT_FALSE(app.letter_app);
        EXPECT_EQ(app.closing_letter.get(), shown);
        EXPECT_FALSE(app.open_letter_id);
        EXPECT_FALSE(app.last_page_at);
        // The posted letters have to be unfolded in the menu, or the row to select would not be in
        // it.
        EXPECT_TRUE(app.show_posted);
        ASSERT_TRUE(app.menu);
        EXPECT_EQ(app.menu->title, "Your writing");
        // The kept menu comes back under "Your writing", so it is the only one on the stack.
        ASSERT_EQ(app.menu_stack.size(), 1u);
        EXPECT_EQ(app.menu_stack[0].title, "Menu");
        ASSERT_LT(app.menu->selected, app.menu->entries.size());
        const Command& chosen = app.menu->entries[app.menu->selected].command;
        if (c.selected) {
            // When the file is gone but others remain, the choice falls back to the row that folds
            // the posted letters; with none at all it stays on the first row.
            EXPECT_EQ(chosen.tag, *c.selected);
            if (chosen.tag == Command::Tag::ReadPosted) {
                // A ReadPosted command carries an index into posted_entries and not a path, so the
                // index is checked before the file name is compared.
                ASSERT_LT(chosen.index, app.posted_entries.size());
                EXPECT_EQ(app.posted_entries[chosen.index].filename(), c.shown);
            }
        } else {
            EXPECT_EQ(app.menu->selected, 0u);
        }
    }
}

}  // namespace
}  // namespace qw
