// Two copies of the program at once, as forked children: exactly one of them opens a piece,
// their saves never share a temporary, and their settings changes never lose one another.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "qw/font.hpp"
#include "qw/hyphen.hpp"
#include "qw/process.hpp"
#include "qw/storage/open_lock.hpp"
#include "qw/storage/save.hpp"
#include "qw/storage/settings.hpp"
#include "qw/text_format.hpp"
#include "writing_fixture.hpp"

namespace qw {
namespace {

namespace fs = std::filesystem;
using test::child_succeeded;
using test::fork_child;
using test::read_file;
using test::write_file;

// A pipe the children wait on; closing the parent's end lets them all go at the same instant.
class Gate {
  public:
    Gate() {
        if (::pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
    }
    ~Gate() {
        close_end(fds_[0]);
        close_end(fds_[1]);
    }
    // In a child: waits until the parent opens the gate.
    void wait() {
        close_end(fds_[1]);
        char c;
        while (::read(fds_[0], &c, 1) < 0 && errno == EINTR) {
        }
    }
    void open() { close_end(fds_[1]); }

  private:
    static void close_end(int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    int fds_[2];
};

// One byte a child sends back to the parent.
class Reports {
  public:
    Reports() {
        if (::pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
    }
    ~Reports() {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    void send(char c) {
        while (::write(fds_[1], &c, 1) < 0 && errno == EINTR) {
        }
    }
    char receive() {
        char c = '?';
        while (::read(fds_[0], &c, 1) < 0 && errno == EINTR) {
        }
        return c;
    }

  private:
    int fds_[2];
};

class TwoPrograms : public test::PieceTest {
  protected:
    void SetUp() override {
        test::PieceTest::SetUp();
        // Loaded once here rather than in every child.
        for (int face = 0; face < static_cast<int>(builtin_face_count); ++face)
            (void)builtin_face(FontKey{FontFamily(face / 4), (face & 2) != 0, (face & 1) != 0});
        (void)load_hyphenation_patterns();
    }
};

constexpr char kOpened = 'o';
constexpr char kRefused = 'r';

// Two children at once: each readies itself, waits at `go` and tries the piece, sending kOpened
// or kRefused; a holder waits at `done` until the other has tried. The two reports, or none when
// a child failed or hung.
template <class Body>
std::optional<std::multiset<char>> two_at_once(Body body) {
    Gate go, done;
    Reports reports;
    pid_t kids[2];
    for (pid_t& kid : kids) {
        kid = fork_child([&] { return body(go, reports, done); });
        if (kid <= 0) return std::nullopt;
    }
    go.open();
    const char first = reports.receive(), second = reports.receive();
    done.open();
    const bool both_ended_well = child_succeeded(kids[0]) & child_succeeded(kids[1]);
    if (!both_ended_well) return std::nullopt;
    return std::multiset<char>({first, second});
}

std::string word_of(int round, int save) {
    return fmt::format("round{}save{}", round, save);
}

// Each round two children open the piece at once: one holds it, the other is refused, and the
// holder's saves all reach the file. Every other round a lock of an ended process stands there.
TEST_F(TwoPrograms, OnlyOneOpensAPieceAndItsSavesAllReachTheFile) {
    const fs::path piece = writing / "Shared.qw";
    write_file(piece, "Start\n");
    const fs::path lock = *open_lock_path(piece);
    ChildCommand ended;
    ended.argv = {"true"};
    const std::expected<pid_t, std::string> gone = spawn_child(ended);
    ASSERT_TRUE(gone);
    (void)wait_child(*gone);

    for (int round = 0; round < 50; ++round) {
        std::error_code ec;
        if (round % 2 == 0) {
            fs::remove(lock, ec);
        } else {
            write_file(lock,
                       fmt::format("{}\n{}\nMon Jan  1 00:00:00 2001\n3\n", *gone, piece.string()));
        }
        const auto told = two_at_once([&](Gate& go, Reports& reports, Gate& done) {
            // Ready before the gate, so that both claims meet: the App made, and this process's
            // start time learned by a claim of another piece.
            App app(Document{}, std::nullopt);
            (void)claim_open_lock(writing / "Elsewhere.qw");
            go.wait();
            if (!app.open_piece(piece, true)) {
                reports.send(kRefused);
                return true;
            }
            reports.send(kOpened);
            bool saved = true;
            for (int s = 0; s < 6; ++s) {
                app.doc.paragraphs.push_back(
                    Paragraph::make(ParagraphKind::Body, word_of(round, s)));
                app.always_modified = true;
                saved = app.save_piece(SaveOptions{}).has_value() && saved;
            }
            done.wait();  // the piece stays held until the other has tried
            return saved;
        });
        ASSERT_TRUE(told) << "round " << round << ": a save failed or a child hung";
        ASSERT_EQ(*told, std::multiset<char>({kOpened, kRefused})) << "round " << round;
        const std::string text = read_file(piece);
        for (int s = 0; s < 6; ++s)
            EXPECT_NE(text.find(word_of(round, s)), std::string::npos)
                << "round " << round << " lost " << word_of(round, s);
    }
}

// Where no lock file can be written ("open" is a file here, so not even root can), the two still
// meet: exactly one opens, saying that it couldn't be marked as open, the other is refused; once
// the holder has ended, the next round opens it again.
TEST_F(TwoPrograms, WithoutALockFileOnlyOneOpensAndSaysSo) {
    const fs::path piece = writing / "Shared.qw";
    write_file(piece, "Start\n");
    write_file(data / "open", "");
    constexpr std::string_view unmarked =
        "This piece couldn't be marked as open here, so another window could open it too";
    for (int round = 0; round < 10; ++round) {
        const auto told = two_at_once([&](Gate& go, Reports& reports, Gate& done) {
            App app(Document{}, std::nullopt);
            go.wait();
            const std::expected<void, std::string> opened = app.open_piece(piece, true);
            if (!opened) {
                reports.send(opened.error() == kOpenElsewhere ? kRefused : '?');
                return true;
            }
            reports.send(app.status == unmarked ? kOpened : '!');
            done.wait();  // held until the other has tried
            return true;
        });
        ASSERT_TRUE(told) << "round " << round << ": a child hung";
        ASSERT_EQ(*told, std::multiset<char>({kOpened, kRefused})) << "round " << round;
    }
}

// Without a data folder nothing is locked, so both save one piece over and over: neither save
// ever fails, and the file is always one whole text.
TEST_F(TwoPrograms, SavesOfOnePieceNeverMeet) {
    ::unsetenv("QW_DATA_DIR");
    ::unsetenv("HOME");
    const fs::path piece = writing / "Both.qw";
    // One text for both, so that neither finds the other's words to keep first: what is tested
    // is that every save is whole.
    const std::string words(200'000, 'w');
    write_file(piece, words + "\n");
    Gate go;
    pid_t kids[2];
    for (pid_t& kid : kids) {
        kid = fork_child([&] {
            App app(Document{}, std::nullopt);
            if (!app.open_piece(piece, true) || app.piece_lock->token != 0) return false;
            go.wait();
            bool saved = true;
            for (int s = 0; s < 50; ++s) saved = app.save_piece(SaveOptions{}).has_value() && saved;
            return saved;
        });
        ASSERT_GT(kid, 0);
    }
    go.open();
    const std::string whole = "% cursor: 0:0\n% format: 1\n" + words + "\n";
    int reads = 0, torn = 0;
    std::vector<bool> ended(2, false), ok(2, false);
    while (!ended[0] || !ended[1]) {
        for (int k = 0; k < 2; ++k) {
            int status = 0;
            if (!ended[k] && ::waitpid(kids[k], &status, WNOHANG) == kids[k]) {
                ended[k] = true;
                ok[k] = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            }
        }
        const std::string seen = read_file(piece);
        if (seen != whole && seen != words + "\n") ++torn;
        ++reads;
    }
    EXPECT_TRUE(ok[0] && ok[1]) << "a save failed";
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    EXPECT_EQ(read_file(piece), whole);
    for (const fs::directory_entry& e : fs::directory_iterator(writing))
        EXPECT_FALSE(e.path().native().ends_with(".saving")) << e.path();
}

// A line feed in the piece's name once shifted the lock's lines: the start time was read from
// the wrong one and the held piece opened twice, and the release left the lock behind.
TEST_F(TwoPrograms, ALineBreakInTheNameIsOneLineOfTheLock) {
    const fs::path piece = writing / "two\nlines.qw";
    write_file(piece, "Words\n");
    Gate done;
    Reports reports;
    const pid_t holder = fork_child([&] {
        {
            App app(Document{}, std::nullopt);
            reports.send(app.open_piece(piece, true) ? kOpened : kRefused);
            done.wait();
        }  // the lock goes with the App
        return true;
    });
    ASSERT_GT(holder, 0);
    ASSERT_EQ(reports.receive(), kOpened);
    const fs::path lock = *open_lock_path(piece);
    const std::string held = read_file(lock);
    const std::vector<std::string_view> lines = split_lines(held);
    EXPECT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines.at(1), writing.string() + "/two\uFFFDlines.qw");
    App second(Document{}, std::nullopt);
    const auto refused = second.open_piece(piece, true);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "it's open in another Quenwick window");
    done.open();
    EXPECT_TRUE(child_succeeded(holder));
    EXPECT_FALSE(fs::exists(lock)) << "released with the App";
}

// The keys of a settings file's lines, as `set_setting` writes them.
std::set<std::string> keys_in(const std::string& text) {
    std::set<std::string> keys;
    for (std::string_view line : split_lines(text))
        if (const std::size_t eq = line.find(" = "); eq != std::string_view::npos)
            keys.emplace(line.substr(0, eq));
    return keys;
}

// Two programs each write 200 keys of their own while a third keeps reading the file: no key is
// lost, none that was seen ever disappears, and the keys nobody touched stay.
TEST_F(TwoPrograms, SettingsChangedAtOnceAreAllKept) {
    ASSERT_TRUE(set_setting("author", "Ann"));
    ASSERT_TRUE(set_setting("versions", "12"));
    const fs::path file = *settings_path();
    const fs::path stop = root / "stop";
    Gate go;
    pid_t writers[2];
    for (int k = 0; k < 2; ++k) {
        writers[k] = fork_child([&, k] {
            go.wait();
            bool ok = true;
            for (int i = 0; i < 200; ++i)
                ok = set_setting(fmt::format("key_{}_{}", k, i), "on").has_value() && ok;
            return ok;
        });
        ASSERT_GT(writers[k], 0);
    }
    const pid_t reader = fork_child([&] {
        go.wait();
        std::set<std::string> seen;
        for (bool last = false; !last;) {
            last = fs::exists(stop);
            const Settings loaded = Settings::load();
            if (loaded.author != "Ann" || loaded.versions != 12) return false;
            const std::set<std::string> now = keys_in(read_file(file));
            for (const std::string& key : seen)
                if (!now.contains(key)) return false;
            seen = now;
        }
        return true;
    });
    ASSERT_GT(reader, 0);
    go.open();
    const bool written = child_succeeded(writers[0]) & child_succeeded(writers[1]);
    write_file(stop, "");
    EXPECT_TRUE(written);
    EXPECT_TRUE(child_succeeded(reader)) << "a key vanished, or author or versions changed";
    const std::set<std::string> keys = keys_in(read_file(file));
    EXPECT_EQ(keys.size(), 402u);
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 200; ++i)
            EXPECT_TRUE(keys.contains(fmt::format("key_{}_{}", k, i))) << k << " " << i;
    EXPECT_EQ(Settings::load().author, "Ann");
    EXPECT_EQ(Settings::load().versions, 12u);
}

}  // namespace
}  // namespace qw
