#pragma once
// Pictures compared with a PNG kept beside the tests. QW_UPDATE_GOLDEN=1 rewrites the PNG after
// an intended change (look at it before committing).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "qw/frame.hpp"
#include "qw/png.hpp"

namespace qw::test {

// Expects at least `share` of the pixels within `tolerance` in every channel of the kept one.
inline void expect_golden(const Frame& picture, std::string_view name, int tolerance,
                          double share = 1.0) {
    const std::filesystem::path file = std::filesystem::path(QW_GUI_GOLDEN_DIR) / name;
    const char* update = std::getenv("QW_UPDATE_GOLDEN");
    if (update != nullptr && std::string_view(update) == "1") {
        const auto bytes = encode_png(picture);
        ASSERT_TRUE(bytes);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes->data()),
                   static_cast<std::streamsize>(bytes->size()));
        std::cout << "rewrote " << file << "\n";
        return;
    }
    std::ifstream in(file, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                           std::istreambuf_iterator<char>()};
    const std::optional<Frame> kept = decode_png(bytes);
    ASSERT_TRUE(kept) << file;
    ASSERT_EQ(kept->width(), picture.width());
    ASSERT_EQ(kept->height(), picture.height());
    std::size_t close = 0;
    for (std::uint32_t y = 0; y < picture.height(); ++y)
        for (std::uint32_t x = 0; x < picture.width(); ++x) {
            const Rgba a = picture.pixel(x, y);
            const Rgba b = kept->pixel(x, y);
            close += std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
                     std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
        }
    const double pixels = static_cast<double>(picture.width()) * picture.height();
    EXPECT_GE(static_cast<double>(close), share * pixels)
        << name << ": " << close << " of " << pixels << " pixels match";
}

}  // namespace qw::test
