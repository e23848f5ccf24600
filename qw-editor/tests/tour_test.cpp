// The guided tour over small pieces: starting by itself, the command, ticks and their ending,
// lessons, the settings lists read back from the file, and the names and texts it gives.
#include "qw/commands/tour.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app_fixture.hpp"
#include "qw/storage/text.hpp"
#include "qw/view/view.hpp"
#include "writing_fixture.hpp"

namespace qw {
namespace {

using namespace std::chrono_literals;
using test::read_file;
using test::write_file;
using T = Command::Tag;

// The value is a comma-separated list. Declare this before the app, so that it is destroyed after
// it and the flags hold for the app's whole life.
struct Flags {
    explicit Flags(const char* value) { ::setenv("QW_FLAGS", value, 1); }
    ~Flags() { ::unsetenv("QW_FLAGS"); }
};

// The order in these tests matters: settings file first, then the piece, then a frame. The
// settings must be on disk before the app is made, and drawing a frame, not opening the file, is
// what starts a due tour.
class TourTest : public test::PieceTest {
  protected:
    App piece(std::string_view header = "", std::string_view name = "Novel.qw") {
        write_file(writing / std::string(name), std::string(header) + "Once upon a time\n");
        App app = open(writing / std::string(name));
        app.window_columns = 160;
        return app;
    }
    void settings_file(std::string_view text) { write_file(config / "settings", text); }
    std::string settings_text() { return read_file(config / "settings"); }
    // The added newline ties down the end of the line: "tour_away = " holds for an empty list
    // alone, and "tour_ticked = paste" fails if more ids follow.
    bool file_says(std::string_view line) {
        return settings_text().find(std::string(line) + "\n") != std::string::npos;
    }
    static void frame(App& app) { (void)app.view(40); }
};

TEST(TourSteps, TheTableAndItsKinds) {
    EXPECT_EQ(tour_steps().size(), 35u);
    for (const TourStep& s : tour_steps()) EXPECT_EQ(s.version, "1.16.0") << s.id;
    const std::optional<TourStep> pasted = TourStep::by_id("pasted");
    ASSERT_TRUE(pasted);
    EXPECT_TRUE(pasted->ticked_by("Pasted"));
    EXPECT_TRUE(pasted->ticked_by("PastedSnippet"));
    EXPECT_FALSE(pasted->ticked_by(""));
    EXPECT_EQ(TourStep::by_id("paste")->reason, "Two snippets are waiting in the snippets bar");
    EXPECT_FALSE(TourStep::by_id("nonesuch"));
    EXPECT_EQ(tour_items_for_kind(TourKind::Novel).size(), 11u);
    EXPECT_EQ(tour_items_for_kind(TourKind::Script).size(), 13u);
    EXPECT_EQ(tour_items_for_kind(TourKind::Letter).back(), "post");
    // A lesson has no list of its own; its step is given when it is made. The loop below therefore
    // leaves this kind out.
    EXPECT_TRUE(tour_items_for_kind(TourKind::Lesson).empty());
    for (TourKind kind :
         {TourKind::Novel, TourKind::Script, TourKind::Journal, TourKind::Poems, TourKind::Letter})
        for (std::string_view id : tour_items_for_kind(kind))
            EXPECT_TRUE(TourStep::by_id(id)) << id;
}

TEST(TourSteps, NewSinceAVersion) {
    // The range leaves out the first version and takes in the second. Steps of 1.16.0 are new when
    // coming from 1.15.2, but not when 1.16.0 itself ran before, nor when the update stops at
    // 1.15.9.
    EXPECT_EQ(tour_steps_new_since("1.15.2", "1.16.0").size(), 35u);
    EXPECT_TRUE(tour_steps_new_since("1.16.0", "1.17.0").empty());
    EXPECT_TRUE(tour_steps_new_since("1.15.0", "1.15.9").empty());
    EXPECT_TRUE(tour_steps_new_since("", "1.16.0").empty()) << "no version ran before";
}

TEST(TourRecord, TicksFinishAndTheTurnHint) {
    // Time stands still at 5,000 seconds until the test moves it, so the four-second limit can be
    // hit exactly. There is no fixture here, so the test puts the previous clock back itself; with
    // EXPECT alone in use, a failed check doesn't skip that last line.
    test::g_test_now_ns = 5'000'000'000'000;
    const auto previous = set_monotonic_clock(&test::test_clock_now);
    // "elsewhere" is not among the three steps, so it is dropped from the ticked ids, while "turn"
    // starts out ticked. The saved list covers other tours and lessons too, so such strangers are
    // normal.
    Tour tour = Tour::make(
        TourKind::Novel,
        {*TourStep::by_id("printed"), *TourStep::by_id("turn"), *TourStep::by_id("pasted")},
        {"turn", "elsewhere"});
    EXPECT_EQ(tour.ticked, std::vector<std::string>{"turn"});
    EXPECT_EQ(tour.next_item()->id, "printed");
    EXPECT_FALSE(tour.turn_lesson_due()) << "ticked before, not just now";
    EXPECT_TRUE(tour.tick("Nothing").empty());
    EXPECT_FALSE(tour.last_ticked_at);
    EXPECT_EQ(tour.tick("TrueView"), std::vector<std::string>{"printed"});
    EXPECT_FALSE(tour.finished_at);
    EXPECT_EQ(tour.tick("PastedSnippet"), std::vector<std::string>{"pasted"});
    EXPECT_TRUE(tour.finished_at);
    EXPECT_FALSE(tour.next_item());
    EXPECT_TRUE(tour.tick("Pasted").empty()) << "ticked once";

    // The hint is due while the step is unticked and for just under four seconds after its tick;
    // at exactly four it is over. A step ticked from the start has no such time and gives no hint,
    // and a lesson gives none even with the step open.
    Tour turning = Tour::make(TourKind::Novel, {*TourStep::by_id("turn")}, {});
    EXPECT_TRUE(turning.turn_lesson_due());
    turning.tick("TurnedPage");
    EXPECT_TRUE(turning.turn_lesson_due());
    test::g_test_now_ns += 4'000'000'000;
    EXPECT_FALSE(turning.turn_lesson_due());
    Tour lesson = Tour::make(TourKind::Lesson, {*TourStep::by_id("turn")}, {});
    EXPECT_FALSE(lesson.turn_lesson_due());
    set_monotonic_clock(previous);
}

TEST(TourTexts, SnippetsWaiting) {
    const std::vector<std::pair<std::size_t, std::string>> cases = {
        {0, "No snippets are waiting in the snippets bar"},
        {1, "One snippet is waiting in the snippets bar"},
        {2, "Two snippets are waiting in the snippets bar"},
        {9, "Nine snippets are waiting in the snippets bar"},
        {12, "12 snippets are waiting in the snippets bar"},
    };
    for (const auto& [n, text] : cases) EXPECT_EQ(snippets_waiting_text(n), text);
}

TEST_F(TourTest, TheFirstNovelWithAFileStartsItsTour) {
    Flags flags("tour");
    // The three turned pages count as the "turn" step, which tour_ticked doesn't name. With no
    // tour_met in the file this is the first novel, and starting the tour writes that entry.
    settings_file("tour_ticked = chapter,select\npages_turned = 3\n");
    App app = piece();
    frame(app);
    ASSERT_TRUE(app.tour);
    EXPECT_EQ(app.tour->kind, TourKind::Novel);
    EXPECT_EQ(app.tour->ticked, (std::vector<std::string>{"chapter", "select", "turn"}));
    EXPECT_TRUE(file_says("tour_met = novel"));
    EXPECT_EQ(app.usage_screen_name(), "tour");

    app.end_tour("put away");
    frame(app);
    EXPECT_FALSE(app.tour) << "a kind put away does not start again";
}

TEST_F(TourTest, NothingStartsWithoutTheFlagAnUntitledPieceOrTheHome) {
    {
        App app = piece();
        frame(app);
        EXPECT_FALSE(app.tour) << "a test run needs the flag";
    }
    Flags flags("tour");
    // Without a file the tour doesn't start, and the kind must not be noted as met either, or the
    // first novel with a file would no longer count as the first.
    App untitled(test::doc_of("", test::short_lines(1)), std::nullopt);
    frame(untitled);
    EXPECT_FALSE(untitled.tour);
    EXPECT_TRUE(untitled.settings.tour_met.empty());
    EXPECT_EQ(settings_text().find("tour_met"), std::string::npos);
    App home = App::home();
    frame(home);
    EXPECT_FALSE(home.tour);
}

TEST_F(TourTest, AllTickedDoesNotStartButTheCommandRunsItAfresh) {
    Flags flags("tour");
    // All eleven novel steps are ticked, and so is "paste", which belongs to a lesson. The command
    // clears the eleven and keeps "paste", so what was learnt in lessons isn't lost. It also
    // empties tour_away, which lets lessons appear again.
    settings_file(
        "tour_met = novel\ntour_away = lessons\n"
        "tour_ticked = "
        "chapter,write,tab,select,cut,pasted,printed,turn,menu,back,feedback,paste\n");
    App app = piece();
    frame(app);
    EXPECT_FALSE(app.tour);
    (void)app.run_command(Command::plain(T::Tour));
    ASSERT_TRUE(app.tour);
    EXPECT_TRUE(app.tour->ticked.empty());
    EXPECT_TRUE(file_says("tour_ticked = paste"));
    EXPECT_TRUE(file_says("tour_away = "));
}

TEST_F(TourTest, TextCopiedInAnotherProgramTicksPasteIt) {
    Flags flags("tour");
    settings_file("tour_met = novel\n");
    App app = piece();
    frame(app);
    ASSERT_TRUE(app.tour);
    // No field is open here: the call must take the text on the writing screen as well, return
    // true and tick the step.
    ASSERT_TRUE(app.screen.is<Screen::Writing>());
    EXPECT_TRUE(app.paste_into_field("From a web page."));
    EXPECT_TRUE(app.tour->is_ticked("pasted"));
    EXPECT_NE(settings_text().find("tour_ticked = pasted\n"), std::string::npos);
}

TEST_F(TourTest, TheLastTickEndsItFourSecondsLater) {
    Flags flags("tour");
    // Ten of the eleven steps are ticked, so a single note finishes the tour. The time comes from
    // the clock that advance moves, not from the argument of tick: at 3.9 seconds the tour is
    // still there, at 4.0 it is gone and tick returns true.
    settings_file(
        "tour_met = novel\ntour_ticked = "
        "chapter,write,tab,select,cut,pasted,printed,turn,menu,back\n");
    App app = piece();
    frame(app);
    ASSERT_TRUE(app.tour);
    app.tick_tour_item("SentNote");
    EXPECT_TRUE(app.tour->finished_at);
    EXPECT_NE(settings_text().find(",feedback\n"), std::string::npos);
    advance(3900ms);
    (void)app.tick(0ns);
    EXPECT_TRUE(app.tour);
    advance(100ms);
    EXPECT_TRUE(app.tick(0ns));
    EXPECT_FALSE(app.tour);
    // Finishing notes the kind alone. Putting the tour away by command adds "lessons" as well,
    // which stops lessons from being offered.
    EXPECT_TRUE(file_says("tour_away = novel"));
    frame(app);
    EXPECT_FALSE(app.tour);
}

TEST_F(TourTest, PuttingItAwayStopsLessonsUntilTheCommand) {
    Flags flags("tour");
    settings_file("tour_met = novel\n");
    App app = piece();
    frame(app);
    ASSERT_TRUE(app.tour);
    (void)app.run_command(Command::plain(T::TourAway));
    EXPECT_FALSE(app.tour);
    EXPECT_TRUE(file_says("tour_away = novel,lessons"));
    EXPECT_EQ(app.status.value_or(""),
              "The tour is put away. It's in the menu, under Help, whenever you want it");
    EXPECT_FALSE(app.maybe_start_tour("outline"));
    (void)app.run_command(Command::plain(T::Tour));
    EXPECT_TRUE(app.tour);
    EXPECT_TRUE(file_says("tour_away = "));
}

TEST_F(TourTest, ALessonKeepsTheTourAsideAndGivesItBack) {
    Flags flags("tour");
    settings_file("tour_met = novel\n");
    App app = piece();
    frame(app);
    ASSERT_TRUE(app.tour);
    app.tick_tour_item("NewChapter");
    ASSERT_TRUE(app.maybe_start_tour("scrapbook"));
    EXPECT_EQ(app.tour->kind, TourKind::Lesson);
    ASSERT_TRUE(app.tour_aside);
    EXPECT_FALSE(app.lesson_may_show("outline")) << "one lesson at a time";
    EXPECT_TRUE(file_says("tour_shown = scrapbook"));

    app.tick_tour_item("TrueView");  // reaches the tour kept aside
    // The lesson's only step is ticked while the menu is open. Ten seconds there don't end it;
    // four more on the writing do, and the tour kept aside comes back with the tick it got
    // meanwhile. The saved list holds the ticks of both.
    app.screen = Screen::Menu{};
    app.tick_tour_item("Scrapbook");
    advance(10s);
    (void)app.tick(0ns);
    EXPECT_EQ(app.tour->kind, TourKind::Lesson) << "its four seconds count on the writing only";
    app.screen = Screen::Writing{};
    advance(4s);
    (void)app.tick(0ns);
    ASSERT_TRUE(app.tour);
    EXPECT_EQ(app.tour->kind, TourKind::Novel);
    EXPECT_FALSE(app.tour_aside);
    EXPECT_EQ(app.tour->ticked, (std::vector<std::string>{"chapter", "printed"}));
    EXPECT_TRUE(file_says("tour_ticked = chapter,printed,scrapbook"));
}

TEST_F(TourTest, TheScrapbookBringsItsOwnLesson) {
    Flags flags("tour");
    // The lesson is marked as shown, which would stop an automatic offer. The command starts it
    // all the same and ticks its step at once.
    settings_file("tour_met = novel\ntour_shown = scrapbook\n");
    App app = piece();
    frame(app);
    ASSERT_TRUE(app.tour);
    (void)app.run_command(Command::plain(T::Scrapbook));
    ASSERT_TRUE(app.tour);
    EXPECT_EQ(app.tour->kind, TourKind::Lesson) << "offered again, though shown before";
    EXPECT_TRUE(app.tour->is_ticked("scrapbook"));
    ASSERT_TRUE(app.tour_aside);
    EXPECT_TRUE(file_says("tour_ticked = scrapbook"));
}

TEST_F(TourTest, TwoSnippetsWaitingOfferPasteOnce) {
    Flags flags("tour");
    // The journal tour is put away, so no running tour holds the lesson back. After the lesson
    // ends the two snippets are still waiting; it is the entry in tour_shown that prevents a
    // second offer.
    settings_file("tour_met = journal\ntour_away = journal\n");
    App app = piece("% preset: journal\n", "Journal.qw");
    for (int i = 0; i < 2; ++i) {
        ScrapbookEntry e = ScrapbookEntry::make({Paragraph::make(ParagraphKind::Body, "cut words")},
                                                ScrapKind::Cut, "Journal.qw", "");
        e.cut_depth = 0;
        app.scrapbook.entries.push_back(std::move(e));
    }
    app.offer_lessons();
    ASSERT_TRUE(app.tour);
    EXPECT_EQ(app.tour->kind, TourKind::Lesson);
    EXPECT_EQ(app.tour->items.front().id, "paste");
    EXPECT_TRUE(file_says("tour_shown = paste"));
    app.end_tour("seen through");
    app.offer_lessons();
    EXPECT_FALSE(app.tour) << "offered once";
}

TEST_F(TourTest, OutlineWaitsWhileTheNovelTourRuns) {
    Flags flags("tour");
    settings_file("tour_met = novel\n");
    std::vector<Paragraph> paras;
    for (const char* title : {"One", "Two", "Three", "Four"}) {
        paras.push_back(test::para(ParagraphKind::Chapter, title));
        paras.push_back(test::para(ParagraphKind::Body, "Words."));
    }
    // This piece has no file and its tour starts even so, because the settings already name novel
    // as met; the untitled piece in the earlier test had no such entry.
    App app(test::doc_of("", std::move(paras)), std::nullopt);
    std::size_t chapters = 0;
    // The count makes sure that the document kept all four chapters, since the outline lesson at
    // the end depends on them.
    for (const Paragraph& p : app.doc.paragraphs) chapters += p.kind == ParagraphKind::Chapter;
    ASSERT_EQ(chapters, 4u);
    frame(app);
    ASSERT_TRUE(app.tour);
    app.offer_lessons();
    EXPECT_EQ(app.tour->kind, TourKind::Novel);
    app.end_tour("seen through");
    app.offer_lessons();
    ASSERT_TRUE(app.tour);
    EXPECT_EQ(app.tour->items.front().id, "outline");
}

TEST_F(TourTest, TheKindsOfPiece) {
    // The preset in the header decides the kind, not the file name, which is the same in each
    // case. No preset means a novel, an article has no tour, and a letter needs a second flag
    // beside "tour".
    const struct {
        const char* header;
        const char* flags;
        std::optional<TourKind> kind;
    } cases[] = {
        {"", "tour", TourKind::Novel},
        {"% preset: bbc-screenplay\n", "tour", TourKind::Script},
        {"% preset: poetry\n", "tour", TourKind::Poems},
        {"% preset: journal\n", "tour", TourKind::Journal},
        {"% preset: article\n", "tour", std::nullopt},
        {"% preset: letter\n", "tour", std::nullopt},
        {"% preset: letter\n", "tour,letters:corran", TourKind::Letter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.header) + c.flags);
        Flags flags(c.flags);
        App app = piece(c.header);
        EXPECT_EQ(app.piece_tour_kind(), c.kind);
    }
}

TEST_F(TourTest, TheCommandInAnArticle) {
    Flags flags("tour");
    App app = piece("% preset: article\n");
    (void)app.run_command(Command::plain(T::Tour));
    EXPECT_FALSE(app.tour);
    EXPECT_EQ(app.status.value_or(""), "The tour is for novels, screenplays, journals and poems");
}

TEST_F(TourTest, ScreenNames) {
    Flags flags("tour");
    App app = piece();
    // No frame is drawn in this test, so no tour starts by itself despite the flag. The one set
    // next has no steps, which is enough to change the name.
    EXPECT_EQ(app.usage_screen_name(), "writing");
    app.tour = Tour::make(TourKind::Novel, {}, {});
    EXPECT_EQ(app.usage_screen_name(), "tour");
    app.tour.reset();
    App home = App::home();
    home.screen = Screen::Writing{};
    EXPECT_EQ(home.usage_screen_name(), "desk");
    app.screen = Screen::Help{};
    EXPECT_EQ(app.usage_screen_name(), "guide");
    Screen::Field field;
    field.kind = FieldKind::Find;
    app.screen = std::move(field);
    EXPECT_EQ(app.usage_screen_name(), "question: Find");
    app.screen = Screen::Menu{};
    // The name keeps the part of the title before a colon or a spaced dash, so "Settings:
    // something" is reported as "menu: Settings".
    app.menu = Menu{"Settings: something", {}, 0, ""};
    EXPECT_EQ(app.usage_screen_name(), "menu: Settings");
    app.menu = Menu{"Print and export — PDF", {}, 0, ""};
    EXPECT_EQ(app.usage_screen_name(), "menu: Print and export");
    app.screen = Screen::Page{0};
    EXPECT_EQ(app.usage_screen_name(), "printed page");
}

}  // namespace
}  // namespace qw
