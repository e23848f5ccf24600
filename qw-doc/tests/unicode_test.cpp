/*
 * Table-driven checks of the UTF-8 and Unicode helpers: character classes, strict decoding,
 * encoding, character boundaries, trimming and display width. Most tests walk a list of inputs
 * with expected answers and stream the input into the failure message, so a broken row names
 * itself. Decoding also serves as the check on encoding, which is read back through it. Offsets
 * and prefix lengths are in bytes, while display widths are in columns.
 */
#include "qw/unicode.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Unicode, WhiteSpaceIsTheProperty) {
    // The false rows are near misses: U+001C, U+001F, U+180E, U+200B and U+FEFF are often taken
    // for blanks but lack the White_Space property.
    const std::vector<std::pair<char32_t, bool>> cases = {
        {U'\t', true},  {U'\n', true},   {U'\v', true},  {U'\f', true},   {U'\r', true},
        {U' ', true},   {0x85, true},    {0xA0, true},   {0x1680, true},  {0x2000, true},
        {0x200A, true}, {0x2028, true},  {0x2029, true}, {0x202F, true},  {0x205F, true},
        {0x3000, true}, {0x1C, false},   {0x1F, false},  {0x200B, false}, {0xFEFF, false},
        {U'a', false},  {0x180E, false},
    };
    for (const auto& [c, expected] : cases) {
        // The cast prints the code point as a hexadecimal number, so a failure on U+0085 shows 85.
        EXPECT_EQ(qw::is_white_space(c), expected) << std::hex << static_cast<unsigned>(c);
    }
}

TEST(Unicode, Alphanumeric) {
    // U+0345 is a combining mark, yet it has the Alphabetic property and so must pass.
    const std::vector<std::pair<char32_t, bool>> cases = {
        {U'a', true},  {U'Z', true},  {U'7', true},  {U'é', true},   {U'ß', true},    {U'½', true},
        {U'Ⅻ', true},  {U'٣', true},  {U'日', true}, {0x0345, true}, {U'—', false},   {U'.', false},
        {U'*', false}, {U'’', false}, {U' ', false}, {U'_', false},  {0xFFFD, false},
    };
    for (const auto& [c, expected] : cases) {
        EXPECT_EQ(qw::is_alphanumeric(c), expected) << std::hex << static_cast<unsigned>(c);
    }
    // ½ counts as alphanumeric through its numeric side alone.
    EXPECT_TRUE(qw::is_numeric(U'½'));
    EXPECT_FALSE(qw::is_alphabetic(U'½'));
}

