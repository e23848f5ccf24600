/*
 * Takes one short document through the whole path from paragraphs to PDF under three presets. Each
 * round lays out the document, builds the front matter from that layout, exports both and writes
 * the file. External tools then confirm its structure, page count, rendering and text. The text
 * check compares words from the layout's own lines with what pdftotext finds on the matching page,
 * so it also catches lines that land on the wrong page.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/core.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "pdf_tools.hpp"
#include "qw/front_matter.hpp"
#include "qw/preset.hpp"

namespace qw {
namespace {

using test::run_tool;

Paragraph styled(ParagraphKind kind, std::vector<Run> runs) {
    Paragraph paragraph;
    paragraph.kind = kind;
    paragraph.runs = std::move(runs);
    return paragraph;
}

// A short piece of a few pages with chapters, styled runs, ligatures and screenplay kinds.
Document short_piece() {
    Document document;
    document.metadata["title"] = "The Office Fire";
    document.metadata["author"] = "Ada Quill";
    const std::string prose =
        "The office filled with a fine grey smoke while the clerks argued about the fifty "
        "ledgers and whether anyone had thought to find the keys to the back stairs.";
    // Each chapter adds a heading, nine plain paragraphs and one of mixed styles, so the three
    // give 33 paragraphs before the four screenplay ones. The volume matters: the test needs more
    // than one page and over 500 comparable words in every preset.
    for (int chapter = 1; chapter <= 3; ++chapter) {
        document.paragraphs.push_back(Paragraph::make(ParagraphKind::Chapter, "Chapter " + std::to_string(chapter)));
        for (int i = 0; i < 9; ++i) document.paragraphs.push_back(Paragraph::make(ParagraphKind::Body, prose));
        document.paragraphs.push_back(styled(
            ParagraphKind::Body,
            {{"Nobody ", false, false, false}, {"ever", false, true, false}, {" said a ", false, false, false},
             {"word", true, false, false}, {" about the ", false, false, false},
             {"underlined", false, false, true}, {" memo.", false, false, false}}));
    }
    document.paragraphs.push_back(Paragraph::make(ParagraphKind::SceneHeading, "INT. OFFICE - NIGHT"));
    document.paragraphs.push_back(Paragraph::make(ParagraphKind::Action, "Smoke drifts past the filing cabinets."));
    document.paragraphs.push_back(Paragraph::make(ParagraphKind::Character, "CLERK"));
    document.paragraphs.push_back(Paragraph::make(ParagraphKind::Dialogue, "Somebody find the fire escape."));
    return document;
}

// Turns each run of spaces, line ends and form feeds into one space.
std::string squeezed(const std::string& text) {
    return std::regex_replace(text, std::regex("\\s+"), " ");
}

// The words of plain body lines, which come back as they were set: hyphenated ends, drop
// capitals and letter-spaced small capitals do not.
std::vector<std::string> plain_words(const PageLayout& layout, const Page& page) {
    std::vector<std::string> words;
    for (const PlacedLine& placed : page.lines) {
        const auto& paragraph = *layout.paragraphs[placed.paragraph];
        const Line& line = paragraph.lines[placed.line];
        // One letter-spaced run, or one moved off the baseline, rules out the whole line, since
        // its words may come back split or joined.
        const bool plain = std::none_of(line.runs.begin(), line.runs.end(), [](const GlyphRun& run) {
            return run.tracked || run.y != 0;
        });
        if (!plain) continue;
        std::vector<std::string> line_words;
        std::istringstream text(line.text);
        for (std::string word; text >> word;) line_words.push_back(word);
        // A hyphenated line ends in part of a word, so that piece is dropped. The empty check is
        // needed because pop_back on an empty vector is undefined.
        if (line.hyphenated && !line_words.empty()) line_words.pop_back();
        words.insert(words.end(), line_words.begin(), line_words.end());
    }
    return words;
}

TEST(ExportPdfPresets, AShortPieceInThreePresetsPrintsAndRenders) {
    const Document document = short_piece();
    // The id serves as preset name, PDF file name and prefix of the rendered pictures, so the
    // rounds do not overwrite each other's files.
    for (const char* id : {"demy", "a4-manuscript", "bbc-screenplay"}) {
        const Preset* preset = Preset::by_name(id);
        ASSERT_NE(preset, nullptr) << id;
        const auto layout = layout_document(document, *preset);
        ASSERT_GT(layout->pages->size(), 1u) << id;
        const auto front = layout_front_matter(document, *preset, *layout, std::nullopt);
        const auto bytes = export_pdf(*layout, front);
        ASSERT_TRUE(bytes.has_value()) << id << ": " << bytes.error();

        const auto pdf = test::write_pdf(*bytes, id);
        EXPECT_EQ(run_tool({"qpdf", "--check", pdf.string()}).exit_code, 0) << id;
        // Front pages come first in the file and count towards the total.
        const std::size_t page_count = front.size() + layout->pages->size();
        EXPECT_THAT(run_tool({"pdfinfo", pdf.string()}).output,
                    ::testing::HasSubstr(fmt::format("Pages:           {}\n", page_count)))
            << id;

        const auto render = (test::scratch_folder() / id).string();
        EXPECT_EQ(run_tool({"pdftoppm", "-r", "12", "-png", pdf.string(), render}).exit_code, 0) << id;
        std::size_t pictures = 0;
        // pdftoppm names its pictures with the prefix, a hyphen and the page number. Including the
        // hyphen leaves out the PDF itself, such as demy.pdf, and the id keeps out pictures from
        // earlier rounds in the same folder.
        for (const auto& entry : std::filesystem::directory_iterator(test::scratch_folder()))
            pictures += entry.path().filename().string().starts_with(std::string(id) + "-");
        EXPECT_EQ(pictures, page_count) << id;

        std::size_t words_checked = 0;
        for (std::size_t i = 0; i < layout->pages->size(); ++i) {
            // PDF pages count from 1 and follow the front matter: with two front pages, layout
            // page 0 is PDF page 3.
            const int number = static_cast<int>(front.size() + i + 1);
            const std::string text = squeezed(run_tool({"pdftotext", "-f", std::to_string(number), "-l",
                                                        std::to_string(number), pdf.string(), "-"})
                                                  .output);
            for (const std::string& word : plain_words(*layout, (*layout->pages)[i])) {
                EXPECT_THAT(text, ::testing::HasSubstr(word)) << id << " page " << number;
                ++words_checked;
            }
        }
        // Guards against a filter that drops nearly every line, which would leave the loop above
        // with little or nothing to compare.
        EXPECT_GT(words_checked, 500u) << id;
    }
}

}  // namespace
}  // namespace qw
