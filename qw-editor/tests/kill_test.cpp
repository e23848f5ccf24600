// A writer killed at any instant loses no saved word: a process types, takes recovery copies and
// saves through the library, is ended at every step of a save and by SIGKILL at random moments,
// and the next opening must hold every saved word, never an older copy, and no temporary.
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "qw/process.hpp"
#include "qw/storage/recovery.hpp"
#include "qw/storage/save.hpp"
#include "qw/storage/text.hpp"
#include "qw/text_format.hpp"
#include "writing_fixture.hpp"

namespace qw {
namespace {

namespace fs = std::filesystem;

std::size_t thread_count() {
    std::size_t n = 0;
    std::error_code ec;
    for (fs::directory_iterator it("/proc/self/task", ec), end; !ec && it != end; it.increment(ec))
        ++n;
    return n;
}

// A forked child of a process with threads has none of them (the recovery thread among them), so
// a test that forks writers runs itself afresh when threads are already running here.
bool rerun_alone() {
    if (thread_count() <= 1) return false;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    ChildCommand self;
    self.argv = {"/proc/self/exe",
                 fmt::format("--gtest_filter={}.{}", info->test_suite_name(), info->name())};
    self.out = ChildStream{ChildOutput::Discard};
    self.timeout = std::chrono::minutes(10);
    std::expected<ChildResult, std::string> ran = run_child(self);
    EXPECT_TRUE(ran && ran->ok()) << "the test run on its own failed";
    return true;
}

// The words w1 w2 … of the piece's first paragraph: how many, when they run on without a gap.
std::optional<int> words_in_order(const Document& doc) {
    if (doc.paragraphs.empty()) return 0;
    const std::string text = doc.paragraphs[0].text();
    int count = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        const std::size_t end = std::min(text.find(' ', at), text.size());
        if (text.substr(at, end - at) != fmt::format("w{}", count + 1)) return std::nullopt;
        ++count;
        at = end;
    }
    return count;
}

void report(int fd, char what, int words) {
    const std::string line = fmt::format("{}{}\n", what, words);
    (void)!::write(fd, line.data(), line.size());
}

// What the writer told before it was ended: the most words a save reported kept, the most a
// flushed recovery copy held.
struct Told {
    int saved = 0;
    int copied = 0;
    bool ready = false;
};

Told read_told(int fd, std::string all) {
    Told told;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) all.append(buffer, n);
    for (std::string_view line : split_lines(all)) {
        if (line.empty()) continue;
        const int value = static_cast<int>(parse_unsigned(line.substr(1)).value_or(0));
        if (line[0] == 'S') told.saved = std::max(told.saved, value);
        if (line[0] == 'C') told.copied = std::max(told.copied, value);
        if (line[0] == 'R') told.ready = true;
    }
    return told;
}

SaveStep g_end_at = SaveStep::TemporaryOpened;

void end_at_step(SaveStep step) {
    if (step == g_end_at) ::_exit(0);
}

class KillTest : public test::PieceTest {
  protected:
    // Opens the piece as the next program would, in a child of its own, and gives the words it
    // opened with, or none when they were not w1 … wN in order.
    std::optional<int> reopened_words(const fs::path& piece) {
        const fs::path out = root / "reopened.qw";
        fs::remove(out);
        const bool ok = test::in_child([&] {
            App app(Document{}, std::nullopt);
            if (!app.open_piece(piece, true)) return false;
            test::write_file(out, app.doc.to_text());
            return true;
        });
        if (!ok) return std::nullopt;
        return words_in_order(Document::parse(test::read_file(out)));
    }

    std::vector<fs::path> temporaries_left() const {
        std::vector<fs::path> left;
        for (const fs::directory_entry& e : fs::directory_iterator(writing))
            if (e.path().native().ends_with(".saving")) left.push_back(e.path());
        return left;
    }

    // A writer that carries on the piece's words, with a copy every three words and a save every
    // seven, telling the pipe what it has kept.
    static bool write_on(const fs::path& piece, int fd, int words) {
        App app(Document{}, std::nullopt);
        if (!app.open_piece(piece, true)) return false;
        int next = words_in_order(app.doc).value_or(0) + 1;
        app.set_cursor(0, app.paragraph_len(0));
        report(fd, 'R', 0);
        for (int i = 0; i < words; ++i, ++next) {
            type(app, fmt::format("{}w{}", next == 1 ? "" : " ", next));
            if (i % 3 == 2) {
                app.keep_recovery_copy(std::chrono::milliseconds(300));
                flush_recovery_copies();
                report(fd, 'C', next);
            }
            if (i % 7 == 6 && app.save_piece(SaveOptions::all())) report(fd, 'S', next);
        }
        return true;
    }
};

