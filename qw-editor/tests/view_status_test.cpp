// The writing screen's status line, its prompt line and the text measures behind them.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "qw/edit/kind_cycles.hpp"
#include "qw/edit/utilities.hpp"
#include "qw/storage/labels.hpp"
#include "qw/unicode.hpp"
#include "qw/view/counts.hpp"
#include "qw/view/measure.hpp"
#include "qw/view/prompt_line.hpp"
#include "qw/view/screens.hpp"
#include "qw/view/status.hpp"
#include "qw/view/writing_helpers.hpp"
#include "writing_fixture.hpp"

namespace qw {
namespace {

using K = ParagraphKind;
using test::para;

// Sets the global desktop mode for one scope and puts the former value back at its end, so a test
// that stops early on a failed ASSERT doesn't leave its mode to the next one.
struct DesktopMode {
    explicit DesktopMode(bool on) : was(desktop_mode()) { set_desktop_mode(on); }
    ~DesktopMode() { set_desktop_mode(was); }
    bool was;
};

struct Flags {
    explicit Flags(const char* value) { ::setenv("QW_FLAGS", value, 1); }
    ~Flags() { ::unsetenv("QW_FLAGS"); }
};

// The moment the fake wall clock shows, in seconds since the epoch. Save times are set relative to
// it, so "just now" doesn't depend on when the test runs.
std::int64_t g_wall_seconds = 1'750'000'000;
std::chrono::system_clock::time_point fixed_wall() {
    return std::chrono::system_clock::time_point(std::chrono::seconds(g_wall_seconds));
}

// Runs each test against a fixed wall clock. The helpers build on one another: make lays out an
// App from a preset and paragraphs, cursor_row finds the row the status items are asked for, and
// texts picks the items of one side at one level.
class StatusLine : public test::PieceTest {
  protected:
    void SetUp() override {
        PieceTest::SetUp();
        // set_wall_clock hands back the clock it replaces. It is kept and put back before the base
        // class tears down, the reverse of the order here.
        previous_wall = set_wall_clock(&fixed_wall);
    }
    void TearDown() override {
        set_wall_clock(previous_wall);
        PieceTest::TearDown();
    }

    App make(std::string_view preset, std::vector<Paragraph> paragraphs,
             std::optional<std::filesystem::path> path = std::nullopt) {
        return App(test::doc_of(preset, std::move(paragraphs)), std::move(path));
    }

    // The cursor's row in the writing rows.
    static std::size_t cursor_row(const App& app) {
        // Takes the first row of the cursor's paragraph, whatever the offset within it, so a
        // cursor deep in a long paragraph still counts as being at its start. A paragraph without
        // rows gives row 0; the paragraph index itself must be valid.
        const auto& lines = app.line_rows[app.cursor.paragraph];
        return lines.empty() ? 0 : lines.front();
    }

    static View view_of(const App& app) {
        View v;
        v.status_items = writing_status_items(app, cursor_row(app));
        return v;
    }

    // The joined left and right texts at a level.
    static std::pair<std::string, std::string> at(const App& app, std::uint8_t level) {
        return status_texts_at_level(view_of(app), level);
    }

    // Side 0 is the left, 1 the right. Items that are empty at the level are skipped, so an index
    // into the result counts visible items only and shifts when an earlier item drops out.
    static std::vector<std::string> texts(const App& app, std::uint8_t level, std::uint8_t side) {
        std::vector<std::string> out;
        for (const StatusItem& item : writing_status_items(app, cursor_row(app)))
            if (item.side == side && !item.text_at_level(level).empty())
                out.emplace_back(item.text_at_level(level));
        return out;
    }

