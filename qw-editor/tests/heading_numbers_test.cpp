/*
 * Checks how a chapter heading's number is found, raised, rewritten in another style and compared
 * across a whole piece. parse_heading_number gives the value, style, letter case and place of the
 * number; the rewriting tests expect the label, and where it applies the title, to survive around
 * the new number. Words reach 999 and figures the largest 64-bit value, and a result beyond either
 * is nullopt. The last test builds small documents and asks which numbering they follow.
 */
#include "qw/tools/heading_numbers.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "qw/tools/numbering.hpp"

namespace qw {
namespace {

using S = NumberStyle;

TEST(HeadingNumbers, ReadingANumber) {
    struct Case {
        std::string text;
        std::uint64_t value;
        NumberStyle style;
        // For words, 1 is all capitals, 2 all small letters and 0 anything else. Roman numerals
        // use 1 for capitals and 0 for small letters, and figures have 0.
        std::uint8_t letter_case;
        // Byte offsets with the end left out: in "Chapter Two" the number is 8 to 11. Punctuation
        // after it is not included.
        std::size_t start, end;
    };
    const Case cases[] = {
        {"Chapter Two", 2, S::Words, 0, 8, 11},
        {"CHAPTER XIX", 19, S::Roman, 1, 8, 11},
        {"chapter iv", 4, S::Roman, 0, 8, 10},
        {"Twenty-One.", 21, S::HyphenatedWords, 0, 0, 10},
        {"twenty one", 21, S::Words, 2, 0, 10},
        {"Chapter Three\u2014", 3, S::Words, 0, 8, 13},
        {"1984: Revisited", 1984, S::Figures, 0, 0, 4},
        {"I", 1, S::Roman, 1, 0, 1},
        {"MIX: A Story", 1009, S::Roman, 1, 0, 3},
        {"EPISODE mmxx", 2020, S::Roman, 0, 8, 12},
        {"Part 3: The Return", 3, S::Figures, 0, 5, 6},
        {"One Hundred and Five \u2013 Rain", 105, S::Words, 0, 0, 20},
        {"Book twelve - the end", 12, S::Words, 2, 5, 11},
        {"Chapter 18446744073709551615", UINT64_MAX, S::Figures, 0, 8, 28},
    };
    for (const Case& c : cases) {
        const auto n = parse_heading_number(c.text);
        ASSERT_TRUE(n) << c.text;
        EXPECT_EQ(n->value, c.value) << c.text;
        EXPECT_EQ(n->style, c.style) << c.text;
        EXPECT_EQ(n->letter_case, c.letter_case) << c.text;
        EXPECT_EQ(n->start, c.start) << c.text;
        EXPECT_EQ(n->end, c.end) << c.text;
    }

    // Titles that merely begin with a number word, numerals that aren't written right, and a
    // label followed by no number. "IV The Storm" reads as a title too: the numeral does not
    // end well.
    for (const char* text : {"Two Sisters", "1984 Revisited", "I Remember", "IIII", "IC",
                             "Twenty  One", "Part of Me, Chapter 3", "IV The Storm",
                             "123456789012345678901", "", "Chapter", "The End"}) {
        // The 21-digit figure does not fit 64 bits, and "Twenty  One" fails on its second blank.
        EXPECT_FALSE(parse_heading_number(text)) << text;
    }
}

// The next heading drops the title: "Chapter Nine: Storm" gives "Chapter Ten", whereas
// heading_with_number keeps ": Rain". At the largest 64-bit figure there is no next chapter, since
// adding one would wrap round to zero.
TEST(HeadingNumbers, TheNextChapter) {
    struct Case {
        std::string text;
        std::optional<std::string> next;
    };
    const Case cases[] = {
        {"Chapter Nine: Storm", "Chapter Ten"},
        {"Chapter 999", "Chapter 1000"},
        {"CHAPTER XIX", "CHAPTER XX"},
        {"chapter twenty-one", "chapter twenty-two"},
        {"Chapter Nine Hundred and Ninety-Nine", std::nullopt},
        {"Chapter 18446744073709551615", std::nullopt},
        {"A title", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(next_chapter_heading(c.text), c.next) << c.text;

    EXPECT_EQ(roman_numeral(4000), "MMMM");
    EXPECT_EQ(roman_numeral(1994), "MCMXCIV");
    EXPECT_EQ(roman_numeral(0), "");
    EXPECT_EQ(heading_with_number("Chapter Two: Rain", 7), "Chapter Seven: Rain");
    EXPECT_EQ(heading_with_number("Chapter Two", 1000), std::nullopt);
}

// The new number takes its letter case from the heading, so "CHAPTER 5" becomes "CHAPTER SIX" and
// "chapter five" becomes "chapter vi". An unknown style such as "stars", or none, keeps the
// heading's own style. Words are hyphenated when they replace a figure: 21 gives "twenty-one".
TEST(HeadingNumbers, WritingInANamedStyle) {
    struct Case {
        std::string text;
        std::optional<std::string_view> style;
        std::uint64_t value;
        std::optional<std::string> result;
    };
    const Case cases[] = {
        {"Chapter 5", "words", 6, "Chapter Six"},
        {"CHAPTER 5", "words", 6, "CHAPTER SIX"},
        {"chapter 5: Rain", "words", 21, "chapter twenty-one: Rain"},
        {"chapter v", "figures", 6, "chapter 6"},
        {"Chapter 5", "Roman", 6, "Chapter VI"},
        {"chapter v", "Roman", 6, "chapter vi"},
        {"Chapter Five", "Roman", 6, "Chapter VI"},
        {"chapter five", "Roman", 6, "chapter vi"},
        {"Chapter 5", "stars", 6, "Chapter 6"},
        {"Chapter Five", std::nullopt, 6, "Chapter Six"},
        {"Chapter 5", "words", 1000, std::nullopt},
        {"A title", "words", 6, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(heading_with_number_in_style(c.text, c.value, c.style), c.result)
            << c.text << " " << c.style.value_or("none");
    }
}

TEST(HeadingNumbers, LetterCaseAndTheWordTable) {
    EXPECT_EQ(word_case("\u00C9T\u00C9"), 1);  // ÉTÉ
    EXPECT_EQ(word_case("\u00E9t\u00E9"), 2);  // été
    EXPECT_EQ(word_case("\u00C9t\u00E9"), 0);  // Été
    EXPECT_EQ(word_case("CHAPTER "), 1);
    EXPECT_EQ(word_case("\u00AA"), 2);  // ª, from code point 170 on by its property
    // Empty text counts as capitals, and the blank in "CHAPTER " does not make it mixed.
    EXPECT_EQ(word_case(""), 1);

    const auto& words = number_words_map();
    // The keys use blanks and no hyphens, as in "forty two", and zero has no entry.
    EXPECT_EQ(words.size(), 999u);
    EXPECT_EQ(words.at("one hundred and five"), 105u);
    EXPECT_EQ(words.at("forty two"), 42u);
    EXPECT_FALSE(words.contains("zero"));
    EXPECT_EQ(&words, &number_words_map());  // built once
}

// Mode 0 is one count through the whole piece, or no numbered chapters; 1 is a count that starts
// again at one in each part; 2 is neither. "1, 2, 5" gives 2 for its gap, and "Part, 2, 3, Part,
// 1, 2" because the first part starts at two. Two parts in a row do no harm. The values are
// compared, not the styles, so "Three" follows "2".
TEST(HeadingNumbers, HowAPieceNumbersItsChapters) {
    using K = ParagraphKind;
    const auto doc = [](std::vector<std::pair<K, std::string>> ps) {
        Document d;
        for (auto& [kind, text] : ps) d.paragraphs.push_back(Paragraph::make(kind, text));
        return d;
    };
    const auto chapter = [](std::string n) { return std::pair{K::Chapter, "Chapter " + n}; };
    // The body text ends in a figure to show that only chapter headings are counted.
    const std::pair<K, std::string> part{K::Part, "Part"}, text{K::Body, "Text 9"};
    struct Case {
        std::string name;
        Document d;
        std::uint8_t mode;
    };
    const Case cases[] = {
        {"1, 2, 3", doc({chapter("1"), text, chapter("2"), chapter("Three")}), 0},
        {"none", doc({text, {K::Chapter, "Prologue"}}), 0},
        {"Part, 1, 2, Part, 1, 2",
         doc({part, chapter("1"), chapter("2"), part, chapter("One"), chapter("2")}), 1},
        {"1, 2, Part, Part, 1, 2",
         doc({chapter("1"), chapter("2"), part, part, chapter("I"), chapter("2")}), 1},
        {"Part, 2, 3, Part, 1, 2",
         doc({part, chapter("2"), chapter("3"), part, chapter("1"), chapter("2")}), 2},
        {"1, 2, 5", doc({chapter("1"), chapter("2"), chapter("5")}), 2},
        {"Part, 1, 3, Part, 1, 3",
         doc({part, chapter("1"), chapter("3"), part, chapter("1"), chapter("3")}), 2},
    };
    for (const Case& c : cases) EXPECT_EQ(chapter_numbering_mode(c.d), c.mode) << c.name;
}

}  // namespace
}  // namespace qw
