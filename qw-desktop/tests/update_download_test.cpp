/*
 * Runs run_update_download against a local HTTP server and a throwaway program folder, and judges
 * it by what it posts, what it leaves on disk and which statuses it sets. The fixture packs a
 * small archive, serves it, and describes it in a StartupOffer, so a test makes a failure by
 * changing just one of these. The expected course is progress up to 0.9 while bytes arrive, then
 * clearing the staging folder, then progress 1.0, then one DownloadFinished, on success and on a
 * bad package alike. Without a staging folder only the finish is posted.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "fake_http_server.hpp"
#include "qw/background_threads.hpp"
#include "qw/update/update_check.hpp"
#include "update_fixtures.hpp"

namespace qw {
namespace {

namespace fs = std::filesystem;
using testing::FakeHttpServer;
using testing::ScopedEnv;
using testing::TempDir;

// What the download posted, with the staging folder's names as each progress was posted.
struct Posted {
    // Guards the two lists while an event is added. The tests read them without it, which is sound
    // only after run_update_download has returned.
    std::mutex mutex;
    std::vector<UserEvent> events;
    std::vector<std::vector<std::string>> staged;  // one per event
};

// A program folder holding the running "quenwick", and a server with version 9.0.0's packed
// folder under "/packages/linux-9.0.0.tar.gz".
struct Download : ::testing::Test {
    // The order of these members matters: the paths are built from dir and served_here reads the
    // server's address, so both must come after what they use. Destruction runs backwards, so the
    // variable is restored before the server goes.
    TempDir dir;
    ScopedEnv test_run{"QW_TEST_RUN", "1"};
    FakeHttpServer server{"{}"};
    // Plain HTTP is only for an address that came from "QW_UPDATE_URL".
    ScopedEnv served_here{"QW_UPDATE_URL", server.url()};
    fs::path program = dir.path / "prog" / "quenwick";
    // Staging lies beside the program, in the same folder.
    fs::path staging = dir.path / "prog" / ".quenwick-update";
    std::string package;
    InstallRoad road;
    Posted posted;
    std::vector<UpdateStatus> statuses;

    void SetUp() override {
        ASSERT_TRUE(server.running());
        // The old and new programs differ in content, so reading the file back tells whether the
        // installation took place.
        testing::write_bytes(program, "old program");
        const fs::path archive = dir.path / "linux-9.0.0.tar.gz";
        ASSERT_TRUE(testing::make_archive(
            archive, {{"q-9", "dir", ""}, {"q-9/quenwick", "file", "new program"}}));
        package = testing::read_bytes(archive);
        serve_package(archive);
    }

    // The address stays the same whatever file is given, which lets a test serve other bytes than
    // those the offer describes.
    void serve_package(const fs::path& file, std::string_view more = "") {
        server.answer(fmt::format("{{\"/packages/linux-9.0.0.tar.gz\": {}{}}}",
                                  testing::file_answer(file), more));
    }

    // Digest and size are computed from the packed bytes, so an unchanged offer matches what SetUp
    // serves.
    StartupOffer release() const {
        return StartupOffer{"9.0.0",
                            ListEntry{server.url() + "/packages/linux-9.0.0.tar.gz",
                                      testing::sha256_hex(package), package.size()},
                            program.string()};
    }

    // The callbacks capture this fixture and s.road points into it, so the result must not outlive
    // the test.
    DownloadServices services() {
        DownloadServices s;
        s.post = [this](UserEvent e) {
            std::vector<std::string> names;
            // With the error code a missing staging folder yields an empty list instead of an
            // exception, and that is the normal state when the last events are posted.
            std::error_code ec;
            for (const fs::directory_entry& entry : fs::directory_iterator(staging, ec))
                names.push_back(entry.path().filename().string());
            std::lock_guard lock(posted.mutex);
            // Both lists grow together under one lock, so the same index in events and staged
            // means the same moment.
            posted.events.push_back(std::move(e));
            posted.staged.push_back(std::move(names));
            return true;
        };
        s.road = &road;
        s.limits = CurlLimits{5, 20};
        s.set_status = [this](UpdateStatus st) { statuses.push_back(std::move(st)); };
        return s;
    }

    // Keeps the order of posting. As long as the finish is the only other event, an index here
    // also fits posted.staged.
    std::vector<float> progress() {
        std::vector<float> out;
        for (const UserEvent& e : posted.events)
            if (const auto* p = std::get_if<UserEvent::DownloadProgress>(&e.value))
                out.push_back(p->fraction);
        return out;
    }

    // Needs at least one event. If the last one is of another kind the test is marked as failed
    // and an empty static value is returned, so the reference stays valid and the caller can go
    // on.
    const UserEvent::DownloadFinished& finished() {
        const auto* f = std::get_if<UserEvent::DownloadFinished>(&posted.events.back().value);
        EXPECT_NE(f, nullptr) << "the last event is not DownloadFinished";
        static const UserEvent::DownloadFinished none;
        return f ? *f : none;
    }

    bool staging_is_gone_at_the_full_bar() {
        // The finish is last, so the full bar is the one before it; fewer than two events would
        // make this index wrap. The folder's listing from that moment shows that clearing up came
        // before the bar filled, not merely before the test looked.
        const std::size_t last = posted.events.size() - 2;
        return progress().back() == 1.0f && posted.staged[last].empty() && !fs::exists(staging);
    }
};

TEST_F(Download, AGoodPackageIsInstalledThenTheFullBarThenTheFinishWithTheProgramsPath) {
    run_update_download(release(), services());

    ASSERT_GE(posted.events.size(), 3u);
    const std::vector<float> bar = progress();
    // Everything but the finish is progress. With the smallest run of 0.9, 1.0 and the finish, the
    // bar has two entries and bar[size - 2] is the 0.9.
    ASSERT_EQ(bar.size(), posted.events.size() - 1);
    for (std::size_t i = 0; i + 1 < bar.size(); ++i) EXPECT_LE(bar[i], 0.9f) << i;
    // The whole package arrived, as the download's own file in the staging folder.
    EXPECT_EQ(bar[bar.size() - 2], 0.9f);
    EXPECT_EQ(posted.staged[bar.size() - 2], std::vector<std::string>{"linux-9.0.0.tar.gz"});
    EXPECT_TRUE(staging_is_gone_at_the_full_bar());

    EXPECT_FALSE(finished().failed);
    EXPECT_EQ(finished().version, "9.0.0");
    EXPECT_EQ(finished().path_or_error, program.string());
    EXPECT_EQ(testing::read_bytes(program), "new program");
    // One status is set for the entire run; progress doesn't go through set_status.
    ASSERT_EQ(statuses.size(), 1u);
    ASSERT_TRUE(statuses[0].is<UpdateStatus::Ready>());
    EXPECT_EQ(statuses[0].get<UpdateStatus::Ready>()->version, "9.0.0");
}

TEST_F(Download, APackageThatIsNotTheListedFileStillClearsUpAndFillsTheBar) {
    std::string changed = package;
    // Flipping one bit keeps the size, so the download runs to its end at 0.9 and only the digest
    // can tell the difference.
    changed.back() ^= 1;
    struct Case {
        std::string_view what;
        std::string served;
        std::uint64_t size;
        float last_reported;
    };
    const Case cases[] = {
        // Half the size the list gives: the download reports 0.5, which the bar shows as 0.45.
        {"twice as large in the list", package, package.size() * 2, 0.45f},
        {"another digest", changed, package.size(), 0.9f},
    };
    for (const Case& c : cases) {
        // The fixture lives on through both cases, so the events of the first would otherwise be
        // counted in the second.
        posted.events.clear();
        posted.staged.clear();
        const fs::path served = dir.path / "served.tar.gz";
        testing::write_bytes(served, c.served);
        serve_package(served);
        StartupOffer offer = release();
        // The digest stays that of the good package. In the first case the bytes are therefore
        // right and the size alone causes the refusal.
        offer.entry.size = c.size;
        run_update_download(offer, services());

        const std::vector<float> bar = progress();
        ASSERT_GE(bar.size(), 2u) << c.what;
        EXPECT_EQ(bar[bar.size() - 2], c.last_reported) << c.what;
        EXPECT_TRUE(staging_is_gone_at_the_full_bar()) << c.what;
        EXPECT_TRUE(finished().failed) << c.what;
        EXPECT_EQ(finished().version, "9.0.0") << c.what;
        // Both causes give the same sentence, naming the address.
        EXPECT_EQ(finished().path_or_error,
                  fmt::format("{} isn't the file the list names", offer.entry.location))
            << c.what;
    }
    // Checked once after both cases: a refused package must neither touch the program nor set a
    // status.
    EXPECT_EQ(testing::read_bytes(program), "old program");
    EXPECT_TRUE(statuses.empty());
}

TEST_F(Download, WithoutAStagingFolderNothingIsFetchedAndNoProgressIsPosted) {
    testing::write_bytes(dir.path / "a file", "");
    // The first path has no folder part at all. The second has a plain file where its folder
    // should be, so nothing can be created under it.
    const fs::path places[] = {"quenwick", dir.path / "a file" / "quenwick"};
    for (const fs::path& place : places) {
        posted.events.clear();
        StartupOffer offer = release();
        offer.program = place.string();
        run_update_download(offer, services());
        ASSERT_EQ(posted.events.size(), 1u) << place;
        EXPECT_TRUE(finished().failed) << place;
        // The expected text comes from make_staging_folder itself, so this checks that its error
        // is passed on unchanged, whatever the system's wording.
        EXPECT_EQ(finished().path_or_error, make_staging_folder(place).error()) << place;
    }
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(statuses.empty());
}

TEST_F(Download, ACheckThatComesWhileTheDownloadRunsNeitherWaitsNorFetches) {
    const testing::TestKey key = testing::make_test_key();
    ScopedEnv test_key("QW_UPDATE_PUBLIC_KEY", key.public_text);
    // The list offers the same address, digest and size as the running download, so the check has
    // a real reason to fetch. It is signed with the test key, whose public half was put in the
    // environment above.
    const fs::path list = testing::signed_list_file(
        dir.path, "stable.txt",
        fmt::format("version = 9.0.0\nlinux-x86_64 = {} {} {}\n", release().entry.location,
                    release().entry.sha256, release().entry.size),
        key);
    const fs::path archive = dir.path / "linux-9.0.0.tar.gz";
    // This answer has to hold the list and the package together, since the check and the download
    // both ask this one server.
    server.answer(fmt::format("{{{}, \"/packages/linux-9.0.0.tar.gz\": {{\"body_file\": {}}}}}",
                              testing::list_answers(list), testing::json_text(archive.string())));

    // The check runs, whole, while the download holds the road: its first progress waits for it.
    std::optional<CheckOutcome> outcome;
    int check_progress = 0;
    DownloadServices s = services();
    // The original callback is moved aside and called at the end, so recording works as in the
    // other tests. The empty outcome makes the check run at the first event only.
    s.post = [&, record = s.post](UserEvent e) {
        if (!outcome)
            std::thread([&] {
                outcome = check_and_fetch_update_over(
                    "1.0.0", false, [&](std::string_view, float) { ++check_progress; },
                    UpdatePlaces{{server.url()},
                                 program,
                                 "linux-x86_64",
                                 CurlLimits{5, 20},
                                 CurlLimits{5, 20},
                                 &road});
            }).join();
        // Reached only after the join, so the download stands still inside its own callback until
        // the check is over. A check that waited for the road would never finish, and the test
        // would hang here.
        return record(std::move(e));
    };
    run_update_download(release(), s);

    EXPECT_FALSE(finished().failed) << finished().path_or_error;
    ASSERT_TRUE(outcome);
    // Busy together with the list's version shows that the check read the list and stopped before
    // the package.
    EXPECT_EQ(outcome->kind, CheckOutcome::Kind::Busy) << outcome->text;
    EXPECT_EQ(outcome->list_version, "9.0.0");
    EXPECT_EQ(check_progress, 0);
    // The single request is the download's own.
    EXPECT_EQ(testing::requests_for(server, "/packages/linux-9.0.0.tar.gz"), 1u);
    EXPECT_EQ(testing::read_bytes(program), "new program");
}

}  // namespace
}  // namespace qw
