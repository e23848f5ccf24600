// The list of the program's own exports: its keys, which files a new copy may replace, and the
// numbered names a copy takes beside a file of the writer's.
#include "qw/storage/exported.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app_fixture.hpp"
#include "qw/storage/folders.hpp"

namespace qw {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

// Gives each test a folder `w` that plays the writer's own, beside the data folder where the list
// is kept.
class ExportedTest : public test::TestHome {
  protected:
    void SetUp() override {
        TestHome::SetUp();
        w = root / "w";
        fs::create_directories(w);
    }
    // Writes the bytes as an export would and records them.
    void export_at(const fs::path& path, std::string_view bytes) {
        // The file is written before it is recorded, because the list holds the canonical path of
        // a file that exists.
        write_file(path, bytes);
        record_export_path(path, bytes);
    }
    std::string list() const { return read_file(data / "exported"); }

    fs::path w;
};

TEST(ExportKey, IsTheHashThenTheLength) {
    // The hash takes sixteen digits, so what follows is the length: 0 here, 1 for "a", and 10 for
    // sixteen bytes, since the length is in hexadecimal too.
    EXPECT_EQ(export_key(""), "cbf29ce4842223250");
    EXPECT_EQ(export_key("a"), "af63dc4c8601ec8c1");
    EXPECT_EQ(export_key(std::string(16, 'x')), "9cc4b3b09f7e6f6510");
}

TEST_F(ExportedTest, TheKeyOfAFileReadInBlocksIsTheKeyOfItsBytes) {
    std::string big(200'000, '\0');
    // The pattern runs through all 256 byte values, zeros included, so a key that stopped at a
    // zero byte would differ.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + 3);
    write_file(w / "big", big);
    EXPECT_EQ(export_key_of_file(w / "big"), export_key(big));
    // A file that can't be read has no key at all, which is not the same as the key of no bytes.
    EXPECT_EQ(export_key_of_file(w / "missing"), std::nullopt);
}

TEST_F(ExportedTest, AFreePathIsUsedAndListedOnce) {
    const fs::path story = w / "Story.pdf";
    EXPECT_EQ(find_export_path(story).path, story);
    EXPECT_TRUE(find_export_path(story).free);
    export_at(story, "first");
    EXPECT_EQ(list(), export_key("first") + "\t" + fs::canonical(story).string() + "\n");

    // Untouched, it is replaced; still one line, with the new key.
    EXPECT_EQ(find_export_path(story).path, story);
    // `free` says only that nothing is at the path; a file that may be replaced gives the same
    // path with `free` false.
    EXPECT_FALSE(find_export_path(story).free);
    export_at(story, "second");
    EXPECT_EQ(list(), export_key("second") + "\t" + fs::canonical(story).string() + "\n");
}

TEST_F(ExportedTest, AnEditedCopyIsTheWritersAndTheNextGoesBesideIt) {
    const fs::path story = w / "Story.pdf";
    export_at(story, "copy");
    write_file(story, "copy!");
    EXPECT_FALSE(may_overwrite_export(story));
    // "copy!" no longer matches the key listed for "copy", so the name is passed over and the
    // number goes in before the extension.
    EXPECT_EQ(export_path_for(story), w / "Story (2).pdf");
    export_at(w / "Story (2).pdf", "copy");
    EXPECT_EQ(export_path_for(story), w / "Story (2).pdf") << "an untouched earlier export";
    // The same length but other bytes: the hash decides.
    write_file(w / "Story (2).pdf", "copz");
    EXPECT_EQ(export_path_for(story), w / "Story (3).pdf");
}

TEST_F(ExportedTest, FoldersAndNamesWithoutAnExtensionGetNumbersToo) {
    // A folder takes the name just as a file does.
    fs::create_directories(w / "Story.pdf");
    EXPECT_EQ(export_path_for(w / "Story.pdf"), w / "Story (2).pdf");
    write_file(w / "Notes", "mine");
    EXPECT_EQ(export_path_for(w / "Notes"), w / "Notes (2)");
    write_file(w / "Notes (2)", "mine too");
    EXPECT_EQ(export_path_for(w / "Notes"), w / "Notes (3)");
    EXPECT_EQ(find_export_path(w / "Notes").number, 3u);
}

TEST_F(ExportedTest, LinesItCantReadAreKeptAndHarmNothing) {
    fs::create_directories(data);
    // The first line has no tab and the second has a key of one digit; both must stay, in place,
    // ahead of the new line.
    write_file(data / "exported", "junk\n0\t" + (w / "x").string() + "\n");
    const fs::path story = w / "Story.pdf";
    export_at(story, "copy");
    EXPECT_TRUE(may_overwrite_export(story));
    EXPECT_EQ(list(), "junk\n0\t" + (w / "x").string() + "\n" + export_key("copy") + "\t" +
                          fs::canonical(story).string() + "\n");
}

TEST_F(ExportedTest, APathWithALineBreakIsNeverListed) {
    // A line feed would cut the entry in two. With no entry the file counts as the writer's, so
    // the next copy is numbered.
    const fs::path odd = w / "two\nlines.pdf";
    export_at(odd, "copy");
    EXPECT_FALSE(fs::exists(data / "exported"));
    EXPECT_EQ(export_path_for(odd), w / "two\nlines (2).pdf");
}

TEST_F(ExportedTest, WithoutADataFolderNothingIsReplaced) {
    const fs::path story = w / "Story.pdf";
    // The copy is listed while the data folder is known. Once the list can't be found nothing
    // proves the file untouched, so it is kept, while a free path is still used.
    export_at(story, "copy");
    ::unsetenv("QW_DATA_DIR");
    ::unsetenv("HOME");
    ASSERT_FALSE(data_dir()) << "a data folder is found without the variables";
    EXPECT_FALSE(may_overwrite_export(story));
    EXPECT_EQ(export_path_for(story), w / "Story (2).pdf");
    EXPECT_EQ(export_path_for(w / "Free.pdf"), w / "Free.pdf");
}

}  // namespace
}  // namespace qw
