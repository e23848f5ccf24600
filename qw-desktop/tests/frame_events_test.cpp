/*
 * Checks the tab-separated line that describes a painted frame, and the names it gives to screens.
 * The tests change a Shell's state, paint it without a window, then compare the line field by
 * field. Time moves only through the test clock, so the milliseconds since opening can be compared
 * exactly.
 */
#include "qw/frame_events.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "edit_fixture.hpp"
#include "qw/shell.hpp"
#include "qw/unicode.hpp"

namespace qw {
namespace {

using namespace std::chrono_literals;

class FrameEvents : public test::EditorTest {
  protected:
    // The fields of the line for a frame painted now, its line end checked and cut.
    std::vector<std::string> painted_line(std::uint64_t number) {
        // Paints first, so that the line is asked for after a frame of the state the test has just
        // set.
        EXPECT_TRUE(paint_screen(shell, 320, 200, 1, std::nullopt));
        std::string line = frame_event_line(shell, number);
        EXPECT_TRUE(line.ends_with("\n")) << line;
        line.pop_back();
        std::vector<std::string> fields;
        std::size_t at = 0;
        // Empty fields are kept, since their positions matter: two tabs in a row give an empty
        // string between them. The piece after the last tab is added below.
        for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1)
            fields.push_back(line.substr(at, tab - at));
        fields.push_back(line.substr(at));
        return fields;
    }
    Shell shell{test::make_app({test::body("A line")}), Painter(24.0f, true), TuiState(true)};
};

TEST_F(FrameEvents, TheLineNamesTheScreenWhetherItMovesAndTheSavedState) {
    shell.headless_window = true;
    shell.opened_at = monotonic_now();
    using Fields = std::vector<std::string>;

    shell.splash = true;
    test::advance_clock(250ms);
    EXPECT_EQ(painted_line(1), (Fields{"1", "Splash", "moving", "saved", "250", "0", "", "", "0"}));

    shell.splash = false;
    EXPECT_EQ(painted_line(2), (Fields{"2", "Writing", "still", "saved", "250", "0", "", "", "0"}));

    shell.app.modified = true;
    // The tab has to come out as a space, or it would split the status into two fields and shift
    // the rest.
    shell.app.status = "Saved\tnow";
    shell.app.screen = Screen::Menu{};
    shell.app.menu = Menu{"Page layout", {}, 0, ""};
    EXPECT_EQ(painted_line(3), (Fields{"3", "Menu", "still", "modified", "250", "0", "Page layout", "Saved now", "0"}));

    // An animation under way moves, and so does a kind change still flashing.
    shell.app.screen = Screen::Writing{};
    shell.app.menu.reset();
    EXPECT_EQ(painted_line(4)[2], "still");
    shell.painter.arrow_pulse = true;
    // "4", a tab and "Writing" make 9 characters, so finding the word at 9 places it directly
    // after the screen's name.
    EXPECT_EQ(frame_event_line(shell, 4).find("\tmoving\t"), std::string("4\tWriting").size());
    shell.painter.arrow_pulse = false;
    shell.app.kind_flash = KindFlash{};
    EXPECT_TRUE(shell_still_moving(shell));
    shell.app.kind_flash.reset();
    EXPECT_FALSE(shell_still_moving(shell));

    shell.quit_at = monotonic_now();
    // The farewell stands still for its two seconds.
    test::advance_clock(1s);
    // The fifth field still counts from opening, not from quitting: 250 ms and the second just
    // added make 1250.
    EXPECT_EQ(painted_line(5), (Fields{"5", "Farewell", "still", "modified", "1250", "0", "", "Saved now", "0"}));
}

TEST_F(FrameEvents, EveryScreenHasItsOwnName) {
    EXPECT_EQ(screen_type_name(Screen::Writing{}), "Writing");
    EXPECT_EQ(screen_type_name(Screen::Reader{}), "Reader");
    EXPECT_EQ(screen_type_name(Screen::Page{3}), "Page");
    EXPECT_EQ(screen_type_name(Screen::LetterPreview{}), "LetterPreview");
    Screen field;
    field.value = Screen::Field{};
    EXPECT_EQ(screen_type_name(field), "Field");
}

}  // namespace
}  // namespace qw
