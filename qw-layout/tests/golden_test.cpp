// Each preset typesets a fixed short piece; the pages are compared, line by line, with a dump
// kept beside it. Set QW_UPDATE_GOLDEN=1 to rewrite the dumps after an intended change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "layout_fixtures.hpp"
#include "qw/front_matter.hpp"

namespace qw {
namespace {

// Each page gets a numbered header even when it has no lines, so adding or losing a blank page
// changes the dump. The x written is the line's place plus its own offset, which makes a shift in
// either one visible.
std::string dump_front(const std::vector<FrontPage>& front) {
    std::string out;
    for (std::size_t i = 0; i < front.size(); ++i) {
        out += fmt::format("front {}\n", i + 1);
        for (const FreeLine& line : front[i])
            out += fmt::format("  {} {} {}\n", line.x + line.line.x, line.y, line.line.text);
    }
    return out;
}

// The parameter is a preset id, which also names the piece (.qw) and its dump (.txt).
class Golden : public ::testing::TestWithParam<std::string_view> {};

TEST_P(Golden, PagesMatchTheKeptDump) {
    const std::string id(GetParam());
    const std::string base = std::string(QW_LAYOUT_GOLDEN_DIR) + "/" + id;
    const std::string source = testing::read_file(base + ".qw");
    // read_file gives an empty string for a file it can't open, so this stops a missing piece from
    // being typeset as an empty document.
    ASSERT_FALSE(source.empty()) << base;
    const Document document = Document::parse(source);
    const Preset& preset = testing::preset_named(id);
    auto layout = layout_document(document, preset);
    const std::string dump =
        dump_front(layout_front_matter(document, preset, *layout, std::nullopt)) +
        testing::dump_pages(*layout);

    // The null test must come first, since a string_view can't be built from a null pointer.
    // Values other than "1" leave the dumps alone.
    const char* update = std::getenv("QW_UPDATE_GOLDEN");
    if (update != nullptr && std::string_view(update) == "1") {
        // The temporary stream closes at the end of this statement, so the dump is on disk before
        // the skip returns. Binary mode matches read_file, so line ends compare unchanged.
        // Skipping keeps a rewrite from being reported as a passed comparison.
        std::ofstream(base + ".txt", std::ios::binary) << dump;
        GTEST_SKIP() << "rewrote " << base << ".txt";
    }
    EXPECT_EQ(dump, testing::read_file(base + ".txt")) << "the pages of " << id << " changed";
}

// A preset added here needs both its .qw and its .txt file in the golden directory.
INSTANTIATE_TEST_SUITE_P(Presets, Golden,
                         ::testing::Values("pocketletter", "a4-manuscript", "demy", "b-format",
                                           "bbc-screenplay", "letter", "loveletter", "article",
                                           "journal", "poetry"),
                         [](const auto& param_info) {
                             std::string name(param_info.param);
                             // GoogleTest does not accept a hyphen in a parameter name, so
                             // "a4-manuscript" becomes "a4_manuscript".
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

}  // namespace
}  // namespace qw
