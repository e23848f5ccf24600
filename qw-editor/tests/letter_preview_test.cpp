// The letter preview, its gates, the preset a new letter starts with, and the salutation's name.
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "key_press.hpp"
#include "letters_fixture.hpp"
#include "qw/app.hpp"
#include "qw/commands/guided_tour.hpp"
#include "qw/edit/clock.hpp"

namespace qw {
namespace {

using K = ParagraphKind;
using test::para;

TEST(SalutationName, TheFirstSalutationBeginningDear) {
    const struct {
        std::vector<Paragraph> paragraphs;
        std::optional<std::string> name;
    } cases[] = {
        {{para(K::Salutation, "Dear Ilvane,,")}, "Ilvane"},
        {{para(K::Salutation, "Dear Ilvane ,,")}, "Ilvane"},
        {{para(K::Salutation, "  Dear Ilvane Rose,")}, "Ilvane Rose"},
        {{para(K::Salutation, "\u2003Dear\u00A0Ilvane\u3000,\u2003")}, std::nullopt},
        {{para(K::Salutation, "\u2003Dear Ilvane\u3000,\u2003")}, "Ilvane"},
        {{para(K::Salutation, "Dearest Ilvane")}, std::nullopt},
        {{para(K::Salutation, "Dear")}, std::nullopt},
        {{para(K::Salutation, "Dear ")}, std::nullopt},
        {{para(K::Salutation, "Dear ,")}, std::nullopt},
        {{para(K::Salutation, "Dear , ,")}, ","},
        {{para(K::Salutation, "dear Ilvane")}, std::nullopt},
        {{para(K::Salutation, "My Dear Ilvane")}, std::nullopt},
        {{para(K::Body, "Dear Ilvane,")}, std::nullopt},
        {{}, std::nullopt},
        // Only the first Salutation paragraph decides.
        {{para(K::Salutation, "Hello,"), para(K::Salutation, "Dear Corran,")}, std::nullopt},
        {{para(K::Body, "Dear Bea,"), para(K::Salutation, "Dear Corran,")}, "Corran"},
    };
    for (const auto& c : cases) {
        App app(test::doc_of("letter", c.paragraphs), std::nullopt);
        EXPECT_EQ(app.salutation_name(), c.name)
            << (c.paragraphs.empty() ? "(none)" : c.paragraphs.front().text());
    }
}

using Tag = Command::Tag;
using test::write_file;

// 3 March 2026, noon UTC: a Tuesday.
std::chrono::system_clock::time_point march_third() {
    return std::chrono::system_clock::time_point(std::chrono::seconds(1772539200));
}

class LetterPreviewTest : public test::LettersTest {
  protected:
    void SetUp() override {
        LettersTest::SetUp();
        previous_wall = set_wall_clock(&march_third);
    }
    void TearDown() override {
        set_wall_clock(previous_wall);
        LettersTest::TearDown();
    }

  public:
    // The copies of the fixtures: Ilvane's, Corran's and a nobody's.
    void ilvanes() const { copy_of("letters,writing-back", "Ilvane Test"); }
    void corrans() const { copy_of("letters:corran,writing-back", nullptr); }
    void nobodys() const { copy_of(nullptr, nullptr); }

  protected:

    // A letter piece open in the window, with the settings of the copy.
    static App letter_piece(std::vector<Paragraph> paragraphs = {para(K::Salutation, "Dear Corran,"),
                                                                 para(K::Body, "A line.")}) {
        App app(test::doc_of("letter", std::move(paragraphs)), std::nullopt);
        app.settings = Settings::load();
        return app;
    }

