#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "qw/shell.hpp"
#include "qw/window_keys.hpp"
#include "window_key_fixture.hpp"

namespace qw {
namespace {

using N = WindowKey::Named;

TEST(Presenting, RectanglesAreClippedToTheSurfaceAndCopiedWithItsPitch) {
    std::optional<Frame> frame = Frame::make(3, 2, Rgba{9, 8, 7, 255});
    ASSERT_TRUE(frame);
    // Nothing known, or everything asked for: the whole of what the surface can show.
    EXPECT_EQ(rects_to_present(std::nullopt, *frame, 2, 5, false),
              (std::vector<PixelRect>{{0, 0, 2, 2}}));
    EXPECT_EQ(rects_to_present(std::vector<PixelRect>{{1, 1, 1, 1}}, *frame, 3, 2, true),
              (std::vector<PixelRect>{{0, 0, 3, 2}}));
    EXPECT_EQ(rects_to_present(std::vector<PixelRect>{{1, 1, 5, 5}, {3, 0, 1, 1}, {0, 0, 0, 2}},
                               *frame, 3, 2, false),
              (std::vector<PixelRect>{{1, 1, 2, 1}}));
    EXPECT_TRUE(rects_to_present(std::vector<PixelRect>{}, *frame, 3, 2, false).empty());

    std::vector<std::uint32_t> surface(4 * 2, 0xdeadbeef);
    frame->set_pixel(2, 1, Rgba{1, 2, 3, 255});
    const std::vector<PixelRect> rects{{1, 1, 2, 1}};
    copy_frame_rects(*frame, rects, reinterpret_cast<unsigned char*>(surface.data()), 16);
    EXPECT_EQ(surface, (std::vector<std::uint32_t>{0xdeadbeef, 0xdeadbeef, 0xdeadbeef, 0xdeadbeef,
                                                   0xdeadbeef, 0xff090807, 0xff010203,
                                                   0xdeadbeef}));
}

// A run of keys: each frame is presented by the rectangles its painters name onto a surface that
// keeps what it was given, then the same screen is painted whole. The surface shows the whole
// frame after every frame, pixel for pixel.
class PresentingRun : public test::EditorTest {
  protected:
    Shell shell{test::make_app({test::body("The first line."), test::body("A second one.")}),
                Painter(24.0f, true), TuiState(true)};
};

TEST_F(PresentingRun, FramesPresentedByRectanglesEqualWholeFrames) {
    shell.headless_window = true;
    std::uint32_t w = 900;
    std::uint32_t h = 600;
    std::vector<std::uint32_t> surface;
    std::uint64_t presented = 0;
    std::uint64_t painted = 0;
    std::size_t step = 0;
    const auto frame_after = [&](auto&& act) {
        act();
        ++step;
        std::optional<Frame> frame = paint_screen(shell, w, h, 1, std::nullopt);
        ASSERT_TRUE(frame);
        const bool all = surface.size() != std::size_t{w} * h;
        if (all) surface.assign(std::size_t{w} * h, 0);
        const std::vector<PixelRect> rects =
            rects_to_present(take_frame_damage(shell.painter, *frame), *frame, w, h, all);
        copy_frame_rects(*frame, rects, reinterpret_cast<unsigned char*>(surface.data()),
                         std::size_t{w} * 4);
        for (const PixelRect& r : rects) presented += std::uint64_t{r.width} * r.height;
        painted += std::uint64_t{w} * h;
        shell.painter.keep_frame(std::move(*frame), true);

        // The same instant painted again from nothing.
        shell.painter.shown_cells.reset();
        std::optional<Frame> whole = paint_screen(shell, w, h, 1, std::nullopt);
        ASSERT_TRUE(whole);
        const std::span<const std::uint32_t> words = whole->words();
        ASSERT_TRUE(std::equal(words.begin(), words.end(), surface.begin(), surface.end()))
            << "frame " << step;
        // Equal to what the window shows, so the next frame may be painted over it.
        shell.painter.keep_frame(std::move(*whole), true);
    };
    const auto key = [&](WindowKey k) {
        k.pressed = true;
        return [this, k] { handle_key_input(shell, k); };
    };
    const auto typed = [](char c) {
        return test::character(std::string(1, c), static_cast<char32_t>(c));
    };
    using test::named;
    const auto nothing = [] {};

    frame_after(nothing);
    for (const char c : std::string("Once upon a time")) frame_after(key(typed(c)));
    frame_after(key(named(N::Enter)));
    for (int i = 0; i < 3; ++i) frame_after(key(named(N::Backspace)));
    frame_after(key(named(N::Up)));
    frame_after(key(named(N::Home)));
    frame_after(nothing);
    frame_after(key(named(N::F, 1)));
    frame_after(key(named(N::Down)));
    frame_after(key(named(N::Escape)));
    frame_after(key(named(N::F, 10)));
    frame_after(key(named(N::Down)));
    frame_after(key(named(N::Escape)));
    w = 700;  // a smaller window
    frame_after(nothing);
    for (const char c : std::string("Still here")) frame_after(key(typed(c)));
    frame_after([this] {
        shell.tui.typing = false;
        test::advance_clock(std::chrono::seconds(3));
    });
    // Typing presents a small part of each frame.
    EXPECT_LT(presented * 4, painted);
}

}  // namespace
}  // namespace qw
