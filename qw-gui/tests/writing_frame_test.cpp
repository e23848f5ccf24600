#include "qw/writing_frame.hpp"

#include <gtest/gtest.h>

#include "answered_fixture.hpp"
#include "edit_fixture.hpp"
#include "qw/letters/exchange.hpp"
#include "qw/cell_layer.hpp"
#include "qw/painter.hpp"
#include "qw/tui_state.hpp"
#include "qw/view/view.hpp"

namespace qw {
namespace {

class WritingFrameTest : public test::EditorTest {
  protected:
    // An App whose View is a page of writing: a line of text on every body row, the writing
    // column 60 characters wide.
    static App writing_app(std::string_view preset = "") {
        App app = test::make_app({test::body("Dear Corran,")}, preset);
        app.chars_per_line = 60;
        app.view_hook = [](View& view) {
            view.width = 60;
            for (ViewLine& row : view.rows) row = ViewLine::of("Some words", RowKind::Text);
        };
        return app;
    }

    // A letter piece answering a letter of two pages, attached to it.
    static App answering_app() {
        App app = writing_app("letter");
        Document letter;
        letter.metadata["preset"] = "letter";
        letter.paragraphs.push_back(test::body("Dear Ilvane, the roses are out."));
        std::string long_text;
        for (int i = 0; i < 40; ++i) long_text += "A line of the letter that goes on for a while. ";
        while (App::from_doc(letter).page_count() < 2)
            letter.paragraphs.push_back(test::body(long_text));
        test::attach_answered_letter(app, std::move(letter));
        return app;
    }

