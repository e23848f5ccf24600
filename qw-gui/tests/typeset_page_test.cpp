/*
 * Checks that typeset pages are drawn into pictures, kept under keys, and cropped, tinted and
 * signed as expected. Most tests build an App from sample paragraphs, change its document or
 * preset, call after_edit so that the layout follows, and draw a page through a Painter, which
 * keeps the picture and its key in page_images. A key carries the pages and the paragraphs shown,
 * so comparing keys tells whether an edit reaches a page. The later tests read pixels back,
 * relying on the theme's paper and ink being nearly grey while signature inks are not.
 */
#include "qw/typeset_page.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "edit_fixture.hpp"
#include "golden_picture.hpp"
#include "qw/app.hpp"
#include "qw/page_raster.hpp"
#include "qw/png.hpp"

namespace qw {
namespace {

using namespace std::chrono_literals;
using test::body;
using test::make_app;
using test::novel_paragraphs;
using test::para;

class TypesetPageTest : public test::EditorTest {
  protected:
    // The variable belongs to the whole process, so it is cleared here rather than in the test
    // that sets it: a failed ASSERT returns early from the test body, but TearDown still runs.
    void TearDown() override {
        ::unsetenv("QW_FRAME_TIMES");
        test::EditorTest::TearDown();
    }

