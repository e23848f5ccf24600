/*
 * Builds small A4 layouts from shaped text, turns them into PDF bytes with export_pdf, and reads
 * the result back through command-line tools. Most tests follow one path: lay out the lines,
 * export, assert that a value came back before using it, write and check the file with
 * checked_pdf, then query it. qpdf judges the structure, pdfinfo the pages, pdffonts the fonts,
 * pdftotext the text and pdftoppm the ink. Lengths are in thousandths of a point, so 72000 is one
 * inch.
 */
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "pdf_tools.hpp"

namespace qw {
namespace {

using test::a4_layout;
using test::free_line;
using test::line_of;
using test::run_tool;
using test::shaped_run;
using ::testing::HasSubstr;

// Writes the file and holds it to qpdf's structural check.
std::filesystem::path checked_pdf(const std::vector<std::uint8_t>& bytes, const std::string& name) {
    // The name becomes a file in the scratch folder that the whole process shares, so a second
    // call with the same name overwrites the first file.
    const auto path = test::write_pdf(bytes, name);
    const auto check = run_tool({"qpdf", "--check", path.string()});
    // A failed check is recorded but does not stop the test, because the ASSERT macros cannot be
    // used in a function that returns a value.
    EXPECT_EQ(check.exit_code, 0) << name << ": " << check.output;
    return path;
}

// Pages count from 1, front pages included. Giving the same number to -f and -l limits the output
// to that page, and the final "-" sends the text to standard output, the only stream run_tool
// captures. With raw set, the text comes in the order it was drawn instead of reading order.
std::string page_text(const std::filesystem::path& pdf, int page, bool raw = false) {
    std::vector<std::string> args{"pdftotext", "-f", std::to_string(page), "-l", std::to_string(page)};
    if (raw) args.push_back("-raw");
    args.push_back(pdf.string());
    args.push_back("-");
    return run_tool(args).output;
}

struct FontRow {
    std::string name;  // without the subset tag
    bool embedded = false;
    bool subset = false;
};

// Parses the table pdffonts prints, one row per font. The type column may hold a space, as in "CID
// TrueType", so fields after the name are counted from the end of the row.
std::vector<FontRow> pdf_fonts(const std::filesystem::path& pdf) {
    std::istringstream lines(run_tool({"pdffonts", pdf.string()}).output);
    std::vector<FontRow> rows;
    std::string line;
    // Skips the column titles and the line of dashes under them.
    for (int header = 0; header < 2 && std::getline(lines, line); ++header) {}
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;) words.push_back(word);
        // Fewer than six words cannot hold a name and the five last columns, and the indexes below
        // would reach the name or run before the start.
        if (words.size() < 6) continue;
        std::string name = words[0];
        // A subset tag is six letters and a plus sign, so in "ABCDEF+EBGaramond-Regular" the plus
        // is at index 6 and the name starts at 7.
        if (name.size() > 7 && name[6] == '+') name = name.substr(7);
        // The last five columns: emb sub uni object generation.
        const std::size_t n = words.size();
        // For "name CID TrueType Identity-H yes yes yes 5 0" there are nine words, so emb is word
        // 4 and sub is word 5.
        rows.push_back({name, words[n - 5] == "yes", words[n - 4] == "yes"});
    }
    return rows;
}

std::set<std::string> font_names(const std::vector<FontRow>& rows) {
    std::set<std::string> names;
    for (const FontRow& row : rows) names.insert(row.name);
    return names;
}

// One page whose only line is the paragraph's line.
Page page_of_paragraph(std::size_t paragraph, Length y = 100000) {
    // The line starts 72 pt from the left with its baseline at y. The final 0 picks the first line
    // of the paragraph, so the layout must hold a paragraph with that index and at least one line.
    Page page;
    page.lines.push_back({72000, y, paragraph, 0});
    return page;
}

