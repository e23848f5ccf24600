#include "qw/painter_helpers.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <memory>

namespace qw {
namespace {

TEST(TakeChars, CountsCharactersNotBytes) {
    EXPECT_EQ(take_chars("abc", 5), "abc");
    EXPECT_EQ(take_chars("caf\u00E9 \u2014 x", 5), "caf\u00E9 ");
    EXPECT_EQ(take_chars("\u2713\u2713", 1), "\u2713");
    EXPECT_EQ(take_chars("abc", 0), "");
}

PageImage image(std::size_t index, float ppi, SharedPages pages) {
    PageImageKey key;
    key.page_index = index;
    key.resolution = std::bit_cast<std::uint32_t>(ppi);
    key.pages = std::move(pages);
    return {key, *Frame::make(1, 1)};
}

TEST(PagesToRasterise, KeepsThoseWithoutAPictureOfAnEqualPageAtTheFront) {
    Page one;
    one.number = 1;
    Page two;
    two.number = 2;
    const auto pages = std::make_shared<const std::vector<Page>>(std::vector<Page>{one, two, one});
    const auto same_content = std::make_shared<const std::vector<Page>>(*pages);
    Page changed = two;
    changed.lines.push_back({0, 12000, 0, 0});
    const auto laid_again =
        std::make_shared<const std::vector<Page>>(std::vector<Page>{one, changed, one});

    std::vector<PageImage> cache;
    cache.push_back(image(1, 96, pages));
    cache.push_back(image(2, 96, same_content));
    cache.push_back(image(3, 72, pages));
    std::vector<std::size_t> numbers{0, 1, 2, 3, 4};
    EXPECT_EQ(pages_to_rasterise(numbers, cache, std::bit_cast<std::uint32_t>(96.0f), pages), 3u);
    EXPECT_EQ((std::vector<std::size_t>(numbers.begin(), numbers.begin() + 3)),
              (std::vector<std::size_t>{0, 3, 4}));

    // A layout that changed since the pictures were made lists its pages again.
    std::vector<std::size_t> again{1, 2};
    EXPECT_EQ(pages_to_rasterise(again, cache, std::bit_cast<std::uint32_t>(96.0f), laid_again),
              2u);
}

}  // namespace
}  // namespace qw
