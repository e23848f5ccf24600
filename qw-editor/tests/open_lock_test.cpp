/*
 * Checks the lock files that keep a piece from being open in two processes at once. A claim writes
 * a file under the data folder's "open" folder, named by a hash of the piece's path, and gets a
 * token that a later release must present. A lock counts as live when its process is still
 * running, isn't the asking one, and has the start time written in the lock. The tests play the
 * other window with a helper process and hand-written lock files, then check what claim, release
 * and move leave on disk.
 */
#include "qw/storage/open_lock.hpp"

#include <fmt/format.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "qw/process.hpp"
#include "qw/storage/folders.hpp"
#include "test_home.hpp"

namespace fs = std::filesystem;

namespace qw {
namespace {

using test::read_file;
using test::write_file;

TEST(LockName, SpellingsOfOnePathNameOneFile) {
    // The hash of the 16 bytes "homewWritinga.qw" and the final running count.
    EXPECT_EQ(lock_name_hash("/home/w/Writing/a.qw"), 0xf853da3739c05ccbULL);
    // A doubled slash, a "." and a trailing slash add no component: all three come down to home,
    // w, Writing, a.qw.
    for (const char* p :
         {"/home/w/Writing/a.qw", "/home/w//Writing/./a.qw", "/home/w/Writing/a.qw/"})
        EXPECT_EQ(lock_name_hash(p), 0xf853da3739c05ccbULL) << p;
    // Both paths give the same 16 bytes once the slashes are gone, so the hash must also depend on
    // where the components end.
    EXPECT_NE(lock_name_hash("/home/w/Writing/a.q/w"), lock_name_hash("/home/w/Writing/a.qw"));
    // ".." isn't folded away: if Writing were a symbolic link, its parent could be a different
    // folder.
    EXPECT_NE(lock_name_hash("/home/w/Writing/../a.qw"), lock_name_hash("/home/w/a.qw"));
}

class OpenLock : public test::TestHome {
  protected:
    fs::path piece() const { return writing / "a.qw"; }
    // Needs a data folder: open_lock_path gives nullopt without one, and this dereferences it
    // unchecked.
    fs::path lock_file() const { return *open_lock_path(piece()); }

