/*
 * Checks the exporter that turns a Document and a Preset into the bytes of a Word file, at three
 * depths. Some tests look for exact markup, either in the parts of an exported zip or in the
 * result of a single markup function. The round-trip tests pass exported bytes to import_docx and
 * compare the kinds and words of the paragraphs. The last test writes files to a temporary folder
 * and has xmllint and python-docx read them. Lengths in the model are thousandths of a point, so
 * dividing by 50 gives Word's twips; the expected numbers rest on that.
 */
#include "qw/docx_writer.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "qw/docx.hpp"
#include "qw/preset.hpp"
#include "qw/text.hpp"
#include "qw/xml_text.hpp"
#include "zip.hpp"

// POSIX leaves the declaration of environ to the program. It has to stand outside the namespaces
// to name the C library's variable, which run passes on to its child.
extern char** environ;

namespace qw {
namespace {

namespace fs = std::filesystem;

// The id must belong to an existing preset. The check puts the id in the failure message.
const Preset& preset(std::string_view id) {
    const Preset* p = Preset::by_name(id);
    EXPECT_NE(p, nullptr) << id;
    return *p;
}

// An archive that doesn't open and an entry that isn't there both give an empty string. A search
// for expected markup then fails in the test itself, while a check that something is absent holds
// for a missing part too.
std::string part(const std::string& bytes, const std::string& name) {
    auto archive = open_zip(bytes);
    if (!archive) return {};
    auto text = read_zip_entry(archive->get(), name);
    return text ? *text : std::string();
}

// Names come in the order of the archive's entries, which is what lets a test check the order of
// the parts. If the archive doesn't open, the loop condition stops before the first call to get()
// and the list stays empty.
std::vector<std::string> part_names(const std::string& bytes) {
    std::vector<std::string> names;
    auto archive = open_zip(bytes);
    for (zip_int64_t i = 0; archive && i < zip_get_num_entries(archive->get(), 0); ++i) {
        names.emplace_back(zip_get_name(archive->get(), static_cast<zip_uint64_t>(i), 0));
    }
    return names;
}

// The expectation is not fatal: a failed export is reported and the test goes on with an empty
// string.
std::string exported(const Document& d, const Preset& p) {
    auto bytes = export_docx(d, p);
    EXPECT_TRUE(bytes.has_value());
    return bytes ? *bytes : std::string();
}

// The shared sample. Its order matters: the first body paragraph follows a chapter, the second a
// block quote and the third a scene break, so each meets a different rule for its style. Body text
// at index 2 opens with a curly quote and holds an ampersand, to exercise the drop capital and the
// escaping. The author has three words so that a running head with only the surname can be told
// from one with the whole name.
Document novel() {
    Document d;
    d.metadata = {
        {"author", "Ann Mary Smith"}, {"title", "Harbour lights"}, {"contact", "ann@example.org"}};
    d.paragraphs = {Paragraph::make(ParagraphKind::Part, "Part One"),
                    Paragraph::make(ParagraphKind::Chapter, "Chapter 1"),
                    Paragraph::make(ParagraphKind::Body, "“It was late,” she said & left."),
                    Paragraph::make(ParagraphKind::BlockQuote, "A harbour is a promise kept."),
                    Paragraph::make(ParagraphKind::Body, "After the quote."),
                    Paragraph::make(ParagraphKind::SceneBreak, ""),
                    Paragraph::make(ParagraphKind::Body, "After the break.")};
    return d;
}

// The generator is seeded once per process and moves on with each call, so names differ within a
// run; the process id helps keep apart test programs that run at the same time.
std::string fmt_name(const std::string& prefix, const std::string& suffix) {
    static std::mt19937_64 random{std::random_device{}()};
    return prefix + std::to_string(getpid()) + "-" + std::to_string(random()) + suffix;
}

// Runs a program with an argument vector (no shell); its output into `out`; the exit status.
int run(std::vector<std::string> args, std::string* out = nullptr) {
    // Output goes to a file rather than a pipe, so the child can't block on a full pipe while the
    // parent waits for it.
    const fs::path capture = fs::temp_directory_path() / fmt_name("qw-run-", ".out");
    std::vector<char*> argv;
    // argv wants writable char pointers, which is why args is taken by value. The pointers stay
    // valid because args isn't changed after this, and the null pushed last marks the end of the
    // vector.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only descriptor 1 is redirected. Error messages from the child still reach the test's own
    // output.
    posix_spawn_file_actions_addopen(&actions, 1, capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    // The p variant searches PATH, so a bare name such as xmllint works as well as a full path. A
    // non-zero result means no child was started, and there is nothing to wait for.
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    // The wait has to come before the capture is read, or the output could be incomplete.
    waitpid(pid, &status, 0);
    if (out) {
        std::ifstream in(capture);
        *out = std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::remove(capture);
    // A child ended by a signal has no exit status and gives -1, the same as one that could not be
    // started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ExportDocx, ManuscriptPageAndRunningHead) {
    const std::string bytes = exported(novel(), preset("a4-manuscript"));
    const std::string doc = part(bytes, "word/document.xml");
    // The match runs up to the end of w:body, which pins these values to the last section, the one
    // that holds the text. A4 is 11905.5 by 16837.8 twips, and both figures are expected cut down,
    // not rounded.
    EXPECT_NE(
        doc.find("<w:headerReference w:type=\"default\" r:id=\"rIdHdr\"/><w:pgSz w:w=\"11905\" "
                 "w:h=\"16837\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" "
                 "w:left=\"1440\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/>"
                 "<w:pgNumType w:start=\"1\"/></w:sectPr></w:body>"),
        std::string::npos);
    // Without w:titlePg the first page of the text has the same running head as the others.
    EXPECT_EQ(doc.find("<w:titlePg/>"), std::string::npos);
    const std::string head = part(bytes, "word/header1.xml");
    EXPECT_NE(head.find("<w:jc w:val=\"right\"/>"), std::string::npos);
    // The head takes the last word of the author and the title in capitals, and the page number
    // follows as a field, so the text stops after the second slash.
    EXPECT_NE(
        head.find(
            "<w:t xml:space=\"preserve\">Smith / HARBOUR LIGHTS / </w:t></w:r><w:r><w:fldChar "
            "w:fldCharType=\"begin\"/>"),
        std::string::npos);
    // With no author the head has to start at the title. The > in front of the expected text shows
    // that no stray slash or space is left before it.
    Metadata no_author{{"title", "Harbour lights"}};
    EXPECT_NE(docx_header_footer(no_author, PageNumbers::Manuscript, true)
                  .find(">HARBOUR LIGHTS / </w:t>"),
              std::string::npos);
    // The title page: its own section, then the body counting its pages from 1.
    EXPECT_NE(doc.find("<w:pStyle w:val=\"TitlePage\"/><w:sectPr><w:pgSz"), std::string::npos);
    // The title page keeps the title as it was typed; the capitals belong to the running head.
    EXPECT_NE(doc.find(">Harbour lights</w:t>"), std::string::npos);
    EXPECT_NE(
        part(bytes, "docProps/custom.xml").find("name=\"Contact\"><vt:lpwstr>ann@example.org<"),
        std::string::npos);
}

TEST(ExportDocx, BookFootMirroredMarginsAndFirstPage) {
    const Preset& demy = preset("demy");
    const std::string bytes = exported(novel(), demy);
    const std::string doc = part(bytes, "word/document.xml");
    // The foot stands at half the bottom margin. Dividing by 50 would give the whole margin in
    // twips, so 100 gives half of it.
    const Length foot = demy.margin_bottom / 100;
    EXPECT_NE(doc.find("<w:footerReference w:type=\"default\" r:id=\"rIdHdr\"/>"),
              std::string::npos);
    // The inner margin is expected as w:left because the settings part turns on mirrored margins,
    // where Word takes left as the inside edge and swaps the sides on facing pages.
    EXPECT_NE(doc.find("w:bottom=\"" + std::to_string(demy.margin_bottom / 50) + "\" w:left=\"" +
                       std::to_string(demy.margin_inner / 50) + "\" w:header=\"" +
                       std::to_string(foot) + "\" w:footer=\"" + std::to_string(foot) + "\""),
              std::string::npos);
    // Here w:titlePg is wanted: it lets the first page of the section differ from the rest, so the
    // ordinary foot isn't shown there.
    EXPECT_NE(doc.find("<w:titlePg/></w:sectPr></w:body>"), std::string::npos);
    EXPECT_NE(part(bytes, "word/settings.xml").find("<w:mirrorMargins/>"), std::string::npos);
    EXPECT_NE(part(bytes, "word/footer1.xml").find("<w:ftr "), std::string::npos);
    EXPECT_NE(part(bytes, "word/footer1.xml").find("<w:jc w:val=\"center\"/>"), std::string::npos);
    // A foot uses the same relationship id as a head, rIdHdr, so the target and the content type
    // are what tell the two apart. All three places have to agree for Word to find the part.
    EXPECT_NE(part(bytes, "word/_rels/document.xml.rels").find("Target=\"footer1.xml\""),
              std::string::npos);
    EXPECT_NE(
        part(bytes, "[Content_Types].xml")
            .find("PartName=\"/word/footer1.xml\" "
                  "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml."
                  "footer+xml\""),
        std::string::npos);
}

TEST(ExportDocx, WithoutPageNumbersNinePartsInOrder) {
    // A copy, because preset() returns a const reference to a preset that other tests use too.
    Preset plain = preset("a4-manuscript");
    plain.page_numbers = PageNumbers::None;
    Document d = novel();
    // Without a title there is no title page to write, which the search for TitlePage below relies
    // on.
    d.metadata.erase("title");
    const std::string bytes = exported(d, plain);
    EXPECT_EQ(part_names(bytes),
              (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "word/document.xml",
                                        "word/styles.xml", "word/settings.xml",
                                        "word/fontTable.xml", "word/_rels/document.xml.rels",
                                        "docProps/core.xml", "docProps/custom.xml"}));
    const std::string doc = part(bytes, "word/document.xml");
    // The bare word covers both w:headerReference and w:footerReference.
    EXPECT_EQ(doc.find("Reference"), std::string::npos);
    EXPECT_EQ(doc.find("TitlePage"), std::string::npos);
    EXPECT_EQ(doc.find("pgNumType"), std::string::npos);
    EXPECT_EQ(part(bytes, "word/_rels/document.xml.rels").find("rIdHdr"), std::string::npos);
    // Entries are stamped 1980-01-01 00:00 whatever the clock says.
    auto archive = open_zip(bytes);
    zip_stat_t st;
    zip_stat_index(archive->get(), 0, 0, &st);
    struct tm when;
    // A zip entry's time carries no zone and libzip reads it as local time, so it is turned back
    // with localtime_r; gmtime_r could land on the day before or after. In struct tm, years count
    // from 1900 and months from 0, so 80, 0 and 1 mean 1 January 1980.
    localtime_r(&st.mtime, &when);
    EXPECT_EQ(when.tm_year, 80);
    EXPECT_EQ(when.tm_mon, 0);
    EXPECT_EQ(when.tm_mday, 1);
}

// A reader without the program's faces is told what kind of face each is and which common face
// stands in for it: a serif for the book, a fixed-pitch face for the script.
TEST(ExportDocx, FontTableNamesEachFaceWithItsFallback) {
    const std::string book = part(exported(novel(), preset("demy")), "word/fontTable.xml");
    EXPECT_NE(book.find("<w:font w:name=\"EB Garamond\"><w:altName w:val=\"Times New Roman\"/>"
                        "<w:family w:val=\"roman\"/><w:pitch w:val=\"variable\"/></w:font>"),
              std::string::npos)
        << book;
    EXPECT_EQ(book.find("Courier"), std::string::npos);
    const std::string script =
        part(exported(novel(), preset("bbc-screenplay")), "word/fontTable.xml");
    EXPECT_NE(script.find("<w:font w:name=\"Courier Prime\"><w:altName w:val=\"Courier New\"/>"
                          "<w:family w:val=\"modern\"/><w:pitch w:val=\"fixed\"/></w:font>"),
              std::string::npos)
        << script;
    // Every face the styles name is in the table, once.
    for (const Preset& p : Preset::all()) {
        const std::string bytes = exported(novel(), p);
        const std::string table = part(bytes, "word/fontTable.xml");
        const std::string styles = part(bytes, "word/styles.xml");
        // Times New Roman is in the list because LiberationSerif is written under that name in the
        // styles.
        for (const char* face : {"EB Garamond", "Times New Roman", "Courier Prime"}) {
            const std::string named = std::string("w:ascii=\"") + face + "\"";
            // Matching from the start of w:font keeps out the w:altName values, where Times New
            // Roman also appears as the fallback of EB Garamond.
            const std::string entry = std::string("<w:font w:name=\"") + face + "\">";
            const bool used = styles.find(named) != std::string::npos;
            const std::size_t at = table.find(entry);
            // The comparison works both ways: a face the styles use must be in the table, and one
            // they don't use must not be.
            EXPECT_EQ(at != std::string::npos, used) << p.id << " " << face;
            if (used) {
                EXPECT_EQ(table.find(entry, at + 1), std::string::npos) << p.id << " " << face;
            }
        }
        EXPECT_NE(part(bytes, "word/_rels/document.xml.rels").find("Target=\"fontTable.xml\""),
                  std::string::npos);
        EXPECT_NE(part(bytes, "[Content_Types].xml").find("/word/fontTable.xml"),
                  std::string::npos);
    }
}

TEST(ExportDocx, StyleValues) {
    // Worked through: 11500 is 11.5 points, or 23 half-points for w:sz. 120 percent of Word's 240
    // units for a single line is 288. Space before and sink add up, 6000 + 4000 = 10000, which is
    // 200 twips. The indent of 14999 comes to 299.98 twips and is cut to 299.
    ParagraphStyle s;
    s.size = 11500;
    s.line_spacing = LineSpacing::Percent(120);
    s.space_before = 6000;
    s.sink = 4000;
    s.first_indent = 14999;
    const std::string percent = docx_style("Quote", "Quote", s, false, 0);
    EXPECT_NE(percent.find(
                  "<w:spacing w:before=\"200\" w:after=\"0\" w:line=\"288\" w:lineRule=\"auto\"/>"
                  "<w:ind w:left=\"0\" w:right=\"0\" w:firstLine=\"299\"/>"),
              std::string::npos);
    EXPECT_NE(percent.find("<w:sz w:val=\"23\"/><w:szCs w:val=\"23\"/>"), std::string::npos);
    EXPECT_EQ(percent.find("w:default"), std::string::npos);
    // An exact spacing is a length in twips, 16000 / 50 = 320, unlike the percentage above, and
    // w:lineRule changes with it. The size of 12250 comes to 24.5 half-points and is written as
    // 24.
    s.line_spacing = LineSpacing::Exact(16000);
    s.size = 12250;
    s.upper_case = true;
    s.bold = true;
    s.family = FontFamily::LiberationSerif;
    // The fourth argument marks the default style and the last one comes out as the outline level.
    const std::string exact = docx_style("Normal", "Normal", s, true, 1);
    EXPECT_NE(exact.find("w:styleId=\"Normal\" w:default=\"1\""), std::string::npos);
    EXPECT_NE(exact.find("w:line=\"320\" w:lineRule=\"exact\""), std::string::npos);
    EXPECT_NE(exact.find("<w:outlineLvl w:val=\"1\"/></w:pPr>"), std::string::npos);
    EXPECT_NE(
        exact.find("<w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" w:cs=\"Times "
                   "New Roman\"/><w:b/><w:caps/><w:sz w:val=\"24\"/>"),
        std::string::npos);
}

TEST(ExportDocx, StyleSheetFollowsThePiece) {
    const Preset& demy = preset("demy");
    const std::string with_parts = docx_styles_xml(novel().paragraphs, demy);
    // A piece with parts gives Heading1 to them and Heading2 to its chapters. With chapters alone
    // there is one level, so Heading2 is left out.
    EXPECT_NE(with_parts.find("w:styleId=\"Heading2\""), std::string::npos);
    EXPECT_NE(with_parts.find("<w:lang w:val=\"en-GB\"/></w:rPr></w:rPrDefault>"),
              std::string::npos);
    const std::vector<Paragraph> chapters = {Paragraph::make(ParagraphKind::Chapter, "One")};
    const std::string without = docx_styles_xml(chapters, demy);
    EXPECT_EQ(without.find("Heading2"), std::string::npos);
    // Equal offsets of the first style mean that what comes before it has the same length in both
    // sheets. The space after w:style keeps the root element w:styles from matching, here and in
    // the count.
    EXPECT_EQ(without.find("<w:style "), with_parts.find("<w:style "));
    std::size_t count = 0;
    for (std::size_t at = without.find("<w:style "); at != std::string::npos;
         at = without.find("<w:style ", at + 1)) {
        ++count;
    }
    // The paragraph styles, and the character style of the text the program adds.
    EXPECT_EQ(count, 30u);
    EXPECT_NE(without.find("<w:style w:type=\"character\" w:styleId=\"AddedText\"><w:name "
                           "w:val=\"Added Text\"/></w:style></w:styles>"),
              std::string::npos);
}

TEST(ExportDocx, ParagraphMarkup) {
    const Preset& demy = preset("demy");
    const std::string xml = docx_paragraphs_xml(novel(), demy);
    // Style ids by kind and neighbour.
    const std::string part_text =
        demy.style(ParagraphKind::Part).upper_case ? "PART ONE" : "Part One";
    EXPECT_NE(xml.find("<w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t xml:space=\"preserve\">" +
                       part_text),
              std::string::npos);
    EXPECT_NE(xml.find("<w:pStyle w:val=\"Heading2\"/>"), std::string::npos);
    // Text after a block quote carries on as Normal, while text after a scene break starts afresh
    // as FirstParagraph.
    EXPECT_NE(
        xml.find(
            "<w:pStyle w:val=\"Normal\"/></w:pPr><w:r><w:t xml:space=\"preserve\">After the quote"),
        std::string::npos);
    EXPECT_NE(xml.find("<w:pStyle w:val=\"FirstParagraph\"/></w:pPr><w:r><w:t "
                       "xml:space=\"preserve\">After the "
                       "break"),
              std::string::npos);
    // The drop capital after the chapter takes the opening quote with its letter.
    EXPECT_NE(
        xml.find("<w:framePr w:dropCap=\"drop\" w:lines=\"2\" w:wrap=\"around\" w:vAnchor=\"text\" "
                 "w:hAnchor=\"text\"/>"),
        std::string::npos);
    EXPECT_NE(
        xml.find("<w:t>“I</w:t></w:r></w:p><w:p><w:pPr><w:pStyle w:val=\"FirstParagraph\"/></w:pPr>"
                 "<w:r><w:t xml:space=\"preserve\">t was late,” she said &amp; left."),
        std::string::npos);
    // A scene break is its mark alone.
    const std::string mark = *demy.style(ParagraphKind::SceneBreak).replacement;
    // The < straight after the mark shows that nothing else is in the run.
    EXPECT_NE(xml.find("<w:pStyle w:val=\"SceneBreak\"/></w:pPr><w:r><w:t xml:space=\"preserve\">" +
                       mark + "<"),
              std::string::npos);

    Document spaced = novel();
    // Index 2 is the paragraph that gets the drop capital in the sample. With a space after the
    // quote there is no letter next to it, and no frame is written.
    spaced.paragraphs[2] = Paragraph::make(ParagraphKind::Body, "“ It was late.");
    EXPECT_EQ(docx_paragraphs_xml(spaced, demy).find("w:framePr"), std::string::npos);
}

TEST(ExportDocx, RunsByKindAndPreset) {
    Document script;
    // The flags of a run are bold, italic and underline, in that order. Both runs here are italic,
    // which a screenplay shows as underline; only the character's name is also put in capitals.
    script.paragraphs = {Paragraph{ParagraphKind::Character, {qw::Run{"john", false, true, false}}},
                         Paragraph{ParagraphKind::Action, {qw::Run{"rain", false, true, false}}},
                         Paragraph::make(ParagraphKind::Character, "Anna (V.O.)"),
                         Paragraph::make(ParagraphKind::Action, "She waits."),
                         Paragraph::make(ParagraphKind::Character, "ANNA")};
    const std::string xml = docx_paragraphs_xml(script, preset("bbc-screenplay"));
    EXPECT_NE(
        xml.find("<w:r><w:rPr><w:u w:val=\"single\"/></w:rPr><w:t xml:space=\"preserve\">JOHN<"),
        std::string::npos);
    EXPECT_NE(
        xml.find("<w:r><w:rPr><w:u w:val=\"single\"/></w:rPr><w:t xml:space=\"preserve\">rain<"),
        std::string::npos);
    // Anna (V.O.) and ANNA count as the same speaker, so neither case nor the bracketed extension
    // matters, and the action between them doesn't break the link. The added mark has a run of its
    // own in the AddedText style, apart from the writer's words.
    EXPECT_NE(xml.find(">ANNA</w:t></w:r><w:r><w:rPr><w:rStyle w:val=\"AddedText\"/></w:rPr><w:t "
                       "xml:space=\"preserve\"> (CONT’D)</w:t></w:r></w:p>"),
              std::string::npos);

    Document article;
    article.paragraphs = {
        Paragraph{ParagraphKind::Standfirst,
                  {qw::Run{"upright", false, true, false}, qw::Run{" plain", false, false, false}}},
        Paragraph::make(ParagraphKind::Body, "   Leading spaces go."),
        Paragraph::make(ParagraphKind::Body, "The end.")};
    const std::string a = docx_paragraphs_xml(article, preset("article"));
    // Inside the standfirst, emphasis is shown by turning italics off, so the italic run gets w:i
    // with the value 0. The plain run has no properties and takes the look of the style.
    EXPECT_NE(
        a.find(
            "<w:r><w:rPr><w:i w:val=\"0\"/></w:rPr><w:t xml:space=\"preserve\">upright</w:t></w:r>"
            "<w:r><w:t xml:space=\"preserve\"> plain</w:t></w:r>"),
        std::string::npos);
    EXPECT_NE(a.find("<w:t xml:space=\"preserve\">Leading spaces go."), std::string::npos);
    EXPECT_EQ(a.find("w:framePr"), std::string::npos);
    EXPECT_EQ(a.find("\u25A0"), std::string::npos);

    EXPECT_EQ(docx_run("plain", false, false, false),
              "<w:r><w:t xml:space=\"preserve\">plain</w:t></w:r>");
    EXPECT_EQ(docx_run("x", true, false, true),
              "<w:r><w:rPr><w:b/><w:u w:val=\"single\"/></w:rPr><w:t "
              "xml:space=\"preserve\">x</w:t></w:r>");
    // The apostrophe stays as it is. XML 1.0 allows neither U+0001 nor the form feed, and the two
    // together leave a single space.
    EXPECT_EQ(escape_xml("<&\"'\x01\f"), "&lt;&amp;&quot;' ");
}

TEST(ExportDocx, DocumentProperties) {
    Document d;
    // A contact of spaces alone counts as missing and gets no property, while the draft keeps its
    // spaces as typed. The missing author still gets an empty creator element. There is no preset
    // entry here, so the category must come from the preset passed to the export.
    d.metadata = {{"title", "Tom & Jerry"}, {"contact", "   "}, {"draft", " 3 "}};
    const std::string bytes = exported(d, preset("letter"));
    const std::string core = part(bytes, "docProps/core.xml");
    EXPECT_NE(
        core.find(
            "<dc:title>Tom &amp; Jerry</dc:title><dc:creator></dc:creator><cp:category>letter<"),
        std::string::npos);
    const std::string custom = part(bytes, "docProps/custom.xml");
    EXPECT_EQ(custom.find("Contact"), std::string::npos);
    EXPECT_NE(custom.find("pid=\"3\" name=\"Draft\"><vt:lpwstr> 3 </vt:lpwstr>"),
              std::string::npos);
    EXPECT_NE(part(bytes, "word/header1.xml").find(">– </w:t>"), std::string::npos);
}

// The paragraphs serve twice, as the input of the export and as the result expected from the
// import.
struct RoundTrip {
    const char* preset;
    std::vector<Paragraph> paragraphs;
};

// Gives one line per paragraph, the number of its kind and then its words, so a failed comparison
// prints both lists in readable form. Bold, italic and underline are not in it, so the round trips
// say nothing about them.
std::string words_and_kinds(const std::vector<Paragraph>& paragraphs) {
    std::string out;
    for (const auto& p : paragraphs)
        out += std::to_string(static_cast<int>(p.kind)) + " " + normalize_words(p.text()) + "\n";
    return out;
}

TEST(ExportDocx, RoundTripGivesBackTheKinds) {
    using K = ParagraphKind;
    auto P = [](K k, const char* t) { return Paragraph::make(k, t); };
    const RoundTrip cases[] = {
        {"demy",
         {P(K::Part, "Part One"), P(K::Chapter, "The Arrival"), P(K::Body, "The boats came in."),
          P(K::Epigraph, "Salt and time."), P(K::BlockQuote, "A harbour is a promise."),
          P(K::Body, "She laughed."), P(K::Chapter, "The Storm"),
          Paragraph{K::Body,
                    {qw::Run{"It ", false, false, false}, qw::Run{"rained", false, true, false}}}}},
        {"bbc-screenplay",
         {P(K::SceneHeading, "INT. HALL - DAY"), P(K::Action, "Rain on the glass."),
          P(K::Character, "John"), P(K::Parenthetical, "(quietly)"), P(K::Dialogue, "Hello."),
          P(K::Transition, "CUT TO:"), Paragraph{K::Action, {}}}},
        {"letter",
         {P(K::SenderAddress, "1 Harbour Row"), P(K::LetterDate, "1 May"),
          P(K::InsideAddress, "2 Quay St"), P(K::Salutation, "Dear Tom,"),
          P(K::Body, "All is well here."), P(K::Closing, "Yours,"), P(K::Signature, "Ann")}},
        {"article",
         {P(K::Headline, "Harbour reopens"), P(K::Standfirst, "After ten years."),
          P(K::Byline, "Ann Smith"), P(K::Body, "The harbour opened today."),
          P(K::Crosshead, "Boats"), P(K::PullQuote, "It is back."), P(K::Body, "More to come.")}},
        {"poetry",
         {P(K::Chapter, "Tide"), P(K::Dedication, "for T."), P(K::VerseCentred, "the sea"),
          P(K::VerseRight, "the shore"), P(K::VerseIndented, "the sand"), Paragraph{K::Body, {}},
          P(K::ProsePoem, "A long line of prose."), P(K::Chapter, "Ebb"), P(K::Body, "And back.")}},
    };
    for (const auto& c : cases) {
        Document d;
        // The title and author are set so that whatever the exporter adds from them, such as a
        // running head, would show up as extra paragraphs if the importer took it for text.
        d.metadata = {{"title", "Harbour"}, {"author", "Ann Smith"}, {"preset", c.preset}};
        d.paragraphs = c.paragraphs;
        auto back = import_docx(exported(d, preset(c.preset)));
        // Fatal, because the lines after it dereference the result.
        ASSERT_TRUE(back.has_value()) << c.preset;
        EXPECT_EQ(words_and_kinds(back->paragraphs), words_and_kinds(c.paragraphs)) << c.preset;
        EXPECT_EQ(back->metadata.at("preset"), c.preset);
        EXPECT_EQ(back->metadata.at("author"), "Ann Smith");
    }
}

// Each preset's own piece and the novel, written and brought back in: the same paragraphs, with
// the same kinds and words. A piece whose only headings are Parts comes back with Chapters (it
// has one heading level), and empty paragraphs of prose are not kept.
TEST(ExportDocx, OwnFilesComeBackAsTheyWent) {
    std::vector<std::pair<std::string, Document>> pieces;
    for (const Preset& p : Preset::all()) {
        const fs::path fixture = fs::path(QW_PRESET_FIXTURES) / (std::string(p.id) + ".qw");
        // A preset without a sample file is passed over; the minimum of ten pieces below keeps the
        // test from shrinking unnoticed.
        if (!fs::exists(fixture)) continue;
        std::ifstream in(fixture, std::ios::binary);
        pieces.emplace_back(std::string(p.id),
                            Document::parse(std::string(std::istreambuf_iterator<char>(in), {})));
    }
    ASSERT_GE(pieces.size(), 10u);
    {
        std::ifstream in(QW_BENCH_DATA_DIR "/pride-and-prejudice.txt", std::ios::binary);
        Document novel = import_text(std::string(std::istreambuf_iterator<char>(in), {}));
        // The loop below picks the preset for the export from this entry, so each piece must have
        // one.
        novel.metadata["preset"] = "demy";
        pieces.emplace_back("the novel", std::move(novel));
    }
    // A short bold line of body text is the writer's bold, not a heading.
    Document bold;
    bold.metadata["preset"] = "demy";
    bold.paragraphs = {
        Paragraph::make(ParagraphKind::Chapter, "One"),
        Paragraph{ParagraphKind::Body, {qw::Run{"The Beginning", true, false, false}}},
        Paragraph::make(ParagraphKind::Body, "It began.")};
    pieces.emplace_back("a bold line", std::move(bold));
    for (const auto& [name, piece] : pieces) {
        const auto id = piece.metadata.find("preset");
        ASSERT_NE(id, piece.metadata.end()) << name;
        const Preset& p = preset(id->second);
        const bool screenplay_kinds =
            std::any_of(piece.paragraphs.begin(), piece.paragraphs.end(), [](const Paragraph& q) {
                // Relies on the screenplay kinds standing together in the enum, from SceneHeading
                // to Transition. A kind placed between them would count as one of them.
                return q.kind >= ParagraphKind::SceneHeading && q.kind <= ParagraphKind::Transition;
            });
        // Also true for a piece with no headings at all, where there is no Part to change and it
        // has no effect.
        const bool parts_only =
            std::none_of(piece.paragraphs.begin(), piece.paragraphs.end(),
                         [](const Paragraph& q) { return q.kind == ParagraphKind::Chapter; });
        std::vector<Paragraph> expected;
        for (Paragraph q : piece.paragraphs) {
            // An empty paragraph is expected back in a screenplay or a poem, where it counts as a
            // line, and a scene break is kept although it has no runs. Any other empty paragraph
            // is dropped from the expected list.
            if (q.runs.empty() && q.kind != ParagraphKind::SceneBreak && !screenplay_kinds &&
                p.id != "poetry")
                continue;
            if (q.kind == ParagraphKind::Part && parts_only) q.kind = ParagraphKind::Chapter;
            expected.push_back(std::move(q));
        }
        auto back = import_docx(exported(piece, p));
        ASSERT_TRUE(back.has_value()) << name;
        EXPECT_EQ(words_and_kinds(back->paragraphs), words_and_kinds(expected)) << name;
    }
}

// Every part is well-formed for libxml2, and python-docx opens each file with its geometry,
// style names and properties.
TEST(ExportDocx, OtherProgramsReadTheFiles) {
    const fs::path dir = fs::temp_directory_path() / fmt_name("qw-docx-", "");
    fs::create_directories(dir);
    // It reads the last section because a title page may come first as a section of its own. The
    // style names are printed in the order of the script's tuple, not of the file, so the expected
    // line stays fixed.
    const std::string script =
        "import sys, docx\n"
        "d = docx.Document(sys.argv[1])\n"
        "s = d.sections[-1]\n"
        "names = [st.name for st in d.styles]\n"
        "print(s.page_width.twips, s.page_height.twips)\n"
        "print('|'.join(n for n in ('Normal', 'Heading 1', 'Heading 2', 'Quote', 'Scene Break', "
        "'Dialogue') "
        "if n in names))\n"
        "c = d.core_properties\n"
        "print(c.title, '/', c.author, '/', c.category)\n";
    for (const char* id :
         {"demy", "a4-manuscript", "bbc-screenplay", "article", "letter", "poetry"}) {
        const Preset& p = preset(id);
        const std::string bytes = exported(novel(), p);
        const fs::path file = dir / (std::string(id) + ".docx");
        std::ofstream(file, std::ios::binary) << bytes;
        for (const std::string& name : part_names(bytes)) {
            // Only the last piece of the path is kept, so no subfolders are needed. Each file is
            // checked as soon as it is written, so the next preset may overwrite it.
            const fs::path xml = dir / fs::path(name).filename();
            // The unnamed stream closes at the end of the statement, which puts the bytes on disk
            // before xmllint opens the file.
            std::ofstream(xml, std::ios::binary) << part(bytes, name);
            EXPECT_EQ(run({"xmllint", "--noout", xml.string()}), 0) << id << " " << name;
        }
        std::string out;
        EXPECT_EQ(run({"/usr/bin/python3", "-c", script, file.string()}, &out), 0) << id;
        // The size is compared in twips, the preset's lengths divided by 50, and the category must
        // be the preset's id.
        EXPECT_EQ(out, std::to_string(p.width / 50) + " " + std::to_string(p.height / 50) +
                           "\nNormal|Heading 1|Heading 2|Quote|Scene Break|Dialogue\n"
                           "Harbour lights / Ann Mary Smith / " +
                           id + "\n")
            << id;
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace qw
