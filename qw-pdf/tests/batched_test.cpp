// Handing cairo a page's runs together must print exactly what handing them over one by one
// prints: the same text, fonts, pages and pixels.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "pdf_tools.hpp"
#include "qw/front_matter.hpp"
#include "qw/preset.hpp"

namespace qw {
namespace {

using test::line_of;
using test::run_tool;
using test::shaped_run;

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// What a reader sees of a PDF: its text, its fonts, its page count and its pictures at 100 dpi.
struct Printed {
    std::string text;
    std::string fonts;
    std::string pages;
    std::vector<std::string> pictures;
};

Printed printed(const std::vector<std::uint8_t>& bytes, const std::string& name) {
    const auto pdf = test::write_pdf(bytes, name);
    Printed seen;
    seen.text = run_tool({"pdftotext", pdf.string(), "-"}).output;
    seen.fonts = run_tool({"pdffonts", pdf.string()}).output;
    std::istringstream info(run_tool({"pdfinfo", pdf.string()}).output);
    for (std::string line; std::getline(info, line);)
        if (line.starts_with("Pages:")) seen.pages = line;
    const auto folder = test::scratch_folder() / name;
    std::filesystem::create_directories(folder);
    EXPECT_EQ(run_tool({"pdftoppm", "-r", "100", pdf.string(), (folder / "p").string()}).exit_code,
              0);
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) seen.pictures.push_back(file_bytes(file));
    return seen;
}

void expect_printed_alike(const std::vector<std::uint8_t>& batched,
                          const std::vector<std::uint8_t>& plain, const std::string& name) {
    const Printed a = printed(batched, name + "-batched");
    const Printed b = printed(plain, name + "-plain");
    EXPECT_FALSE(a.text.empty()) << name;
    EXPECT_EQ(a.text, b.text) << name;
    EXPECT_EQ(a.fonts, b.fonts) << name;
    EXPECT_EQ(a.pages, b.pages) << name;
    ASSERT_EQ(a.pictures.size(), b.pictures.size()) << name;
    ASSERT_FALSE(a.pictures.empty()) << name;
    for (std::size_t i = 0; i < a.pictures.size(); ++i)
        EXPECT_TRUE(a.pictures[i] == b.pictures[i]) << name << ": page " << i + 1 << " differs";
}

// The file's bytes with the moment it was made blanked out.
std::string undated(const std::vector<std::uint8_t>& bytes) {
    std::string text(bytes.begin(), bytes.end());
    constexpr std::string_view mark = "/CreationDate (D:";
    if (const std::size_t at = text.find(mark); at != std::string::npos)
        for (std::size_t i = at + mark.size(); i < text.size() && text[i] != ')'; ++i)
            text[i] = '0';
    return text;
}

// Both ways of handing over the glyphs; the same file (cairo writes a page's text the same way
// whether it came in one call or many) needs no further look, another must look the same.
void expect_same_print(const PageLayout& layout, std::span<const std::vector<FreeLine>> front,
                       const std::string& name, bool always_look = false) {
    const auto batched = export_pdf(layout, front);
    const auto plain = export_pdf(layout, front, GlyphCalls::RunByRun);
    ASSERT_TRUE(batched.has_value()) << name << ": " << batched.error();
    ASSERT_TRUE(plain.has_value()) << name << ": " << plain.error();
    if (always_look || undated(*batched) != undated(*plain))
        expect_printed_alike(*batched, *plain, name);
}

Document golden_piece(const std::string& id) {
    std::ifstream in(std::string(QW_LAYOUT_GOLDEN_DIR) + "/" + id + ".qw", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return Document::parse(text.str());
}

TEST(ExportPdfBatched, EveryPresetPrintsAsRunByRun) {
    for (const char* id : {"pocketletter", "a4-manuscript", "demy", "b-format", "bbc-screenplay",
                           "letter", "loveletter", "article", "journal", "poetry"}) {
        Document document = golden_piece(id);
        ASSERT_FALSE(document.paragraphs.empty()) << id;
        // Styled words between plain ones: faces change inside a line, and bars are drawn.
        Paragraph styled = document.paragraphs.back();
        styled.runs = {{"The ", false, false, false},
                       {"office", false, true, false},
                       {" was ", false, false, false},
                       {"fifty", true, false, false},
                       {" yards off, ", false, false, false},
                       {"underlined twice", false, false, true},
                       {" and ", false, false, false},
                       {"final", true, true, true},
                       // Characters no face has: boxes stand in for them.
                       {". \u4E2D\u6587 \u05E9\u05DC\u05D5\u05DD.", false, false, false}};
        document.paragraphs.push_back(styled);
        const Preset& preset = *Preset::by_name(id);
        const auto layout = layout_document(document, preset);
        const auto front =
            layout_front_matter(document, preset, *layout, std::string("Night Train"));
        expect_same_print(*layout, front, id);
    }
}

TEST(ExportPdfBatched, RunsCairoCouldRefuseStillPrintAsRunByRun) {
    const FontKey serif{FontFamily::LiberationSerif};
    GlyphRun hebrew = shaped_run("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", serif, 12000, 0);
    GlyphRun after = shaped_run(" and on", serif, 12000, 40000);
    GlyphRun not_utf8 = shaped_run("ab", serif, 12000, 90000);
    test::change_shape(not_utf8, [](RunShape& shape) { shape.text = "a\xFF"; });
    GlyphRun no_text = shaped_run("xy", serif, 12000, 120000);
    test::change_shape(no_text, [](RunShape& shape) { shape.text.clear(); });
    GlyphRun no_size = shaped_run("gone", serif, 12000, 150000);
    no_size.size = 0;
    GlyphRun marks = shaped_run("e\xCC\x81te\xCC\x81", serif, 12000, 180000, /*underline=*/true);
    GlyphRun bigger = shaped_run("large", serif, 18000, 230000);
    Line line = line_of({hebrew, after, not_utf8, no_text, no_size, marks, bigger});
    Page page;
    page.lines.push_back({72000, 100000, 0, 0});
    page.lines.push_back({72000, 130000, 0, 1});
    const PageLayout layout =
        test::a4_layout({page}, {{line, line_of({shaped_run("next line", serif, 12000)})}});
    expect_same_print(layout, {}, "awkward-runs", /*always_look=*/true);
}

}  // namespace
}  // namespace qw
