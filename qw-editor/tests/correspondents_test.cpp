// Whose copy this is, from the "letters" flag and the writer's name.
#include "qw/letters/correspondents.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qw {
namespace {

// The order of the rows matters beyond fetching: the next test expects Corran's row at index 0 and
// Ilvane's at 1. The size is asserted first so that the indexing below stays in range.
TEST(Correspondents, TableInFetchOrder) {
    ASSERT_EQ(CORRESPONDENTS.size(), 2u);
    EXPECT_EQ(CORRESPONDENTS[0].name, "Corran");
    EXPECT_EQ(CORRESPONDENTS[0].id, "corran");
    EXPECT_EQ(CORRESPONDENTS[0].pronoun, "He");
    EXPECT_EQ(CORRESPONDENTS[1].name, "Ilvane");
    EXPECT_EQ(CORRESPONDENTS[1].id, "ilvane");
    EXPECT_EQ(CORRESPONDENTS[1].pronoun, "She");
}

// The flag has to be on, and then the first word of the name decides, ignoring case and leading
// white space, no-break and em spaces included. "Corran-Smith" and "Corranx" fail because the
// whole word must match. Without a name only "letters:corran" settles it; "letters:ilvane" does
// not.
TEST(Correspondents, WhoseCopyFromFlagAndName) {
    struct Case {
        const char* flags;  // null: unset
        std::optional<std::string> author;
        bool corran;
        bool correspondent;
    };
    const Case cases[] = {
        {nullptr, "Corran Smith", false, false},
        {"letters", "  CORRAN smith", true, true},
        {"letters", "Corran-Smith", false, false},
        {"letters", "Corranx", false, false},
        {"letters", "Ilvane Rose", false, true},
        {"letters:corran", std::nullopt, true, true},
        {"letters:Corran", "Ilvane Rose", false, true},
        {"letters:Corran", "Corran", true, true},  // the name still decides
        {"letters:ilvane", "Ann Test", false, false},
        {"letters:ilvane", std::nullopt, false, false},
        {"letters", "Corran\u00A0Smith", true, true},
        {"letters", "\u2003ilvane\tRose", false, true},
        {"letters", std::nullopt, false, false},
        {"letters", "   ", false, false},
        {"lock", "Ilvane", false, false},
    };
    for (const Case& c : cases) {
        // The variable changes from row to row within one process, so an answer remembered from an
        // earlier call would fail here.
        if (c.flags)
            ::setenv("QW_FLAGS", c.flags, 1);
        else
            ::unsetenv("QW_FLAGS");
        // A std::string can't be built from a null pointer, hence the substitute text for an unset
        // flag.
        const std::string label =
            std::string(c.flags ? c.flags : "(unset)") + " / " + c.author.value_or("(none)");
        EXPECT_EQ(copy_is_corran(c.author), c.corran) << label;
        EXPECT_EQ(copy_is_correspondent(c.author), c.correspondent) << label;
        const Correspondent& own = own_correspondent(c.author);
        const Correspondent& other = other_correspondent(c.author);
        // Ilvane is also the fallback: a copy that belongs to neither, such as Ann Test's, still
        // gets her row as its own and Corran's as the other.
        EXPECT_EQ(own.id, c.corran ? "corran" : "ilvane") << label;
        EXPECT_EQ(other.id, c.corran ? "ilvane" : "corran") << label;
        EXPECT_EQ(other_correspondent_name(c.author), other.name) << label;
        // Rows are handed out from the one table.
        EXPECT_EQ(&own, &CORRESPONDENTS[c.corran ? 0 : 1]) << label;
    }
    ::unsetenv("QW_FLAGS");
}

// É is the bytes C3 89 and é is C3 A9, so they differ under folding that touches only A to Z. A
// missing or empty name has no first word and matches nothing.
TEST(Correspondents, FirstWordFoldsAsciiOnly) {
    EXPECT_TRUE(first_word_is("CoRrAn and more", "corran"));
    EXPECT_FALSE(first_word_is("ÉLISE", "élise"));  // letters outside ASCII compare exactly
    EXPECT_TRUE(first_word_is("élise", "élise"));
    EXPECT_FALSE(first_word_is(std::nullopt, "corran"));
    EXPECT_FALSE(first_word_is("", "corran"));
}

}  // namespace
}  // namespace qw
