/*
 * Checks what App does with its prompts, menus and letters by setting its state directly, calling
 * one method and reading the state back. prompt() builds a whole screen, used both as a starting
 * point and as the expected value, and letter() builds the documents that App::from_doc turns into
 * letter Apps. Many tests lead one App through several steps, so a later check often rests on what
 * an earlier step left, such as the letter that is closing or the zoom. Steps should not be
 * reordered without following that state.
 */
#include "qw/edit/prompts.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "edit_fixture.hpp"

namespace qw {
namespace {

using test::body;
using test::make_app;

class Prompts : public test::EditorTest {};

Screen prompt(FieldKind kind, std::string text = "") {
    Field field;
    // The size has to be read before the text is moved away in the next line. Anchor and scroll
    // keep their defaults, so comparing with this screen also checks that nothing is selected or
    // scrolled.
    field.cursor = text.size();
    field.text = std::move(text);
    return Screen::Field{field, kind, 0};
}

// The pointer is not checked: call it only while a prompt is the current screen.
const Field& field_of(const App& app) {
    return app.screen.get<Screen::Field>()->field;
}

Document letter(std::string_view text) {
    Document doc;
    doc.paragraphs = {body(text)};
    // The sender's name in small letters; ThePendingLetterArrives gets it back as "Corran".
    doc.metadata["from"] = "corran";
    return doc;
}

TEST_F(Prompts, PastingIntoAPromptKeepsOneLineButTheFeedbackBoxKeepsAll) {
    App app = make_app({body("")});
    app.screen = prompt(FieldKind::BringIn, "at ");
    // The paste goes in at the cursor and ends at the first break: "at " and "first" make eight
    // characters, which is where the cursor lands.
    EXPECT_TRUE(app.paste_into_field("first\r\nsecond\nthird"));
    EXPECT_EQ(field_of(app).text, "at first");
    EXPECT_EQ(field_of(app).cursor, 8u);

    app.screen = prompt(FieldKind::Feedback);
    EXPECT_TRUE(app.paste_into_field("first\r\nsecond\nthird"));
    // In the feedback box each break turns into one blank, and the pair \r\n counts as a single
    // break.
    EXPECT_EQ(field_of(app).text, "first second third");

    // The field scrolls so that the cursor shows: the prompt's width on one line, 8 rows of 56.
    app.screen = prompt(FieldKind::BringIn);
    EXPECT_TRUE(app.paste_into_field(std::string(100, 'a')));
    // The cursor behind 100 letters needs a column of its own, so 101 columns have to end at the
    // right edge of the field.
    EXPECT_EQ(field_of(app).scroll, 101u - app.field_width(FieldKind::BringIn));
    app.screen = prompt(FieldKind::Feedback);
    EXPECT_TRUE(app.paste_into_field(std::string(1000, 'a')));
    // Here the scroll counts rows, not columns. 1000 letters at 56 to a row fill 17 rows and part
    // of an 18th; with 8 rows in sight the first one shown is 18 - 8 = 10.
    EXPECT_EQ(field_of(app).scroll, 10u);

    app.screen = Screen::Writing{};
    // With no prompt open the text goes into the piece itself, and the result is still true.
    EXPECT_TRUE(app.paste_into_field("into the piece"));
    EXPECT_EQ(test::text_of(app, 0), "into the piece");

    // False means that the screen has no place for text.
    app.screen = Screen::Help{};
    EXPECT_FALSE(app.paste_into_field("x"));

    app.screen = prompt(FieldKind::BringIn);
    // The lock comes before the prompt: although a field is open, nothing is pasted into it.
    app.lock_state.stage = LockState::Stage::Locked;
    EXPECT_FALSE(app.paste_into_field("x"));
    EXPECT_EQ(field_of(app).text, "");
}

TEST_F(Prompts, PromptsThatOpen) {
    App app = make_app({body("")});
    // Without a window that takes pictures, none is asked for; the choice is on all the same.
    app.open_feedback_field();
    EXPECT_TRUE(app.screenshot_wanted);
    EXPECT_FALSE(app.screenshot_pending);
    // A page number other than the first makes the remembered screen recognisable: field_screen
    // must hold exactly this one.
    app.screen = Screen::Page{2};
    // Turned off beforehand to show that opening the box switches the choice on again.
    app.screenshot_wanted = false;
    app.can_take_picture = true;
    app.open_feedback_field();
    EXPECT_TRUE(app.screen == prompt(FieldKind::Feedback));
    ASSERT_TRUE(app.field_screen);
    EXPECT_TRUE(*app.field_screen == Screen(Screen::Page{2}));
    EXPECT_TRUE(app.feedback_open);
    EXPECT_TRUE(app.screenshot_wanted);
    EXPECT_TRUE(app.screenshot_pending);

    app.open_bring_in_field();
    EXPECT_TRUE(app.screen == prompt(FieldKind::BringIn));

    app.screen = Screen::Writing{};
    // A known author is reason enough not to ask. Below, the author is gone and name_asked alone
    // has the same effect.
    app.settings.author = "A. Writer";
    app.ask_name_first_time();
    EXPECT_TRUE(app.screen.is<Screen::Writing>());
    app.settings.author.reset();
    app.settings.name_asked = true;
    app.ask_name_first_time();
    EXPECT_TRUE(app.screen.is<Screen::Writing>());
}

// The folder prompt takes the place of the name prompt on the screen, so the name typed so far has
// to move to prompt_reply or it would be lost.
TEST_F(Prompts, TheFolderDialogCommandKeepsTheNewPiecesName) {
    App app = make_app({body("")});
    app.screen = prompt(FieldKind::NewDocument, "My story");
    app.file_dialogs = true;
    app.run_fixed_command();
    EXPECT_EQ(app.prompt_reply, "My story");
    EXPECT_TRUE(app.file_dialogs);
    // The dialog is not asked for again: the typed folder prompt opens.
    const auto* field = app.screen.get<Screen::Field>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->kind, FieldKind::WritingFolder);
    EXPECT_FALSE(app.choose_folder_requested);
}

TEST_F(Prompts, AnOpenMainMenuFollowsTheMenuVersion) {
    App app = make_app({body("")});
    EXPECT_FALSE(app.refresh_open_menu());
    // The version is not a member of this App: the function takes no argument. The App notices the
    // change at its next refresh, which returns true once and then false until the version moves
    // again.
    bump_menu_version();
    EXPECT_TRUE(app.refresh_open_menu());
    EXPECT_FALSE(app.refresh_open_menu());
}

TEST(EraseSymbol, ReplacedOnlyWithTheFlag) {
    EXPECT_EQ(replace_erase_symbol(false, "Delete (⌫)"), "Delete (⌫)");
    // Each symbol becomes a pair of characters from Unicode's private use area, and every
    // occurrence is replaced, not just the first.
    EXPECT_EQ(replace_erase_symbol(true, "⌫ and ⌫"), "\uE101\uE102 and \uE101\uE102");
    EXPECT_EQ(replace_erase_symbol(true, "none"), "none");
}

// One index runs over three sources in a fixed order: the letters read, the open letter, the
// letters waiting. With one of each these are 0, 1 and 2, and 3 is past the end.
TEST_F(Prompts, TheLettersAsAStack) {
    App app = make_app({body("")});
    app.letters_read = {{"r", letter("read")}};
    app.letters_waiting = {{"w", letter("waiting")}};
    EXPECT_FALSE(letter_entry_app(app, 1));  // no letter open
    app.letter_app = std::make_unique<App>(App::from_doc(letter("open")));
    // Gives the text as a string of its own, because the App returned by letter_entry_app is gone
    // when the lambda ends.
    const auto text_at = [&](std::size_t i) {
        auto shown = letter_entry_app(app, i);
        return shown ? shown->doc.paragraphs[0].text() : std::string("none");
    };
    EXPECT_EQ(text_at(0), "read");
    EXPECT_EQ(text_at(1), "open");
    EXPECT_EQ(text_at(2), "waiting");
    EXPECT_EQ(text_at(3), "none");
    // Every sheet of the stack shows as it is, without an arrival.
    for (const std::optional<App>& shown : {letter_entry_app(app, 0), letter_entry_app(app, 2)}) {
        EXPECT_TRUE(shown->seal_state.is(SealState::Kind::Opened));
        EXPECT_EQ(shown->arrival_phase, 2);
    }
    // The stack is a separate list with its own accessor; its sheets must appear opened in the
    // same way as the letters.
    app.stack = {letter("sheet")};
    EXPECT_EQ(app.stack_entry_app(0)->doc.paragraphs[0].text(), "sheet");
    EXPECT_TRUE(app.stack_entry_app(0)->seal_state.is(SealState::Kind::Opened));
    EXPECT_EQ(app.stack_entry_app(0)->arrival_phase, 2);
    EXPECT_FALSE(app.stack_entry_app(1));
}

// Closing moves letter_app into closing_letter, where the transition can still show it. That
// happens only for a letter made by from_doc whose seal is neither Sealed nor Broken; others are
// dropped.
TEST_F(Prompts, ClosingAnUnsealedLetterHandsItToTheClosingTransition) {
    App app = make_app({body("")});
    app.answered_view.letter.emplace("post:1",
                                     std::make_unique<App>(App::from_doc(letter("Answered"))));
    // A plain pointer that owns nothing, kept to prove at the end that the letter beside the
    // writing is still the same object.
    App* answered = app.answered_view.letter->second.get();
    app.answered_letter_open = true;
    // A letter that is still closing gives way to the one closed after it, so "Earlier" must be
    // gone below.
    app.closing_letter = std::make_unique<App>(App::from_doc(letter("Earlier")));
    app.closing_to_beside = true;
    app.letter_app = std::make_unique<App>(App::from_doc(letter("Dear you")));
    app.close_open_letter();
    EXPECT_FALSE(app.letter_app);
    ASSERT_TRUE(app.closing_letter);
    EXPECT_EQ(app.closing_letter->doc.paragraphs[0].text(), "Dear you");
    EXPECT_FALSE(app.closing_to_beside);

    // Sealed or broken: dropped, and the letter already closing stays.
    for (const SealState::Kind kind : {SealState::Kind::Sealed, SealState::Kind::Broken}) {
        // Set again in each round, since closing clears it whether or not the letter is carried
        // off.
        app.closing_to_beside = true;
        app.letter_app = std::make_unique<App>(App::from_doc(letter("Later")));
        app.letter_app->seal_state.kind = kind;
        app.close_open_letter();
        EXPECT_FALSE(app.letter_app);
        ASSERT_TRUE(app.closing_letter);
        EXPECT_EQ(app.closing_letter->doc.paragraphs[0].text(), "Dear you");
        EXPECT_FALSE(app.closing_to_beside);
    }
    // A letter App not built from a document is not carried off either.
    app.letter_app = std::make_unique<App>(make_app({body("Own piece")}));
    app.close_open_letter();
    EXPECT_EQ(app.closing_letter->doc.paragraphs[0].text(), "Dear you");

    // The letter beside the writing is not this rule's to touch.
    EXPECT_EQ(app.answered_view.letter->second.get(), answered);
    EXPECT_TRUE(app.answered_letter_open);

    app.letter_app = std::make_unique<App>(App::from_doc(letter("Again")));
    app.letter_app->seal_state.kind = SealState::Kind::Sealed;
    // Unlike close_open_letter, this also ends a closing already under way. A letter App remains
    // afterwards, with a plain seal in place of the sealed one.
    app.close_side_app();
    EXPECT_FALSE(app.closing_letter);
    EXPECT_EQ(app.letter_app->seal_state.kind, SealState::Kind::Plain);
    EXPECT_EQ(app.answered_view.letter->second.get(), answered);
}

TEST_F(Prompts, ThePendingLetterArrives) {
    App app = make_app({body("")});
    EXPECT_FALSE(app.open_pending_letter());
    app.pending_letter = letter("Hello");
    app.pending_letter_page = 40;  // past its pages: it opens where from_doc put it
    auto arrived = app.open_pending_letter();
    ASSERT_TRUE(arrived);
    // The mark goes on the App that gave the letter away, not on the one that arrives.
    EXPECT_TRUE(app.letter_handed_over);
    EXPECT_FALSE(arrived->first.letter_handed_over);
    EXPECT_TRUE(arrived->first.screen == Screen(Screen::Page{0}));
    EXPECT_EQ(arrived->second, "Corran");
    // Handing over empties both fields, so the page asked for this letter can't carry over to the
    // next.
    EXPECT_FALSE(app.pending_letter);
    EXPECT_EQ(app.pending_letter_page, 0u);
}

TEST_F(Prompts, ZoomAndPanOnlyWhileALetterIsOpen) {
    App app = make_app({body("")});
    // Without a letter zoom, pan and snap do nothing: the zoom stays at 1.
    app.zoom_by(2.0, 0, 0);
    EXPECT_EQ(app.sheet_camera.zoom, 1.0f);
    app.scroll_by(true, 0, -50);
    app.sheet_camera.animate = false;
    EXPECT_FALSE(app.zoom_snap().first);
    app.letter_app = std::make_unique<App>(App::from_doc(letter("x")));

    // Near 1 or near the fit (either way) snaps there, eased; between them nothing moves.
    struct Snap {
        // The zoom before the call, the zoom that fits the sheet (0 if the case sets no geometry),
        // whether a snap is due, and the zoom expected afterwards. For example 1.25 is 0.05 from a
        // fit of 1.3 and snaps to it, while 1.2 is 0.1 away and stays.
        float zoom;
        float fit;
        bool snapped;
        float to;
    };
    for (const Snap c :
         {Snap{1.05f, 0, true, 1}, Snap{0.95f, 0, true, 1}, Snap{1.2f, 0, false, 1.2f},
          Snap{1.25f, 1.3f, true, 1.3f}, Snap{1.2f, 1.3f, false, 1.2f}}) {
        app.sheet_camera.reset();
        if (c.fit > 0) app.set_view_geometry({400, 600, 500, 400, 1000, 800, c.fit});
        app.sheet_camera.zoom = c.zoom;
        // A reset leaves animate on, and zoom_snap does nothing while it is on, so it has to be
        // switched off first.
        app.sheet_camera.animate = false;
        const auto [acted, zoom] = app.zoom_snap();
        EXPECT_EQ(acted, c.snapped) << c.zoom;
        EXPECT_EQ(zoom, c.to) << c.zoom;
        EXPECT_EQ(app.sheet_camera.zoom, c.to) << c.zoom;
        EXPECT_EQ(app.sheet_camera.animate, c.snapped) << c.zoom;
    }
    app.sheet_camera.reset();
    app.sheet_camera.zoom = 1.05f;
    EXPECT_TRUE(app.sheet_camera.animate);  // still easing: the snap waits
    EXPECT_FALSE(app.zoom_snap().first);
    EXPECT_EQ(app.sheet_camera.zoom, 1.05f);

    // A pinch's factor must be a positive, normal number (1e-40 is below normal as a float).
    for (const double factor : {std::numeric_limits<double>::quiet_NaN(), -1.0, 0.0, 1e-40,
                                std::numeric_limits<double>::infinity()})
        app.zoom_by(factor, 0, 0);
    EXPECT_EQ(app.sheet_camera.zoom, 1.05f);
    EXPECT_TRUE(app.sheet_camera.animate);
    // The factor multiplies the current zoom: 1.05 times 2 is 2.1.
    app.zoom_by(2.0, 0, 0);
    EXPECT_FALSE(app.sheet_camera.animate);  // a pinch follows the fingers
    EXPECT_EQ(app.sheet_camera.zoom, 2.1f);

    // A sheet 1000 high in an area 600 high at zoom 1, resting at its centre 300: it pans from
    // -200 to 200. A wheel's pan glides; a drag's follows at once; one that moves nothing
    // leaves the flag.
    app.sheet_camera.reset();
    app.set_view_geometry({400, 1000, 500, 300, 1000, 600, 1});
    app.sheet_camera.animate = false;
    EXPECT_EQ(app.scroll_by(true, 0, -150), (std::pair<double, double>{0, -150}));
    EXPECT_TRUE(app.sheet_camera.animate);
    // From -150 another -150 would reach -300, so it stops at the limit of -200. The 30 sideways
    // has no effect, as a sheet 400 wide fits in an area 1000 wide.
    EXPECT_EQ(app.scroll_by(false, 30, -150), (std::pair<double, double>{0, -200}));
    EXPECT_FALSE(app.sheet_camera.animate);
    app.sheet_camera.animate = true;
    EXPECT_EQ(app.scroll_by(false, 0, -10), (std::pair<double, double>{0, -200}));
    EXPECT_TRUE(app.sheet_camera.animate);
    // An infinite distance is ignored; otherwise it would throw the pan to the other limit, 200.
    EXPECT_EQ(app.scroll_by(false, 0, std::numeric_limits<double>::infinity()),
              (std::pair<double, double>{0, -200}));
}

TEST_F(Prompts, TheLetterGuide) {
    App app = make_app({body("")});
    app.screen = prompt(FieldKind::Feedback);
    EXPECT_FALSE(app.letter_guide_active());  // no letter open
    app.letter_app = std::make_unique<App>(App::from_doc(letter("x")));
    EXPECT_TRUE(app.letter_guide_active());
    app.screen = Screen::LetterPreview{};
    EXPECT_FALSE(app.letter_guide_active());
    app.letter_preview = true;
    EXPECT_TRUE(app.letter_guide_active());

    app.screen = Screen::Writing{};
    // The third argument lists the steps already ticked. With "post" left the guide stays; once
    // both are ticked it goes, although letter_preview is still on, because the preview screen is
    // no longer open.
    app.tour = Tour::make(TourKind::Letter, {*TourStep::by_id("preview"), *TourStep::by_id("post")},
                          {"preview"});
    EXPECT_TRUE(app.letter_guide_active());
    app.tour->ticked.push_back("post");
    EXPECT_FALSE(app.letter_guide_active());
}

}  // namespace
}  // namespace qw