TEST(Unicode, StrictDecoding) {
    struct Case {
        std::string bytes;
        char32_t cp;
        std::size_t len;  // 0: not well formed
    };
    // Read loosely, the surrogate row would give U+D800 and the row above the limit 0x110000; both
    // must be refused, not replaced.
    const std::vector<Case> cases = {
        {"a", U'a', 1},
        {"\xC3\xA9", U'é', 2},
        {"\xE2\x80\x94", U'—', 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
        {"\xC0\x80", 0, 0},          // overlong
        {"\xE0\x80\x80", 0, 0},      // overlong
        {"\xED\xA0\x80", 0, 0},      // surrogate
        {"\xF4\x90\x80\x80", 0, 0},  // above U+10FFFF
        {"\xE9", 0, 0},
        {"\xE2\x80", 0, 0},  // cut short
        {"\x80", 0, 0},
        {"\xFF", 0, 0},
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        const auto got = qw::decode_utf8_strict(c.bytes);
        if (c.len == 0) {
            EXPECT_FALSE(got.has_value()) << c.bytes;
        } else {
            // ASSERT leaves the test here, because the next lines dereference the optional.
            ASSERT_TRUE(got.has_value()) << c.bytes;
            EXPECT_EQ(got->code_point, c.cp);
            EXPECT_EQ(got->bytes, c.len);
        }
    }
}

TEST(Unicode, EncodeAndBoundaries) {
    // One code point for each encoded length, 1 to 4 bytes.
    for (char32_t cp : {U'a', U'é', U'—', char32_t(0x1F600)}) {
        std::string s;
        qw::append_utf8(s, cp);
        const auto back = qw::decode_utf8_strict(s);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->code_point, cp);
        EXPECT_EQ(back->bytes, s.size());
    }
    std::string bad;
    // A lone surrogate can't be encoded, so U+FFFD is written in its place.
    qw::append_utf8(bad, 0xD800);
    EXPECT_EQ(bad, "\xEF\xBF\xBD");

    const std::string text = "aé—";  // 1 + 2 + 3 bytes
    // Index 6, the end of the text, is a boundary; index 7, past it, is not.
    const std::vector<bool> boundary = {true, true, false, true, false, false, true, false};
    for (std::size_t i = 0; i < boundary.size(); ++i) {
        EXPECT_EQ(qw::is_char_boundary(text, i), boundary[i]) << i;
    }
    EXPECT_EQ(qw::next_char_boundary(text, 1), 3u);
    EXPECT_EQ(qw::next_char_boundary(text, 3), 6u);
    // At either end the search stays put instead of leaving the text.
    EXPECT_EQ(qw::next_char_boundary(text, 6), 6u);
    EXPECT_EQ(qw::prev_char_boundary(text, 6), 3u);
    EXPECT_EQ(qw::prev_char_boundary(text, 3), 1u);
    EXPECT_EQ(qw::prev_char_boundary(text, 0), 0u);
    EXPECT_EQ(qw::char_count(text), 3u);
    // E9 announces three bytes but x can't continue it, so the stray byte counts as one character
    // and x as another.
    EXPECT_EQ(qw::char_count("\xE9x"), 2u);
}

TEST(Unicode, Trim) {
    // Only the ends are trimmed, and U+001C stops the trimming because it isn't White_Space.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},    {"  a b  ", "a b"}, {"\u00A0\u3000x\t\r\n", "x"}, {" \u001C ", "\u001C"},
        {"   ", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(qw::trim_white_space(in), out) << in;
}

}  // namespace

namespace {

TEST(Unicode, DisplayWidthCountsClusters) {
    // Width belongs to the whole cluster: the family's three emoji take 2 columns together, not 6.
    const std::vector<std::pair<std::string, std::size_t>> cases = {
        {"\u2764\uFE0F", 2},                                // heart with emoji presentation
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467", 2},  // a ZWJ family
        {"\U0001F44D\U0001F3FB", 2},                        // thumbs up, light skin tone
        {"a\r\nb", 2},                                      // CR LF is one cluster of width 0
        {"\uE000", 1},                                      // private use
        {"\u4E2D", 2},                                      // a wide ideograph
        {"", 0},
        {"e\u0301", 1},  // a combining accent adds nothing
        {"\xFF", 1},     // a stray byte reads as U+FFFD
    };
    for (const auto& [text, width] : cases) EXPECT_EQ(qw::display_width(text), width) << text;
}

TEST(Unicode, DisplayWidthPrefixKeepsClustersWhole) {
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    EXPECT_EQ(qw::display_width_prefix("abc", 2), 2u);
    // Two ideographs fill 4 of the 5 columns and a third would need 6, so the answer is 2 × 3
    // bytes.
    EXPECT_EQ(qw::display_width_prefix("\u4E00\u4E01\u4E02", 5), 6u);  // two ideographs
    EXPECT_EQ(qw::display_width_prefix("a" + family, 2), 1u);          // the family needs 2
    // 1 + 2 columns fit exactly, so all 18 bytes of the family are included.
    EXPECT_EQ(qw::display_width_prefix("a" + family, 3), 1 + family.size());
    EXPECT_EQ(qw::display_width_prefix("abc", 0), 0u);
}

}  // namespace
