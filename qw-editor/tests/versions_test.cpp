/*
 * Checks how earlier versions of a piece are stored and thinned out. keep_save_version and
 * keep_version write into the folder that versions_dir derives from the piece's path,
 * list_versions reads that folder back newest first, taking time and word count from the file
 * names, and thin_versions and copy_versions work on the same names. The thinning rule is also
 * tested by itself: versions_to_thin gets a list and the present time as arguments, so those
 * results don't depend on the clock.
 */
#include "qw/storage/versions.hpp"

#include <fmt/format.h>

#include <regex>

#include "qw/storage/labels.hpp"
#include "test_home.hpp"

namespace fs = std::filesystem;

namespace qw {
namespace {

using test::read_file;
using test::write_file;

class Versions : public test::TestHome {
  protected:
    fs::path piece() const { return writing / "Chapter one.qw"; }
    fs::path dir() const { return *versions_dir(piece()); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : list_versions(piece())) out.push_back(e.path.filename().string());
        return out;
    }
    Settings settings;
    SaveOptions keep{.keep_version = true};
};

TEST_F(Versions, FolderNamedByStemAndPathHash) {
    auto d = versions_dir(piece());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->parent_path(), data / "versions");
    EXPECT_TRUE(std::regex_match(d->filename().string(), std::regex("Chapter one-[0-9a-f]{8}")));
    EXPECT_NE(versions_dir(root / "elsewhere" / "Chapter one.qw"), d);
    EXPECT_EQ(
        versions_dir(writing / "x" / ".." / "Chapter one.qw")->filename().string().substr(0, 12),
        "Chapter one-");
    ::unsetenv("QW_DATA_DIR");
    ::unsetenv("HOME");
    // With neither variable set there is no data folder, so nothing is kept and the list is empty,
    // without an error.
    EXPECT_EQ(versions_dir(piece()), std::nullopt);
    EXPECT_FALSE(keep_save_version(piece(), "text", settings, keep));
    EXPECT_TRUE(list_versions(piece()).empty());
}

TEST_F(Versions, SavingTheSameTextKeepsOneVersion) {
    EXPECT_TRUE(keep_save_version(piece(), "One two.\n", settings, keep));
    // Line ends and a missing final one don't make a new text.
    EXPECT_FALSE(keep_save_version(piece(), "One two.\n", settings, keep));
    EXPECT_FALSE(keep_save_version(piece(), "One two.\r\n", settings, keep));
    EXPECT_FALSE(keep_save_version(piece(), "One two.", settings, keep));
    ASSERT_EQ(names().size(), 1u);
    EXPECT_TRUE(std::regex_match(names()[0], std::regex("[0-9]+-2w\\.qw")));
    EXPECT_EQ(read_file(list_versions(piece())[0].path), "One two.\n");

    // Two ways to keep nothing: the save doesn't ask for it, or the setting allows 0 versions.
    EXPECT_FALSE(keep_save_version(piece(), "Other.", settings, SaveOptions{}));
    settings.versions = 0;
    EXPECT_FALSE(keep_save_version(piece(), "Other.", settings, keep));
    EXPECT_EQ(names().size(), 1u);
}

TEST_F(Versions, TwoInOneSecondGetConsecutiveNumbers) {
    ASSERT_TRUE(keep_save_version(piece(), "a", settings, keep));
    ASSERT_TRUE(keep_save_version(piece(), "b", settings, keep));
    ASSERT_TRUE(keep_version(piece(), "c"));
    auto list = list_versions(piece());
    ASSERT_EQ(list.size(), 3u);
    // Fast enough to share a second: the numbers still differ by one each.
    EXPECT_EQ(list[0].seconds, list[1].seconds + 1);
    EXPECT_EQ(list[1].seconds, list[2].seconds + 1);
    EXPECT_TRUE(list[0].path.native().ends_with("-kept.qw"));
}

TEST_F(Versions, EntriesFromNames) {
    fs::create_directories(dir());
    write_file(dir() / "notes.qw", "Three words here");
    // A number is read, but abc isn't a word count, so the words are counted in the text instead.
    write_file(dir() / "123-abc.qw", "Two words");
    // A plus sign and a repeated -kept still parse; the count is 42 from the name, not 1 from the
    // text.
    write_file(dir() / "+1735862400-42w-kept-kept.qw", "ignored");
    write_file(dir() / "unsaved.recovery", "x");
    write_file(dir() / "9-1w.qw.writing", "x");
    auto list = list_versions(piece());
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].path.filename(), "notes.qw");  // by name bytes, reversed
    EXPECT_EQ(list[0].seconds, 0u);
    EXPECT_EQ(list[0].words, 3u);
    EXPECT_EQ(list[1].seconds, 123u);
    EXPECT_EQ(list[1].words, 2u);
    EXPECT_EQ(list[2].seconds, 1735862400u);
    EXPECT_EQ(list[2].words, 42u);
    EXPECT_EQ(list[2].label, format_date_time(1735862400, local_utc_offset()));
}