// Two front pages, the second of them blank, and three layout pages must give five pages in that
// order. The blank one has to keep its place, or every later page would move up by one.
TEST(ExportPdf, FrontPagesFirstThenTheLayoutPagesAllOfTheLayoutSize) {
    const std::vector<std::vector<FreeLine>> front{{free_line("Title", 72000, 200000)}, {}};
    const PageLayout layout = a4_layout(
        {page_of_paragraph(0), page_of_paragraph(1), page_of_paragraph(2)},
        {{line_of({shaped_run("first", {}, 12000)})},
         {line_of({shaped_run("second", {}, 12000)})},
         {line_of({shaped_run("third", {}, 12000)})}});
    const auto bytes = export_pdf(layout, front);
    ASSERT_TRUE(bytes.has_value()) << bytes.error();
    const auto pdf = checked_pdf(*bytes, "five-pages");

    EXPECT_THAT(run_tool({"pdfinfo", pdf.string()}).output, HasSubstr("Pages:           5\n"));
    // With a page range, pdfinfo prints one "Page N size:" line for each page. A space in the
    // sscanf pattern matches any number of spaces, and lines of another form yield fewer than
    // three values and are skipped.
    std::istringstream sizes(run_tool({"pdfinfo", "-f", "1", "-l", "5", pdf.string()}).output);
    int pages_seen = 0;
    for (std::string line; std::getline(sizes, line);) {
        int number = 0;
        double width = 0, height = 0;
        if (std::sscanf(line.c_str(), "Page %d size: %lf x %lf pts", &number, &width, &height) != 3)
            continue;
        ++pages_seen;
        EXPECT_NEAR(width, 595.276, 0.001) << "page " << number;
        EXPECT_NEAR(height, 841.89, 0.001) << "page " << number;
    }
    // Without this count the size checks would pass unnoticed if no line matched the pattern.
    EXPECT_EQ(pages_seen, 5);

    const std::vector<std::string> expected{"Title", "", "first", "second", "third"};
    for (int page = 1; page <= 5; ++page) {
        std::string text = page_text(pdf, page);
        // pdftotext adds line ends and a form feed after the page, so the blank page compares
        // equal to "" only once these are removed.
        std::erase_if(text, [](char c) { return c == '\n' || c == '\f' || c == ' '; });
        EXPECT_EQ(text, expected[page - 1]) << "page " << page;
    }
}

TEST(ExportPdf, RefusesWhatCannotBePrinted) {
    struct Case {
        const char* name;
        Length width;
        Length height;
        bool with_pages;
        const char* error;
    };
    const std::vector<Case> cases{
        {"no width", 0, 841890, true, "bad page size"},
        {"no height", 595276, 0, true, "bad page size"},
        {"negative width", -595276, 841890, true, "bad page size"},
        {"no pages at all", 595276, 841890, false, "there's nothing to print"},
    };
    for (const Case& c : cases) {
        // Each case with a bad size has a page that could be printed, so the size alone causes the
        // refusal. The case without pages has a good size and still holds a paragraph: text that
        // no page places does not count as something to print.
        PageLayout layout = a4_layout(c.with_pages ? std::vector<Page>{page_of_paragraph(0)}
                                                   : std::vector<Page>{},
                                      {{line_of({shaped_run("word", {}, 12000)})}});
        layout.width = c.width;
        layout.height = c.height;
        const auto result = export_pdf(layout, {});
        ASSERT_FALSE(result.has_value()) << c.name;
        EXPECT_EQ(result.error(), c.error) << c.name;
    }
    // A blank front page alone still prints, and so does a layout without a page list.
    PageLayout without_pages = a4_layout({});
    // A null page list must be read as no pages, not dereferenced. The single front page in
    // `blank` has no lines, yet it makes the output one page long.
    without_pages.pages = nullptr;
    const std::vector<std::vector<FreeLine>> blank(1);
    const auto bytes = export_pdf(without_pages, blank);
    ASSERT_TRUE(bytes.has_value()) << bytes.error();
    EXPECT_THAT(run_tool({"pdfinfo", checked_pdf(*bytes, "blank").string()}).output,
                HasSubstr("Pages:           1\n"));
}

