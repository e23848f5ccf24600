/*
 * Tests the installation of a release, from the download to the replaced program, against a fake
 * HTTP server and a temporary program folder. The fixture writes an old program and a file outside
 * its folder; the tests serve a package, run install_release() or its parts, then check the
 * program's bytes, the error and what was left behind. A road remembers what it installed and what
 * it refused, so cases that mustn't affect one another take a new road or clear its refusals.
 */
#include "qw/update/install.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fake_http_server.hpp"
#include "qw/update/own_program.hpp"
#include "update_fixtures.hpp"

namespace qw {
namespace {

namespace fs = std::filesystem;
using testing::FakeHttpServer;
using testing::Member;
using testing::ScopedEnv;
using testing::TempDir;

constexpr std::string_view old_program = "old program";
constexpr std::string_view old_second = "old qw";
constexpr std::string_view outside_bytes = "outside, never to change";

unsigned mode_of(const fs::path& file) {
    // A missing file gives 0, which fails a comparison with the expected mode. The mask keeps the
    // permission bits and drops the file type.
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A program folder with a stand-in "quenwick", a folder beside it that nothing may touch, and
// the fake server that serves the packages.
struct Installing : ::testing::Test {
    // The order of the members matters: the paths are built from the folder above them, and the
    // environment variable needs the address of a server that already exists.
    TempDir dir;
    fs::path folder = dir.path / "prog";
    fs::path program = folder / "quenwick";
    fs::path outside = dir.path / "outside";
    FakeHttpServer server{"{}"};
    // The fake server speaks plain HTTP, which only an address from "QW_UPDATE_URL" may use.
    ScopedEnv served_here{"QW_UPDATE_URL", server.url()};
    // Shared by the install() calls of one test, so what one call leaves in it reaches the next.
    InstallRoad road;
    // Unset, because platform_key() and exe_location() both follow this variable, and the test run
    // may have inherited one.
    ScopedEnv no_image{"APPIMAGE", std::nullopt};

    void SetUp() override {
        // A fatal failure in SetUp keeps the test's body from running, so no test goes on without
        // its server.
        ASSERT_TRUE(server.running());
        testing::write_bytes(program, old_program);
        testing::write_bytes(outside / "keep", outside_bytes);
    }

    // Serves `bytes` as "/p/{name}" with the answer's further fields; the entry names it by its
    // full address, with the bytes' own size and digest.
    ListEntry serve(const std::string& name, std::string_view bytes, std::string_view extra = "") {
        const fs::path file = dir.path / "served" / name;
        testing::write_bytes(file, bytes);
        // The extra text goes straight after a JSON value, so it has to begin with a comma, as in
        // ", \"status\": 404".
        server.answer(fmt::format("{{\"/p/{}\": {{\"body_file\": {}{}}}}}", name,
                                  testing::json_text(file.string()), extra));
        return ListEntry{fmt::format("{}/p/{}", server.url(), name), testing::sha256_hex(bytes),
                         bytes.size()};
    }

    // Makes an archive of the members and serves it. It is made in another folder than the served
    // copy, so serve() can write its own file from the bytes.
    ListEntry serve_archive(const std::string& name, const std::vector<Member>& members) {
        const fs::path archive = dir.path / "archives" / name;
        fs::create_directories(archive.parent_path());
        EXPECT_TRUE(testing::make_archive(archive, members));
        return serve(name, testing::read_bytes(archive));
    }

    // Installs over the fixture's program through its shared road. The limits of 2 seconds to
    // connect and 3 in all keep the case of a server that never answers short.
    std::expected<void, InstallFailure> install(const ListEntry& entry,
                                                std::string_view version = "9.0.0",
                                                const DownloadProgress& progress = nullptr) {
        return install_release(road, parse_semantic_version(version).value(), entry, program,
                               progress, CurlLimits{2, 3});
    }

    // Nothing but the program folder's own files were written, and no staging is left.
    void expect_nothing_outside(std::string_view what) {
        EXPECT_EQ(testing::read_bytes(outside / "keep"), outside_bytes) << what;
        // symlink_status() looks at the entry itself, so a link left behind counts even when its
        // target is gone. A plain exists() would follow the link and miss that.
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder / ".quenwick-update"))) << what;
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder / ".quenwick.new"))) << what;
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder / ".qw.new"))) << what;
    }
};

