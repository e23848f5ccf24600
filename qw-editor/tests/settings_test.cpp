/*
 * Checks how the settings text file becomes a Settings value and how single keys are written back
 * into it. Most tests put a file in a temporary config folder, then either load it or call
 * set_setting and compare the bytes left on disk. Loading is lenient, line by line, while writing
 * refuses a value the reader would cut short. A file that can't be read also sets state that lasts
 * for the whole process, so the tests that cause it must clear it before and after.
 */
#include "qw/storage/settings.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <functional>
#include <thread>

#include "qw/analytics/background_services.hpp"
#include "qw/analytics/usage_switch.hpp"
#include "qw/app.hpp"
#include "qw/commands/app_lock.hpp"
#include "qw/commands/tour.hpp"
#include "qw/storage/folders.hpp"
#include "test_home.hpp"

namespace fs = std::filesystem;

namespace qw {
namespace {

using test::read_file;
using test::write_file;

class SettingsFile : public test::TestHome {
  protected:
    fs::path file() const { return config / "settings"; }
    // Replaces the whole file before reading, so nothing from an earlier call carries over into
    // the result.
    Settings load(std::string_view text) {
        write_file(file(), text);
        return Settings::load();
    }
};

TEST_F(SettingsFile, DefaultsWithoutAFile) {
    // A missing file is not an unreadable one: usage stays on here, while UnreadableSettings
    // expects it off.
    Settings s = Settings::load();
    EXPECT_EQ(s.versions, 30u);
    EXPECT_TRUE(s.git && s.autosave && s.slips && s.usage);
    EXPECT_FALSE(s.name_asked || s.usage_told);
    EXPECT_EQ(s.lock, LockSetting::ByHand);
    EXPECT_FALSE(s.folder || s.sync || s.author || s.export_folder);
}

TEST_F(SettingsFile, ReadingRules) {
    // The carriage return and the " #" comment are cut, a leading plus is accepted, and the
    // unreadable "many" leaves the 12 before it in force.
    Settings s = load("git = off # no commits\r\nversions = +12\nversions = many\n");
    EXPECT_FALSE(s.git);
    EXPECT_EQ(s.versions, 12u);
    EXPECT_EQ(load("versions = many").versions, 30u);
    EXPECT_EQ(load("versions = -1").versions, 30u);
    // This is 2^64, one more than 64 bits hold; it is refused like a word, not wrapped round to 0.
    EXPECT_EQ(load("versions = 18446744073709551616").versions, 30u);
    EXPECT_EQ(load("versions = 0").versions, 0u);
    // Unlike versions, a bad count here does not keep the earlier line: 2^32 is one past the
    // largest accepted value, and the result is 0, not 7.
    EXPECT_EQ(load("pages_turned = 7\npages_turned = 4294967296").pages_turned, 0u);
    EXPECT_EQ(load("pages_turned = 4294967295").pages_turned, 4294967295u);
    EXPECT_EQ(load("pages_turned = -1").pages_turned, 0u);

    // A line is split at its first "=" and trimmed, so sync keeps "a = b". The line starting with
    // "#" is skipped whole, and "~" becomes the home folder.
    s = load(
        "author = Ann #2\nauthor =\n  sync=a = b  \n#folder = /x\nfolder = ~/Novels\n"
        "slips = OFF\nusage = True\nname_asked = yes\nupdates = YES\nflourish = rule\n");
    EXPECT_EQ(s.author, "Ann");  // an empty value changes nothing
    EXPECT_EQ(s.sync, "a = b");
    EXPECT_EQ(s.folder, home / "Novels");
    EXPECT_FALSE(s.slips);
    EXPECT_TRUE(s.usage && s.name_asked);
    // Yes-words are stored as "on" whatever their case; another word, such as "Betas" below, is
    // kept as written.
    EXPECT_EQ(s.updates, "on");
    EXPECT_EQ(s.flourish, "rule");
    EXPECT_EQ(load("updates = Betas").updates, "Betas");
    // Keys are exact, case included.
    EXPECT_TRUE(load("Git = off").git);
}

TEST_F(SettingsFile, ListsAreSplitAndReplacedWhole) {
    // The second earlier line replaces the first, so "/gone" does not survive. Paths are split at
    // "|" and tour names at commas, and blank items are dropped.
    Settings s = load(
        "earlier = /gone\nearlier = ~/Old |  | /media/w/USB\n"
        "tour_met = novel , , script\ntour_ticked = snippet, elements\n");
    EXPECT_EQ(s.earlier, (std::vector<fs::path>{home / "Old", "/media/w/USB"}));
    EXPECT_EQ(s.tour_met, (std::vector<std::string>{"novel", "script"}));
    // The two old names are migrated while loading: snippet becomes the first four ticks and
    // elements the last two.
    EXPECT_EQ(s.tour_ticked,
              (std::vector<std::string>{"select", "cut", "paste", "pasted", "cue", "dialogue"}));
}

// A Latin-1 "é" in a comment costs no other line: a line that is not UTF-8 reads as Windows-1252.
TEST_F(SettingsFile, ALineThatIsNotUtf8CostsNoOtherLine) {
    // The literal is broken after \xe9 because the "e" that follows would otherwise be read as
    // another hex digit of the escape.
    const Settings s = load(
        "usage = off # caf\xe9\nautosave = off\nauthor = Ren\xe9"
        "e \x93Q\x94\n"
        "sync = rclone copy\nversions = 5\n");
    EXPECT_FALSE(s.usage);
    EXPECT_FALSE(s.autosave);
    EXPECT_EQ(s.author, "Renée “Q”");
    EXPECT_EQ(s.sync, "rclone copy");
    EXPECT_EQ(s.versions, 5u);
    EXPECT_FALSE(unreadable_settings_notice()) << "the file was read";
}

class UnreadableSettings : public SettingsFile {
  protected:
    // The unreadable state outlives a test, so without this reset later tests in the same process
    // would find usage off.
    void TearDown() override {
        forget_unreadable_settings_for_tests();
        SettingsFile::TearDown();
    }
};

// A file that is there but can't be read at all gives the defaults with usage statistics off for
// the rest of the run (the writer's "off" may be in it), and the status line's sentence once. A
// FIFO answers at once.
TEST_F(UnreadableSettings, UsageStaysOffForTheRunAndTheWriterIsToldOnce) {
    fs::create_directories(config);
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"a folder", [&] { fs::create_directories(file()); }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0); }},
        {"a link to itself", [&] { fs::create_symlink(file(), file()); }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        // The notice is given once per run, so each case needs a fresh state to see it again.
        forget_unreadable_settings_for_tests();
        fs::remove_all(file());
        make();
        // The first read is done in a child because opening a FIFO for reading can wait for a
        // writer; a hang then fails this case instead of stalling the run.
        EXPECT_TRUE(test::in_child(
            [] {
                const Settings s = Settings::load();
                return !s.usage && s.autosave && s.git && !s.author && s.versions == 30;
            },
            10))
            << "read as defaults, usage off, at once";
        // What the child's load recorded stayed in the child, so this process must load for itself
        // before the notice can be asked for.
        const Settings s = Settings::load();
        EXPECT_FALSE(s.usage);
        EXPECT_EQ(unreadable_settings_notice(),
                  "Your settings file can't be read, so Quenwick keeps to its own settings this "
                  "time and sends no usage statistics");
        EXPECT_FALSE(unreadable_settings_notice()) << "said once";

        // Readable again later in the same run: its settings hold, but usage stays off.
        fs::remove_all(file());
        // The file now says usage = on, yet only autosave is taken from it: the earlier failure
        // outranks the file until the state is cleared.
        write_file(file(), "usage = on\nautosave = off\n");
        const Settings later = Settings::load();
        EXPECT_FALSE(later.autosave);
        EXPECT_FALSE(later.usage);
    }

    // What the counting asks: the switch an editor state sets, and the notice that would say
    // counting is on.
    forget_unreadable_settings_for_tests();
    fs::remove_all(file());
    fs::create_directories(file());
    // Starts from on, so that the off found below can only come from constructing the App.
    usage_switch().store(true);
    { App app(Document{}, std::nullopt); }
    EXPECT_FALSE(usage_switch().load());
    EXPECT_FALSE(usage_notice());
}

