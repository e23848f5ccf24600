/*
 * Checks small helpers one at a time with fixed inputs: wording for desktop and terminal, the
 * quote of the day, version numbers, searches in menus and the choice of folders. The wording
 * depends on a desktop switch shared by the whole process, which DesktopMode sets for a scope. The
 * folder helpers are run on real files in a test home.
 */
#include "qw/edit/utilities.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "qw/unicode.hpp"
#include "qw/view/help_tables.hpp"
#include "test_home.hpp"

namespace qw {
namespace {

namespace fs = std::filesystem;

// Puts the desktop switch back as the test found it.
struct DesktopMode {
    // The old value is read in the initialiser list, before the body changes the switch; the other
    // way round the destructor would restore the new value.
    explicit DesktopMode(bool on) : was(desktop_mode()) { set_desktop_mode(on); }
    ~DesktopMode() { set_desktop_mode(was); }
    bool was;
};

TEST(Utilities, ErrorTextDropsTheOsErrorNumber) {
    EXPECT_EQ(error_text("No such file or directory (os error 2)"), "No such file or directory");
    EXPECT_EQ(error_text("Permission denied"), "Permission denied");
    EXPECT_EQ(os_str_to_string(std::nullopt, "none"), "none");
    // The literal is split because a hex escape takes in every hex digit after it, and b is one.
    // The byte FF can't occur in UTF-8, so it turns into U+FFFD and its neighbours stay.
    EXPECT_EQ(os_str_to_string(std::string_view("a\xFF"
                                                "b"),
                               "none"),
              "a\uFFFDb");
}

TEST(Utilities, DesktopWording) {
    const std::pair<std::string_view, std::string_view> list[] = {{"Ctrl+Enter", "New chapter"},
                                                                  {"Ctrl+S", "Save"}};
    {
        DesktopMode on(true);
        const auto labels = shortcut_labels(list);
        EXPECT_EQ(labels[0].first, "Ctrl+Enter");
        // The clause on terminals goes but its sentence keeps the full stop, and the sentence on
        // Android goes whole.
        EXPECT_EQ(desktop_text("Notes; in a terminal, it goes beside your writing. Updates come "
                               "by themselves. On Android, Android asks once to let Quenwick "
                               "install them."),
                  "Notes. Updates come by themselves.");
    }
    // The first DesktopMode has ended with its block, so the two don't overlap. Without the
    // desktop, Ctrl+Enter is shown as Alt+N, and Ctrl+S stays.
    DesktopMode off(false);
    const auto labels = shortcut_labels(list);
    EXPECT_EQ(labels[0], (std::pair<std::string, std::string>{"Alt+N", "New chapter"}));
    EXPECT_EQ(labels[1].first, "Ctrl+S");
    EXPECT_EQ(desktop_text("a; in a terminal, it goes beside your writing"),
              "a; in a terminal, it goes beside your writing");
}

TEST(Utilities, QuoteOfTheDayChangesDailyRoundTwelve) {
    const std::int64_t day = 86400;
    // One minute into day 20000. Adding day - 120 gives second 86,340 of the same day, a minute
    // before midnight, so the quote must hold; a full day more must change it.
    const std::int64_t morning = 20000 * day + 60;
    EXPECT_EQ(quote_of_the_day(morning).text, quote_of_the_day(morning + day - 120).text);
    EXPECT_NE(quote_of_the_day(morning).text, quote_of_the_day(morning + day).text);
    EXPECT_EQ(quote_of_the_day(morning).text, quote_of_the_day(morning + 12 * day).text);
    // A time before 1970 gives the quote of day 0, not a negative place in the list.
    EXPECT_EQ(quote_of_the_day(-5).text, quote_of_the_day(0).text);
    for (int i = 0; i < 12; ++i) EXPECT_FALSE(quote_of_the_day(i * day).attribution.empty());
}

TEST(Utilities, SemanticVersions) {
    const std::pair<std::string_view, bool> cases[] = {
        {"1.29.1", true},
        {"0.0.0", true},
        {"2.0.0-rc.1", true},
        {"1.0.0+build.5", true},
        {"1.0.0-a-b.7+x", true},
        {"1.2", false},
        {"01.2.3", false},
        {"1.2.3.4", false},
        {"v1.2.3", false},
        {"1.2.3-", false},
        {"1.2.3-01", false},
        {"1.+2.3", false},
        {"", false},
        {"1..3", false},
    };
    // The refused ones have a missing, extra or empty part, a leading zero (also in a numeric
    // pre-release part), a leading v or a sign. The sign matters because some number parsers
    // accept +2.
    for (const auto& [text, ok] : cases)
        EXPECT_EQ(parse_semantic_version(text).has_value(), ok) << text;

    // Neighbours are compared, so the list must stay in rising order. Numeric parts compare as
    // numbers, beta.2 before beta.11, and come before words, alpha.1 before alpha.beta; a release
    // follows its own pre-releases.
    const std::string_view ordered[] = {"1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta",
                                        "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",
                                        "1.0.0",        "1.0.1",         "1.10.0",
                                        "10.0.0"};
    for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
        EXPECT_TRUE(compare_versions(*parse_semantic_version(ordered[i]),
                                     *parse_semantic_version(ordered[i + 1])) < 0)
            << ordered[i];
    }
    EXPECT_TRUE(compare_versions(*parse_semantic_version("1.0.0+a"),
                                 *parse_semantic_version("1.0.0")) == 0);
    // The build identifiers are kept: equal in precedence, yet not the same version.
    const SemanticVersion built = *parse_semantic_version("1.0.0-rc.1+exp.sha.5114f85");
    EXPECT_EQ(built.pre, (std::vector<std::string>{"rc", "1"}));
    EXPECT_EQ(built.build, (std::vector<std::string>{"exp", "sha", "5114f85"}));
    EXPECT_NE(*parse_semantic_version("1.0.0+a"), *parse_semantic_version("1.0.0"));
    EXPECT_EQ(*parse_semantic_version("1.0.0+a"), *parse_semantic_version("1.0.0+a"));
}

TEST(Utilities, ReleasesBetweenTwoVersions) {
    const std::vector<ReleaseEntry> list = {{"1.3.0", "", ""},
                                            {"1.1.0", "", ""},
                                            {"1.2.0", "", ""},
                                            {"1.0.0", "", ""},
                                            {"2.0.0", "", ""}};
    std::vector<std::string> got;
    // The older version is left out and the newer one included, and the result is in rising order
    // although the list isn't.
    for (const ReleaseEntry& r : releases_between("1.0.0", "1.3.0", list)) got.push_back(r.version);
    EXPECT_EQ(got, (std::vector<std::string>{"1.1.0", "1.2.0", "1.3.0"}));
    EXPECT_TRUE(releases_between("not a version", "1.3.0", list).empty());
    EXPECT_TRUE(releases_between("1.0.0", "", list).empty());
}

TEST(Utilities, ListSearches) {
    std::vector<MenuEntry> menu = {
        MenuEntry("  \u2039 Back", "", Command::plain(Command::Tag::Undo)),
        MenuEntry("", "", Command::plain(Command::Tag::Undo)),  // a separator
        MenuEntry("Help", "", Command::plain(Command::Tag::Help)),
        MenuEntry("Look for updates", "", Command::plain(Command::Tag::LookForUpdates)),
        MenuEntry("Bold", "", Command::plain(Command::Tag::Bold)),
    };
    EXPECT_EQ(position_of_menu_command(menu), 2u);
    EXPECT_EQ(position_of_menu_command_in_list(menu), 3u);
    // The numbers are a start row and the first and last offset from it. Start 2 with offsets 1 to
    // 3 tries rows 3, 4 and, past the end of five, 0, where Back is; with 2 as the last offset it
    // stops at row 4 and finds nothing.
    EXPECT_EQ(find_in_range(menu, 2, 1, 4, "b"), 4u);   // from the row after the third on
    EXPECT_EQ(find_in_range(menu, 2, 1, 3, "ba"), 0u);  // wrapping round, "‹" skipped
    EXPECT_EQ(find_in_range(menu, 2, 1, 2, "ba"), std::nullopt);
    EXPECT_EQ(find_in_range({}, 0, 0, 3, "a"), std::nullopt);

    std::vector<MenuEntry> rows = {
        MenuEntry("Notes", "", Command::plain(Command::Tag::Undo)),
        MenuEntry(" Novel ", "", Command::with_index(Command::Tag::OpenFile, 0)),
        MenuEntry("notes two", "", Command::with_index(Command::Tag::OpenFile, 1)),
    };
    // Row 0 also begins with "no", but it doesn't open a file and is passed over. Case and the
    // spaces round Novel don't count.
    EXPECT_EQ(next_in_cycle(rows, 0, 0, 3, "no"), 1u);
    EXPECT_EQ(next_in_cycle(rows, 1, 1, 3, "no"), 2u);
    EXPECT_EQ(next_in_cycle(rows, 1, 1, 3, "notes"), 2u);
    EXPECT_EQ(position_of_key({{"a", "1"}, {"b", "2"}}, "b"), 1u);
    EXPECT_EQ(position_of_text_size("larger", {"smallest", "smaller", "normal", "larger"}), 3u);
    // Both ends belong to the range: 2 + 3 + 4 = 9.
    EXPECT_EQ(count_in_range(2, 4, [](std::size_t i) { return std::uint64_t{i}; }), 9u);
    EXPECT_EQ(first_non_blank_page(
                  0, 3, [](std::size_t i) { return i < 2 ? std::string("A blank page") : "Text"; }),
              2u);
    const std::pair<std::string, std::size_t> ranked[] = {{"a", 3}, {"b", 1}, {"c", 1}};
    // b and c share the lowest rank, and the first of them wins.
    EXPECT_EQ(lowest_rank(ranked), 1u);
}

TEST(Utilities, LettersAndKinds) {
    // The prefix has to stand at the start, so "xpost:" goes with the rest.
    auto [posted, rest] =
        partition_letters({{"post:1", {}}, {"local", {}}, {"post:2", {}}, {"xpost:", {}}});
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[1].id, "post:2");
    EXPECT_EQ(rest.size(), 2u);
    EXPECT_TRUE(names_contain_kind({"Body", "Quote"}, ParagraphKind::BlockQuote));
    EXPECT_TRUE(names_contain_kind({"Body"}, ParagraphKind::Body));
    EXPECT_FALSE(names_contain_kind({"Chapter"}, ParagraphKind::Part));
    EXPECT_EQ(piece_kind_help(*Preset::by_name("a4-manuscript")).title, "Writing a novel");
    EXPECT_NE(piece_kind_help(*Preset::by_name("bbc-screenplay")).title, "Writing a novel");
    EXPECT_EQ(to_upper("stra\u00DFe"), "STRASSE");
}

