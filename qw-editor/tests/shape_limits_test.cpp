// Pieces within the size limit whose shape would take more memory than a piece may: counted on
// the text, refused before layout with the sentence that says why, and passed over at start-up.
#include "qw/storage/shape_limits.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>

#include "qw/view/counts.hpp"
#include "writing_fixture.hpp"

namespace qw {
namespace {

namespace fs = std::filesystem;

TEST(PieceShape, IsCountedOnTheTextWithoutItsHeader) {
    struct Case {
        std::string_view text;
        bool header;
        std::uint64_t paragraphs, longest;
    };
    const std::string long_line(100, 'x');
    for (const Case& c : {
             Case{"", true, 0, 0},
             Case{"One\n", true, 1, 3},
             Case{"One\nThree", true, 2, 5},
             Case{"\n\n\n", true, 3, 0},
             Case{"% preset: demy\n% cursor: 0:0\nOne\n", true, 1, 3},
             // A "%" line after the first paragraph is a paragraph; pasted text has no header.
             Case{"One\n% two\n", true, 2, 5},
             Case{"% one\n", false, 1, 5},
             Case{"\n% after a blank line\n", true, 2, 20},
             Case{long_line, true, 1, 100},
         }) {
        const PieceShape shape = text_shape(c.text, c.header);
        EXPECT_EQ(shape.paragraphs, c.paragraphs) << c.text;
        EXPECT_EQ(shape.longest_paragraph_bytes, c.longest) << c.text;
    }
    EXPECT_EQ(text_shape(long_line, true).longest_paragraph_lines(), 3u)
        << "100 bytes at 40 a line";
    EXPECT_EQ(text_shape("", true).longest_paragraph_lines(), 0u);
    Document doc;
    doc.paragraphs = {Paragraph::make(ParagraphKind::Body, long_line), Paragraph{}};
    const PieceShape shape = paragraphs_shape(doc.paragraphs);
    EXPECT_EQ(shape.paragraphs, 2u);
    EXPECT_EQ(shape.longest_paragraph_bytes, 100u);
}

TEST(PieceShape, TheRefusalNamesTheLimit) {
    const std::uint64_t longest_fitting = largest_paragraph_lines * line_bytes_at_least - 1;
    EXPECT_TRUE(shape_fits({largest_piece_paragraphs, longest_fitting}));
    EXPECT_FALSE(limit_passed({largest_piece_paragraphs, longest_fitting}));
    const auto paragraphs = shape_fits({largest_piece_paragraphs + 1, 0});
    ASSERT_FALSE(paragraphs);
    EXPECT_EQ(paragraphs.error(),
              fmt::format("it has more than {} paragraphs, more than a piece can hold",
                          format_count(largest_piece_paragraphs)));
    EXPECT_EQ(limit_passed({largest_piece_paragraphs + 1, 0}),
              fmt::format("{} paragraphs", format_count(largest_piece_paragraphs)));
    const auto lines = shape_fits({1, longest_fitting + 1});
    ASSERT_FALSE(lines);
    EXPECT_EQ(lines.error(),
              fmt::format("it has a paragraph of more than {} lines, more than a piece can hold",
                          format_count(largest_paragraph_lines)));
}

// The shapes that took gigabytes: each within 10 MB.
std::string one_word_paragraphs() {
    std::string text;
    while (text.size() + 5 <= largest_piece_bytes - 1024) text += "word\n";
    return text;
}
std::string one_line_without_spaces() {
    return std::string(9 << 20, 'x') + "\n";
}
std::string empty_paragraphs() {
    return std::string(1'000'000, '\n');
}

class PieceShapeOpening : public test::PieceTest {};

TEST_F(PieceShapeOpening, PiecesOfTooManyParagraphsOrLinesAreRefusedAtOnce) {
    struct Case {
        const char* name;
        std::string text;
    };
    for (const Case& c :
         {Case{"Words", one_word_paragraphs()}, Case{"Line", one_line_without_spaces()},
          Case{"Empty", empty_paragraphs()}}) {
        const fs::path piece = writing / fmt::format("{}.qw", c.name);
        test::write_file(piece, c.text);
        const auto why = shape_fits(text_shape(c.text, true));
        ASSERT_FALSE(why) << c.name;
        App app(Document{}, std::nullopt);
        const auto opened = app.open_piece(piece, true);
        ASSERT_FALSE(opened) << c.name;
        EXPECT_EQ(opened.error(), why.error() + ", so it's left as it is");
        EXPECT_FALSE(app.path) << "nothing was opened";
        EXPECT_EQ(test::read_file(piece), c.text) << "the file is left as it is";
    }
}

// The newest piece is one that cannot open: the start passes over it to the next, in a process
// whose address space is bounded as a small machine's would be (not under the address checker,
// whose shadow memory alone passes any such bound).
TEST_F(PieceShapeOpening, TheStartPassesOverAPieceThatCannotOpen) {
    const fs::path older = writing / "Older.qw";
    test::write_file(older, "Still here\n");
    const fs::path newest = writing / "Newest.qw";
    test::write_file(newest, one_word_paragraphs());
    fs::last_write_time(older, fs::last_write_time(newest) - std::chrono::hours(1));

    const fs::path out = root / "opened";
    const bool ok = test::in_child([&] {
#if !defined(__SANITIZE_ADDRESS__)
        const rlim_t three_gigabytes = rlim_t{3} << 30;
        const struct rlimit limit { three_gigabytes, three_gigabytes };
        if (::setrlimit(RLIMIT_AS, &limit) != 0) return false;
#endif
        App app = App::start();
        test::write_file(out, app.path ? app.path->filename().string() : "");
        return true;
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(test::read_file(out), "Older.qw");
}

}  // namespace
}  // namespace qw