    WallClock previous_wall = nullptr;
};

using Strings = std::vector<std::string>;

TEST_F(StatusLine, EmptyPieceFitsItsWidth) {
    DesktopMode desktop(true);
    App app = make("demy", {});
    const View v = view_of(app);
    const auto fitted = [&](std::size_t width) { return status_line_texts(v, cells_fit(width)); };
    // The left text has 92 characters, the right none, and 5 columns stay free: 97 is the
    // narrowest width that holds all four hints. One column less drops the printed page.
    EXPECT_EQ(fitted(97).first,
              "Just start typing.  \u00B7  New chapter (Ctrl+Enter)  \u00B7  The printed page "
              "(Ctrl+L)  \u00B7  Menu (Esc)");
    EXPECT_EQ(char_count(fitted(97).first), 92u);
    EXPECT_EQ(fitted(96).first,
              "Just start typing.  \u00B7  New chapter (Ctrl+Enter)  \u00B7  Menu (Esc)");
    // Keeping the chapter hint would take 62 + 5 = 67 columns, so at 60 it goes too.
    EXPECT_EQ(fitted(60).first, "Just start typing.  \u00B7  Menu (Esc)");
    EXPECT_EQ(fitted(97).second, "");

    // The same app now shows other keys, so the mode is read when the items are made, not when the
    // App is built. Destructors run in reverse: this one restores true, then the first restores
    // the value from before the test.
    DesktopMode terminal(false);
    EXPECT_EQ(texts(app, 0, 0)[1], "New chapter (Alt+N)");
    EXPECT_EQ(texts(make("poetry", {}), 0, 0)[1], "New poem (Alt+N)");
    EXPECT_EQ(texts(make("bbc-screenplay", {}), 0, 0)[1], "New scene (Alt+N)");
    EXPECT_EQ(texts(make("journal", {}), 0, 0)[1], "A break (Alt+N)");

    App letter = make("letter", {});
    EXPECT_EQ(texts(letter, 0, 0),
              (Strings{"Your address: a line at a time  \u00B7  The date (empty line)",
                       "The printed page (Ctrl+L)", "Menu (Esc)"}));
    // The first item has a shorter form of its own at level 2: it loses the hint about the date
    // but stays in place.
    EXPECT_EQ(texts(letter, 2, 0)[0], "Your address: a line at a time");
    EXPECT_TRUE(texts(letter, 0, 1).empty());
    letter.shortcuts_shown = true;
    EXPECT_EQ(texts(letter, 0, 0).back(), "Put away (Esc)");
}

TEST_F(StatusLine, NameMessageAndNotice) {
    DesktopMode desktop(true);
    const auto piece = writing / "Notes.qw";
    App app = make("demy", {para(K::Body, "Some words here.")}, piece);
    app.modified = true;
    app.settings.autosave = true;
    // A changed piece is not marked while autosave is on. The mark needs modified together with
    // autosave switched off or with is_home, as the next two cases show.
    EXPECT_EQ(texts(app, 0, 0)[0], "Notes");
    app.settings.autosave = false;
    EXPECT_EQ(texts(app, 0, 0)[0], "Notes (unsaved)");
    app.settings.autosave = true;
    app.is_home = true;
    EXPECT_EQ(texts(app, 0, 0)[0], "Notes (unsaved)");
    app.is_home = false;
    EXPECT_EQ(texts(app, 2, 0)[0], "Text");  // the name is dropped at level 2
    EXPECT_EQ(texts(app, 0, 0).back(), "Menu (Esc)  \u00B7  Shortcuts (Ctrl+H)");
    EXPECT_EQ(texts(app, 2, 0).back(), "Menu (Esc)");
    // At level 7 the paragraph's kind is the last item standing on the left; the name and the menu
    // hint are gone.
    EXPECT_EQ(texts(app, 7, 0), (Strings{"Text"}));

    // Taken before the message is set: a status message replaces all the left items but must leave
    // the right side as it was.
    const auto right = texts(app, 0, 1);
    app.status = "Copied 3 words";
    EXPECT_EQ(texts(app, 0, 0), (Strings{"Copied 3 words"}));
    EXPECT_EQ(texts(app, 0, 1), right);
    app.status.reset();

    app.timed_message = TimedText{"Saved a copy", now()};
    // A timed message lasts less than 4 seconds: it still shows at 3,900 ms and is gone at 3,900 +
    // 100 = 4,000 ms, where the name returns.
    advance(std::chrono::milliseconds(3900));
    EXPECT_EQ(texts(app, 0, 0), (Strings{"Saved a copy"}));
    advance(std::chrono::milliseconds(100));
    EXPECT_EQ(texts(app, 0, 0)[0], "Notes");

    // Help beside the text changes what Esc does but keeps the Shortcuts hint. Once the shortcuts
    // themselves are shown, that hint goes even at level 0.
    app.help_beside = true;
    EXPECT_EQ(texts(app, 0, 0).back(), "Put away (Esc)  \u00B7  Shortcuts (Ctrl+H)");
    EXPECT_EQ(texts(app, 2, 0).back(), "Put away (Esc)");
    app.shortcuts_shown = true;
    EXPECT_EQ(texts(app, 0, 0).back(), "Put away (Esc)");
}

TEST_F(StatusLine, SelectionSnippetsAndKinds) {
    App app = make("demy", {para(K::Body, "one \u2014 two"), para(K::Body, "")});
    ScrapbookEntry cut =
        ScrapbookEntry::make({para(K::Body, "a cut passage")}, ScrapKind::Cut, "elsewhere.qw", "");
    // The depth is what makes this entry wait here although it comes from another file;
    // SnippetsBarTexts has an entry without one, which is passed over.
    cut.cut_depth = 1;
    app.scrapbook.entries.push_back(cut);
    EXPECT_EQ(texts(app, 0, 0)[2], "1 snippet waiting (Ctrl+Shift+V)");
    // The index falls from 2 to 1 because the name has left the line by level 3.
    EXPECT_EQ(texts(app, 3, 0)[1], "1 snippet");
    app.anchor = Position{0, 0};
    app.cursor = Position{0, app.doc.paragraphs[0].len()};
    // While text is selected, the word count of the selection shows and the waiting snippet is not
    // offered, though it is still in the scrapbook.
    const Strings left = texts(app, 0, 0);
    EXPECT_EQ(std::count_if(left.begin(), left.end(),
                            [](const std::string& s) { return s.find("snippet") != s.npos; }),
              0);
    EXPECT_NE(std::find_if(left.begin(), left.end(),
                           [](const std::string& s) { return s.find("2 words") != s.npos; }),
              left.end());
    const Strings narrow = texts(app, 5, 0);
    EXPECT_NE(std::find(narrow.begin(), narrow.end(), "2 words selected"), narrow.end());
    // The dash stands alone between spaces, so splitting at spaces gives 3 words where the other
    // count gives 2. The status items use the count of 2, the prompt line the count of 3, so the
    // two lines differ on the same selection.
    EXPECT_EQ(selection_words(app), 2u);
    EXPECT_EQ(selection_space_words(app), 3u);
    EXPECT_EQ(prompt_line(app).text,
              "untitled  \u00B7  Text  \u00B7  3 words selected  \u00B7  Menu (Esc)");

    // An empty chapter heading after text: Shift+Tab gives Text there, Tab the part heading.
    App chapter = make("demy", {para(K::Body, "Some text."), para(K::Chapter, "")});
    chapter.cursor = Position{1, 0};
    EXPECT_EQ(kind_next_in_cycle(chapter, false), K::Part);
    EXPECT_EQ(texts(chapter, 0, 0)[1],
              "A new chapter, on a fresh page: type its title  \u00B7  Text (Shift+⇥)");
    // Narrow levels swap the instruction for the plain name of the kind. It stands at index 0
    // since the file's name is gone by then.
    EXPECT_EQ(texts(chapter, 5, 0)[0], "Chapter heading");

    App poems = make("poetry", {para(K::Body, "A line."), para(K::Dedication, "")});
    poems.cursor = Position{1, 0};
    EXPECT_EQ(texts(poems, 0, 0)[1], "Dedication: type it  \u00B7  The poem (↵)");

    App quote = make("demy", {para(K::Epigraph, "A saying")});
    EXPECT_EQ(texts(quote, 0, 0)[2], "A line starting - names its source");
    // Comparing sizes shows that exactly one item goes at level 1.
    EXPECT_EQ(texts(quote, 1, 0).size(), texts(quote, 0, 0).size() - 1);

    App letter = make("letter", {para(K::Body, "Dear you, words."), para(K::Body, "")});
    letter.cursor = Position{1, 0};
    // The hint belongs to an empty paragraph after the letter's text; at level 5 it shrinks to the
    // name of the kind.
    EXPECT_EQ(texts(letter, 0, 0)[1], "More of the letter, or Signature (⇥)");
    EXPECT_EQ(texts(letter, 5, 0)[0], "Text");

    // Having a list is what counts, not what is in it: with no key recorded yet, the mark already
    // shows, and it is still there at level 4.
    app.recording = std::vector<KeyEvent>{};
    app.anchor.reset();
    const Strings recording = texts(app, 4, 0);
    EXPECT_NE(std::find(recording.begin(), recording.end(), "\u25CF Recording (Ctrl+K)"),
              recording.end());
}

TEST_F(StatusLine, WordCountsByKindOfPiece) {
    std::vector<Paragraph> words;
    // Joins n words with single spaces and none at the start, so the expected counts can be read
    // off the argument.
    const auto text_of = [](std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) s += i ? " word" : "word";
        return s;
    };
    App article = make("article", {para(K::Body, text_of(1250))});
    article.doc.metadata["length"] = "1200";
    // 1,250 − 1,200 = 50 words over the target. The short form keeps the same difference, with a
    // sign.
    EXPECT_EQ(texts(article, 0, 1)[0], "1,250 words: 50 over 1,200");
    EXPECT_EQ(texts(article, 3, 1)[0], "1,250 (+50)");
    App shorter = make("article", {para(K::Body, text_of(812))});
    // A leading plus sign is accepted and reads as 1,200.
    shorter.doc.metadata["length"] = "+1200";
    EXPECT_EQ(texts(shorter, 0, 1)[0], "812 of 1,200 words");
    EXPECT_EQ(texts(shorter, 3, 1)[0], "812/1,200");
    // An inner space, a minus sign, a number too large to hold and a word all count as no target,
    // so the plain count shows instead of an error.
    for (const char* odd : {"12 00", "-5", "99999999999999999999999", "twelve"}) {
        shorter.doc.metadata["length"] = odd;
        EXPECT_EQ(texts(shorter, 0, 1)[0], "812 words") << odd;
        EXPECT_EQ(texts(shorter, 3, 1)[0], "812") << odd;
    }
    ASSERT_EQ(texts(shorter, 8, 1).size(), 1u);  // the page item alone
    EXPECT_TRUE(texts(shorter, 8, 1)[0].starts_with("Page 1/"));