TEST_F(Versions, KeepVersionLooksAtTheFiveNewest) {
    fs::create_directories(dir());
    // The names run from 100 to 105, so the five newest hold text 5 down to text 1, and text 0
    // falls outside.
    for (int i = 0; i < 6; ++i)
        write_file(dir() / fmt::format("10{}-1w.qw", i), fmt::format("text {}", i));
    EXPECT_TRUE(keep_version(piece(), "text 1"));  // fifth newest
    EXPECT_EQ(names().size(), 6u);
    EXPECT_TRUE(keep_version(piece(), "text 0"));  // only the sixth: written again
    EXPECT_EQ(names().size(), 7u);
    EXPECT_TRUE(names()[0].ends_with("-kept.qw"));
    EXPECT_EQ(read_file(list_versions(piece())[0].path), "text 0");
}

// The path is the time itself, so an expected result can be written as a number.
std::vector<VersionEntry> entries(std::initializer_list<std::uint64_t> seconds_newest_first) {
    std::vector<VersionEntry> out;
    for (auto s : seconds_newest_first) out.push_back({fs::path(std::to_string(s)), "", s, 0});
    return out;
}

TEST(Thinning, TheNewestAlwaysStay) {
    const std::int64_t now = 2'000'000'000;
    std::vector<VersionEntry> list;
    for (int i = 0; i < 30; ++i)
        list.push_back({fs::path(fmt::format("n{}", i)), "", std::uint64_t(now - i), 0});
    // The 31st, saved five minutes after the 32nd, in the same ten-minute slice.
    const std::uint64_t slice = (now - 3 * 3600) / 600 * 600;
    list.push_back({"31st", "", slice + 400, 0});
    list.push_back({"32nd", "", slice + 100, 0});
    EXPECT_EQ(versions_to_thin(list, 30, now), std::vector<fs::path>{"32nd"});
    EXPECT_EQ(versions_to_thin(list, 32, now), std::vector<fs::path>{});
    // now is 200 seconds into its slice, so the thirty recent entries, 0 to 29 seconds old, share
    // it and 29 go. The 32nd makes 30; n0 and the 31st stay.
    EXPECT_EQ(versions_to_thin(list, 0, now).size(), 30u);  // one per slice survives
}

TEST(Thinning, BucketWidthsByAge) {
    const std::uint64_t base = 3000 * 604'800ULL;  // a multiple of every width
    struct Case {
        const char* name;
        std::uint64_t older_by;  // the newer version's age
        std::uint64_t newer, older;
    };
    // Each pair shares a slice only at the wider width its age reaches.
    const Case cases[] = {
        {"one day is hourly", 86'400, base + 1800, base + 800},
        {"seven days is daily", 604'800, base + 43'200, base + 1000},
        {"ninety days is weekly", 7'776'000, base + 302'400, base + 1000},
    };
    for (const auto& c : cases) {
        // Makes the newer version exactly as old as the limit. In the first case offsets 1800 and
        // 800 are in the same hour but in ten-minute slices 3 and 1, so both stay when now is one
        // second earlier.
        const auto now = static_cast<std::int64_t>(c.newer + c.older_by);
        EXPECT_EQ(versions_to_thin(entries({c.newer, c.older}), 0, now),
                  std::vector<fs::path>{std::to_string(c.older)})
            << c.name;
        EXPECT_TRUE(versions_to_thin(entries({c.newer, c.older}), 0, now - 1).empty()) << c.name;
    }
}

TEST_F(Versions, KeptVersionsAreNeverThinnedAndClaimNothing) {
    fs::create_directories(dir());
    for (const char* n :
         {"1004-1w-kept.qw", "1003-1w.qw", "1002-1w.qw", "1001-1w-kept.qw", "1000-1w-kept.qw"})
        write_file(dir() / n, n);
    // All five share a slice. 1004 is kept and doesn't claim it, so 1003 stays as its newest
    // ordinary version and only 1002 goes.
    thin_versions(piece(), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"1004-1w-kept.qw", "1003-1w.qw", "1001-1w-kept.qw",
                                                 "1000-1w-kept.qw"}));
}

TEST_F(Versions, CopyVersionsNeverOverwrites) {
    const fs::path moved = writing / "Renamed.qw";
    fs::create_directories(dir());
    write_file(dir() / "5-1w.qw", "old five");
    write_file(dir() / "6-1w-kept.qw", "old six");
    write_file(dir() / "unsaved.recovery", "r");
    const fs::path to = *versions_dir(moved);
    // Same name as a version being copied, so the copy has to skip it.
    write_file(to / "5-1w.qw", "new five");
    copy_versions(piece(), moved);
    EXPECT_EQ(read_file(to / "5-1w.qw"), "new five");
    EXPECT_EQ(read_file(to / "6-1w-kept.qw"), "old six");
    EXPECT_FALSE(fs::exists(to / "unsaved.recovery"));
    EXPECT_TRUE(fs::exists(dir() / "6-1w-kept.qw"));
    copy_versions(piece(), writing / "." / "Chapter one.qw");  // the same folder: nothing
    EXPECT_EQ(names().size(), 2u);
}

}  // namespace
}  // namespace qw