TEST_F(Installing, AnAppImageReplacesTheOneNamedThroughABesideFile) {
    const fs::path image = folder / "Old.AppImage";
    testing::write_bytes(image, old_program);
    // Overrides the fixture's unset variable; the platform key and the program's location then
    // both follow the image.
    ScopedEnv named("APPIMAGE", image.string());
    EXPECT_EQ(platform_key(), "linux-x86_64-appimage");
    ASSERT_EQ(exe_location(), image);
    const std::string fresh = "#!new AppImage\n" + std::string(300000, 'a');
    const ListEntry entry = serve("Quenwick-9.0.0.AppImage", fresh);

    std::vector<float> fractions;
    const auto installed = install_release(
        road, parse_semantic_version("9.0.0").value(), entry, image,
        [&](float f) { fractions.push_back(f); }, CurlLimits{5, 10});
    ASSERT_TRUE(installed) << installed.error().text;
    EXPECT_EQ(testing::read_bytes(image), fresh);
    // A download carries no file mode, so the installer has to set the executable bits itself.
    EXPECT_EQ(mode_of(image), 0755u);
    // The other program in the same folder isn't the one named by the variable, so it keeps its
    // bytes.
    EXPECT_EQ(testing::read_bytes(program), old_program);
    // The beside file has the image's full name with ".new" added, and must be gone once it has
    // taken the image's place.
    EXPECT_FALSE(fs::exists(folder / "Old.AppImage.new"));
    expect_nothing_outside("AppImage");
    ASSERT_FALSE(fractions.empty());
    for (float f : fractions) EXPECT_TRUE(f >= 0 && f <= 1) << f;
    EXPECT_EQ(fractions.back(), 1.0f);
}

// The package's "qw" replaces one that already stands beside the program, but isn't added where
// there is none. The package also needs a top folder with "quenwick" in it: a "quenwick" lying
// loose in the archive counts as an empty package.
TEST_F(Installing, APackedFolderReplacesTheProgramAndTheSecondOneOnlyWhereItIs) {
    struct Case {
        std::string_view what;
        bool second_in_folder;
        std::vector<Member> members;
        std::string error;  // empty: installed
    };
    const Case cases[] = {
        {"with qw beside",
         true,
         {{"q-9", "dir", ""},
          {"q-9/quenwick", "file", "new program"},
          {"q-9/qw", "file", "new qw"}},
         ""},
        {"without qw beside",
         false,
         {{"q-9", "dir", ""},
          {"q-9/quenwick", "file", "new program"},
          {"q-9/qw", "file", "new qw"}},
         ""},
        {"no quenwick",
         true,
         {{"q-9", "dir", ""}, {"q-9/qw", "file", "new qw"}},
         "quenwick isn't in the package"},
        {"loose files only", true, {{"quenwick", "file", "new program"}}, "the package is empty"},
    };
    int round = 0;
    for (const Case& c : cases) {
        testing::write_bytes(program, old_program);
        // Takes away the "qw" of the case before, which would spoil the case that needs none.
        // Removing a file that isn't there is no error.
        fs::remove(folder / "qw");
        if (c.second_in_folder) testing::write_bytes(folder / "qw", old_second);
        // The counter gives each case an archive name of its own, beginning with
        // "quenwick-1.tar.gz".
        const ListEntry entry =
            serve_archive(fmt::format("quenwick-{}.tar.gz", ++round), c.members);
        // A road of its own each time, so each installs.
        InstallRoad fresh_road;
        const auto installed = install_release(fresh_road, parse_semantic_version("9.0.0").value(),
                                               entry, program, nullptr, CurlLimits{5, 10});
        if (c.error.empty()) {
            ASSERT_TRUE(installed) << c.what << ": " << installed.error().text;
            EXPECT_EQ(testing::read_bytes(program), "new program") << c.what;
            EXPECT_EQ(mode_of(program), 0755u) << c.what;
            if (c.second_in_folder)
                EXPECT_EQ(testing::read_bytes(folder / "qw"), "new qw") << c.what;
            else
                EXPECT_FALSE(fs::exists(folder / "qw")) << c.what;
        } else {
            ASSERT_FALSE(installed) << c.what;
            // The download itself went well in these cases; it is the unpacked content that gets
            // refused, hence the Install step.
            EXPECT_EQ(installed.error().step, InstallFailure::Step::Install) << c.what;
            EXPECT_EQ(installed.error().text, c.error) << c.what;
            EXPECT_EQ(testing::read_bytes(program), old_program) << c.what;
        }
        expect_nothing_outside(c.what);
    }
}