    App novel = make("demy", {para(K::Chapter, "The Storm"), para(K::Body, text_of(1200)),
                              para(K::Chapter, "After"), para(K::Body, text_of(300))});
    // An article would show 500 words over this length; a piece with chapters shows the chapter
    // and the total and leaves the target out. The headings' own words are not counted: 1,200 +
    // 300 = 1,500.
    novel.doc.metadata["length"] = "1000";
    novel.cursor = Position{1, 0};
    const std::size_t pages = novel.layout->pages->size();
    EXPECT_EQ(texts(novel, 0, 1),
              (Strings{"Chapter: 1,200", "Total: 1,500", fmt::format("Page 1 of {}", pages)}));
    // By level 6 the chapter's count has gone, while the total and a shorter page text stay.
    EXPECT_EQ(texts(novel, 6, 1), (Strings{"Total: 1,500", fmt::format("Page 1/{}", pages)}));
    EXPECT_EQ(page_word_summary(novel, cursor_row(novel)),
              fmt::format("The Storm: 1,200  \u00B7  Total: 1,500  \u00B7  Page 1 of {}", pages));
    EXPECT_EQ(chapter_at(novel, 3), (std::pair<std::string, std::uint64_t>{"After", 300}));
    EXPECT_EQ(chapter_at(make("demy", {para(K::Chapter, ""), para(K::Body, "a b")}), 1),
              (std::pair<std::string, std::uint64_t>{"Untitled chapter", 2}));