TEST(ExportPdf, EachFaceIsEmbeddedOnceAndSubset) {
    // One face at several sizes on several pages.
    const PageLayout plain = a4_layout(
        {page_of_paragraph(0), page_of_paragraph(1)},
        {{line_of({shaped_run("small words", {}, 9000), shaped_run("large", {}, 24000, 80000)})},
         {line_of({shaped_run("more words", {}, 12000)})}});
    // The front page uses the same regular face as the layout, so front and layout pages together
    // must still name just one font.
    const std::vector<std::vector<FreeLine>> front{{free_line("Title page", 72000, 300000)}};
    const auto one_face = export_pdf(plain, front);
    ASSERT_TRUE(one_face.has_value()) << one_face.error();
    const auto one_face_rows = pdf_fonts(checked_pdf(*one_face, "one-face"));
    EXPECT_EQ(font_names(one_face_rows), std::set<std::string>{"EBGaramond-Regular"});

    const FontKey bold{FontFamily::EbGaramond, true, false};
    const FontKey italic{FontFamily::EbGaramond, false, true};
    const PageLayout styled = a4_layout(
        {page_of_paragraph(0), page_of_paragraph(1)},
        {{line_of({shaped_run("plain ", {}, 12000), shaped_run("bold ", bold, 12000, 40000),
                   shaped_run("italic", italic, 12000, 80000)})},
         {line_of({shaped_run("bold again", bold, 12000)})}});
    const auto three_faces = export_pdf(styled, {});
    ASSERT_TRUE(three_faces.has_value()) << three_faces.error();
    const auto rows = pdf_fonts(checked_pdf(*three_faces, "three-faces"));
    // Bold appears on both pages, but the names form a set, so plain, bold and italic give three.
    EXPECT_EQ(font_names(rows).size(), 3u);
    for (const FontRow& row : rows) {
        EXPECT_THAT(row.name, HasSubstr("EBGaramond")) << row.name;
        EXPECT_TRUE(row.embedded) << row.name;
        EXPECT_TRUE(row.subset) << row.name;
    }
    for (const FontRow& row : one_face_rows) EXPECT_TRUE(row.embedded && row.subset) << row.name;
}

// A ligature is one glyph for several letters, so the PDF must carry the letters behind it for the
// words to be searchable and copied whole.
TEST(ExportPdf, TextComesBackLigaturesIncluded) {
    const GlyphRun run = shaped_run("the office finds fifty", {}, 12000);
    // The run must really hold ligatures for this to show anything.
    ASSERT_LT(run.glyphs().size(), run.text().size());
    const PageLayout layout = a4_layout({page_of_paragraph(0)}, {{line_of({run})}});
    const auto bytes = export_pdf(layout, {});
    ASSERT_TRUE(bytes.has_value()) << bytes.error();
    const auto pdf = checked_pdf(*bytes, "ligatures");
    EXPECT_THAT(page_text(pdf, 1), HasSubstr("the office finds fifty"));
}

TEST(ExportPdf, PlacedLinesThenThePagesOwnLinesThenTheMarks) {
    // Set bottom to top, so reading order cannot hide the drawing order.
    Page page = page_of_paragraph(0, 700000);
    page.extras.push_back(free_line("extra", 72000, 400000));
    // Only the shaped line is taken from free_line here; the mark is given its position again in
    // its own fields.
    page.marks.push_back({free_line("mark", 72000, 100000).line, 0, 72000, 100000, 0});
    const PageLayout layout = a4_layout({page}, {{line_of({shaped_run("placed", {}, 12000)})}});
    const auto bytes = export_pdf(layout, {});
    ASSERT_TRUE(bytes.has_value()) << bytes.error();
    // Raw mode is what makes this a test of drawing order. The pattern has to match the whole
    // text, so its end also allows for the form feed after the page.
    const std::string raw = page_text(checked_pdf(*bytes, "order"), 1, /*raw=*/true);
    EXPECT_THAT(raw, ::testing::MatchesRegex("placed\\s+extra\\s+mark\\s*"));
}

TEST(ExportPdf, RightToLeftTextKeepsEveryLaterPage) {
    // Hebrew shapes right to left, its clusters running backwards.
    const FontKey serif{FontFamily::LiberationSerif};
    const GlyphRun hebrew = shaped_run("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", serif, 12000);
    ASSERT_GT(hebrew.glyphs().size(), 1u);
    // The four letters take two bytes each and begin at bytes 0, 2, 4 and 6. Glyphs are stored
    // from left to right, so the first glyph belongs to a later letter than the last one.
    ASSERT_GT(hebrew.glyphs().front().cluster, hebrew.glyphs().back().cluster);
    const PageLayout layout = a4_layout(
        {page_of_paragraph(0), page_of_paragraph(1), page_of_paragraph(2)},
        {{line_of({hebrew, shaped_run("shalom", serif, 12000, 60000)})},
         {line_of({shaped_run("between", serif, 12000)})},
         {line_of({shaped_run("afterwards", serif, 12000)})}});
    const auto bytes = export_pdf(layout, {});
    ASSERT_TRUE(bytes.has_value()) << bytes.error();
    const auto pdf = checked_pdf(*bytes, "hebrew");
    // Looking for a single letter keeps the check independent of the order in which pdftotext
    // writes right-to-left text.
    EXPECT_THAT(page_text(pdf, 1), HasSubstr("\xD7\xA9"));
    EXPECT_THAT(page_text(pdf, 1), HasSubstr("shalom"));
    EXPECT_THAT(page_text(pdf, 3), HasSubstr("afterwards"));
    // No page range is given, so every page has to render, including those after the Hebrew one.
    EXPECT_EQ(run_tool({"pdftoppm", "-r", "20", "-png", pdf.string(),
                        (test::scratch_folder() / "hebrew").string()})
                  .exit_code,
              0);
}