TEST(TourTicks, Migration) {
    using V = std::vector<std::string>;
    // The replacements go at the end and once only, though snippet is there twice; "x" keeps its
    // place.
    EXPECT_EQ(migrate_tour_ticks(V{"snippet", "x", "snippet"}),
              (V{"x", "select", "cut", "paste", "pasted"}));
    // An existing paste tick is kept and brings pasted with it.
    EXPECT_EQ(migrate_tour_ticks(V{"paste"}), (V{"paste", "pasted"}));
    EXPECT_EQ(migrate_tour_ticks(V{"elements", "a"}), (V{"a", "cue", "dialogue"}));
    EXPECT_EQ(migrate_tour_ticks(V{"a"}), (V{"a"}));
}

TEST(LockSettingText, Parse) {
    // Case and outer spaces don't matter, but the whole text must match: "10" is not taken as "1"
    // with something after it.
    const std::pair<const char*, std::optional<LockSetting>> cases[] = {
        {"off", LockSetting::ByHand},
        {" Never ", LockSetting::ByHand},
        {"0", LockSetting::ByHand},
        {"ON LEAVING", LockSetting::OnLeaving},
        {"leaving", LockSetting::OnLeaving},
        {"1", LockSetting::AfterMinute},
        {"1 minute", LockSetting::AfterMinute},
        {"5 minutes", LockSetting::AfterFiveMinutes},
        {"2", std::nullopt},
        {"", std::nullopt},
        {"10", std::nullopt},
        {"maybe", std::nullopt},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(parse_lock_setting(text), want) << text;
}

TEST_F(SettingsFile, LockFromThreeKeys) {
    // The lock key wins over the two older ones wherever it stands, and lock_on_leaving wins over
    // lock_after. For lock_after anything but 0 means five minutes, even an empty value. With
    // "lock = 5" then "lock = 3", the unreadable last line does not bring back the 5; the older
    // keys decide, and lock_after = 0 gives ByHand.
    const std::pair<const char*, LockSetting> cases[] = {
        {"lock_after = 1", LockSetting::AfterFiveMinutes},
        {"lock_after = 0", LockSetting::ByHand},
        {"lock_after = soon", LockSetting::AfterFiveMinutes},
        {"lock_after =", LockSetting::AfterFiveMinutes},
        {"lock_after = 0\nlock_on_leaving = yes", LockSetting::OnLeaving},
        {"lock_on_leaving = on\nlock_after = 3\nlock = 1", LockSetting::AfterMinute},
        {"lock = 5\nlock = 3\nlock_after = 0", LockSetting::ByHand},  // last lock line unreadable
        {"lock = off\nlock_on_leaving = true", LockSetting::ByHand},
        {"", LockSetting::ByHand},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(load(text).lock, want) << text;
}

TEST_F(SettingsFile, SetSettingKeepsEveryOtherLine) {
    write_file(file(),
               "# my settings\r\nfolder = /a # old\r\n\r\nunknown = 1\nfolder=/b\nauthor = Ann");
    // Both folder lines are rewritten, and the old comment goes with its line. Line endings become
    // plain newlines and the last line gains one, so that the next key can be appended safely.
    ASSERT_TRUE(set_setting("folder", "/c"));
    EXPECT_EQ(read_file(file()),
              "# my settings\nfolder = /c\n\nunknown = 1\nfolder = /c\nauthor = Ann\n");
    ASSERT_TRUE(set_setting("sync", "rclone copy"));
    EXPECT_EQ(read_file(file()),
              "# my settings\nfolder = /c\n\nunknown = 1\nfolder = /c\nauthor = Ann\nsync = rclone "
              "copy\n");
    // No side file may remain beside the settings once the write is done.
    EXPECT_FALSE(fs::exists(config / "settings.writing"));
}

TEST_F(SettingsFile, SetSettingCreatesTheFolderAndFile) {
    ::setenv("QW_CONFIG_DIR", (root / "deep" / "config").c_str(), 1);
    ASSERT_TRUE(set_setting("author", "Ann"));
    EXPECT_EQ(read_file(root / "deep" / "config" / "settings"), "author = Ann\n");
}

TEST_F(SettingsFile, SetSettingWithoutConfigFolderDoesNothing) {
    ::unsetenv("QW_CONFIG_DIR");
    ::unsetenv("HOME");
    // With neither variable set there is nowhere to write, and that counts as success, not as an
    // error for the caller to show.
    EXPECT_TRUE(set_setting("author", "Ann"));
}

// Only what reads back as it stands is written: the reader cuts a comment at " #", so "Jo #1"
// would come back as "Jo" and a sync command as half of itself.
TEST_F(SettingsFile, SetSettingRefusesWhatWouldNotReadBack) {
    write_file(file(), "author = Ann\n");
    // A line break in a value would start a line of its own: the first case would otherwise set
    // versions to 0. A value beginning with "#" follows the space after "=", so the reader would
    // take it as a comment.
    const std::pair<const char*, const char*> refused[] = {
        {"folder", "a\nversions = 0"}, {"folder", "a\rb"},
        {"author", "Jo #1 Writer"},    {"sync", "rclone copy {file} 'drive:Book #2'"},
        {"author", "#1 Writer"},
    };
    for (const auto& [key, value] : refused) {
        const auto set = set_setting(key, value);
        ASSERT_FALSE(set) << value;
        EXPECT_EQ(set.error(), "a setting can't hold “ #”, begin with “#” or hold a line break");
        // The separate check must agree with what set_setting refuses.
        EXPECT_FALSE(setting_reads_back(value)) << value;
    }
    EXPECT_EQ(read_file(file()), "author = Ann\n");

    // A "#" with no space before it is part of the value, so these two are written and come back
    // whole.
    ASSERT_TRUE(set_setting("author", "Jo#1"));
    ASSERT_TRUE(set_setting("export_folder", "/media/w/Book#2"));
    const Settings s = Settings::load();
    EXPECT_EQ(s.author, "Jo#1");
    EXPECT_EQ(s.export_folder, fs::path("/media/w/Book#2"));
    EXPECT_FALSE(load("git = off # no commits\n").git) << "hand-written comments still read";
}

TEST_F(SettingsFile, SetSettingKeepsLinesThatAreNotUtf8AndRefusesAFileItCannotRead) {
    // Not UTF-8: those lines stay byte for byte, and one can still be replaced by its key.
    write_file(file(),
               "author = Ren\xe9"
               "e\nsync = \xff\xfe # caf\xe9\nversions = 4\n");
    ASSERT_TRUE(set_setting("slips", "off"));
    EXPECT_EQ(read_file(file()),
              "author = Ren\xe9"
              "e\nsync = \xff\xfe # caf\xe9\nversions = 4\nslips = off\n");
    // The key is still found although the old value is not UTF-8; the sync line keeps its raw
    // bytes.
    ASSERT_TRUE(set_setting("author", "Renée"));
    EXPECT_EQ(read_file(file()),
              "author = Renée\nsync = \xff\xfe # caf\xe9\nversions = 4\nslips = off\n");

    // Unreadable: a folder where the file should be; rewriting it would lose every setting.
    fs::remove(file());
    fs::create_directories(file());
    EXPECT_FALSE(set_setting("slips", "off"));
    EXPECT_TRUE(fs::is_directory(file()));
}

TEST_F(SettingsFile, SetSettingWritesThroughALinkAndKeepsTheMode) {
    const fs::path real = root / "dotfiles" / "settings";
    write_file(real, "author = Ann\n");
    ::chmod(real.c_str(), 0600);
    fs::create_directories(config);
    // The settings path is only a link here, so the new text must land in the file it points to
    // and leave the link in place.
    fs::create_symlink(real, file());
    ASSERT_TRUE(set_setting("slips", "off"));
    EXPECT_TRUE(fs::is_symlink(file()));
    EXPECT_EQ(read_file(real), "author = Ann\nslips = off\n");
    struct stat st;
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions, which must still be private to
    // the owner after the rewrite.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(SettingsFile, ConcurrentWritersLoseNothing) {
    auto writer = [](char tag) {
        for (int i = 0; i < 200; ++i) (void)set_setting(fmt::format("{}{}", tag, i), "v");
    };
    // Each call reads the file and writes it back whole, so two calls overlapping unguarded would
    // drop one another's lines; all 400 keys must be there at the end.
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
    const std::string text = read_file(file());
    // Searching up to the line's end keeps "a1" from being found in "a10 = v".
    for (char tag : {'a', 'b'})
        for (int i = 0; i < 200; ++i)
            EXPECT_NE(text.find(fmt::format("{}{} = v\n", tag, i)), std::string::npos) << tag << i;
}

}  // namespace
}  // namespace qw