    // Every page drawn whole at 50 ppi, uncut.
    std::vector<PageImageKey> draw_all(Painter& painter, const App& app) {
        std::vector<PageImageKey> keys;
        // Built afresh on each call, so a second call after an edit sees the layout as it is then.
        const PageDrawContext context{app, *app.layout, 50, true, 0, 0};
        for (std::size_t i = 0; i < app.page_count(); ++i)
            keys.push_back(draw_typeset_page(context, painter, i));
        return keys;
    }
};

// The unit is the largest in which the value reaches one: 12500 µs is 12.5 ms, while 850 µs falls
// short of 1 ms and stays in µs.
TEST(DurationText, OneDecimalInTheUnitThatSuits) {
    EXPECT_EQ(duration_text(12500us), "12.5ms");
    EXPECT_EQ(duration_text(850us), "850.0\u00B5s");
    EXPECT_EQ(duration_text(1200ms), "1.2s");
    EXPECT_EQ(duration_text(500ns), "500.0ns");
}

TEST_F(TypesetPageTest, APageIsDrawnOnceAndTimedWhenAskedTo) {
    ::setenv("QW_FRAME_TIMES", "", 1);
    App app = make_app(novel_paragraphs(20), "a4-manuscript");
    Painter painter(24.0f, false);
    const PageDrawContext context{app, *app.layout, 60, true, 0, 0};
    testing::internal::CaptureStderr();
    const PageImageKey first = draw_typeset_page(context, painter, 0);
    const PageImageKey again = draw_typeset_page(context, painter, 0);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(first, again);
    EXPECT_EQ(painter.pages_drawn, 1u);
    ASSERT_EQ(painter.page_images.size(), 1u);
    // regex_match must match the whole captured text, so a second log line from the repeated draw
    // would fail here as well as in the counter.
    EXPECT_TRUE(
        std::regex_match(log, std::regex("page 0 drawn in [0-9]+\\.[0-9](ns|\u00B5s|ms|s)\n")))
        << log;
    // Drawn on white and tinted: the margins are paper.
    EXPECT_EQ(painter.page_images[0].picture.pixel(2, 2), (Rgba{248, 241, 227, 255}));
    // Another resolution or the cropped look is another picture.
    draw_typeset_page({app, *app.layout, 61, true, 0, 0}, painter, 0);
    draw_typeset_page({app, *app.layout, 60, false, 0, 0}, painter, 0);
    // One drawing for the two equal calls, one for 61 ppi and one for the cropped look.
    EXPECT_EQ(painter.pages_drawn, 3u);
}

TEST_F(TypesetPageTest, OnlyThePagesOfAParagraphLaidOutAgainGetNewKeys) {
    App app = make_app(novel_paragraphs(40), "a4-manuscript");
    Painter painter(24.0f, false);
    const std::vector<PageImageKey> before = draw_all(painter, app);
    ASSERT_GE(before.size(), 3u);

    // Change one letter in the last line of a paragraph on the second page: no line moves.
    const Page& second = (*app.layout->pages)[1];
    // The paragraph of the middle line may run on to a neighbouring page, which is why the loop
    // below looks for it on every page instead of expecting only page 1 to change.
    const std::size_t target = second.lines[second.lines.size() / 2].paragraph;
    Paragraph& p = app.doc.paragraphs[target];
    const std::size_t at = p.len() - 3;
    const SharedPages pages_before = app.layout->pages;
    p.delete_range(at, at + 1);
    p.insert_text(at, "o", false, false, false);
    app.after_edit();
    // Keys hold the pages too. Were the pagination new, every key would differ and the loop below
    // could not tell which pages show the edited paragraph.
    ASSERT_EQ(app.layout->pages, pages_before);

    const std::vector<PageImageKey> after = draw_all(painter, app);
    for (std::size_t i = 0; i < before.size(); ++i) {
        bool shows = false;
        for (const PlacedLine& line : (*app.layout->pages)[i].lines)
            shows = shows || line.paragraph == target;
        // Checks both directions: a page showing the paragraph must get a new key, and a page
        // without it must keep the old one.
        EXPECT_EQ(before[i] == after[i], !shows) << "page " << i;
    }

    // A paragraph put in front moves every line: a new pagination re-keys every page.
    app.doc.paragraphs.insert(app.doc.paragraphs.begin(), body("A new opening."));
    app.after_edit();
    const std::vector<PageImageKey> moved = draw_all(painter, app);
    // The extra paragraph can change the page count, so only indices present in both lists are
    // compared.
    for (std::size_t i = 0; i < std::min(after.size(), moved.size()); ++i)
        EXPECT_FALSE(after[i] == moved[i]) << "page " << i;
}

TEST_F(TypesetPageTest, KeysListEachParagraphOnceInOrder) {
    App app = make_app(novel_paragraphs(12), "a4-manuscript");
    const Page& page = (*app.layout->pages)[0];
    const std::vector<SharedParagraph> ids = page_paragraph_ids(page, *app.layout);
    // The ids come one per line, repeats included: a paragraph with three lines on the page gives
    // three, which the key folds into one.
    EXPECT_EQ(ids.size(), page.lines.size());
    Painter painter(24.0f, false);
    const PageImageKey key = draw_typeset_page({app, *app.layout, 30, true, 0, 0}, painter, 0);
    ASSERT_FALSE(key.paragraphs.empty());
    // Comparing neighbours is enough, since the lines of one paragraph follow each other on a
    // page.
    for (std::size_t i = 1; i < key.paragraphs.size(); ++i)
        EXPECT_NE(key.paragraphs[i], key.paragraphs[i - 1]);
    EXPECT_EQ(key.paragraphs.front(), app.layout->paragraphs[page.lines.front().paragraph]);
}

TEST_F(TypesetPageTest, ATitlePageKeysWithNoParagraphs) {
    App app = make_app(novel_paragraphs(5), "demy");
    app.doc.metadata["title"] = "Pride and Prejudice";
    app.after_edit();
    ASSERT_GE(app.front_matter_page_count(), 2u);
    Painter painter(24.0f, false);
    const PageImageKey key = draw_typeset_page({app, *app.layout, 30, true, 0, 0}, painter, 0);
    EXPECT_TRUE(key.paragraphs.empty());
    // With no paragraphs in the key, the pages still tie it to the current pagination.
    EXPECT_EQ(key.pages, app.layout->pages);
}

TEST_F(TypesetPageTest, TheCutTrimsTheMarginsByPageParity) {
    App app = make_app(novel_paragraphs(30), "demy");
    app.doc.metadata["title"] = "Pride and Prejudice";
    app.after_edit();
    const Preset& demy = app.preset();
    // The strip of side margin that stays on the cut page, a twenty-fifth of the page width.
    const Length d = demy.width / 25;
    const std::size_t front = app.front_matter_page_count();
    ASSERT_EQ(app.page_at(0)->number, 0u);
    ASSERT_EQ(app.page_at(1)->number, 0u);
    ASSERT_EQ(app.page_at(front)->number, 1u);
    // Numberless pages count by their index, index 0 being a right-hand page.
    EXPECT_EQ(page_cut_origin(app, 0).x0, demy.margin_inner - d);
    EXPECT_EQ(page_cut_origin(app, 1).x0, demy.margin_outer - d);
    // Page number 1 is odd and so a right-hand page, with the inner margin on its left; number 2
    // after it starts from the outer margin.
    EXPECT_EQ(page_cut_origin(app, front).x0, demy.margin_inner - d);
    EXPECT_EQ(page_cut_origin(app, front + 1).x0, demy.margin_outer - d);
    const Length spacing = line_spacing(demy.style(ParagraphKind::Body));
    // The smaller of 45% of the top margin and the margin less two body lines, never below 0. A
    // margin of 60000 with a spacing of 15000 gives min(27000, 30000) = 27000.
    EXPECT_EQ(
        page_cut_origin(app, 0).y0,
        std::max<Length>(std::min(demy.margin_top * 45 / 100, demy.margin_top - 2 * spacing), 0));

    // A top margin under two body lines leaves no room above: y0 = 0.
    Preset shallow = demy;
    // One unit short of two lines makes the second term -1, which the lower bound lifts to 0.
    shallow.margin_top = 2 * spacing - 1;
    app.typesetter.preset = &shallow;
    EXPECT_EQ(page_cut_origin(app, front).y0, 0);
    // The typesetter holds only a pointer, and `shallow` is destroyed before `app`, which was
    // declared earlier.
    app.typesetter.preset = &demy;
}

TEST_F(TypesetPageTest, TheCropCutsTheRectangleThatLiesInThePicture) {
    App app = make_app(novel_paragraphs(10), "a4-manuscript");
    // The reference picture comes straight from the rasterizer, without the painter's tint or
    // crop.
    const Frame whole = [&] {
        GlyphCache cache;
        return rasterize_page(cache, *app.layout, *app.page_at(0), 40);
    }();
    struct Case {
        bool full_page;
        float crop_width, crop_height;
        std::uint32_t width, height;
    };
    const PageCutOrigin origin = page_cut_origin(app, 0);
    // Lengths count 72000 to the inch, so 36000 at 40 ppi is 20 pixels.
    const auto x = static_cast<std::uint32_t>(std::round(origin.x0 / 72000.0f * 40));
    const auto y = static_cast<std::uint32_t>(std::round(origin.y0 / 72000.0f * 40));
    // A crop side of zero or less turns cropping off for both sides, and a crop larger than the
    // picture is limited to it. In the cropped look, what remains is the part right of and below
    // the origin.
    for (const Case c :
         {Case{true, 0, 100, whole.width(), whole.height()},
          Case{true, 100, 0, whole.width(), whole.height()}, Case{true, 100, 120, 100, 120},
          Case{true, 1e6f, 1e6f, whole.width(), whole.height()},
          Case{true, -5, 50, whole.width(), whole.height()},
          Case{false, 1e6f, 1e6f, whole.width() - x,
               static_cast<std::uint32_t>(whole.height() - y)},
          Case{false, 100, 120, 100, 120}}) {
        // A new painter for each case, so that front() is the picture just drawn.
        Painter painter(24.0f, false);
        const PageImageKey key = draw_typeset_page(
            {app, *app.layout, 40, c.full_page, c.crop_width, c.crop_height}, painter, 0);
        const Frame& picture = painter.page_images.front().picture;
        EXPECT_EQ(key, painter.page_images.front().key);
        EXPECT_EQ(picture.width(), c.width) << c.crop_width << " " << c.full_page;
        EXPECT_EQ(picture.height(), c.height) << c.crop_height << " " << c.full_page;
    }
    // Cut out of the tinted page from the origin.
    Painter painter(24.0f, false);
    draw_typeset_page({app, *app.layout, 40, false, 100, 120}, painter, 0);
    // The painter's picture is tinted, so the reference needs the same tint before pixels can be
    // compared.
    Frame tinted = whole;
    tint_page_image(tinted, Colour::of(painter.theme.ink), Colour::of(painter.theme.paper));
    const Frame& cut = painter.page_images.front().picture;
    for (std::uint32_t row = 0; row < cut.height(); row += 7)
        for (std::uint32_t col = 0; col < cut.width(); col += 5)
            ASSERT_EQ(cut.pixel(col, row), tinted.pixel(col + x, row + y));
}

// A letter with a closing and a signature line, signed by the first correspondent.
App letter_app() {
    App app = make_app(
        {para(ParagraphKind::Body, "Dear Corran,"),
         para(ParagraphKind::Body, "The garden is full of bees this year."),
         para(ParagraphKind::Closing, "With love,"), para(ParagraphKind::Signature, "Ilvane")},
        "letter");
    app.signature_owner.kind = SignatureOwner::Kind::First;
    return app;
}

// The largest lead of red over blue in the picture, starting from the lowest possible, -255. Ink
// (59, 47, 36) gives 23 and paper (248, 241, 227) gives 21.
int reddest(const Frame& f) {
    int most = -255;
    for (std::uint32_t w : f.words()) most = std::max(most, Frame::red(w) - Frame::blue(w));
    return most;
}

TEST_F(TypesetPageTest, SignaturesAreDrawnInTheSpaceOfALetterPage) {
    App app = letter_app();
    const std::size_t index = app.front_matter_page_count();
    ASSERT_TRUE(app.signature_box(index));
    // Holds `app` by reference, so each call sees the mark and owner set by then; its own painter
    // rules out a picture kept from an earlier mark.
    auto draw = [&](SignatureMark::Kind kind) {
        app.signature_mark.kind = kind;
        Painter painter(24.0f, false);
        draw_typeset_page({app, *app.layout, 72, true, 0, 0}, painter, index);
        return painter.page_images.front().picture;
    };
    const Frame plain = draw(SignatureMark::Kind::None);
    // Only tinted: every pixel lies between ink and paper, whose red leads blue by 23 at most.
    EXPECT_LE(reddest(plain), 23);
    const Frame builtin = draw(SignatureMark::Kind::Builtin);
    EXPECT_NE(builtin, plain);
    EXPECT_LE(reddest(builtin), 23);  // tinted with the type
    for (SignatureMark::Kind kind : {SignatureMark::Kind::Drawn, SignatureMark::Kind::Sample}) {
        const Frame signed_page = draw(kind);
        EXPECT_GT(reddest(signed_page), 40);  // its own inks
    }
    // Without an owner there is no space, whatever the mark.
    app.signature_owner.kind = SignatureOwner::Kind::None;
    EXPECT_EQ(draw(SignatureMark::Kind::Drawn), plain);
}

// A handwriting picture far wider than high fits its space both ways, keeping its proportions:
// it never reaches past the text's right edge, on the letter page nor the love letter's.
TEST_F(TypesetPageTest, AWideSignaturePictureStopsAtTheTextsRightEdge) {
    Frame hand = *Frame::make(350, 100, {0, 0, 0, 0});
    // Blocks of 7 by 9 pixels in diagonal bands, a third of them inked: (14, 10) gives 2 + 1 = 3
    // and is red, (0, 10) gives 1 and stays clear. The ink reaches both side edges, so a picture
    // set too wide shows up.
    for (std::uint32_t y = 10; y < 90; ++y)
        for (std::uint32_t x = 0; x < 350; ++x)
            if ((x / 7 + y / 9) % 3 == 0) hand.set_pixel(x, y, {200, 30, 30, 255});
    const std::optional<std::vector<unsigned char>> png = encode_png(hand);
    ASSERT_TRUE(png);
    for (const std::string preset : {"letter", "loveletter"}) {
        SCOPED_TRACE(preset);
        App app = letter_app();
        app.doc.metadata["preset"] = preset;
        app.doc.metadata["signature"] = "3";
        // Comes after the metadata names the preset and before after_edit, so that the pages are
        // laid out under it.
        app.apply_preset();
        app.after_edit();
        app.signature_owner.kind = SignatureOwner::Kind::First;
        app.signature_mark.kind = SignatureMark::Kind::PictureFile;
        app.signature_mark.picture = *png;
        const std::size_t index = app.front_matter_page_count();
        const std::optional<App::SignatureBox> box = app.signature_box(index);
        ASSERT_TRUE(box);
        Painter painter(24.0f, false);
        draw_typeset_page({app, *app.layout, 72, true, 0, 0}, painter, index);
        const Frame& page = painter.page_images.front().picture;
        // Thousandths of a point, and at 72 ppi a point is one pixel. Rounding up allows the
        // partly covered column: 345600 gives 346.
        const auto right =
            static_cast<std::uint32_t>(std::ceil(text_right_edge(app.preset()) / 1000.0));
        std::uint32_t inked = 0;
        for (std::uint32_t y = 0; y < page.height(); ++y)
            for (std::uint32_t x = 0; x < page.width(); ++x) {
                const Rgba c = page.pixel(x, y);
                // The handwriting's red leads blue by 170, type and paper by 23 at most, so 100
                // separates them and skips faint edge pixels.
                if (c.r - c.b < 100) continue;
                ++inked;
                ASSERT_LE(x, right) << "at row " << y;
            }
        // Without this, a page with no signature on it would pass the edge check.
        EXPECT_GT(inked, 200u);
        test::expect_golden(page, "signature-wide-" + preset + ".png", 2, 0.999);
    }
}

}  // namespace
}  // namespace qw