    WallClock previous_wall = nullptr;
};

TEST_F(LetterPreviewTest, TrueViewPreviewsOnACorrespondentsCopyOnly) {
    write_file(signatures() / "ilvane.png", test::png_of(8, 8));
    nobodys();
    App nobody = letter_piece();
    EXPECT_FALSE(nobody.can_post_letter());
    (void)nobody.run_command(Command::plain(Tag::TrueView));
    EXPECT_TRUE(nobody.screen.is<Screen::Page>());
    EXPECT_FALSE(nobody.letter_app);
    (void)nobody.run_command(Command::plain(Tag::PostLetter));
    EXPECT_TRUE(nobody.screen.is<Screen::Page>());

    ilvanes();
    App ilvane = letter_piece();
    ilvane.closing_letter = std::make_unique<App>(test::doc_of("letter"), std::nullopt);
    ASSERT_TRUE(ilvane.can_post_letter());
    (void)ilvane.run_command(Command::plain(Tag::TrueView));
    ASSERT_TRUE(ilvane.letter_app);
    EXPECT_TRUE(ilvane.letter_app->seal_state.is(SealState::Kind::Plain));
    EXPECT_TRUE(ilvane.letter_preview);
    EXPECT_TRUE(ilvane.screen.is<Screen::Writing>());
    EXPECT_FALSE(ilvane.closing_letter);
    const Metadata& signed_meta = ilvane.letter_app->doc.metadata;
    EXPECT_EQ(signed_meta.at("from"), "Ilvane Test");
    EXPECT_EQ(signed_meta.at("signature-of"), "ilvane");
    // A second preview while one is open changes nothing.
    App* shown = ilvane.letter_app.get();
    ilvane.preview_letter();
    EXPECT_EQ(ilvane.letter_app.get(), shown);

    // On the Page screen the same command goes back to the writing.
    App paged = letter_piece();
    paged.screen = Screen::Page{0};
    (void)paged.run_command(Command::plain(Tag::TrueView));
    EXPECT_TRUE(paged.screen.is<Screen::Writing>());
    EXPECT_FALSE(paged.letter_app);
    (void)paged.run_command(Command::plain(Tag::PostLetter));
    EXPECT_TRUE(paged.screen.is<Screen::LetterPreview>());

    // The start screen's App never previews.
    App home = App::home();
    home.doc = test::doc_of("letter", {para(K::Salutation, "Dear Corran,")});
    home.settings = Settings::load();
    EXPECT_FALSE(home.can_post_letter());
    home.preview_letter();
    EXPECT_FALSE(home.letter_app);
    EXPECT_FALSE(home.letter_preview);
}

TEST_F(LetterPreviewTest, PreviewTicksPreviewedOnlyWithAYourNameLine) {
    ilvanes();
    const struct {
        const char* name;
        std::vector<Paragraph> paragraphs;
        bool ticked;
    } cases[] = {
        {"none", {para(K::Salutation, "Dear Corran,")}, false},
        {"blank", {para(K::Signature, " \u2003")}, false},
        {"the last of two", {para(K::Signature, " "), para(K::Signature, "Ilvane")}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        App app = letter_piece(c.paragraphs);
        app.tour = Tour::make(TourKind::Letter, tour_steps(), {});
        app.preview_letter();
        ASSERT_TRUE(app.letter_preview);
        EXPECT_EQ(app.tour->is_ticked("preview"), c.ticked);
    }
}

TEST_F(LetterPreviewTest, NewLetterPreset) {
    const struct {
        void (LetterPreviewTest::*copy)() const;
        std::pair<bool, std::size_t> preset;
    } cases[] = {
        {&LetterPreviewTest::corrans, {true, 5}},
        {&LetterPreviewTest::ilvanes, {true, 4}},
        {&LetterPreviewTest::nobodys, {false, 4}},
    };
    for (const auto& c : cases) {
        (this->*c.copy)();
        EXPECT_EQ(letter_piece().new_letter_preset(), c.preset);
    }
}

class PostedLetterTest : public LetterPreviewTest {
  protected:
    // Ilvane's window with Your writing listing one posted letter of the given text.
    App listing(std::string_view text) {
        ilvanes();
        posted = writing / "Posted letters" / "To Corran.qw";
        write_file(posted, text);
        App app = letter_piece();
        app.posted_entries = {posted};
        return app;
    }
    std::filesystem::path posted;
};

TEST_F(PostedLetterTest, ReadBackWithItsLine) {
    const struct {
        const char* name;
        const char* header;
        const char* line;
    } cases[] = {
        {"dated", "% posted: 3 March 2026\n% posted-to: Corran\n", "Posted to Corran on Tuesday 3 March"},
        {"unreadable date", "% posted: soon\n% posted-to: Corran\n", "Posted to Corran"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        App app = listing(std::string("% preset: letter\n") + c.header + "\n{Salutation}Dear Corran,\n");
        app.closing_letter = std::make_unique<App>(test::doc_of("letter"), std::nullopt);
        app.menu = qw::Menu{"Your writing", {}, 0, ""};
        app.screen = Screen::Menu{};
        std::vector<qw::Menu> kept{qw::Menu{"Menu", {}, 0, ""}};
        app.open_posted_letter(0, kept);
        ASSERT_TRUE(app.letter_app);
        EXPECT_TRUE(app.letter_app->seal_state.is(SealState::Kind::Plain));
        EXPECT_EQ(app.letter_app->doc.metadata.at("from"), "Ilvane Test");
        EXPECT_EQ(app.letter_app->salutation_name(), "Corran");
        EXPECT_FALSE(app.closing_letter);
        EXPECT_FALSE(app.menu);
        EXPECT_TRUE(app.screen.is<Screen::Writing>());
        EXPECT_FALSE(app.letter_preview);
        ASSERT_TRUE(app.posted_view);
        EXPECT_EQ(app.posted_view->line, c.line);
        EXPECT_EQ(app.posted_view->path, posted);
        ASSERT_EQ(app.posted_view->menus.size(), 1u);
        EXPECT_EQ(app.posted_view->menus[0].title, "Menu");

        // Esc brings back its row of Your writing.
        (void)app.handle_key(test::press("", Key::Tag::Esc));
        EXPECT_FALSE(app.posted_view);
        ASSERT_TRUE(app.menu);
        EXPECT_EQ(app.menu->title, "Your writing");
        ASSERT_LT(app.menu->selected, app.menu->entries.size());
        const Command& chosen = app.menu->entries[app.menu->selected].command;
        EXPECT_EQ(chosen.tag, Tag::ReadPosted);
        ASSERT_LT(chosen.index, app.posted_entries.size());
        EXPECT_EQ(app.posted_entries[chosen.index].filename(), "To Corran.qw");
    }
}

TEST_F(PostedLetterTest, ARowPastTheListOrAFileGone) {
    App app = listing("% preset: letter\n\n{Salutation}Dear Corran,\n");
    app.open_posted_letter(1, {});
    EXPECT_FALSE(app.letter_app);
    EXPECT_FALSE(app.posted_view);
    EXPECT_FALSE(app.status);

    std::filesystem::remove(posted);
    app.open_posted_letter(0, {});
    EXPECT_FALSE(app.letter_app);
    EXPECT_FALSE(app.posted_view);
    EXPECT_EQ(app.status, "Couldn't read it just now: No such file or directory");
}

TEST_F(PostedLetterTest, TheSenderWithoutAName) {
    nobodys();
    copy_of("letters", "  ");
    posted = writing / "Posted letters" / "To Corran.qw";
    const struct {
        std::vector<Paragraph> paragraphs;
        const char* from;
    } cases[] = {
        {{para(K::Salutation, "Dear Corran,"), para(K::Signature, "Ann"),
          para(K::Signature, "  Ilvane Rose ")},
         "Ilvane Rose"},
        {{para(K::Salutation, "Dear Corran,")}, ""},
    };
    for (const auto& c : cases) {
        write_file(posted, test::doc_of("letter", c.paragraphs).to_text());
        App app = letter_piece();
        app.posted_entries = {posted};
        app.open_posted_letter(0, {});
        ASSERT_TRUE(app.letter_app);
        EXPECT_EQ(app.letter_app->doc.metadata.at("from"), c.from);
    }
}

}  // namespace
}  // namespace qw
