/*
 * Checks the decisions made before the window appears: how the command line is split, what two
 * text settings mean, and which App the program starts with. StartArguments links the two halves,
 * since parse_arguments produces it and first_app consumes it. The first_app tests use folders
 * supplied by test::TestHome and look at both the returned App and the disk, because a refused
 * path must leave no trace there.
 */
#include "qw/start_up.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "qw/app.hpp"
#include "test_home.hpp"

namespace qw {
namespace {

// One command line, without the program's own name, and what it should be read as: the updated
// mark, the place, then the path.
struct ArgumentCase {
    std::vector<std::string> args;
    StartArguments expected;
};

TEST(StartArguments, ReadsTheUpdatedMarkThePlaceAndThePath) {
    // Options are read in a fixed order, the mark first and then "--place" with its value. What
    // follows them is the path, even if it looks like an option, and later arguments are ignored.
    const std::vector<ArgumentCase> cases = {
        {{}, {}},
        {{"--updated"}, {true, std::nullopt, std::nullopt}},
        // "--place" as the last argument is no option: it is the path.
        {{"--place"}, {false, std::nullopt, "--place"}},
        {{"--place", "writing:3:4", "/w/Storm.qw"}, {false, "writing:3:4", "/w/Storm.qw"}},
        {{"--updated", "--place", "menu", "/w/Storm.qw"}, {true, "menu", "/w/Storm.qw"}},
        // "--updated" counts only as the first argument.
        {{"/w/Storm.qw", "--updated"}, {false, std::nullopt, "/w/Storm.qw"}},
        {{"--place", "menu", "--updated"}, {false, "menu", "--updated"}},
        {{"a.qw", "b.qw"}, {false, std::nullopt, "a.qw"}},
    };
    for (const ArgumentCase& c : cases) {
        EXPECT_EQ(parse_arguments(c.args), c.expected) << ::testing::PrintToString(c.args);
    }
}

TEST(StartArguments, LettersPeriodIsAWholeNumberAboveZero) {
    // A plus sign is accepted. The largest 64-bit value passes and the next number gives none, so
    // overflow can't turn into a small period.
    EXPECT_EQ(letters_period("+30"), 30u);
    EXPECT_EQ(letters_period("30"), 30u);
    EXPECT_EQ(letters_period("18446744073709551615"), 18446744073709551615u);
    for (const char* bad : {"", "0", "-5", "30s", "+", "18446744073709551616", " 3"})
        EXPECT_EQ(letters_period(bad), std::nullopt) << bad;
    EXPECT_EQ(letters_period(nullptr), std::nullopt);
}

// The setting is compared as text, so "01" doesn't count as 1. A missing setting leaves the splash
// on.
TEST(StartArguments, SplashShowsUnlessUpdatedOrExactlyOne) {
    EXPECT_TRUE(splash_wanted(false, nullptr));
    EXPECT_FALSE(splash_wanted(false, "1"));
    EXPECT_TRUE(splash_wanted(false, "yes"));
    EXPECT_TRUE(splash_wanted(false, "01"));
    EXPECT_FALSE(splash_wanted(true, nullptr));
}

class FirstAppTest : public test::TestHome {};

// Nothing at the path is no error for a piece: the app opens in the editor with the path already
// set.
TEST_F(FirstAppTest, AMissingPieceOpensNewAndEmpty) {
    const App app = first_app({false, std::nullopt, (writing / "Storm.qw").string()});
    EXPECT_FALSE(app.is_home);
    ASSERT_TRUE(app.path);
    EXPECT_EQ(app.path->filename(), "Storm.qw");
}

TEST_F(FirstAppTest, AStartPathThatDoesNotOpenGivesTheStartScreenAndWhy) {
    // A folder with a piece's name exists but can't be read as a file, so this takes the failing
    // road rather than the one for a new piece.
    std::filesystem::create_directories(root / "Drafts.qw");
    const App app = first_app({false, std::nullopt, (root / "Drafts.qw").string()});
    EXPECT_TRUE(app.is_home);
    ASSERT_TRUE(app.status);
    EXPECT_TRUE(app.status->starts_with("Couldn't open “Drafts”: ")) << *app.status;
    // The system's error number is cut from the reason before it is shown.
    EXPECT_EQ(app.status->find(" (os error"), std::string::npos);
}

// Any other name that isn't there was meant to be a file that is: nothing is made under it.
TEST_F(FirstAppTest, AMissingFileThatIsNoPieceMakesNothing) {
    // Another ending, no ending, and another ending in capitals: being absent isn't enough to
    // start a new piece, the name must end as a piece's does.
    for (const char* name : {"Letter.docx", "Notes", "Script.FDX"}) {
        const std::filesystem::path named = home / name;
        const App app = first_app({false, std::nullopt, named.string()});
        EXPECT_TRUE(app.is_home) << name;
        ASSERT_TRUE(app.status) << name;
        EXPECT_EQ(*app.status,
                  fmt::format("Couldn't open “{}”: it isn't there", named.stem().string()));
        // Neither the file nor app.path may exist afterwards; a path left set would tie the start
        // screen to a file that isn't there.
        EXPECT_FALSE(std::filesystem::exists(named)) << name;
        EXPECT_FALSE(app.path) << name;
    }
    // A piece's own name still starts one, whatever its letters' case.
    const App piece = first_app({false, std::nullopt, (writing / "Storm.QW").string()});
    EXPECT_FALSE(piece.is_home);
}

}  // namespace
}  // namespace qw