// Ended at each step of a save with a copy taken over the text before it: up to the rename the
// copy is newer than the file and comes back; from the rename on the file holds the save and the
// copy, older, never wins.
TEST_F(KillTest, EndedAtEveryStepOfASave) {
    if (rerun_alone()) return;
    const SaveStep steps[] = {
        SaveStep::TemporaryOpened,     SaveStep::TemporaryWritten, SaveStep::TemporaryFlushed,
        SaveStep::ModeGiven,           SaveStep::Renamed,          SaveStep::FolderFlushed,
        SaveStep::RecoveryCopyRemoved, SaveStep::VersionKept};
    for (const SaveStep step : steps) {
        const int index = static_cast<int>(step);
        SCOPED_TRACE(index);
        const fs::path piece = writing / fmt::format("Step {}.qw", index);
        test::write_file(piece, "w1 w2\n");
        const pid_t writer = test::fork_child([&] {
            App app(Document{}, std::nullopt);
            if (!app.open_piece(piece, true)) return false;
            app.set_cursor(0, app.paragraph_len(0));
            type(app, " w3 w4");
            app.keep_recovery_copy(std::chrono::milliseconds(300));
            flush_recovery_copies();
            type(app, " w5 w6");
            g_end_at = step;
            set_save_step_hook(end_at_step);
            (void)app.save_piece(SaveOptions::all());
            return false;  // the hook ends the process before this
        });
        ASSERT_TRUE(test::child_succeeded(writer));
        const bool renamed = step >= SaveStep::Renamed;
        EXPECT_EQ(reopened_words(piece), renamed ? 6 : 4);
        EXPECT_EQ(words_in_order(Document::parse(test::read_file(piece))), renamed ? 6 : 2);
        EXPECT_TRUE(temporaries_left().empty());
    }
}

// SIGKILL at random moments while the writer types, copies and saves: every saved word and every
// word of a flushed copy is there at the next opening, and no temporary is left.
TEST_F(KillTest, KilledAtRandom) {
    if (rerun_alone()) return;
    const char* asked = std::getenv("QW_KILL_ROUNDS");
    const int rounds = asked ? std::atoi(asked) : 150;
    std::mt19937 random(48);
    std::uniform_int_distribution<int> pause_us(0, 20'000);
    int older_copies = 0, words_lost = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        const fs::path piece = writing / fmt::format("Round {}.qw", round);
        // Two lives: the second carries on from what the first left.
        Told told;
        for (int life = 0; life < 2; ++life) {
            int fds[2];
            ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
            const pid_t writer = test::fork_child([&] {
                ::close(fds[0]);
                return write_on(piece, fds[1], 400);
            });
            ::close(fds[1]);
            ASSERT_GT(writer, 0);
            // Killed once it has opened the piece, at a random moment after.
            std::string heard;
            for (char c = 0; !heard.ends_with("R0\n") && ::read(fds[0], &c, 1) == 1;) heard += c;
            ::usleep(static_cast<useconds_t>(pause_us(random)));
            ::kill(writer, SIGKILL);
            ::waitpid(writer, nullptr, 0);
            const Told life_told = read_told(fds[0], std::move(heard));
            ::close(fds[0]);
            ASSERT_TRUE(life_told.ready) << "the writer did not open the piece";
            told.saved = std::max(told.saved, life_told.saved);
            told.copied = std::max(told.copied, life_told.copied);
        }

        const std::optional<int> words = reopened_words(piece);
        ASSERT_TRUE(words) << "the piece did not open with its words in order";
        const int kept = std::max(told.saved, told.copied);
        if (*words < told.saved) ++older_copies;
        if (*words < kept) words_lost += kept - *words;
        EXPECT_GE(*words, kept);
        EXPECT_TRUE(temporaries_left().empty());
    }
    RecordProperty("older_copies", older_copies);
    RecordProperty("words_lost", words_lost);
    std::fprintf(stderr, "%d kills: %d older copies brought back, %d kept words lost\n", rounds * 2,
                 older_copies, words_lost);
}

}  // namespace
}  // namespace qw
