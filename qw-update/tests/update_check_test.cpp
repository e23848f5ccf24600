/*
 * Runs the update check and the look-up at start against a fake server, from the signed list
 * through the comparison with the running version to the package that replaces the program. The
 * fixture writes an old program, packs a new one, signs a list that names it and hands the places
 * to the code through UpdatePlaces; tests then change a place or what is served. Results are read
 * from the outcome, the program file's bytes and the server's request log.
 */
#include "qw/update/update_check.hpp"

#include <gtest/gtest.h>

#include <map>

#include "fake_http_server.hpp"
#include "update_fixtures.hpp"

namespace qw {
namespace {

namespace fs = std::filesystem;
using Kind = CheckOutcome::Kind;
using testing::FakeHttpServer;
using testing::ScopedEnv;
using testing::TempDir;
using testing::TestKey;

// Expected word for word in the table of outcomes: this text for a copy with no known location or
// no room for a staging folder, the next for one run from an "AppTranslocation" path.
constexpr std::string_view out_elsewhere =
    "Quenwick 9.0.0 is out: download it from the website (this copy can't update itself where it "
    "is)";
constexpr std::string_view move_it =
    "Quenwick 9.0.0 is out. Move Quenwick to Applications and new versions will arrive by "
    "themselves";

// A server with a signed stable list of 9.0.0 whose "linux-x86_64" entry is a packed folder
// under a path of the server's, and a program folder to install into.
struct Checking : ::testing::Test {
    TestKey key = testing::make_test_key();
    TempDir dir;
    ScopedEnv test_run{"QW_TEST_RUN", "1"};
    ScopedEnv test_key{"QW_UPDATE_PUBLIC_KEY", key.public_text};
    fs::path program = dir.path / "prog" / "quenwick";
    FakeHttpServer server{"{}"};
    // The fake server speaks plain HTTP, which only an address from "QW_UPDATE_URL" may use.
    ScopedEnv served_here{"QW_UPDATE_URL", server.url()};
    std::string package;
    // Each set of places points at this one road, so a test that holds its mutex makes the check
    // find it taken. It has to outlive the checks.
    InstallRoad road;

    void SetUp() override {
        ASSERT_TRUE(server.running());
        testing::write_bytes(program, "old program");
        const fs::path archive = dir.path / "q.tar.gz";
        ASSERT_TRUE(testing::make_archive(
            archive, {{"q-9", "dir", ""}, {"q-9/quenwick", "file", "new program"}}));
        package = testing::read_bytes(archive);
        serve_list(fmt::format("version = 9.0.0\nlinux-x86_64 = /p/q.tar.gz {} {}\n",
                               testing::sha256_hex(package), package.size()),
                   package);
    }

    // The list and the package are given apart so that a test can make them disagree: the digest
    // and size in the list are whatever its text says.
    void serve_list(std::string_view list, std::string_view served_package) {
        const fs::path file = testing::signed_list_file(dir.path, "stable.txt", list, key);
        testing::write_bytes(dir.path / "served.tar.gz", served_package);
        // In the format "{{" gives one brace, so "{{{}" is an opening brace followed by the list's
        // answers, and "{}}}" is the package's answer followed by the closing brace.
        server.answer(fmt::format("{{{}, \"/p/q.tar.gz\": {}}}", testing::list_answers(file),
                                  testing::file_answer(dir.path / "served.tar.gz")));
    }