class UtilityFolders : public test::TestHome {};

TEST_F(UtilityFolders, VisibleFolderEntries) {
    for (const char* name : {"usb", ".hidden", "_private", "com.apple.timemachine"})
        fs::create_directories(root / "media" / name);
    test::write_file(root / "media" / "file", "x");
    std::vector<std::string> offered;
    for (const auto& entry : fs::directory_iterator(root / "media"))
        if (auto path = visible_folder_entry(entry)) offered.push_back(path->filename());
    EXPECT_EQ(offered, (std::vector<std::string>{"usb"}));
    EXPECT_TRUE(path_with_modified_time(root / "media" / "file"));
    EXPECT_FALSE(path_with_modified_time(root / "missing"));
}

TEST_F(UtilityFolders, FirstWritableFolder) {
    const fs::path locked = root / "locked";
    fs::create_directories(locked);
    ::chmod(locked.c_str(), 0500);
    // Root may write whatever the mode says, so a folder with mode 0500 refuses only other users
    // and the check below is left out for root.
    const bool root_user = ::geteuid() == 0;
    // A missing folder is made and taken; one that can't be made (under a file) is passed over.
    EXPECT_EQ(first_writable_folder(root / "missing", home), root / "missing");
    EXPECT_TRUE(fs::is_directory(root / "missing"));
    test::write_file(root / "a file", "x");
    EXPECT_EQ(first_writable_folder(root / "a file" / "below", home), home);
    if (!root_user) {
        EXPECT_EQ(first_writable_folder(locked, std::nullopt), std::nullopt);
    }
    EXPECT_EQ(first_writable_folder(std::nullopt, std::nullopt), std::nullopt);
    // The test for writing creates a file in the folder, and it must not leave it behind.
    EXPECT_FALSE(fs::exists(home / ".quenwick-can-write"));
    // A file of the probe's name that was already there stays.
    test::write_file(home / ".quenwick-can-write", "mine");
    EXPECT_EQ(first_writable_folder(home, std::nullopt), home);
    EXPECT_EQ(test::read_file(home / ".quenwick-can-write"), "mine");
    ::chmod(locked.c_str(), 0700);
}

}  // namespace
}  // namespace qw
