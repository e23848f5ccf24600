// Finding the received letter that a letter being written answers, and the stamp that tells the
// editor when to look again.
#include "qw/letters/answered_letter.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "letters_fixture.hpp"
#include "qw/hash.hpp"
#include "qw/letters/records.hpp"

namespace qw {
namespace {

namespace fs = std::filesystem;

const std::vector<ReceivedLetter> kReceived{
    {"c1", "Corran", "first"},
    {"i1", "Ilvane", "second"},
    {"c2", "Corran Smith", "third"},
    {"s", "CORRAN Smith", "fourth"},
    {"h", "Corran-Smith", "fifth"},
    {"e", "\u00c9MILE Zola", "sixth"},
    {"n", "", "seventh"},
    {"u", "Corran", "never seen"},
};

TEST(AnsweredLetterByName, Table) {
    using Names = std::vector<std::string>;
    const struct {
        std::string seen;
        Names names;
        std::optional<std::string> answer;
    } cases[] = {
        {"", {"Corran"}, std::nullopt},
        {"", {}, std::nullopt},
        {"post:u-not\nu\nc1\n", {"Corran"}, std::nullopt},    // ids, not names, and "post:" first
        {"post:c1\t1\npost:c2\n", {"Corran"}, "c2"},          // the later of two from Corran
        {"post:c1\npost:i1\n", {"Nobody", "Someone"}, "i1"},  // no match: the newest seen
        {"post:c1\r\npost:i1\r\n", {"Ilvane"}, "i1"},
        {"post:i1\npost:c2\n", {"Ilvane", "Corran"}, "i1"},  // names in order of preference
        {"post:i1\npost:c2\n", {" \t", "Corran"}, "c2"},     // a name without a word is passed
        {"post:c1\npost:s\n", {"corran"}, "s"},              // case folded
        {"post:c1\npost:h\n", {"corran"}, "c1"},             // "Corran-Smith" is another word
        {"post:c1\npost:e\n", {"\u00e9mile"}, "e"},          // full case mapping
        {"post:c1\npost:n\n", {"Corran"}, "c1"},             // no sender: the empty word
        {"post:c1\npost:n\n", {}, "n"},                      // no names: the newest seen
    };
    for (const auto& c : cases) {
        const std::optional<ReceivedLetter> answer =
            answered_letter_by_name(kReceived, c.seen, c.names);
        EXPECT_EQ(answer ? std::optional(answer->id) : std::nullopt, c.answer) << c.seen;
    }
}

class AnsweredLetterFiles : public test::LettersTest {};

TEST_F(AnsweredLetterFiles, ALetterOpenedElsewhereCountsAsSeen) {
    test::write_file(data / "letters-opened-elsewhere", "i1\n");
    test::write_file(data / "letters-read", "post:c1\n");
    const std::optional<ReceivedLetter> answer =
        answered_letter_by_name(kReceived, seen_letters_text(), std::vector<std::string>{"Ilvane"});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->id, "i1");
}

// The stamp of four record files of which none can be read.
std::uint64_t stamp_of_nothing() {
    SipHasher13 hasher;
    for (int i = 0; i < 4; ++i) hasher.write_u64_le(0);
    return hasher.finish();
}

void set_modified(const fs::path& path, std::int64_t seconds, long nanos) {
    const timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanos}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST_F(AnsweredLetterFiles, StampFollowsTheRecordFiles) {
    const std::uint64_t empty = letters_state_stamp();
    EXPECT_EQ(empty, stamp_of_nothing());
    fs::create_directories(data);
    EXPECT_EQ(letters_state_stamp(), empty);

    // The words in order: present, length, time known, seconds, and the nanoseconds in 4 bytes.
    test::write_file(data / "letters-read", "post:a\n");
    set_modified(data / "letters-read", 1'000'000, 5);
    SipHasher13 expected;
    expected.write_u64_le(0);
    expected.write_u64_le(0);
    for (std::uint64_t word : {1u, 7u, 1u, 1'000'000u}) expected.write_u64_le(word);
    expected.write(std::string_view("\x05\0\0\0", 4));
    expected.write_u64_le(0);
    const std::uint64_t one = letters_state_stamp();
    EXPECT_EQ(one, expected.finish());

    // Rewritten with the same length and its time set back: the same stamp.
    test::write_file(data / "letters-read", "post:b\n");
    set_modified(data / "letters-read", 1'000'000, 5);
    EXPECT_EQ(letters_state_stamp(), one);

    // A line more: another stamp, however the time reads.
    test::write_file(data / "letters-read", "post:b\npost:c\n");
    set_modified(data / "letters-read", 1'000'000, 5);
    EXPECT_NE(letters_state_stamp(), one);
    test::write_file(data / "letters-read", "post:a\n");
    set_modified(data / "letters-read", 1'000'000, 5);
    EXPECT_EQ(letters_state_stamp(), one);

    // A file appearing and vanishing, each of the four.
    for (const char* name :
         {"letters-posted", "letters-opened", "letters-opened-elsewhere", "letters-read"}) {
        const bool was = fs::exists(data / name);
        const std::uint64_t before = letters_state_stamp();
        if (was) {
            fs::remove(data / name);
        } else {
            test::write_file(data / name, "");
        }
        EXPECT_NE(letters_state_stamp(), before) << name;
    }
}

TEST_F(AnsweredLetterFiles, StampWithoutADataFolder) {
    ::unsetenv("QW_DATA_DIR");
    ::unsetenv("HOME");
    EXPECT_EQ(letters_state_stamp(), stamp_of_nothing());
    EXPECT_EQ(letters_state_stamp(), letters_state_stamp());
}

}  // namespace
}  // namespace qw
