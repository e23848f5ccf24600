/*
 * Checks the calls that find structure in a line of plain text: scene-break marks, the grade of a
 * heading, and a single number word. Inputs are compared with expected results one by one, and a
 * mismatch prints the input. No state is shared between the tests.
 */
#include "qw/headings.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qw {
namespace {

TEST(SceneBreakLine, TellsMarksFromOtherLines) {
    struct Case {
        std::string line;
        bool expected;
    };
    const Case cases[] = {
        {"* * *", true},         {"#", true},         {"~ ❦ ~", true}, {"—*—", true},
        {". . . * . . .", true}, {" * ", true},       {"⁂", true},     {"⸻", true},
        {"- - -", false},        {"...", false},      {"", false},     {"* * * * text", false},
        {"*\t*", false},         {"*\u00A0*", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_scene_break_line(c.line), c.expected) << c.line;
}

TEST(SceneBreakLine, FortyBytesIsTooLong) {
    // Marks go in at even lengths and spaces at odd ones, so 39 bytes hold 20 asterisks and 19
    // spaces. One more space makes 40. A trailing space is accepted in " * ", so it is the length
    // that turns the line down.
    std::string line;
    while (line.size() < 39) line += line.size() % 2 == 0 ? '*' : ' ';
    ASSERT_EQ(line.size(), 39u);
    EXPECT_TRUE(is_scene_break_line(line));
    EXPECT_FALSE(is_scene_break_line(line + " "));
}

TEST(HeadingLine, ClassifiesPartsChaptersAndOtherLines) {
    struct Case {
        std::string line;
        int expected;
    };
    // 1 marks Book, Part and Volume lines, 2 chapters and lines such as Finale, 255 no heading.
    // The Prologue pair pins the length limit: 39 bytes pass, one letter more fails.
    const Case cases[] = {
        {"Chapter 12", 2},
        {"CHAPTER XII.", 2},
        {"Chapter Twelve: The Storm", 2},
        {"Epilogue: Twenty Years After the Floods", 2},
        {"Prologue: In Which Our Heroes Meet Agai", 2},
        {"Prologue: In Which Our Heroes Meet Again", 255},
        {"Book 3", 1},
        {"PART II", 1},
        {"Volume Twenty-One", 1},
        {"Chapter 1.5", 2},
        {"Chapter—4", 2},
        {"Part the Second", 255},
        {"Chapter", 255},
        {"Chapter the First", 255},
        {"Chapters 1-3", 255},
        {" Chapter 1", 255},
        {".Chapter 1", 255},
        {"Finale", 2},
        {"Chapter " + std::string(120, 'x'), 255},
        {"Once upon a time", 255},
    };
    for (const auto& c : cases) EXPECT_EQ(classify_heading_line(c.line), c.expected) << c.line;
}

TEST(HeadingNumber, FiguresRomanAndEnglishWords) {
    struct Case {
        std::string word;
        bool expected;
    };
    // Not only well-formed numbers pass: civil has nothing but Roman letters, and six-six joins
    // two small numbers. Sixteenth passes alone, but twenty-first does not.
    const Case cases[] = {
        {"7", true},        {"12", true},           {"007", true},           {"iv", true},
        {"XIV", true},      {"mcm", true},          {"civil", true},         {"Sixteenth", true},
        {"twenty", true},   {"thirty-three", true}, {"six-six", true},       {"Twenty-One", true},
        {"", false},        {"one-hundred", false}, {"twenty-first", false}, {"twenty-", false},
        {"hundred", false}, {"zero", false},        {"the", false},          {"1st", false},
        {"-", false},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_number(c.word), c.expected) << c.word;
}

}  // namespace
}  // namespace qw