// The entry names the size and digest of the complete package while the server sends something
// else. A transfer that fails gives "couldn't fetch"; bytes that come but don't match the entry
// give "isn't the file the list names". Both belong to the Download step and leave the program
// alone.
TEST_F(Installing, ADownloadThatIsNotTheListedFileChangesNothing) {
    const std::string package = "#!new AppImage, complete";
    struct Case {
        std::string_view what;
        std::string served;
        std::string extra;  // more of the server's answer
        std::string error;  // with "{}" for the entry's path
    };
    std::string same_size = package;
    // Turns "#!new" into "#!nNw": the size still fits, so only the digest can tell the two apart.
    same_size[3] = 'N';
    // The cut case sends 12 of the package's 24 bytes, and the held one runs until the 3 seconds
    // of install() are over.
    const Case cases[] = {
        {"same size, another digest", same_size, "", "{} isn't the file the list names"},
        {"cut after half", package, fmt::format(", \"cut_after\": {}", package.size() / 2),
         "couldn't fetch {}"},
        {"shorter, served whole", package.substr(0, 10), "", "{} isn't the file the list names"},
        {"never answered", package, ", \"hold\": true", "couldn't fetch {}"},
        // Longer than listed: refused before a byte is written when the length is announced,
        // and stopped at the listed size when it isn't.
        {"longer, announced", package + "and more", "", "{} isn't the file the list names"},
        {"missing", package, ", \"status\": 404", "couldn't fetch {}"},
    };
    for (const Case& c : cases) {
        ListEntry entry = serve("Quenwick-9.0.0.AppImage", c.served, c.extra);
        // serve() filled in the digest and size of the bytes it serves; both are set back to those
        // of the package the list means.
        entry.sha256 = testing::sha256_hex(package);
        entry.size = package.size();
        road.refused.clear();  // each case serves the same entry anew
        const auto installed = install(entry);
        ASSERT_FALSE(installed) << c.what;
        EXPECT_EQ(installed.error().step, InstallFailure::Step::Download) << c.what;
        // fmt::runtime is needed because the format text comes from the case and isn't known when
        // compiling.
        EXPECT_EQ(installed.error().text, fmt::format(fmt::runtime(c.error), entry.location))
            << c.what;
        EXPECT_EQ(testing::read_bytes(program), old_program) << c.what;
        expect_nothing_outside(c.what);
    }
}

TEST_F(Installing, AnEndlessReplyIsCutAtTheListedSizeAndNotFetchedAgain) {
    ListEntry entry = serve("Quenwick-9.0.0.AppImage", "");
    // 8 characters times 100000000 make 800 million bytes, and the length isn't announced, so only
    // counting the bytes as they come can stop it.
    server.answer(
        R"({"/p/Quenwick-9.0.0.AppImage": )"
        R"({"body_repeat": {"text": "xxxxxxxx", "times": 100000000, "announce": false}}})");
    // The listed size is reached after 512 of the repeated 8-character texts.
    entry.size = 4096;
    const auto installed = install(entry);
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().text, entry.location + " isn't the file the list names");
    expect_nothing_outside("endless");
    // The road remembers the bad package: the next check fails at once, asking nobody.
    const auto again = install(entry);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().text, installed.error().text);
    // The one request is the first installation's.
    EXPECT_EQ(testing::requests_for(server, "/p/Quenwick-9.0.0.AppImage"), 1u);
}

