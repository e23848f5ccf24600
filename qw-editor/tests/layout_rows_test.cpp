// The rows of the flourish chooser, the "Page layout" menu's own rows, and the order of release
// names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qw/commands/settings_rows.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/settings_screens.hpp"
#include "qw/tools/flourishes.hpp"
#include "qw/tools/paths.hpp"

namespace qw {
namespace {

using T = Command::Tag;

// The ornaments take several bytes each in UTF-8, so padding counted in bytes would leave the
// descriptions out of line with the "none" row.
TEST(FlourishChoices, OneRowPerFlourishPaddedByCharacters) {
    const std::vector<MenuEntry> rows = flourish_choice_entries("none");
    struct Row {
        std::string label;
        std::size_t index;  // in the whole ornament table
    };
    const std::vector<Row> expected = {
        {"❦        a floral heart", 0}, {"☙   ❧    a pair of leaves", 1}, {"◆        a diamond", 2},
        {"⸻        a short rule", 5},   {"         none  ✓", 6},
    };
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].label, expected[i].label);
        // The command carries the place in the whole table, not the row number. Row 3 picks
        // ornament 5, because ornaments 3 and 4 have no row here.
        EXPECT_EQ(rows[i].command, Command::with_index(T::PickFlourish, expected[i].index));
        EXPECT_EQ(rows[i].help,
                  "Set beneath each chapter heading, with room to breathe. It goes in this book "
                  "and every book you start; each book can still choose its own here.");
        EXPECT_TRUE(rows[i].keys.empty() && rows[i].detail.empty() && rows[i].value.empty() &&
                    rows[i].section.empty());
    }
}

TEST(FlourishChoices, TheMarkFollowsTheGivenOrnament) {
    // Gathers the numbers of the ticked rows, so a second tick would show up as clearly as a
    // missing one.
    const auto marked = [](std::string_view current) {
        std::vector<std::size_t> out;
        const std::vector<MenuEntry> rows = flourish_choice_entries(current);
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].label.ends_with("  ✓")) out.push_back(i);
        return out;
    };
    // An empty name counts as "none", which is row 4.
    EXPECT_EQ(marked(""), std::vector<std::size_t>{4});
    EXPECT_EQ(marked("leaves"), std::vector<std::size_t>{1});
    // A name without a row here ticks nothing; it does not fall back to "none".
    EXPECT_TRUE(marked("dots").empty());
    EXPECT_TRUE(marked("nonsense").empty());

    const Menu menu = flourish_choices("rule");
    EXPECT_EQ(menu.title, "Flourish under chapter headings");
    // The selection counts rows, so the short rule is 3 here although it is 5 in the ornament
    // table.
    EXPECT_EQ(menu.selected, 3u);
    EXPECT_EQ(flourish_choices("dots").selected, 0u);
}

// The selection falls back to row 0 when nothing matches, but no row gets the tick. A selected row
// is therefore no proof that its preset is in use.
TEST(LayoutMenu, APresetOutsideTheNineSelectsTheFirstRow) {
    const Menu menu = layout_menu_entries("pocketletter", {});
    EXPECT_EQ(menu.selected, 0u);
    EXPECT_EQ(menu.entries.size(), 7u);
    for (const MenuEntry& row : menu.entries) EXPECT_FALSE(row.label.ends_with("  ✓"));
    EXPECT_TRUE(menu.empty_text.empty());
}

TEST(LayoutMenu, TouchesRowsOnlyForTheirInputs) {
    LayoutTouches none;
    // A value of false adds no row for drop caps.
    none.drop_caps = false;
    EXPECT_TRUE(layout_touches_entries(none).empty());

    LayoutTouches bare;
    // Even an ornament of "none" gets its row, which carries the command that moves on to the next
    // ornament.
    bare.break_ornament = Ornament{"none", "", "nothing, just space"};
    const std::vector<MenuEntry> rows = layout_touches_entries(bare);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].label, "Scene breaks");
    EXPECT_EQ(rows[0].value, "none");
    EXPECT_EQ(rows[0].command, Command::plain(T::NextBreakOrnament));
}

// A name that is no version sorts lowest, and a pre-release comes before its release. Numbers
// compare by value, so beta.2 comes before beta.11 and 1.2.0 before 1.10.0. Semantic Versioning
// leaves build metadata out of precedence; here it decides between versions that are otherwise
// equal.
TEST(VersionOrder, PrecedenceThenBuildMetadata) {
    const std::vector<std::string_view> ascending = {
        "notes",        "0.1.0",         "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
        "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0",       "1.0.0+a",       "1.0.0+b",
        "1.2.0",        "1.10.0",
    };
    for (std::size_t i = 0; i < ascending.size(); ++i) {
        EXPECT_EQ(version_order(ascending[i], ascending[i]), std::weak_ordering::equivalent)
            << ascending[i];
        // Compares each of the 66 pairs in both directions, so an order that holds only between
        // neighbours, or only one way round, fails.
        for (std::size_t j = i + 1; j < ascending.size(); ++j) {
            EXPECT_EQ(version_order(ascending[i], ascending[j]), std::weak_ordering::less)
                << ascending[i] << " < " << ascending[j];
            EXPECT_EQ(version_order(ascending[j], ascending[i]), std::weak_ordering::greater)
                << ascending[j] << " > " << ascending[i];
        }
    }
    // Two names that are not versions tie, whatever their letters.
    EXPECT_EQ(version_order("notes", "draft"), std::weak_ordering::equivalent);
    // Build numbers by value, then by their text, so that no two names tie.
    EXPECT_EQ(version_order("1.0.0+2", "1.0.0+10"), std::weak_ordering::less);
    // Both build numbers are 1 by value, so the text decides, and "01" sorts before "1".
    EXPECT_EQ(version_order("1.0.0+1", "1.0.0+01"), std::weak_ordering::greater);
    EXPECT_EQ(version_order("1.0.0+7", "1.0.0+a"), std::weak_ordering::less);
    // When one list of build parts begins the other, the shorter comes first.
    EXPECT_EQ(version_order("1.0.0+a", "1.0.0+a.1"), std::weak_ordering::less);
}

TEST(FolderName, TheLastNameElseTheDisplayName) {
    EXPECT_EQ(folder_name("/media/usb/Writing"), "Writing");
    EXPECT_EQ(folder_name("/media/usb/Writing/"), "Writing");
    // A closing "/." is dropped like a closing slash.
    EXPECT_EQ(folder_name("Writing/."), "Writing");
    // The root and a path ending in ".." have no last name to show, so the display name stands in.
    EXPECT_EQ(folder_name("/"), folder_display_name("/"));
    EXPECT_EQ(folder_name("/media/.."), folder_display_name("/media/.."));
}

}  // namespace
}  // namespace qw