    App journal = make("journal", {para(K::Body, text_of(5))});
    EXPECT_EQ(texts(journal, 0, 1)[0], "Total: 5");
}

TEST_F(StatusLine, RunningTimeOfAScript) {
    std::vector<Paragraph> ps{para(K::SceneHeading, "INT. A ROOM - DAY")};
    for (int i = 0; i < 44; ++i) ps.push_back(para(K::Action, "She waits."));
    App app = make("bbc-screenplay", ps);
    const auto times = script_times(app);
    // There is one more entry than there are paragraphs; the last one holds the time of the whole
    // script, here 95 seconds, or 1:35.
    ASSERT_EQ(times.size(), app.layout->paragraphs.size() + 1);
    EXPECT_EQ(times.back(), 95u);
    // Paragraph 10 lies in the only scene, which runs from the first paragraph to the last, so the
    // scene and the script show the same time.
    app.cursor = Position{10, 0};
    const Strings right = texts(app, 0, 1);
    EXPECT_EQ(right[0], "Scene 1: 1:35");
    EXPECT_EQ(right[1], "Script: 1:35");
    EXPECT_EQ(texts(app, 3, 1)[0], "Sc. 1 1:35");
    EXPECT_EQ(texts(app, 6, 1)[0], "Script: 1:35");

    App before =
        make("bbc-screenplay", {para(K::Action, "Dark."), para(K::SceneHeading, "EXT. SEA")});
    // The cursor is in front of the first scene heading, so there is no scene to time and the
    // script's item comes first. rfind from position 0 tests only how the text starts.
    EXPECT_EQ(texts(before, 0, 1)[0].rfind("Script: ", 0), 0u);
    EXPECT_EQ(running_time_text(100), "1:40");
    // 3,725 = 3,600 + 2 · 60 + 5. Once there are hours, the minutes are padded to two digits; 100
    // seconds stays 1:40.
    EXPECT_EQ(running_time_text(3725), "1:02:05");
}

TEST_F(StatusLine, UpdatesAndSaving) {
    App app = make("demy", {para(K::Body, "Words.")});
    // A last number of 0 is dropped, any other stays. What follows the hyphen is set apart by a
    // space, and its dot becomes a space as well.
    EXPECT_EQ(version_label("1.29.0"), "1.29");
    EXPECT_EQ(version_label("1.29.1"), "1.29.1");
    EXPECT_EQ(version_label("1.30.0-beta.2"), "1.30 beta 2");
    EXPECT_EQ(version_label("2.0.0-rc1"), "2.0 rc1");

    struct Progress {
        float p;
        const char* text;
    };
    // 0.53f is stored slightly below 0.53, so cutting a hundred times its value to a whole number
    // would give 52. The percentage has to be rounded.
    for (const Progress& c : {Progress{0.42f, "Updating\u2026 42%"},
                              {0.53f, "Updating\u2026 53%"},
                              {0.29f, "Updating\u2026 29%"},
                              {1.0f, "Updating\u2026 100%"}}) {
        app.update_progress = c.p;
        EXPECT_EQ(texts(app, 0, 1)[0], c.text);
        EXPECT_EQ(texts(app, 8, 1)[0], "Page 1/1");
    }
    // update_progress still holds 1.0 from the loop, yet the progress text gives way: to the
    // offered version while update_ready is set, to the restart text once it is cleared.
    app.offered_update = "1.30.0";
    app.update_ready = true;
    EXPECT_EQ(texts(app, 0, 1)[0], "1.30 ready: install (Ctrl+Shift+R)");
    EXPECT_EQ(texts(app, 5, 1)[0], "Install 1.30 (Ctrl+Shift+R)");
    app.update_ready = false;
    EXPECT_EQ(texts(app, 0, 1)[0], "Restart to update (Ctrl+Shift+R)");
    EXPECT_EQ(texts(app, 5, 1)[0], "Restart to update");
    // Both are cleared so that the notes about saving can take the first place on the right.
    app.offered_update.reset();
    app.update_progress.reset();

    app.saved_at = g_wall_seconds - 20;
    EXPECT_EQ(texts(app, 0, 1)[0], "Saved just now");
    // Words typed since were not saved just now; a failed save shows until one succeeds, typed
    // words or not.
    app.modified = true;
    // The expected text is built with when_label itself, since it depends on the local time
    // offset.
    EXPECT_EQ(texts(app, 0, 1)[0],
              "Saved " + when_label(*app.saved_at, g_wall_seconds, local_utc_offset()));
    app.modified = false;
    app.save_failed = true;
    EXPECT_EQ(texts(app, 0, 1)[0].rfind("Not saved since ", 0), 0u);
    app.save_failed = false;
    // A failed autosave together with unsaved changes gives the same warning as save_failed, which
    // is off again here.
    app.autosave_failed_at = now();
    app.modified = true;
    EXPECT_EQ(texts(app, 0, 1)[0].rfind("Not saved since ", 0), 0u);
    // The warning outlasts everything else on the right, even the page number, which is gone at
    // level 9.
    EXPECT_EQ(texts(app, 9, 1), (Strings{"Not saved"}));
    // Read only takes the place of the warning although the failed autosave is still recorded, and
    // unlike the warning it disappears at level 9.
    app.read_only_file = true;
    EXPECT_EQ(texts(app, 0, 1)[0], "Read only");
    EXPECT_TRUE(texts(app, 9, 1).empty());
    // An earlier version hides the read-only note in turn, so the word total moves up to first
    // place, while the left side says which version is shown and how to leave it.
    app.earlier_version = "yesterday";
    EXPECT_EQ(texts(app, 0, 1)[0], "Total: 1");
    EXPECT_EQ(texts(app, 0, 0)[0],
              "As it was yesterday  \u00B7  Copy (Ctrl+C)  \u00B7  Back (Esc)");
}

TEST_F(StatusLine, PagesOfALongPiece) {
    App app = make("demy", test::short_lines(600));
    // Stops the test here if the piece is too short, since at(2) below needs a third page.
    ASSERT_GE(app.layout->pages->size(), 3u);
    const std::size_t total = app.layout->pages->size();
    // cursor_row uses the paragraph's first row, so the test relies on this paragraph beginning on
    // the third page and not running over from the second.
    const std::size_t on_third = app.layout->pages->at(2).lines.front().paragraph;
    app.cursor = Position{on_third, 0};
    EXPECT_EQ(texts(app, 0, 1).back(), fmt::format("Page 3 of {}", total));
    EXPECT_EQ(texts(app, 4, 1).back(), fmt::format("Page 3/{}", total));
    // One past the last row must still give items.
    EXPECT_TRUE(writing_status_items(app, app.rows.size()).size() > 0);
    App closing = make("demy", {para(K::Body, "x")});
    closing.screen = Screen::Closing{};
    EXPECT_TRUE(writing_status_items(closing, 0).empty());
}

TEST_F(StatusLine, PromptLines) {
    App app = make("demy", {para(K::Body, "Words.")}, writing / "Notes.qw");
    app.screen = Screen::Field{Field{}, FieldKind::Find, 0};
    PromptLine line = prompt_line(app);
    EXPECT_EQ(line.text, "Find:     Find (↵)  \u00B7  Cancel (Esc)");
    // Positions count from the start of the whole line: "Find: " fills columns 0 to 5, so the
    // cursor of an empty field stands at 6. Four spaces part the field from its hints.
    EXPECT_EQ(line.cursor, 6u);
    EXPECT_FALSE(line.selection);

    app.screen = Screen::Field{Field::with_text("storm"), FieldKind::Find, 0};
    line = prompt_line(app);
    EXPECT_EQ(line.text, "Find: storm    Search again (↵)  \u00B7  Or type something else");
    // A field made with a text starts with all of it selected and the cursor behind it: 6 + 5 =
    // 11. The hints change to match, as typing would replace the old text.
    EXPECT_EQ(line.cursor, 11u);
    EXPECT_EQ(line.selection, (std::pair<std::size_t, std::size_t>{6, 11}));
    app.status = "Nothing there starts like that";
    // In a field, a status message takes the place of the hints only; the label and the typed text
    // stay. On the writing screen it replaces the whole line, as "Hello" does further down.
    EXPECT_EQ(prompt_line(app).text, "Find: storm    (Nothing there starts like that)");
    app.status.reset();

    app.screen = Screen::Field{Field::with_text("x"), FieldKind::Rename, 0};
    EXPECT_EQ(prompt_line(app).text, "Rename: x    Use it (↵)  \u00B7  Or type a new one");

    app.pending_new_piece = PendingNewPiece{"/tmp/x.qw", "article", "X"};
    app.screen = Screen::Field{Field{}, FieldKind::NewAuthor, 0};
    EXPECT_EQ(prompt_line(app).text.rfind("Your name, for the byline: ", 0), 0u);
    app.pending_new_piece.reset();

    app.screen = Screen::Closing{};
    EXPECT_EQ(prompt_line(app).text,
              "Save changes to Notes before leaving?  Save (Y)  \u00B7  Don\u2019t save (N)  "
              "\u00B7  Keep writing (Esc)");

    app.screen = Screen::ReplacingOneByOne{"new", 3, 0};
    EXPECT_EQ(prompt_line(app).text,
              "Replace this one?  Replace (Y)  \u00B7  Skip (N)  \u00B7  All the rest (A)  "
              "\u00B7  Stop (Esc)  \u00B7  3 done");

    // With this flag the line only says what is being changed and which keys apply. The typed "T"
    // does not appear in it, and so there is no cursor either.
    app.title_page_on_prompt_line = true;
    app.screen = Screen::Field{Field::with_text("T"), FieldKind::MetaTitle, 0};
    line = prompt_line(app);
    EXPECT_EQ(line.text,
              "Changing the title  \u00B7  Your name (⇥)  \u00B7  Back to the writing "
              "(↓)  \u00B7  Put back (Esc)");
    EXPECT_FALSE(line.cursor);

    app.screen = Screen::Writing{};
    app.modified = true;
    EXPECT_EQ(prompt_line(app).text, "Notes (unsaved)  \u00B7  Text  \u00B7  Menu (Esc)");
    app.status = "Hello";
    EXPECT_EQ(prompt_line(app).text, "Hello");
    app.status.reset();

    DesktopMode desktop(true);
    // The prompt line puts two spaces after the first sentence, where the status line has a dot
    // between them.
    EXPECT_EQ(prompt_line(make("poetry", {})).text,
              "Just start typing.  New poem (Ctrl+Enter)  \u00B7  The printed page (Ctrl+L)  "
              "\u00B7  Menu (Esc)");
}

TEST_F(StatusLine, TitlePageEntryAndFieldWidths) {
    App app = make("demy", {para(K::Body, "x")});
    // Set by hand so that the widths below follow from a known line length and not from the
    // preset.
    app.chars_per_line = 60;
    app.doc.metadata["author"] = std::string(25, 'a');
    const auto partner = title_page_partner(app, SpanStyle::underlined(), FieldKind::MetaTitle);
    ASSERT_EQ(partner.size(), 1u);
    // The 25 letters are cut to 19 and an ellipsis, 20 characters in all.
    EXPECT_EQ(partner[0].text, std::string(19, 'a') + "\u2026");
    EXPECT_EQ(partner[0].underline, 1);
    // The numbers fit a line less 16 columns and less the partner's text: 60 − 16 − 20 = 24, and
    // 44 with no author. A line of 20 would leave 2 beside "ab", so a minimum of 8 applies.
    EXPECT_EQ(title_page_entry_width(app, FieldKind::MetaTitle), 24u);
    app.chars_per_line = 20;
    app.doc.metadata["author"] = "ab";
    EXPECT_EQ(title_page_entry_width(app, FieldKind::MetaTitle), 8u);
    app.doc.metadata.erase("author");
    app.chars_per_line = 60;
    EXPECT_EQ(title_page_entry_width(app, FieldKind::MetaTitle), 44u);
    EXPECT_EQ(title_page_partner(app, {}, FieldKind::MetaTitle)[0].text, "");

    // The prompt's field widths.
    EXPECT_EQ(app.field_width(FieldKind::Find), 54u);  // 60 − ("Find:" + 1)
    EXPECT_EQ(app.field_width(FieldKind::Feedback), 56u);
    EXPECT_EQ(app.field_width(FieldKind::SaveCopy), 54u);
    EXPECT_EQ(app.field_width(FieldKind::MetaDraft), 42u);
    EXPECT_EQ(app.field_width(FieldKind::NewAuthor), 60u - 41u);
    // On the home screen this field no longer shares the line with its long label: the width goes
    // from 19 to 54.
    app.is_home = true;
    EXPECT_EQ(app.field_width(FieldKind::NewAuthor), 54u);
    app.title_page_on_prompt_line = true;
    // The same 44 as title_page_entry_width gives for this line length without an author.
    EXPECT_EQ(app.field_width(FieldKind::MetaTitle), 44u);
    app.chars_per_line = 10;
    // Ten columns less "Find: " would leave 4, so a minimum takes over, 12 here and 20 for Rename,
    // even though both are wider than the line.
    EXPECT_EQ(app.field_width(FieldKind::Find), 12u);
    EXPECT_EQ(app.field_width(FieldKind::Rename), 20u);
    // With a menu open, the Rename field gets 54 whatever the line length, which is still 10.
    app.menu = qw::Menu{};
    EXPECT_EQ(app.field_width(FieldKind::Rename), 54u);

    EXPECT_EQ(menu_hint(app), "Menu (Esc)");
    app.help_beside = true;
    EXPECT_EQ(menu_hint(app), "Put away (Esc)");
}

TEST_F(StatusLine, SnippetsBarTexts) {
    App app = make("demy", {para(K::Body, "x")});
    ScrapbookEntry wide = ScrapbookEntry::make({para(K::Body, "\u4E2D\u6587 words")},
                                               ScrapKind::Cut, "elsewhere.qw", "");
    wide.cut_depth = 2;  // cut in this App: it waits in any piece
    app.scrapbook.entries.push_back(wide);
    // Both entries have the same text, so the single text expected below shows that the one
    // without a depth is left out.
    ScrapbookEntry elsewhere = wide;
    elsewhere.cut_depth.reset();
    app.scrapbook.entries.push_back(elsewhere);
    EXPECT_EQ(snippets_bar_texts(app), (Strings{"\u4E2D\u6587 words"}));
    // The bar belongs to the writing screen: with the menu open it is empty, though the entry
    // still waits.
    app.screen = Screen::Menu{};
    EXPECT_TRUE(snippets_bar_texts(app).empty());
}

TEST(Measures, CountsAndWrapping) {
    struct Label {
        std::uint64_t n;
        const char* text;
    };
    // Thousands are rounded half up: 10,049 gives 10.0k and 10,050 gives 10.1k. 99,950 would round
    // to 100.0k, so the decimal is dropped from there on.
    for (const Label& c : {Label{0, "0 words"},
                           {1, "1 word"},
                           {9999, "9,999 words"},
                           {10049, "10.0k words"},
                           {10050, "10.1k words"},
                           {99949, "99.9k words"},
                           {99950, "100k words"},
                           {100499, "100k words"},
                           {100500, "101k words"},
                           {1234567, "1,235k words"}})
        EXPECT_EQ(word_count_label(c.n), c.text) << c.n;

    // Width is in columns, not characters: a Chinese character takes two, so 4 columns hold two of
    // them. Widths 0 and 1 are treated as 2, which leaves room for at least one such character. A
    // row of spaced asterisks stays together, and blank text gives no lines at all.
    struct Wrap {
        std::string text;
        std::size_t width;
        Strings lines;
    };
    // The first address has 46 characters and can't fit in 40, so it starts a line of its own,
    // although "see " and the part up to the last slash would take only 37. In the next case the
    // 21-letter name overruns a width of 20 uncut.
    const std::vector<Wrap> cases = {
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"one two three", 7, {"one two", "three"}},
        {"a\nb", 10, {"a b"}},
        {"x * * * y", 5, {"x", "* * *", "y"}},
        {"x * * * y", 9, {"x * * * y"}},
        {"\u4E2D\u4E2D\u4E2D", 4, {"\u4E2D\u4E2D", "\u4E2D"}},
        {"abc", 1, {"ab", "c"}},
        {"abc", 0, {"ab", "c"}},
        {"a\u00A0b", 10, {"a b"}},
        {"", 10, {}},
        {"   \n ", 10, {}},
        // An address breaks only after a slash; a name too long for the width stands whole.
        {"see (https://github.com/octaviopardo/EBGaramond12)",
         40,
         {"see", "(https://github.com/octaviopardo/", "EBGaramond12)"}},
        {"at https://example.org/averyveryverylongname",
         20,
         {"at", "https://example.org/", "averyveryverylongname"}},
        {"https://example.org/a", 40, {"https://example.org/a"}},
    };
    for (const Wrap& c : cases) EXPECT_EQ(wrap_to_width(c.text, c.width), c.lines) << c.text;
}

TEST(Measures, CharsPerLine) {
    EXPECT_EQ(chars_per_line(*Preset::by_name("bbc-screenplay")), 57u);
    EXPECT_EQ(chars_per_line(*Preset::by_name("a4-manuscript")), 89u);
    // A line of no characters would leave the widths worked out from it nothing to start from, so
    // each preset must give at least one; the id names the one that fails.
    for (const Preset& preset : Preset::all()) EXPECT_GE(chars_per_line(preset), 1u) << preset.id;
}

}  // namespace
}  // namespace qw