    // A live process that is not us: the lock's owner in these tests.
    void start_other() {
        ChildCommand sleep;
        sleep.argv = {"sleep", "30"};
        auto pid = spawn_child(sleep);
        // A failed ASSERT leaves only this helper, not the test that called it; `other` then stays
        // -1.
        ASSERT_TRUE(pid);
        other = *pid;
    }
    void end_other() {
        // kill(-1) would signal every process this user may signal, so the -1 that means "none"
        // must not reach it.
        if (other > 0) {
            ::kill(other, SIGKILL);
            // Reaping frees the pid; without it the helper would stay behind as a zombie.
            wait_child(other);
        }
        other = -1;
    }
    void TearDown() override {
        end_other();
        TestHome::TearDown();
    }
    pid_t other = -1;
};

TEST_F(OpenLock, NamedUnderTheDataFolder) {
    ::setenv("HOME", "/home/w", 1);
    EXPECT_EQ(open_lock_path("/home/w//Writing/./a.qw"), data / "open" / "f853da3739c05ccb");
    ::unsetenv("QW_DATA_DIR");
    ::unsetenv("HOME");
    EXPECT_EQ(open_lock_path("/home/w/Writing/a.qw"), std::nullopt);
    // With no data folder there is nowhere to lock, so the claim succeeds with token 0 rather than
    // stopping the piece from opening.
    EXPECT_EQ(claim_open_lock("/home/w/Writing/a.qw"), 0u);
    EXPECT_FALSE(is_open_elsewhere("/home/w/Writing/a.qw"));
}

TEST_F(OpenLock, ClaimWritesFourLinesAndRefusesNothingOfOurOwn) {
    auto first = claim_open_lock(piece());
    ASSERT_TRUE(first);
    const std::string me = std::to_string(::getpid());
    const std::string started = process_start_time_utc(::getpid()).value_or("");
    EXPECT_FALSE(started.empty());
    EXPECT_EQ(read_file(lock_file()),
              fmt::format("{}\n{}\n{}\n{}\n", me, piece().string(), started, *first));
    EXPECT_FALSE(is_open_elsewhere(piece()));

    auto second = claim_open_lock(piece());  // our own lock is claimed again
    ASSERT_TRUE(second);
    // The second claim gets a new token, which is how a release tells the newer claim from the
    // older.
    EXPECT_EQ(*second, *first + 1);
    release_open_lock(piece(), *first);  // an old token leaves the newer claim
    EXPECT_TRUE(fs::exists(lock_file()));
    release_open_lock(piece(), *second);
    EXPECT_FALSE(fs::exists(lock_file()));
}

TEST_F(OpenLock, LiveOtherProcessRefusesTheClaim) {
    start_other();
    const auto started = process_start_time_utc(other);
    ASSERT_TRUE(started);
    const std::string content = fmt::format("{}\n{}\n{}\n7\n", other, piece().string(), *started);
    write_file(lock_file(), content);
    EXPECT_TRUE(is_open_elsewhere(piece()));
    auto claim = claim_open_lock(piece());
    ASSERT_FALSE(claim);
    EXPECT_EQ(claim.error(), "it's open in another Quenwick window");
    EXPECT_EQ(read_file(lock_file()), content);

    // A lock written in the owner's own time zone and language still counts as live.
    const auto local = process_start_time(other);
    ASSERT_TRUE(local);
    write_file(lock_file(), fmt::format("{}\n{}\n{}\n7\n", other, piece().string(), *local));
    EXPECT_TRUE(is_open_elsewhere(piece()));

    // Release never removes another process's lock.
    release_open_lock(piece(), 7);
    // The token 7 did match the lock's fourth line, so it is the pid on the first that protects
    // it.
    EXPECT_TRUE(fs::exists(lock_file()));

    // Once the owner has ended, the lock is dead and the claim overwrites it.
    end_other();
    EXPECT_FALSE(is_open_elsewhere(piece()));
    EXPECT_TRUE(claim_open_lock(piece()));
    // The newline ends the comparison at the whole pid: without it 12 would also match 123.
    EXPECT_TRUE(read_file(lock_file()).starts_with(std::to_string(::getpid()) + "\n"));
}

TEST_F(OpenLock, StartTimeIsTheSameWhateverTheReadersZone) {
    start_other();
    const auto utc = process_start_time_utc(other);
    ::setenv("TZ", "Pacific/Kiritimati", 1);
    // This zone is 14 hours ahead of UTC, so a start time read as local time would differ.
    const auto utc_again = process_start_time_utc(other);
    EXPECT_EQ(utc, utc_again);
    ::unsetenv("TZ");
}

TEST_F(OpenLock, MalformedOrDeadLocksAreNotLive) {
    start_other();
    const std::string started = process_start_time_utc(other).value_or("x");
    const std::string pid = std::to_string(other);
    // The rows after the control each spoil one thing in it. The second line is just "p", as
    // liveness doesn't depend on the path. 4294967296 is 2^32, which would wrap to 0 in 32 bits,
    // and must be rejected instead.
    const std::pair<const char*, std::string> cases[] = {
        {"matching", pid + "\np\n" + started + "\n1\n"},  // the control: live
        {"two lines", pid + "\np\n"},
        {"empty start", pid + "\np\n\n1\n"},
        {"other start", pid + "\np\nMon Jan  1 00:00:00 2001\n1\n"},
        {"negative", "-1\np\n" + started + "\n1\n"},
        {"overflow", "4294967296\np\n" + started + "\n1\n"},
        {"words", "abc\np\n" + started + "\n1\n"},
        {"own pid", std::to_string(::getpid()) + "\np\n" +
                        process_start_time_utc(::getpid()).value_or("") + "\n1\n"},
    };
    for (const auto& [name, text] : cases)
        EXPECT_EQ(lock_is_live(text), std::string_view(name) == "matching") << name;
}

TEST_F(OpenLock, AnEndedProcessNotYetReapedHoldsNoLock) {
    // A child of ours that ends when told to and is then left unreaped, a zombie.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child closes its copy of the write end, or its read would never see the end of the pipe
    // when the parent closes its own. _exit keeps it from running the rest of the test program.
    if (child == 0) {
        char c;
        ::close(go[1]);
        (void)!::read(go[0], &c, 1);
        ::_exit(0);
    }
    ::close(go[0]);
    const std::string started = process_start_time_utc(child).value_or("");
    ASSERT_FALSE(started.empty());
    const std::string content = fmt::format("{}\n{}\n{}\n7\n", child, piece().string(), started);
    write_file(lock_file(), content);
    EXPECT_TRUE(lock_is_live(content)) << "a live process with its start time holds the lock";
    EXPECT_TRUE(is_open_elsewhere(piece()));

    ::close(go[1]);
    siginfo_t info{};
    // WNOWAIT waits until the child has ended but leaves it unreaped, so the checks below surely
    // meet a zombie; waitpid clears it at the end.
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    // `ps` still prints the zombie's start time; the lock is dead all the same.
    EXPECT_EQ(process_start_time_utc(child), started);
    EXPECT_FALSE(lock_is_live(content));
    EXPECT_FALSE(is_open_elsewhere(piece()));
    EXPECT_TRUE(claim_open_lock(piece()));
    ::waitpid(child, nullptr, 0);
}

TEST_F(OpenLock, AClaimDropsThisProcessesOtherLocks) {
    const fs::path b = writing / "b.qw";
    ASSERT_TRUE(claim_open_lock(piece()));
    write_file(data / "open" / "0000000000000000", "");  // an empty file is left alone
    // Pid 1 isn't ours, so this lock stays although its empty start time makes it dead: a claim
    // clears away its own process's locks, not dead ones in general.
    write_file(data / "open" / "1111111111111111", "1\nsomeone else\n\n1\n");
    ASSERT_TRUE(claim_open_lock(b));
    EXPECT_FALSE(fs::exists(lock_file()));
    EXPECT_TRUE(fs::exists(*open_lock_path(b)));
    EXPECT_TRUE(fs::exists(data / "open" / "0000000000000000"));
    EXPECT_TRUE(fs::exists(data / "open" / "1111111111111111"));
}

TEST_F(OpenLock, MovingTheLockClaimsFirst) {
    PieceLock lock{piece(), *claim_open_lock(piece())};
    const fs::path b = writing / "b.qw";
    ASSERT_TRUE(move_piece_lock(lock, b));
    EXPECT_EQ(lock.path, b);
    EXPECT_FALSE(fs::exists(lock_file()));
    EXPECT_TRUE(fs::exists(*open_lock_path(b)));

    start_other();
    const fs::path c = writing / "c.qw";
    write_file(*open_lock_path(c),
               fmt::format("{}\nc\n{}\n1\n", other, process_start_time_utc(other).value_or("")));
    // A refused move must change neither the path nor the token, or the piece's lock on b.qw could
    // no longer be released.
    const PieceLock before = lock;
    auto moved = move_piece_lock(lock, c);
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error(), "it's open in another Quenwick window");
    EXPECT_EQ(lock.path, before.path);
    EXPECT_EQ(lock.token, before.token);
    EXPECT_TRUE(fs::exists(*open_lock_path(b)));
}

// Where no lock file can be written ("open" is a file here, so not even root can), the claim
// still keeps other processes on this computer out until it is released, and says it holds no
// lock file.
TEST_F(OpenLock, WithoutALockFileOtherProcessesAreStillKeptOut) {
    write_file(data / "open", "");
    const auto first = claim_open_lock(piece());
    ASSERT_TRUE(first);
    // Token 0 is what a claim gets with no data folder; here something is held, so the token must
    // differ.
    ASSERT_NE(*first, 0u);
    EXPECT_FALSE(holds_open_lock(PieceLock{piece(), *first}));
    EXPECT_FALSE(is_open_elsewhere(piece())) << "never against its own process";
    const auto again = claim_open_lock(piece());
    ASSERT_TRUE(again) << "claimed again by its own process";

    auto elsewhere = [&](bool open_elsewhere) {
        // Run in a child process because a claim never shuts out its own process. The lock check
        // and the claim must agree there.
        return test::in_child([&] {
            const auto claim = claim_open_lock(piece());
            return is_open_elsewhere(piece()) == open_elsewhere &&
                   (open_elsewhere ? !claim && claim.error() == kOpenElsewhere : claim.has_value());
        });
    };
    EXPECT_TRUE(elsewhere(true));
    release_open_lock(piece(), *first);
    EXPECT_TRUE(elsewhere(true)) << "an older claim's release leaves the newer one";
    release_open_lock(piece(), *again);
    EXPECT_TRUE(elsewhere(false));
    EXPECT_TRUE(fs::is_regular_file(data / "open"));
}

}  // namespace
}  // namespace qw