    // The platform is fixed, not taken from the machine, so the list's entry matches wherever the
    // tests run. Each call makes a fresh value, which a case may change without touching the next
    // one.
    UpdatePlaces places() {
        return UpdatePlaces{{server.url()},    program,           "linux-x86_64",
                            CurlLimits{5, 10}, CurlLimits{5, 10}, &road};
    }
};

TEST_F(Checking, EachRoadOfTheCheckEndsInItsOutcome) {
    // A regular file used as the program's folder: no staging folder can be made beneath it,
    // whatever rights the tests run with.
    const fs::path a_file = dir.path / "a file";
    testing::write_bytes(a_file, "");
    struct Case {
        std::string_view what;
        std::string running;
        std::function<void(UpdatePlaces&)> change;
        Kind kind;
        std::string text;
    };
    const Case cases[] = {
        {"not newer", "9.0.0", nullptr, Kind::None, ""},
        {"newer only by its build", "9.0.0+b1", nullptr, Kind::None, ""},
        {"no entry for this platform", "1.0.0",
         [](UpdatePlaces& p) { p.platform = "linux-x86_64-appimage"; }, Kind::None, ""},
        {"no location", "1.0.0", [](UpdatePlaces& p) { p.location.reset(); }, Kind::Message,
         std::string(out_elsewhere)},
        {"translocated", "1.0.0",
         [](UpdatePlaces& p) { p.location = "/x/AppTranslocation/quenwick"; }, Kind::Message,
         std::string(move_it)},
        {"no staging folder can be made", "1.0.0",
         [&](UpdatePlaces& p) { p.location = a_file / "quenwick"; }, Kind::Message,
         std::string(out_elsewhere)},
        {"no list", "1.0.0", [](UpdatePlaces& p) { p.bases = {p.bases[0] + "/none"}; },
         Kind::Failed, fmt::format("couldn't fetch {}/none/updates/stable.txt", server.url())},
    };
    for (const Case& c : cases) {
        UpdatePlaces p = places();
        if (c.change) c.change(p);
        int calls = 0;
        const CheckOutcome outcome = check_and_fetch_update_over(
            c.running, false, [&](std::string_view, float) { ++calls; }, p);
        EXPECT_EQ(outcome.kind, c.kind) << c.what;
        EXPECT_EQ(outcome.text, c.text) << c.what;
        // The list's version is reported whenever the list was read, even when nothing is offered;
        // of these cases just the one without a list fails.
        EXPECT_EQ(outcome.list_version,
                  c.kind == Kind::Failed ? std::nullopt : std::optional<std::string>("9.0.0"))
            << c.what;
        EXPECT_EQ(calls, 0) << c.what;
        EXPECT_EQ(testing::read_bytes(program), "old program") << c.what;
    }
    EXPECT_EQ(testing::requests_for(server, "/p/q.tar.gz"), 0u);
}

TEST_F(Checking, APackageThatFailsItsDigestFailsTheCheck) {
    std::string other = package;
    // Flipping one bit keeps the size that the list names, so only the digest can tell the two
    // packages apart.
    other.back() ^= 1;
    serve_list(fmt::format("version = 9.0.0\nlinux-x86_64 = /p/q.tar.gz {} {}\n",
                           testing::sha256_hex(package), package.size()),
               other);
    const CheckOutcome outcome = check_and_fetch_update_over("1.0.0", false, nullptr, places());
    EXPECT_EQ(outcome.kind, Kind::Failed);
    EXPECT_EQ(outcome.text, "/p/q.tar.gz isn't the file the list names");
    EXPECT_EQ(outcome.failure, UpdateFailure::FetchFailed);
    EXPECT_EQ(outcome.list_version, "9.0.0");  // the version that didn't arrive
    EXPECT_EQ(testing::read_bytes(program), "old program");
    EXPECT_FALSE(fs::exists(program.parent_path() / ".quenwick-update"));
}

TEST_F(Checking, AGoodPackageIsInstalledAndReady) {
    std::vector<std::pair<std::string, float>> calls;
    const CheckOutcome outcome = check_and_fetch_update_over(
        "1.29.1", false, [&](std::string_view version, float f) { calls.emplace_back(version, f); },
        places());
    EXPECT_EQ(outcome.kind, Kind::Ready) << outcome.text;
    EXPECT_EQ(outcome.text, "9.0.0");
    EXPECT_EQ(outcome.list_version, "9.0.0");
    EXPECT_EQ(testing::read_bytes(program), "new program");
    ASSERT_FALSE(calls.empty());
    // Progress must stay between 0 and 1 and end on exactly 1; these checks don't ask that it rise
    // from call to call.
    for (const auto& [version, fraction] : calls) {
        EXPECT_EQ(version, "9.0.0");
        EXPECT_TRUE(fraction >= 0 && fraction <= 1) << fraction;
    }
    EXPECT_EQ(calls.back().second, 1.0f);
    EXPECT_FALSE(fs::exists(program.parent_path() / ".quenwick-update"));
}

TEST_F(Checking, TheLookUpAtStartOffersOnlyWhatItCouldInstall) {
    struct Case {
        std::string_view what;
        std::string running;
        std::function<void(UpdatePlaces&)> change;
    };
    // What the full check answers with a message or a failure is plain nothing here: a
    // translocated copy is told to move there, but gets no offer at start.
    const Case nothing[] = {
        {"running version unreadable", "dev", nullptr},
        {"no list", "1.0.0", [](UpdatePlaces& p) { p.bases = {p.bases[0] + "/none"}; }},
        {"not newer", "9.0.0", nullptr},
        {"no entry", "1.0.0", [](UpdatePlaces& p) { p.platform = "other"; }},
        {"no location", "1.0.0", [](UpdatePlaces& p) { p.location.reset(); }},
        {"translocated", "1.0.0",
         [](UpdatePlaces& p) { p.location = "/Volumes/AppTranslocation/quenwick"; }},
    };
    for (const Case& c : nothing) {
        UpdatePlaces p = places();
        if (c.change) c.change(p);
        EXPECT_EQ(find_update_at_start_over(c.running, false, p), std::nullopt) << c.what;
    }
    const std::optional<StartupOffer> offer = find_update_at_start_over("1.0.0", false, places());
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->version, "9.0.0");
    EXPECT_EQ(offer->entry.location, "/p/q.tar.gz");
    EXPECT_EQ(offer->entry.size, package.size());
    EXPECT_EQ(offer->program, program.string());
    EXPECT_EQ(testing::requests_for(server, "/p/q.tar.gz"), 0u);
}

TEST_F(Checking, TheLatestVersionIsTheStableListsWrittenWhole) {
    // The list has no platform entry: its version line is enough here, and the pre-release and
    // build come back with the numbers.
    serve_list("version = 9.0.0-rc.1+b7\n", package);
    {
        ScopedEnv base("QW_UPDATE_URL", server.url());
        EXPECT_EQ(latest_version_text(10), "9.0.0-rc.1+b7");
    }
    ScopedEnv nowhere("QW_UPDATE_URL", server.url() + "/none");
    EXPECT_EQ(latest_version_text(10), std::nullopt);
}

TEST_F(Checking, ARefusedListIsToldApartFromNoList) {
    // A fresh key signs this list, so it arrives but doesn't match the key in
    // "QW_UPDATE_PUBLIC_KEY". That gives ListRefused, while a list that can't be fetched gives
    // Unreachable.
    const fs::path list = testing::signed_list_file(dir.path, "stable.txt", "version = 9.0.0\n",
                                                    testing::make_test_key());
    server.answer(fmt::format("{{{}}}", testing::list_answers(list)));
    const CheckOutcome refused = check_and_fetch_update_over("1.0.0", false, nullptr, places());
    EXPECT_EQ(refused.kind, Kind::Failed);
    EXPECT_EQ(refused.text, "the list isn't signed by Quenwick");
    EXPECT_EQ(refused.failure, UpdateFailure::ListRefused);

    UpdatePlaces nowhere = places();
    nowhere.bases = {server.url() + "/none"};
    EXPECT_EQ(check_and_fetch_update_over("1.0.0", false, nullptr, nowhere).failure,
              UpdateFailure::Unreachable);
}

TEST_F(Checking, AnOlderListServedAgainIsRefusedAsStale) {
    std::map<std::string, std::string, std::less<>> kept;
    keep_list_versions_with(
        ListVersionStore{[&](std::string_view channel) -> std::optional<std::string> {
                             const auto found = kept.find(channel);
                             if (found == kept.end()) return std::nullopt;
                             return found->second;
                         },
                         [&](std::string_view channel, std::string_view version) {
                             kept[std::string(channel)] = std::string(version);
                         }});
    // The newest list so far is remembered, its package installed.
    EXPECT_EQ(check_and_fetch_update_over("1.0.0", false, nullptr, places()).kind, Kind::Ready);
    EXPECT_EQ(kept["stable"], "9.0.0");
    // The same list again is good; an older one, validly signed, is refused and not read.
    EXPECT_EQ(check_and_fetch_update_over("9.0.0", false, nullptr, places()).kind, Kind::None);
    serve_list("version = 1.20.0\nlinux-x86_64 = /p/q.tar.gz 00 1\n", package);
    // 1.20.0 is above the running 1.0.0, so that comparison wouldn't turn the list down; the
    // remembered 9.0.0 does, as 1.20.0 is below it.
    const CheckOutcome replayed = check_and_fetch_update_over("1.0.0", false, nullptr, places());
    EXPECT_EQ(replayed.kind, Kind::Failed);
    EXPECT_EQ(replayed.failure, UpdateFailure::ListRefused);
    EXPECT_EQ(replayed.text, "the list (1.20.0) is older than one seen before (9.0.0)");
    // A refused list must not lower the remembered version, or the same list would pass the next
    // time.
    EXPECT_EQ(kept["stable"], "9.0.0");
    EXPECT_FALSE(kept.contains("beta"));
    // Takes the store away before `kept` is destroyed, since its functions refer to that map. Keep
    // fatal assertions out of this test: an early return would skip this line.
    keep_list_versions_with({});
}

TEST_F(Checking, ACheckNeverWaitsOnAnotherInstallation) {
    // Plays an installation already under way. The lock lasts to the end of the test, so a check
    // that waited for it would never return; it has to answer Busy, without asking for the
    // package.
    std::lock_guard held(road.mutex);
    const CheckOutcome outcome = check_and_fetch_update_over("1.0.0", false, nullptr, places());
    EXPECT_EQ(outcome.kind, Kind::Busy);
    EXPECT_EQ(testing::read_bytes(program), "old program");
    EXPECT_EQ(testing::requests_for(server, "/p/q.tar.gz"), 0u);
}

}  // namespace
}  // namespace qw