TEST_F(Installing, ABusyRoadOrAFullDiskFetchesNothing) {
    const ListEntry entry = serve("Quenwick-9.0.0.AppImage", "#!new");
    {
        // Holding the road's mutex plays an installation already under way. The false at the end
        // of the call asks for the Busy answer.
        std::lock_guard held(road.mutex);
        const auto busy = install_release(road, parse_semantic_version("9.0.0").value(), entry,
                                          program, nullptr, CurlLimits{2, 3}, false);
        ASSERT_FALSE(busy);
        EXPECT_EQ(busy.error().step, InstallFailure::Step::Busy);
    }
    ListEntry huge = entry;
    // About 4.6 times 10 to the 18th bytes: more than the disk has free, yet still within a signed
    // 64-bit number.
    huge.size = std::uint64_t{1} << 62;
    const auto full = install(huge);
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error().text, "there isn't room for it on the disk");
    // Both refusals came before the server was asked for anything.
    EXPECT_EQ(testing::requests_for(server, "/p/Quenwick-9.0.0.AppImage"), 0u);
    expect_nothing_outside("busy or full");
}

TEST_F(Installing, AStagingFolderIsLeftOnlyToTheCopyThatHoldsIt) {
    // Left by a copy that was killed: removed at the next start.
    testing::write_bytes(folder / ".quenwick-update" / "Q.AppImage", "partial");
    // No lock is held on the folder, which marks it as left over, so it goes together with the
    // partial file in it.
    remove_left_staging_folder(program);
    EXPECT_FALSE(fs::exists(folder / ".quenwick-update"));
    // Held by another running copy (its lock taken): left alone.
    fs::create_directory(folder / ".quenwick-update");
    // The lock is taken on the folder itself. flock() locks belong to the open file and not to the
    // process, so this descriptor stands in the way of the installer's own just as another
    // program's would.
    const int held = ::open((folder / ".quenwick-update").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    remove_left_staging_folder(program);
    EXPECT_TRUE(fs::exists(folder / ".quenwick-update"));
    // An installation also meets the held folder, and answers Busy instead of taking it over.
    const auto busy = install(serve("Q.AppImage", "#!new"));
    ASSERT_FALSE(busy);
    EXPECT_EQ(busy.error().step, InstallFailure::Step::Busy);
    ::close(held);
    // Closing the descriptor dropped the lock, so the same folder now counts as left over and is
    // removed.
    remove_left_staging_folder(program);
    EXPECT_FALSE(fs::exists(folder / ".quenwick-update"));
}

TEST(OneLineError, EachLineOnceUnderOnePrefix) {
    // The program's name is cut from the front of each line, even where it stands twice, and the
    // lines are joined with "; " behind a single "tar: ".
    EXPECT_EQ(one_line_error("tar",
                             "tar: This does not look like a tar archive\n"
                             "tar: tar: Exiting with failure status due to previous errors\n"),
              "tar: This does not look like a tar archive; Exiting with failure status due to "
              "previous errors");
    // Blank lines and outer spaces go, while "gzip: " stays because it isn't the name that was
    // passed in.
    EXPECT_EQ(one_line_error("tar", "\n  gzip: stdin: not in gzip format \n\n"),
              "tar: gzip: stdin: not in gzip format");
    // Without output only the prefix is left.
    EXPECT_EQ(one_line_error("tar", ""), "tar: ");
}

TEST_F(Installing, ACorruptArchiveFailsWithTarsOwnWords) {
    const auto installed = install(serve("q.tar.gz", "this is no gzip at all"));
    ASSERT_FALSE(installed);
    EXPECT_TRUE(installed.error().text.starts_with("tar: ")) << installed.error().text;
    // "tar: " is 5 characters long, so something has to follow it. The words themselves are left
    // open, since they are tar's own.
    EXPECT_GT(installed.error().text.size(), 5u);
    EXPECT_EQ(installed.error().text.find('\n'), std::string::npos) << installed.error().text;
    // A doubled prefix would mean that tar's name wasn't cut from its lines.
    EXPECT_EQ(installed.error().text.find("tar: tar:"), std::string::npos)
        << installed.error().text;
    EXPECT_EQ(testing::read_bytes(program), old_program);
    expect_nothing_outside("corrupt");
}

TEST_F(Installing, PathsFromTheListStayInsideTheStagingFolder) {
    // Names with nothing safe to call the file: refused before anything is asked for.
    for (const std::string_view path : {"/p/..", "/p/", "/p/.", "/p/a\nb", ""}) {
        // The digest and size are mere fillers, as these names fail before a download could be
        // compared with them.
        const auto installed = install(ListEntry{std::string(path), "00", 1});
        ASSERT_FALSE(installed) << path;
        EXPECT_EQ(installed.error().text, fmt::format("{} isn't a file name to fetch", path));
        expect_nothing_outside(path);
    }
    // Not one of the names above led to a request.
    EXPECT_TRUE(server.requests().empty());
    // Another scheme is never fetched, whatever the name.
    const auto local = install(ListEntry{"file:///etc/hostname", "00", 1});
    ASSERT_FALSE(local);
    EXPECT_EQ(local.error().text, "couldn't fetch file:///etc/hostname");

    // The absolute path an archive member asks for. It must still be missing after each case.
    const fs::path absolute = outside / "abs-file";
    testing::write_bytes(outside / "target", outside_bytes);
    struct Case {
        std::string_view what;
        std::vector<Member> members;
        std::string error;
    };
    const Case cases[] = {
        // tar refuses the one and unpacks the other inside, without its leading "/".
        {"a name climbing out and an absolute one",
         {{"../escape", "file", "out"}, {absolute.string(), "file", "out"}},
         "tar: "},
        {"quenwick a link to a file outside",
         {{"q-9", "dir", ""}, {"q-9/quenwick", "link", (outside / "target").string()}},
         "quenwick isn't in the package"},
        {"the top folder a link to a folder outside",
         {{"q-9", "link", outside.string()}},
         "the package is empty"},
    };
    // Bait for the case with the linked top folder: if the link were followed, this file would be
    // found as the package's "quenwick" and installed.
    testing::write_bytes(outside / "quenwick", outside_bytes);
    int round = 0;
    for (const Case& c : cases) {
        testing::write_bytes(program, old_program);
        // A road of its own for each case, as all of them install the same version.
        InstallRoad fresh_road;
        const auto installed =
            install_release(fresh_road, parse_semantic_version("9.0.0").value(),
                            serve_archive(fmt::format("q{}.tar.gz", ++round), c.members), program,
                            nullptr, CurlLimits{5, 10});
        if (c.error.empty()) {
            EXPECT_TRUE(installed) << c.what << ": " << installed.error().text;
            EXPECT_EQ(testing::read_bytes(program), "new program") << c.what;
        } else {
            ASSERT_FALSE(installed) << c.what;
            // tar's wording differs between systems, so only the prefix is compared; the
            // installer's own errors are compared in full.
            if (c.error == "tar: ")
                EXPECT_TRUE(installed.error().text.starts_with(c.error)) << installed.error().text;
            else
                EXPECT_EQ(installed.error().text, c.error) << c.what;
            EXPECT_EQ(testing::read_bytes(program), old_program) << c.what;
        }
        // From the staging folder "../escape" would land in the program folder, and one level
        // further up in the folder above it. Both places are looked at.
        EXPECT_FALSE(fs::exists(dir.path / "escape")) << c.what;
        EXPECT_FALSE(fs::exists(folder / "escape")) << c.what;
        EXPECT_FALSE(fs::exists(absolute)) << c.what;
        // The target of the linked "quenwick" has to keep its bytes: the link is neither installed
        // nor written through.
        EXPECT_EQ(testing::read_bytes(outside / "target"), outside_bytes) << c.what;
        EXPECT_EQ(testing::read_bytes(outside / "quenwick"), outside_bytes) << c.what;
        expect_nothing_outside(c.what);
    }
}

TEST_F(Installing, LinksPlantedWhereTheInstallationWritesAreNeverFollowed) {
    const fs::path elsewhere = outside / "folder";
    testing::write_bytes(elsewhere / "kept", outside_bytes);
    // Stands where the staging folder belongs. The installer has to replace the link itself: going
    // through it would unpack into the outside folder or clear it out.
    fs::create_directory_symlink(elsewhere, folder / ".quenwick-update");
    // Stands where the new program is written before it takes the old one's place. Writing through
    // the link would change "keep", which expect_nothing_outside() compares at the end.
    fs::create_symlink(outside / "keep", folder / ".quenwick.new");
    const auto installed = install(
        serve_archive("q.tar.gz", {{"q-9", "dir", ""}, {"q-9/quenwick", "file", "new program"}}));
    ASSERT_TRUE(installed) << installed.error().text;
    EXPECT_EQ(testing::read_bytes(program), "new program");
    // Clearing the staging folder through the link would have deleted this file.
    EXPECT_EQ(testing::read_bytes(elsewhere / "kept"), outside_bytes);
    EXPECT_EQ(fs::directory_iterator(elsewhere)->path(), elsewhere / "kept");
    expect_nothing_outside("planted links");
}

TEST_F(Installing, TheRoadInstallsAVersionOnceAndNothingOlderAfterIt) {
    const ListEntry entry =
        serve_archive("q.tar.gz", {{"q-9", "dir", ""}, {"q-9/quenwick", "file", "new program"}});
    ASSERT_TRUE(install(entry, "9.0.0"));
    // Puts the old bytes back, so that a second installation that really ran would show.
    testing::write_bytes(program, old_program);
    // The version already installed and an older one both answer with success but do no work, so
    // success alone doesn't mean that the file was just written.
    EXPECT_TRUE(install(entry, "9.0.0"));
    EXPECT_TRUE(install(entry, "8.5.0"));
    EXPECT_EQ(testing::read_bytes(program), old_program);
    // Still only the request of the first installation.
    EXPECT_EQ(testing::requests_for(server, "/p/q.tar.gz"), 1u);
    // A newer one goes the whole road again.
    ASSERT_TRUE(install(entry, "9.0.1"));
    EXPECT_EQ(testing::read_bytes(program), "new program");
}

TEST_F(Installing, ThePartsOfTheRoadOneByOne) {
    // A variable naming a file that doesn't exist counts as no AppImage, so the platform key loses
    // its ending and the location comes from the running program.
    ScopedEnv missing("APPIMAGE", (dir.path / "no such file").string());
    EXPECT_EQ(platform_key(), "linux-x86_64");
    EXPECT_EQ(exe_location(), fs::canonical("/proc/self/exe"));

    // A bare file name has no parent folder to put the staging folder in.
    EXPECT_EQ(make_staging_folder("quenwick").error(), "no folder");
    const std::expected<fs::path, std::string> staging = make_staging_folder(program);
    ASSERT_TRUE(staging) << staging.error();
    EXPECT_EQ(*staging, folder / ".quenwick-update");
    // Only the owner may enter the folder or write in it while the package lies there.
    EXPECT_EQ(mode_of(*staging), 0700u);

    const std::string fresh = "#!new AppImage";
    const ListEntry entry = serve("Q.AppImage", fresh);
    const fs::path file = *staging / "Q.AppImage";
    std::vector<float> fractions;
    // Downloads straight into the staging folder, without a road and so without its memory of
    // earlier installations.
    ASSERT_TRUE(download_with_progress_within(
        entry, entry.location, file, [&](float f) { fractions.push_back(f); }, CurlLimits{5, 10}));
    // The first report is 0, which lets a display begin before bytes have come.
    EXPECT_EQ(fractions.front(), 0.0f);
    // A location without an extension gets one.
    ASSERT_TRUE(install_update(file, program, *staging));
    EXPECT_EQ(testing::read_bytes(program), fresh);
    // The beside file's name, with the added extension, must not stay behind.
    EXPECT_FALSE(fs::exists(folder / "quenwick.AppImage.new"));
}

TEST(DownloadFraction, TheBytesOverTheListedSizeAtMostOne) {
    // 150 bytes of 100 are held at 1. A listed size of 0 mustn't be divided by: no bytes give 0
    // and 7 bytes give 1. The values 0, 0.5 and 1 are exact as floats, so a plain comparison will
    // do.
    const std::tuple<std::uint64_t, std::uint64_t, float> cases[] = {
        {0, 100, 0.0f}, {50, 100, 0.5f}, {150, 100, 1.0f}, {0, 0, 0.0f}, {7, 0, 1.0f},
    };
    for (const auto& [bytes, size, fraction] : cases)
        EXPECT_EQ(download_fraction(bytes, size), fraction) << bytes << "/" << size;
}

}  // namespace
}  // namespace qw
