/*
 * Checks the helpers behind the status line and the page cache with hand-made values. Text is
 * measured in characters, status items are chosen by side and shortening level, and a fitted line
 * is the first level whose width is small enough. pages_to_rasterise is the one helper here that
 * changes its argument: it moves the wanted page numbers to the front and returns how many there
 * are.
 */
#include "qw/painter_helpers.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <memory>

#include "qw/view/view.hpp"

namespace qw {
namespace {

TEST(TakeChars, CountsCharactersNotBytes) {
    EXPECT_EQ(take_chars("abc", 5), "abc");
    // Five characters take six bytes in UTF-8, since é needs two, so a cut after five bytes would
    // lose the trailing space.
    EXPECT_EQ(take_chars("caf\u00E9 \u2014 x", 5), "caf\u00E9 ");
    EXPECT_EQ(take_chars("\u2713\u2713", 1), "\u2713");
    EXPECT_EQ(take_chars("abc", 0), "");
}

TEST(StatusTextsAtLevel, OneSideInOrderWithEmptiedVariantsLeftOut) {
    const std::vector<StatusItem> items{
        StatusItem::left("Chapter 3"), StatusItem::right("1,204 words").shorter(3, ""),
        StatusItem::left("Not saved").shorter(9, "•"), StatusItem::right("Page 4"),
        StatusItem::left("Recording macro").shorter(3, "")};
    EXPECT_EQ(status_texts_at_level(items, 0, 0),
              (std::vector<std::string>{"Chapter 3", "Not saved", "Recording macro"}));
    // A shorter text holds from its own level upwards. At level 3 the macro text has become empty
    // and is left out, while "Not saved" keeps its full form until level 9.
    EXPECT_EQ(status_texts_at_level(items, 0, 3),
              (std::vector<std::string>{"Chapter 3", "Not saved"}));
    EXPECT_EQ(status_texts_at_level(items, 0, 9), (std::vector<std::string>{"Chapter 3", "•"}));
    EXPECT_EQ(status_texts_at_level(items, 1, 2),
              (std::vector<std::string>{"1,204 words", "Page 4"}));
    EXPECT_EQ(status_texts_at_level(items, 1, 3), (std::vector<std::string>{"Page 4"}));
}

TEST(FitStatusLine, FallbackTextsDropTheRightOneWhenBothDoNotFit) {
    using Texts = std::pair<std::string, std::string>;
    const std::string left(10, 'l');
    const std::string right(20, 'r');
    // Thirty characters at size 10 need exactly 180 px, or 0.6 of the size for each. An exact fit
    // is accepted, and one pixel less loses the right text.
    EXPECT_EQ(fit_status_line({}, left, right, 10, 180), (Texts{left, right}));
    EXPECT_EQ(fit_status_line({}, left, right, 10, 179), (Texts{left, ""}));
    // Characters, not bytes.
    EXPECT_EQ(fit_status_line({}, "éé", "é", 10, 18), (Texts{"éé", "é"}));
}

TEST(FitStatusLine, ItemsShortenLevelByLevelAndLevelNineShowsWhenNoneFits) {
    const std::vector<StatusItem> items{
        StatusItem::left(std::string(100, 'a')).shorter(1, std::string(60, 'a')),
        StatusItem::right(std::string(50, 'b')).shorter(4, std::string(40, 'b'))};
    using Texts = std::pair<std::string, std::string>;
    // Level 0 needs 540 px at size 6, level 1 396, level 4 360.
    EXPECT_EQ(fit_status_line(items, "x", "y", 6, 600),
              (Texts{std::string(100, 'a'), std::string(50, 'b')}));
    EXPECT_EQ(fit_status_line(items, "x", "y", 6, 450),
              (Texts{std::string(60, 'a'), std::string(50, 'b')}));
    // 380 px lies between the 396 of level 1 and the 360 of level 4. Levels 2 and 3 change neither
    // text, so level 4 is the first to fit.
    EXPECT_EQ(fit_status_line(items, "x", "y", 6, 380),
              (Texts{std::string(60, 'a'), std::string(40, 'b')}));
    EXPECT_EQ(fit_status_line(items, "x", "y", 6, 100),
              (Texts{std::string(60, 'a'), std::string(40, 'b')}));
}

PageImage image(std::size_t index, float ppi, SharedPages pages) {
    PageImageKey key;
    key.page_index = index;
    // The key holds the bit pattern of the float, so callers must pass the resolution to
    // pages_to_rasterise in the same form.
    key.resolution = std::bit_cast<std::uint32_t>(ppi);
    key.pages = std::move(pages);
    return {key, *Frame::make(1, 1)};
}

TEST(PagesToRasterise, KeepsThoseWithoutAPictureOfAnEqualPageAtTheFront) {
    Page one;
    one.number = 1;
    Page two;
    two.number = 2;
    const auto pages = std::make_shared<const PageList>(std::vector<Page>{one, two, one});
    const auto same_content = std::make_shared<const PageList>(std::vector<Page>{one, two, one});
    Page changed = two;
    changed.lines.push_back({0, 12000, 0, 0});
    const auto laid_again = std::make_shared<const PageList>(std::vector<Page>{one, changed, one});

    std::vector<PageImage> cache;
    cache.push_back(image(1, 96, pages));
    cache.push_back(image(2, 96, same_content));
    cache.push_back(image(3, 72, pages));
    std::vector<std::size_t> numbers{0, 1, 2, 3, 4};
    // Page 1 matches by the same list and page 2 by an equal one. Page 0 has no picture, page 3
    // has one only at 72 ppi, and page 4 has none. The indexes 3 and 4 lie past the three pages of
    // the list and are still counted.
    EXPECT_EQ(pages_to_rasterise(numbers, cache, std::bit_cast<std::uint32_t>(96.0f), pages), 3u);
    EXPECT_EQ((std::vector<std::size_t>(numbers.begin(), numbers.begin() + 3)),
              (std::vector<std::size_t>{0, 3, 4}));

    // A layout that changed since the pictures were made lists its pages again.
    std::vector<std::size_t> again{1, 2};
    // Only page 1 differs in the new layout, yet page 2 is listed too: an equal page within a list
    // that differs elsewhere is not enough for a match.
    EXPECT_EQ(pages_to_rasterise(again, cache, std::bit_cast<std::uint32_t>(96.0f), laid_again),
              2u);
}

}  // namespace
}  // namespace qw
