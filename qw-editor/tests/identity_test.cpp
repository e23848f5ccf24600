/*
 * Checks the two ids that a copy of the program keeps in its data folder, and the settings and
 * marks that govern usage statistics. An id is read back from its file when it is valid; otherwise
 * a new one is made and written, and a new counts id also records which flags were on. The tests
 * work on real files in a temporary home and compare both the returned value and what is left on
 * disk. The random source and the usage marks can be replaced for the whole process, so a test
 * that changes them has to see them put back.
 */
#include "qw/analytics/identity.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "qw/analytics/background_services.hpp"
#include "qw/analytics/flags.hpp"
#include "qw/analytics/usage_switch.hpp"
#include "test_home.hpp"

namespace fs = std::filesystem;

namespace qw {
namespace {

// Accepts lower-case digits only, the form in which new ids are written. A stored id may have
// capitals, so this check suits fresh ids and not ones read back.
bool is_new_id(const std::string& id) {
    if (id.size() != 32) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Gives 0 for a file that can't be examined, so a missing file fails a comparison with 0600. The
// mask drops the file type and leaves the permission bits.
mode_t mode_of(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 0777;
}

class Identity : public test::TestHome {
  protected:
    // A test may install a source that refers to its own local variables, which are gone once its
    // body ends.
    void TearDown() override {
        set_random_source({});
        test::TestHome::TearDown();
    }
};

TEST_F(Identity, StoredIdKeptWhenValidElseReplaced) {
    // The spaces and the line end are trimmed, but the capitals stay: a valid id is returned as
    // stored, not rewritten in lower case.
    test::write_file(data / "copy-id", "  0123456789ABCDEF0123456789abcdef\n");
    EXPECT_EQ(copy_id(), "0123456789ABCDEF0123456789abcdef");

    const std::string damaged[] = {
        "0123456789abcdef0123456789abcde",    // 31 digits
        "0123456789abcdef0123456789abcdef0",  // 33
        "0123456789abcdef0123456789abcdeg",   // a letter that is no digit
        "",
    };
    for (const std::string& stored : damaged) {
        SCOPED_TRACE(stored);
        test::write_file(data / "copy-id", stored);
        // The file starts out readable by others, so the 0600 below shows that replacing an id
        // also narrows its permissions.
        fs::permissions(data / "copy-id", fs::perms(0644));
        const std::string id = copy_id();
        EXPECT_TRUE(is_new_id(id)) << id;
        EXPECT_EQ(test::read_file(data / "copy-id"), id);  // no line end
        EXPECT_EQ(mode_of(data / "copy-id"), 0600u);
        EXPECT_EQ(copy_id(), id);  // read back, not made again
    }
}

TEST_F(Identity, FirstRunMakesTheFoldersAndTwoThreadsShareOneId) {
    // Nothing has made the data folder yet, so making the id must create it too.
    ASSERT_FALSE(fs::exists(data));
    // The results are sized before the threads start, so each writes its own element and nothing
    // moves beneath it.
    std::vector<std::string> got(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&got, i] { got[i] = copy_id(); });
    for (std::thread& t : threads) t.join();
    for (const std::string& id : got) EXPECT_EQ(id, got[0]);
    EXPECT_TRUE(is_new_id(got[0]));
    EXPECT_EQ(test::read_file(data / "copy-id"), got[0]);
}

TEST_F(Identity, CountsIdNeverEqualsCopyIdEvenFromARepeatingSource) {
    // The source gives the copy id's halves again before anything new; equal halves are drawn
    // again too.
    std::vector<std::uint64_t> numbers = {1, 2, 1, 2, 5, 5, 3, 4};
    std::size_t next = 0;
    // Past the end of the list the last number is repeated, so the index stays in range.
    set_random_source([&] { return numbers[std::min(next++, numbers.size() - 1)]; });
    const std::string copy = copy_id();
    EXPECT_EQ(copy, "00000000000000010000000000000002");
    const std::string counts = counts_id();
    EXPECT_EQ(counts, "00000000000000030000000000000004");
    EXPECT_EQ(test::read_file(data / "counts-id"), counts);
    EXPECT_EQ(mode_of(data / "counts-id"), 0600u);
    EXPECT_EQ(counts_id(), counts);
}

TEST_F(Identity, NewCountsIdKeepsTheFlagsOnWithoutAVariant) {
    // The flag with a variant after its colon is left out, the spaces around "lock" are trimmed
    // and the empty line is skipped.
    test::write_file(data / "flags", "letters:corran\n lock \n\n");
    counts_id();
    EXPECT_EQ(test::read_file(data / "flags-kept"), "lock");

    // An existing list is never rewritten, even when a new counts id is made.
    test::write_file(data / "flags-kept", "tour");
    // Removing the id forces a new one, the moment at which the list could be rewritten.
    fs::remove(data / "counts-id");
    counts_id();
    EXPECT_EQ(test::read_file(data / "flags-kept"), "tour");
}

TEST_F(Identity, NoFlagsFileWritesNoKeptList) {
    counts_id();
    EXPECT_FALSE(fs::exists(data / "flags-kept"));
}

// The folder is found through these two variables; with both unset there is no place to keep an
// id, and an empty one is returned.
TEST_F(Identity, NoDataFolderGivesEmptyIdsAndWritesNothing) {
    ::unsetenv("QW_DATA_DIR");
    ::unsetenv("HOME");
    EXPECT_EQ(copy_id(), "");
    EXPECT_EQ(counts_id(), "");
    EXPECT_FALSE(fs::exists(data));
}

TEST_F(Identity, MarksOfATestRun) {
    // The marks are decided once per process: each case runs in a child of its own.
    EXPECT_TRUE(test::in_child([] {
        ::setenv("QW_TEST_RUN", "", 1);
        ::unsetenv("QW_INTERNAL");
        // A variable that is set but empty counts as not set.
        return !is_test_run();
    }));
    // An empty file of this name is enough, and it marks the copy as internal as well as a test
    // run.
    test::write_file(config / "test-run", "");
    EXPECT_TRUE(test::in_child([] {
        ::setenv("QW_TEST_RUN", "", 1);
        ::unsetenv("QW_INTERNAL");
        return is_test_run() && is_internal_copy();
    }));
}

TEST_F(Identity, InjectedMarksReplaceTheRealOnes) {
    inject_usage_marks(UsageMarks{.development_build = false, .test_run = false, .internal = true});
    EXPECT_FALSE(is_development_build());
    EXPECT_FALSE(is_test_run());
    EXPECT_TRUE(is_internal_copy());
    // Injecting nothing brings the real marks back.
    inject_usage_marks(std::nullopt);
    EXPECT_TRUE(is_test_run());  // ctest's "QW_TEST_RUN"
}

TEST_F(Identity, UsageNoticeOnceThenNever) {
    const fs::path settings = config / "settings";
    test::write_file(settings, "usage = on\n");
    EXPECT_EQ(usage_notice(),
              "Usage statistics are on (never your writing): Settings can switch them off");
    // Told only once the window has shown it.
    EXPECT_EQ(test::read_file(settings), "usage = on\n");
    // Asking for the notice changes nothing on disk; this call records that it was told, and from
    // then on there is none.
    usage_notice_shown();
    EXPECT_NE(test::read_file(settings).find("usage_told = on"), std::string::npos);
    EXPECT_EQ(usage_notice(), std::nullopt);

    // This also drops the record of having been told, so the missing notice is due to the switch
    // being off.
    test::write_file(settings, "usage = off\n");
    EXPECT_EQ(usage_notice(), std::nullopt);
    EXPECT_EQ(test::read_file(settings), "usage = off\n");
}

TEST_F(Identity, LoadUsageSwitchFollowsTheSetting) {
    test::write_file(config / "settings", "usage = off\n");
    load_usage_switch();
    EXPECT_FALSE(usage_switch().load());
    // The setting is read again at each load, so the new value takes over within the same process.
    test::write_file(config / "settings", "usage = yes\n");
    load_usage_switch();
    EXPECT_TRUE(usage_switch().load());
}

}  // namespace
}  // namespace qw