// The page drawn in grey at 72 dpi (a point is a pixel): one byte a pixel, rows from the top.
struct GreyPage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::string pixels;
    // 0 is black and 255 is white. The cast matters where char is signed, since white would
    // otherwise read as -1. Nothing checks the range: x must be below width and y below height.
    int at(std::uint32_t x, std::uint32_t y) const {
        return static_cast<unsigned char>(pixels[static_cast<std::size_t>(y) * width + x]);
    }
};

GreyPage grey_page(const std::filesystem::path& pdf, const std::string& name) {
    const auto stem = test::scratch_folder() / name;
    // With -singlefile the output is named exactly stem.pgm, without a page number, and only one
    // page is drawn.
    EXPECT_EQ(
        run_tool({"pdftoppm", "-r", "72", "-gray", "-singlefile", pdf.string(), stem.string()})
            .exit_code,
        0);
    std::ifstream in(stem.string() + ".pgm", std::ios::binary);
    std::string magic;
    int maxval = 0;
    GreyPage page;
    in >> magic >> page.width >> page.height >> maxval;
    // Exactly one whitespace byte separates the header from the pixels. Left in place, it would
    // shift every pixel by one and make the size check below fail.
    in.get();
    page.pixels.assign(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(magic, "P5");
    EXPECT_EQ(page.pixels.size(), static_cast<std::size_t>(page.width) * page.height);
    return page;
}

TEST(ExportPdf, CharactersAFaceLacksPrintAsBoxesAndStayInTheText) {
    // Liberation Serif's own missing glyph draws nothing; the other faces' draw a box.
    for (const FontFamily family :
         {FontFamily::LiberationSerif, FontFamily::EbGaramond, FontFamily::CourierPrime}) {
        const FontKey key{family};
        const GlyphRun lacking = shaped_run("\u4E2D", key, 72000);
        // Glyph 0 is the face's missing glyph, so this confirms that the face really lacks the
        // character.
        ASSERT_EQ(lacking.glyphs()[0].glyph_id, 0);
        // The second run starts 20 pt after the missing character's cell, which keeps its ink out
        // of the area counted below.
        const PageLayout layout =
            a4_layout({page_of_paragraph(0, 200000)},
                      {{line_of({lacking, shaped_run("and", key, 72000, lacking.width + 20000)})}});
        const auto bytes = export_pdf(layout, {});
        ASSERT_TRUE(bytes.has_value()) << bytes.error();
        // The family number keeps the files of the three rounds apart.
        const std::string name = fmt::format("lacking-{}", static_cast<int>(family));
        const auto pdf = checked_pdf(*bytes, name);
        EXPECT_THAT(page_text(pdf, 1), HasSubstr("\u4E2D"));

        // The glyph's cell: from x 72 pt for its advance, from the baseline at 200 pt up.
        const GreyPage page = grey_page(pdf, name);
        const auto left = 72u;
        // Thousandths of a point become whole pixels: at 72 dpi an advance of 56000 would be 56
        // pixels.
        const auto width = static_cast<std::uint32_t>(lacking.width / 1000);
        std::uint32_t ink = 0;
        for (std::uint32_t y = 140; y < 200; ++y)
            for (std::uint32_t x = left; x < left + width; ++x) ink += page.at(x, y) < 128 ? 1 : 0;
        EXPECT_GT(ink, 200u) << name << ": a box, not blank paper";
        // The box's shape is checked for this face alone. Halfway across the cell, row 180 lies 20
        // pt above the baseline and must be light, while row 198 lies just above the baseline and
        // must hit the bottom edge.
        if (family == FontFamily::LiberationSerif) {
            EXPECT_GT(page.at(left + width / 2, 180), 200) << "the box is hollow";
            EXPECT_LT(page.at(left + width / 2, 198), 128) << "and stands on the baseline";
        }
    }
}

}  // namespace
}  // namespace qw