    test::AnsweringCopy ilvanes;
};

TEST_F(WritingFrameTest, TheGridOfAWindowAndItsRule) {
    App app = writing_app();
    app.view_hook = [](View& view) {
        view.width = 60;
        for (ViewLine& row : view.rows) row = ViewLine::of("", RowKind::Text);
    };
    Painter painter(24.0f, true);
    TuiState state(true);
    const Frame frame = draw_writing_frame(painter, state, app, 1280, 800);
    EXPECT_EQ(painter.cell_width, 14u);
    EXPECT_EQ(painter.cell_height, 35u);
    EXPECT_EQ(painter.laid_out_cell_width, 14u);
    EXPECT_EQ(painter.columns, 91u);
    EXPECT_EQ(painter.rows, 22u);
    EXPECT_EQ(painter.margin_colour, painter.theme.paper);
    EXPECT_EQ(painter.blank_columns, 91u);
    // Margins 3 and 15: the rule's line is pixel row 15 + 20 × 35 + 17.
    const Rgba faded{150, 134, 112, 255};
    for (std::uint32_t x : {3u, 640u, 1276u}) EXPECT_EQ(frame.pixel(x, 732), faded) << x;
    EXPECT_NE(frame.pixel(2, 732), faded);
    EXPECT_NE(frame.pixel(1277, 732), faded);
    EXPECT_NE(frame.pixel(640, 731), faded);
    EXPECT_NE(frame.pixel(640, 733), faded);
    ASSERT_TRUE(state.terminal);
    EXPECT_EQ(state.terminal->size().width, 91);
}

TEST_F(WritingFrameTest, WithNoLetterTheFrameIsTheCellFrame) {
    App app = writing_app();
    Painter painter(24.0f, true);
    TuiState state(true);
    painter.paper_pending = painter.arrow_pulse = true;
    painter.hint_shown_at = test::fake_now;
    painter.beside_rect = BesideRect{};
    const Frame frame = draw_writing_frame(painter, state, app, 1280, 800);
    EXPECT_FALSE(painter.beside_rect);
    EXPECT_FALSE(painter.beside_page);
    EXPECT_FALSE(painter.paper_pending || painter.arrow_pulse || painter.hint_shown_at);
    EXPECT_EQ(painter.blank_columns, 15u);  // (91 − 60) div 2 blank cells on every row
    Painter other(24.0f, true);
    TuiState other_state(true);
    EXPECT_EQ(frame, render_tui_cells(other, other_state, app, 1280, 800));
}

TEST_F(WritingFrameTest, TheLetterBeingAnsweredLiesBesideTheWriting) {
    App app = answering_app();
    Painter painter(24.0f, true);
    TuiState state(true);
    const Frame plain = render_tui_cells(painter, state, app, 2560, 1440);
    const Frame frame = draw_writing_frame(painter, state, app, 2560, 1440);
    ASSERT_TRUE(painter.beside_rect);
    ASSERT_TRUE(painter.beside_page);
    const BesideRect rect = *painter.beside_rect;
    EXPECT_EQ(painter.beside_page->letter_key, "replying");
    EXPECT_EQ(rect.width, painter.beside_page->tilted.width());
    EXPECT_EQ(rect.margin_colour, painter.theme.paper);
    EXPECT_NE(frame, plain);
    // It lies in the margin, left of the writing, and a click on it hits no cell.
    EXPECT_LT(rect.x + static_cast<std::int32_t>(rect.width),
              static_cast<std::int32_t>(painter.blank_columns * painter.cell_width));
    EXPECT_FALSE(cell_at_pixel(painter, 2560, 1440, rect.centre_x, rect.centre_y));
    // A frame of the same key lays the same picture again.
    const Frame* kept = &painter.beside_page->tilted;
    const float ppi = painter.beside_page->pixels_per_inch;
    draw_writing_frame(painter, state, app, 2560, 1440);
    EXPECT_EQ(&painter.beside_page->tilted, kept);
    EXPECT_EQ(painter.beside_page->pixels_per_inch, ppi);

    // Another letter attached in its place (R on a second letter) shares the id, and is drawn
    // afresh all the same.
    const Frame first_picture = painter.beside_page->tilted;
    Document second = *app.answered_letter;
    second.paragraphs.front() = test::body("Dear Ilvane, quite another letter.");
    test::attach_answered_letter(app, std::move(second));
    app.answered_view = {};
    draw_writing_frame(painter, state, app, 2560, 1440);
    ASSERT_TRUE(painter.beside_page);
    EXPECT_EQ(painter.beside_page->letter_key, "replying");
    EXPECT_NE(painter.beside_page->tilted, first_picture);

    // The letter's page turn, another letter and a resize each draw it again.
    app.answered_page = 1;
    draw_writing_frame(painter, state, app, 2560, 1440);
    EXPECT_EQ(painter.beside_page->page_index, 1u);
    // Another letter: the one found by name once none is attached.
    test::write_file(data / "letters-posted",
                     letter_json_line({"c1", "Corran Smith", "% preset: letter\n\nDear Ilvane,\n"}));
    test::write_file(data / "letters-read", "post:c1\n");
    app.answered_letter.reset();
    draw_writing_frame(painter, state, app, 2560, 1440);
    EXPECT_EQ(painter.beside_page->letter_key, "post:c1");
    EXPECT_EQ(painter.beside_page->page_index, 0u);
    draw_writing_frame(painter, state, app, 2400, 1440);
    ASSERT_TRUE(painter.beside_page);
    EXPECT_NE(painter.beside_page->pixels_per_inch, ppi);
}

TEST_F(WritingFrameTest, NoRoomOrALockedAppShowsNoLetter) {
    App app = answering_app();
    Painter painter(24.0f, true);
    TuiState state(true);
    // 1280 wide: 15 blank columns leave 10 for a page whose type would be too small.
    draw_writing_frame(painter, state, app, 1280, 800);
    EXPECT_FALSE(painter.beside_rect);
    EXPECT_FALSE(painter.beside_page);
    // At scale 4 the body type must be 32 px at least.
    painter.set_scale_factor(4);
    draw_writing_frame(painter, state, app, 2560, 1440);
    EXPECT_FALSE(painter.beside_rect);
    painter.set_scale_factor(1);
    draw_writing_frame(painter, state, app, 2560, 1440);
    EXPECT_TRUE(painter.beside_rect);
    app.lock_state.stage = LockState::Stage::Locked;
    draw_writing_frame(painter, state, app, 2560, 1440);
    EXPECT_FALSE(painter.beside_rect);
    EXPECT_FALSE(painter.beside_page);
    app.lock_state.stage = LockState::Stage::Open;

    // A wide block of rows leaves 3 blank columns: no room, however wide the window.
    app.view_hook = [](View& view) {
        view.width = 60;
        view.rows[0] = ViewLine::of(std::string(176, 'x'), RowKind::Block);
    };
    draw_writing_frame(painter, state, app, 2560, 1440);
    EXPECT_EQ(painter.blank_columns, 3u);
    EXPECT_FALSE(painter.beside_rect);
}

TEST_F(WritingFrameTest, TheTourCardIsCopiedOntoAPictureFromItsBorderLinesIn) {
    App app = writing_app();
    std::optional<ViewPanel> card;
    app.view_hook = [&](View& view) {
        view.width = 60;
        view.panel = card;
    };
    Painter painter(24.0f, true);
    TuiState state(true);
    const Rgba ground{10, 20, 30, 255};
    Frame background = *Frame::make(1280, 800, ground);
    const Frame untouched = background;
    EXPECT_EQ(draw_cell_layer(painter, std::move(background), state, app, 1280, 800), untouched);
    EXPECT_TRUE(painter.spare_frame);

    card = ViewPanel{};
    card->lines = {ViewLine::of("┌──────┐", RowKind::Block),
                   ViewLine::of("│ Tour │", RowKind::Block),
                   ViewLine::of("└──────┘", RowKind::Block)};
    const Frame laid = draw_cell_layer(painter, untouched, state, app, 1280, 800);
    // Cells 82 to 89 of rows 17 to 19, from the middle of the border cells: x 1158 to 1257 and
    // y 627 to 698, the line thickness of 1 px included.
    const Rgba ink{59, 47, 36, 255};
    EXPECT_EQ(laid.pixel(1158, 627), ink);
    EXPECT_EQ(laid.pixel(1157, 627), ground);
    EXPECT_EQ(laid.pixel(1158, 626), ground);
    EXPECT_EQ(laid.pixel(1256, 650), ink);
    EXPECT_EQ(laid.pixel(1257, 650), ground);
    EXPECT_EQ(laid.pixel(1200, 697), ink);
    EXPECT_EQ(laid.pixel(1200, 698), ground);
    EXPECT_EQ(laid.pixel(1170, 660), (Rgba{248, 241, 227, 255}));
    EXPECT_EQ(laid.pixel(600, 400), ground);
}

}  // namespace
}  // namespace qw
