// The size a PNG header claims, and which sizes are drawn.
#include "qw/png_header.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qw {
namespace {

// Builds the first 24 bytes of a PNG: 8 of signature, then 4 each for chunk length, type, width
// and height. The last two parameters let a case spoil the header.
std::string header(std::uint32_t width, std::uint32_t height, std::uint32_t chunk = 13,
                   const char* type = "IHDR") {
    std::string out("\x89PNG\r\n\x1a\n", 8);
    // PNG stores numbers with the high byte first, so 13 becomes 00 00 00 0D.
    for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((chunk >> s) & 0xFF);
    out += type;
    for (std::uint32_t v : {width, height})
        for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((v >> s) & 0xFF);
    return out;
}

// The span borrows the string's bytes, so the string must outlive it.
std::span<const unsigned char> bytes_of(const std::string& s) {
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

TEST(PngHeader, SizeAndTheRule) {
    struct Case {
        std::string bytes;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
        bool allowed;
    };
    // Sides must be 1 to 8192 and the area at most 8192 × 2048 = 16777216 pixels. 8192 by 2049
    // fails on area alone, 8193 by 1 on its side alone. Refused sizes are still reported.
    const Case cases[] = {
        {header(1, 1), std::pair{1u, 1u}, true},
        {header(8192, 2048), std::pair{8192u, 2048u}, true},  // exactly the most pixels
        {header(8192, 2049), std::pair{8192u, 2049u}, false},
        {header(8193, 1), std::pair{8193u, 1u}, false},
        {header(1, 8193), std::pair{1u, 8193u}, false},
        {header(0, 5), std::pair{0u, 5u}, false},
        {header(60000, 60000), std::pair{60000u, 60000u}, false},
        {header(4, 4, 12), std::nullopt, false},
        {header(4, 4, 13, "IDAT"), std::nullopt, false},
        {header(4, 4).substr(0, 23), std::nullopt, false},
        {"\xff\xd8\xff\xe0 not a png at all, a JPEG", std::nullopt, false},
    };
    for (const Case& c : cases) {
        const std::optional<PngSize> size = png_size(bytes_of(c.bytes));
        // Stops before c.size is dereferenced when just one side has a value.
        ASSERT_EQ(size.has_value(), c.size.has_value());
        if (size) {
            EXPECT_EQ(size->width, c.size->first);
            EXPECT_EQ(size->height, c.size->second);
        }
        EXPECT_EQ(png_header_allowed(bytes_of(c.bytes)), c.allowed);
    }
}

}  // namespace
}  // namespace qw
