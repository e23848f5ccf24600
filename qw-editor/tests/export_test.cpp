// Copies in other formats: their names, the save dialog's request, the status line, layouts
// chosen for a copy, and a failed write that leaves the earlier copy whole.
#include "qw/storage/export.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <regex>

#include "app_fixture.hpp"
#include "qw/commands/command.hpp"
#include "qw/process.hpp"
#include "qw/storage/exported.hpp"
#include "qw/storage/files.hpp"
#include "qw/storage/settings.hpp"
#include "qw/tools/paths.hpp"

namespace qw {
namespace {

namespace fs = std::filesystem;
using K = ParagraphKind;
using test::para;
using test::read_file;
using test::write_file;

// Sets QW_FLAGS for as long as the object lives. Its end removes the variable and does not bring
// back an earlier value, so two of these must not overlap.
struct Flags {
    explicit Flags(const char* value) { ::setenv("QW_FLAGS", value, 1); }
    ~Flags() { ::unsetenv("QW_FLAGS"); }
    // A copy would unset the variable at its own end while the first object still counted on it.
    Flags(const Flags&) = delete;
    Flags& operator=(const Flags&) = delete;
};

// Runs an outside program and returns what it printed. The text is empty both when the program
// could not be run and when it printed nothing, so a caller that needs to know the difference
// passes `ok`.
std::string run_tool(std::vector<std::string> argv, bool* ok = nullptr) {
    ChildCommand command;
    command.argv = std::move(argv);
    command.timeout = std::chrono::seconds(60);
    auto result = run_child(command);
    // False for a child that gave no result as well as for one that failed, so a missing tool
    // fails the test that asked for it.
    if (ok) *ok = result && result->ok();
    return result ? result->out : std::string();
}

// Counts pages with an outside reader, so the status line is compared with the file and not with
// the App's own count. Without a "Pages:" line it gives 0, which then fails against the expected
// number.
std::size_t pdf_pages(const fs::path& pdf) {
    const std::string info = run_tool({"pdfinfo", pdf.string()});
    std::smatch m;
    // The match points into `info`, so that string has to be a named one that lives until the
    // number is read.
    if (!std::regex_search(info, m, std::regex(R"(Pages:\s+(\d+))"))) return 0;
    return std::stoul(m[1]);
}

// Gives the export tests a folder to write into, makers for documents and Apps, and a clean-up of
// the failure and the hook that a test may have set.
class ExportTest : public test::TestHome {
  protected:
    void SetUp() override {
        TestHome::SetUp();
        w = root / "w";
        fs::create_directories(w);
    }
    // The injected failure and the hook are set through free functions and aren't part of the
    // fixture, so a test that ends early could pass them on to the next one. The hook may also
    // hold a reference to this fixture, which is about to go.
    void TearDown() override {
        inject_atomic_write_failure(AtomicWriteStep::None, 0);
        set_export_write_hook(nullptr);
        TestHome::TearDown();
    }

    static Document piece_doc(std::string_view preset, std::string_view title,
                              std::vector<Paragraph> paragraphs) {
        Document doc = test::doc_of(preset, std::move(paragraphs));
        // An empty title leaves the entry out altogether. A title of blanks is stored, which is a
        // case of its own for export_file_name.
        if (!title.empty()) doc.metadata["title"] = std::string(title);
        return doc;
    }
    // The path is just given to the App and no file is made there, so a folder can be tested for
    // being empty after the piece exists.
    static App piece(const fs::path& path, std::string_view preset, std::string_view title,
                     std::vector<Paragraph> paragraphs = {para(K::Body, "Quiet words here.")}) {
        return App(piece_doc(preset, title, std::move(paragraphs)), path);
    }
    // Body paragraphs enough for exactly `pages` pages of the preset.
    static std::vector<Paragraph> pages_of_text(std::string_view preset, std::size_t pages) {
        // Adds four paragraphs at a time until the text runs over, then takes single ones away
        // until it fits. For 5 pages it stops growing at 6 or more and shrinks to 5, which leaves
        // the last page as full as it can be. This relies on a paragraph being much shorter than a
        // page.
        std::vector<Paragraph> body;
        // The name must be a known preset, since the result is dereferenced without a check.
        const Preset& p = *Preset::by_name(preset);
        const auto count = [&] {
            // Laid out without a title, so the count is of text pages alone. The title page and
            // what goes with it come on top in the tests.
            auto laid = layout_document(test::doc_of(preset, body), p);
            // No pages counts as 0, which would keep the growing loop going for ever, so the
            // preset must be one that is laid out in pages.
            return laid->pages ? laid->pages->size() : 0;
        };
        while (count() <= pages)
            for (int i = 0; i < 4; ++i)
                body.push_back(para(K::Body,
                                    "Sixty quiet words of a steady page of prose, line "
                                    "after line after line."));
        while (count() > pages) body.pop_back();
        return body;
    }
    std::vector<std::string> exported_lines() const {
        std::vector<std::string> lines;
        std::string text = read_file(data / "exported");
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return lines;
    }

    // Lies outside the home folder's Writing, so messages name it simply as "w".
    fs::path w;
};

// Covers trimming, repeated .qw endings, characters turned into hyphens, leading dots, and the
// name used when nothing is left. Accented letters and the curly apostrophe pass through
// unchanged.
TEST(FileStemForTitle, MakesAFileNameOfATitle) {
    // "fourteen" would end exactly at character 80, yet the expected stem stops after "thirteen"
    // at 71: a long title is cut to 80 and then back to the last space. The row of x's has no
    // space to go back to, so it keeps all 80.
    const std::string hundred =
        "one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifte"
        "en sixteen seventeen";
    struct Case {
        std::string title, stem;
    } cases[] = {
        {"  My Story.qw  ", "My Story"},
        {"a.qw.qw", "a"},
        {"What? No!", "What- No!"},
        {"...hidden", "hidden"},
        {"\"Quoted\"", "Quoted"},
        {"", "Untitled"},
        {"....", "Untitled"},
        {"a/b\\c:d*e|f<g>h\ti", "a-b-c-d-e-f-g-h-i"},
        {hundred, "one two three four five six seven eight nine ten eleven twelve thirteen"},
        {std::string(100, 'x'), std::string(80, 'x')},
        {"\u00c9mile \u00e0 l\u2019\u00e9cole", "\u00c9mile \u00e0 l\u2019\u00e9cole"},
    };
    for (const Case& c : cases) EXPECT_EQ(file_stem_for_title(c.title), c.stem) << c.title;
}

TEST_F(ExportTest, NamesTheCopyForTheTitleAndTheLayout) {
    const fs::path story = w / "Story.qw";
    EXPECT_EQ(export_file_name(piece(story, "demy", "My Novel"), "pdf"), w / "My Novel.pdf");
    // A title of blanks counts as none, and the copy takes its name from the piece's file.
    EXPECT_EQ(export_file_name(piece(story, "demy", "   "), "txt"), w / "Story.txt");
    EXPECT_EQ(export_file_name(piece(story, "demy", "What? No!"), "docx"), w / "What- No!.docx");
    // With no file there is no folder to put a copy in, so there is no name either.
    EXPECT_EQ(export_file_name(App(Document{}, std::nullopt), "pdf"), std::nullopt);

    App chosen = piece(story, "demy", "My Novel");
    chosen.export_layouts["pdf"].choice = "a4-manuscript";
    EXPECT_EQ(export_file_name(chosen, "pdf"), w / "My Novel.pdf") << "the flag is off";
    // The App was made before the flag was set and still answers differently afterwards, so the
    // flag has to be read when the name is asked for.
    const Flags flags("export-layouts");
    EXPECT_EQ(export_file_name(chosen, "pdf"), w / "My Novel (Manuscript).pdf");
    // The choice was made for PDF, so the Word copy keeps the plain name.
    EXPECT_EQ(export_file_name(chosen, "docx"), w / "My Novel.docx");
}

TEST_F(ExportTest, APieceWithoutAFileIsNotExported) {
    App app(piece_doc("demy", "My Novel", {para(K::Body, "Words.")}), std::nullopt);
    // The answer is the same with the dialog on or off, and no dialog is asked for: the piece
    // needs a file of its own first.
    for (bool dialogs : {false, true}) {
        app.file_dialogs = dialogs;
        app.start_export("pdf");
        EXPECT_EQ(app.status, "Save it first (Ctrl+S)");
        EXPECT_FALSE(app.save_request);
    }
    app.export_as("txt");
    EXPECT_EQ(app.status, "Save it first (Ctrl+S)");
    EXPECT_TRUE(fs::is_empty(w));
}

// Story.pdf was put there by the test and not by an export, so it counts as the writer's and is
// left alone. ALinkStaysALinkAndTheModeIsKept has the other case, where an earlier export is
// replaced under its own name.
TEST_F(ExportTest, AWritersFileBesideThePieceGetsANumberedCopy) {
    write_file(w / "Story.pdf", "the writer's own");
    App app = piece(w / "Story.qw", "demy", "");
    app.start_export("pdf");
    EXPECT_EQ(read_file(w / "Story.pdf"), "the writer's own");
    ASSERT_TRUE(fs::exists(w / "Story (2).pdf"));
    // Must name the numbered file; opening the plain name would show the writer's own PDF.
    EXPECT_EQ(app.pdf_to_open, w / "Story (2).pdf");
}

// With dialogs on, start_export writes nothing. It leaves a request with the folder, the suggested
// name and the format's label, and keeps the format in export_format. The answer then comes in
// through export_into_folder, or through nothing_exported if there is none.
TEST_F(ExportTest, TheDialogAsksWhereAndItsAnswerIsUsedAsItIs) {
    const Settings before = Settings::load();
    App app = piece(w / "Story.qw", "demy", "My Novel");
    app.file_dialogs = true;

    app.start_export("pdf");
    ASSERT_TRUE(app.save_request);
    EXPECT_EQ(*app.save_request, (std::array<std::string, 3>{w.string(), "My Novel.pdf", "PDF"}));
    EXPECT_EQ(app.export_format, "pdf");
    EXPECT_TRUE(fs::is_empty(w)) << "nothing is written before the answer";
    app.nothing_exported();
    EXPECT_EQ(app.status, "Nothing exported");

    const fs::path x = root / "x";
    fs::create_directories(x);
    write_file(x / "Story.pdf", "the writer's own, replaced as the dialog asked");
    // Here an existing file is replaced and no "(2)" is made, because the dialog has already put
    // that question to the writer. The missing ending is added.
    app.export_into_folder("pdf", x / "Story");
    EXPECT_EQ(read_file(x / "Story.pdf").substr(0, 5), "%PDF-");
    EXPECT_FALSE(fs::exists(x / "Story (2).pdf"));
    app.export_into_folder("pdf", x / "Story.PDF");
    // The ending is compared with its case, so ".PDF" doesn't count as one and ".pdf" is put after
    // it.
    EXPECT_TRUE(fs::exists(x / "Story.PDF.pdf"));
    // The folder of the answer is kept both in the running App and in the stored settings, which
    // is why the two are checked separately.
    EXPECT_EQ(app.settings.export_folder, x);
    EXPECT_EQ(Settings::load().export_folder, x);

    // The folder chosen last is where the next dialog starts, while it is a folder.
    app.start_export("txt");
    EXPECT_EQ((*app.save_request)[0], x.string());
    EXPECT_EQ((*app.save_request)[2], "Plain text");
    // With the remembered folder gone, the request falls back to the folder of the piece.
    fs::remove_all(x);
    app.start_export("tex");
    EXPECT_EQ(*app.save_request, (std::array<std::string, 3>{w.string(), "My Novel.tex", "LaTeX"}));

    App quiet = piece(w / "Story.qw", "demy", "My Novel");
    quiet.saves_settings = false;
    fs::create_directories(root / "y");
    quiet.export_into_folder("txt", root / "y" / "Notes.txt");
    EXPECT_EQ(quiet.settings.export_folder, root / "y");
    // The stored value still names x although that folder has been removed: loading doesn't test
    // the folder, and the fallback is made when the dialog is asked for.
    EXPECT_EQ(Settings::load().export_folder, x) << "an App that keeps no settings writes none";
    (void)before;
}

// start_export reports "Made ... in", while an answer from the dialog reports "Saved as ..., in".
// The PDF messages add the page count and any front pages, and pdf_to_open is set for PDFs but not
// for text or Word copies.
TEST_F(ExportTest, TheStatusLineSaysWhatWasMadeAndWhere) {
    const fs::path writing_folder = home / "Writing";
    fs::create_directories(writing_folder);
    const fs::path story = writing_folder / "Story.qw";
    const std::string place = "Writing, in your home folder";

    App text = piece(story, "demy", "My Novel");
    text.start_export("txt");
    EXPECT_EQ(text.status, "Made My Novel.txt in " + place);
    EXPECT_FALSE(text.pdf_to_open);

    text.export_into_folder("docx", writing_folder / "My Novel.docx");
    EXPECT_EQ(text.status, "Saved as My Novel.docx, in " + place);
    EXPECT_FALSE(text.pdf_to_open);
    bool opened = false;
    // A separate reader opens the copy and looks for the words. The script exits with 0 just when
    // some paragraph has them; a file that won't open, or a missing module, ends it with an error
    // and fails the check too.
    run_tool({"/usr/bin/python3", "-c",
              "import sys, docx; d = docx.Document(sys.argv[1]); "
              "sys.exit(0 if any('Quiet words' in p.text for p in d.paragraphs) else 1)",
              (writing_folder / "My Novel.docx").string()},
             &opened);
    EXPECT_TRUE(opened) << "python-docx reads the Word copy";

    // Five pages of text make a PDF of seven, because in this preset the front matter takes two:
    // the title page and the blank page behind it.
    App demy = piece(story, "demy", "My Novel", pages_of_text("demy", 5));
    demy.start_export("pdf");
    EXPECT_EQ(demy.status, "Made My Novel.pdf (7 pages with the title page) in " + place);
    EXPECT_EQ(demy.pdf_to_open, writing_folder / "My Novel.pdf");
    EXPECT_EQ(pdf_pages(writing_folder / "My Novel.pdf"), 7u);
    bool checked = false;
    // qpdf gives its verdict through its exit status, so `ok` is used here and the printed text is
    // ignored.
    run_tool({"qpdf", "--check", (writing_folder / "My Novel.pdf").string()}, &checked);
    EXPECT_TRUE(checked);
    // The "-" sends the text to standard output, which is what run_tool returns.
    EXPECT_NE(run_tool({"pdftotext", (writing_folder / "My Novel.pdf").string(), "-"})
                  .find("steady page of prose"),
              std::string::npos);

    demy.export_into_folder("pdf", writing_folder / "Again");
    EXPECT_EQ(demy.status, "Saved as Again.pdf (7 pages with the title page), in " + place);

    // No title means no title page, so the message adds how to get one. It also has the singular
    // "1 page".
    App article = piece(writing_folder / "Notes.qw", "article", "");
    article.start_export("pdf");
    EXPECT_EQ(article.status, "Made Notes.pdf (1 page) in " + place +
                                  ". For a title page: Ctrl+P, then Title page");
    EXPECT_EQ(pdf_pages(writing_folder / "Notes.pdf"), 1u);

    App poems = piece(writing_folder / "Poems.qw", "poetry", "Poems",
                      {para(K::Chapter, "The First"), para(K::VerseCentred, "a line of verse"),
                       para(K::Chapter, "The Second"), para(K::VerseCentred, "another line")});
    poems.start_export("pdf");
    // Read from the finished file, since the length of the contents isn't fixed by this test. The
    // status line has to agree with whatever the PDF holds.
    const std::size_t pages = pdf_pages(writing_folder / "Poems.pdf");
    EXPECT_EQ(poems.status,
              fmt::format("Made Poems.pdf ({} pages with the title page and contents) in {}", pages,
                          place));
}

TEST_F(ExportTest, ALatexCopyNamesTheCharactersThatWontPrint) {
    const fs::path writing_folder = home / "Writing";
    fs::create_directories(writing_folder);
    const std::string place = "Writing, in your home folder";
    App plain = piece(writing_folder / "Plain.qw", "demy", "Plain");
    plain.start_export("tex");
    EXPECT_EQ(plain.status, "Made Plain.tex in " + place);

    App far = piece(writing_folder / "Far.qw", "demy", "Far",
                    {para(K::Body, "Caf\u00E9 \u4E2D\u6587 and \u05E9\u05DC\u05D5\u05DD."),
                     para(K::Body, "\U0001F600 \u4E2D \u0645\u0631\u062D\u0628\u0627")});
    far.start_export("tex");
    EXPECT_EQ(far.status, "Made Far.tex in " + place +
                              ". These characters won't print, and show as boxes: \u4E2D \u6587 "
                              "\u05E9 \u05DC \u05D5 \u05DD \U0001F600 \u0645 and 4 more");
}

TEST_F(ExportTest, AFolderThatCantBeWrittenIsNamed) {
    App app = piece(w / "Story.qw", "demy", "");
    // The error is injected, so the test gives the same result for a user who could write
    // anywhere, and the folder's real rights don't matter.
    inject_atomic_write_failure(AtomicWriteStep::Open, EROFS);
    app.start_export("pdf");
    EXPECT_EQ(app.status, "Couldn't make Story.pdf: Quenwick can't write in \u201cw\u201d");
    EXPECT_FALSE(app.pdf_to_open);

    // The root folder has no name to quote, so the message says "its folder". The injected error
    // strikes on opening, before anything could be written to the real root.
    App top = piece("/Story.qw", "demy", "");
    inject_atomic_write_failure(AtomicWriteStep::Open, EACCES);
    top.export_piece("txt", "/Story.txt", false);
    EXPECT_EQ(top.status, "Couldn't make Story.txt: Quenwick can't write in its folder");
}

// Makes one good copy, changes the piece and lets the second write run out of space. Afterwards
// the first copy and the list of exported files must be byte for byte what they were.
TEST_F(ExportTest, AFailedWriteLeavesTheEarlierCopyWhole) {
    App app = piece(w / "Story.qw", "demy", "");
    app.start_export("pdf");
    const std::string earlier = read_file(w / "Story.pdf");
    const std::string listed = read_file(data / "exported");
    app.doc.paragraphs.push_back(para(K::Body, "More words that change the copy."));
    // The paragraph was pushed straight into the document, past the editing commands, so the App
    // has to be told of the change.
    app.after_edit();

    inject_atomic_write_failure(AtomicWriteStep::Write, ENOSPC);
    // The first export set this. Without the reset, the last check couldn't tell an old path from
    // one set by the failed export.
    app.pdf_to_open.reset();
    app.start_export("pdf");
    // Errors that don't concern the right to write in the folder are given in the system's own
    // words, in brackets.
    EXPECT_EQ(app.status, "Couldn't make Story.pdf (No space left on device)");
    EXPECT_EQ(read_file(w / "Story.pdf"), earlier);
    EXPECT_FALSE(fs::exists(w / "Story.pdf.writing"));
    EXPECT_EQ(read_file(data / "exported"), listed) << "nothing recorded";
    EXPECT_FALSE(app.pdf_to_open);
}

// The first export goes to the real place, which records that file as an export. A link at the
// usual name then leads the second export to it, and the writing has to go through the link.
TEST_F(ExportTest, ALinkStaysALinkAndTheModeIsKept) {
    const fs::path real = root / "kept" / "Real.pdf";
    fs::create_directories(real.parent_path());
    App app = piece(w / "Story.qw", "demy", "");
    app.export_piece("pdf", real, false);
    ASSERT_TRUE(fs::exists(real));
    ::chmod(real.c_str(), 0640);
    fs::create_symlink(real, w / "Story.pdf");

    app.doc.paragraphs.push_back(para(K::Body, "A second thought."));
    app.after_edit();
    app.start_export("pdf");
    // Writing beside the link and renaming over it would leave an ordinary file here and the old
    // text at the target.
    EXPECT_TRUE(fs::is_symlink(w / "Story.pdf"));
    EXPECT_EQ(fs::read_symlink(w / "Story.pdf"), real);
    EXPECT_FALSE(fs::exists(w / "Story (2).pdf")) << "the link names our own copy";
    EXPECT_NE(run_tool({"pdftotext", real.string(), "-"}).find("second thought"),
              std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat(real.c_str(), &info), 0);
    // The mask drops the file-type bits from st_mode. 0640 was set by hand after the first export,
    // so it survives just if the second one carries the mode over.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// The hook puts a file at the chosen name after the export has found it free. The export must
// notice, leave that file alone and go on to the next number.
TEST_F(ExportTest, AFileMadeAtTheFreeNameMeanwhileIsTheWritersOwn) {
    App app = piece(w / "Story.qw", "demy", "");
    // Acts for the first name alone, so the second attempt at "Story (2).txt" finds its place
    // free.
    set_export_write_hook([&](const fs::path& path) {
        if (path == w / "Story.txt") write_file(path, "typed meanwhile");
    });
    app.start_export("txt");
    EXPECT_EQ(read_file(w / "Story.txt"), "typed meanwhile");
    EXPECT_EQ(read_file(w / "Story (2).txt"), "Quiet words here.\n");
    EXPECT_EQ(app.status, "Made Story (2).txt in w");
}

// ---- Export layouts ----

class ExportLayoutTest : public ExportTest {
  protected:
    // The Print and export menu of the piece, with the chosen row on the format's.
    static MenuEntry& open_on(App& app, Command::Tag tag) {
        (void)app.run_command(Command::open_submenu(Submenu::Export));
        // EXPECT and not ASSERT, because an ASSERT can't be used in a function that returns a
        // value.
        EXPECT_TRUE(app.menu && app.menu->title == "Print and export");
        for (std::size_t i = 0; i < app.menu->entries.size(); ++i)
            if (app.menu->entries[i].command.tag == tag) app.menu->selected = i;
        // Refers into the open menu, so copy what is needed before anything changes or closes that
        // menu. If no row has the tag, this is the row the menu opened on.
        return app.menu->entries[app.menu->selected];
    }
    // Looks the row up again at each call, so checks after a step see the new value. A missing row
    // gives the first entry, which shows up as a wrong value or help text.
    static const MenuEntry& row(const App& app, Command::Tag tag) {
        for (const MenuEntry& e : app.menu->entries)
            if (e.command.tag == tag) return e;
        return app.menu->entries.front();
    }
};

// A press to the right goes from Hardback to Paperback. Two steps back pass Hardback and reach the
// manuscript, and a third reaches poetry. Three steps forward then return to "b-format", the
// Paperback that is exported at the end.
TEST_F(ExportLayoutTest, ArrowsChooseTheLayoutOfACopy) {
    const Flags flags("export-layouts");
    App app = piece(w / "Story.qw", "demy", "My Novel");
    open_on(app, Command::Tag::ExportPdf);
    EXPECT_EQ(row(app, Command::Tag::ExportPdf).value, "\u2039 Hardback \u203a");
    EXPECT_EQ(row(app, Command::Tag::ExportPdf).help,
              "A PDF in its own layout. \u2190 \u2192 choose another for this copy (a manuscript "
              "for an agent, say).");
    EXPECT_TRUE(row(app, Command::Tag::ExportDocx).help.starts_with("A Word document in its own"));
    EXPECT_TRUE(row(app, Command::Tag::ExportLatex).help.starts_with("A LaTeX file in its own"));
    // Plain text has no page layout, so its row offers nothing to choose.
    EXPECT_EQ(row(app, Command::Tag::ExportText).value, "");

    (void)app.menu_key(KeyEvent{Key::plain(Key::Tag::Right)});
    EXPECT_EQ(row(app, Command::Tag::ExportPdf).value, "\u2039 Paperback \u203a");
    EXPECT_EQ(row(app, Command::Tag::ExportPdf).help,
              "A PDF in the Paperback layout. The classic UK paperback (129\u00d7198mm), the size "
              "of most novels in a bookshop. Justified, hyphenated EB Garamond. Your writing stays "
              "a Hardback; \u2190 \u2192 choose.");
    // Choices are kept per format: moving the PDF's leaves the Word row where it was.
    EXPECT_EQ(row(app, Command::Tag::ExportDocx).value, "\u2039 Hardback \u203a");

    app.step_export_layout(false);
    app.step_export_layout(false);
    EXPECT_EQ(app.export_layouts["pdf"].choice, "a4-manuscript");
    EXPECT_TRUE(
        row(app, Command::Tag::ExportPdf).help.starts_with("A PDF in the Manuscript layout. "));
    app.step_export_layout(false);
    EXPECT_EQ(app.export_layouts["pdf"].choice, "poetry");
    app.step_export_layout(true);
    app.step_export_layout(true);
    app.step_export_layout(true);
    EXPECT_EQ(app.export_layouts["pdf"].choice, "b-format");

    app.start_export("pdf");
    const fs::path copy = w / "My Novel (Paperback).pdf";
    ASSERT_TRUE(fs::exists(copy)) << app.status.value_or("");
    // Opens the finished copy to prove that the layout reached the page size and not just the file
    // name.
    const std::string info = run_tool({"pdfinfo", copy.string()});
    // 129 × 198 mm in points.
    EXPECT_NE(info.find("365.6"), std::string::npos) << info;
    // 198 / 25.4 × 72 is about 561.26 points, and 129 mm gives about 365.67. The figures searched
    // for stop after one decimal, so rounding further on doesn't matter.
    EXPECT_NE(info.find("561.2"), std::string::npos) << info;
}

TEST_F(ExportLayoutTest, ScriptsLettersArticlesAndTheFlagOffKeepTheirOwnLayout) {
    {
        // Lives in a block of its own, so the variable is gone again for the second half, where
        // even a novel has nothing to choose.
        const Flags flags("export-layouts");
        for (std::string_view preset : {"bbc-screenplay", "letter", "article"}) {
            App app = piece(w / "Story.qw", preset, "My Piece");
            // Copied out of the menu before the step, so there is an earlier text to compare the
            // row with.
            const std::string help = open_on(app, Command::Tag::ExportPdf).help;
            app.step_export_layout(true);
            EXPECT_EQ(row(app, Command::Tag::ExportPdf).value, "") << preset;
            EXPECT_EQ(row(app, Command::Tag::ExportPdf).help, help) << preset;
            EXPECT_TRUE(app.export_layouts.empty()) << preset;
        }
    }
    App app = piece(w / "Story.qw", "demy", "My Novel");
    open_on(app, Command::Tag::ExportPdf);
    app.step_export_layout(true);
    EXPECT_TRUE(app.export_layouts.empty());
    EXPECT_EQ(row(app, Command::Tag::ExportPdf).value, "");
    // A choice left over from a time when the flag was on must not count. It is set by hand here,
    // since stepping does nothing now, and the copy still has the piece's own layout and plain
    // name.
    app.export_layouts["pdf"].choice = "b-format";
    EXPECT_EQ(app.export_layout_preset("pdf").id, "demy");
    app.start_export("pdf");
    EXPECT_TRUE(fs::exists(w / "My Novel.pdf"));
    const std::string info = run_tool({"pdfinfo", (w / "My Novel.pdf").string()});
    // 138 / 25.4 × 72 is about 391.18 points; the Paperback that was chosen would have given
    // 365.67.
    EXPECT_NE(info.find("391.1"), std::string::npos) << "138 mm wide: " << info;
}

// ---- The printed page's status line ----

class PrintPreviewTest : public ExportTest {
  protected:
    // Puts the App on a page directly, without keys or menus. The index starts at 0 and counts the
    // front matter, so with one front page the text's page 1 is index 1.
    static void show(App& app, std::size_t index) {
        app.screen = Screen::Page{index};
        app.page_view_mode = 2;
    }
};

TEST_F(PrintPreviewTest, NamesThePagesAndHowToTurnThem) {
    const std::string back = "  \u00b7  Back to the writing (Esc)";
    App app = piece(w / "Story.qw", "a4-manuscript", "My Novel", pages_of_text("a4-manuscript", 3));
    // The indices below depend on this one front page, so the test stops here if it is wrong. With
    // three text pages the last index is 3.
    ASSERT_EQ(app.front_matter_page_count(), 1u);
    const std::pair<std::size_t, std::string> cases[] = {
        {0, "Title page  \u00b7  Turn the page (\u2192)" + back},
        {1, "Page 1 of 3  \u00b7  Turn the page (\u2190 \u2192)" + back},
        {3, "Page 3 of 3  \u00b7  Turn back (\u2190)" + back},
    };
    for (const auto& [index, text] : cases) {
        show(app, index);
        EXPECT_EQ(app.print_preview(), text) << index;
    }

    App one = piece(w / "Notes.qw", "article", "");
    show(one, 0);
    EXPECT_EQ(one.print_preview(), "Page 1 of 1" + back);

    app.page_view_from_print_menu = true;
    // "Back to print and export (Esc)" is 30 characters long, so the comparison takes just the end
    // of the line.
    EXPECT_EQ(app.print_preview()->substr(app.print_preview()->size() - 30),
              "Back to print and export (Esc)");
    app.page_view_from_print_menu = false;
    // With a menu kept aside, Esc leads back to it, and the last part of the line has to say so.
    app.menu_kept_aside = KeptMenus{};
    EXPECT_TRUE(app.print_preview()->ends_with("  \u00b7  Back to the menu (Esc)"));
    app.menu_kept_aside.reset();

    app.screen = Screen::Writing{};
    // No line is given while writing, nor on a page once the piece is locked, nor for the letter,
    // which is asked without being put on a page first.
    EXPECT_EQ(app.print_preview(), std::nullopt);
    show(app, 1);
    app.lock_state.stage = LockState::Stage::Locked;
    EXPECT_EQ(app.print_preview(), std::nullopt);
    App letter = App::from_doc(piece_doc("letter", "", {para(K::Body, "Dear you")}));
    EXPECT_EQ(letter.print_preview(), std::nullopt);
}

// The front matter is two pages here, so the text's pages 1 to 4 have the indices 2 to 5. Index 4
// shows pages 2 and 3 together. Index 2 names page 1 alone, with no word of the blank page at
// index 1.
TEST_F(PrintPreviewTest, TheTwoPageViewShowsFacingPairsAndTheEnd) {
    App app = piece(w / "Story.qw", "demy", "My Novel", pages_of_text("demy", 4));
    app.pages_side_by_side = true;
    ASSERT_TRUE(app.layout->two_sided);
    ASSERT_EQ(app.front_matter_page_count(), 2u);
    const std::string back = "  \u00b7  Back to the writing (Esc)";
    const std::pair<std::size_t, std::string> cases[] = {
        {0, "Title page  \u00b7  Turn the page (\u2192)"},
        {2, "Page 1 of 4  \u00b7  Turn the page (\u2190 \u2192)"},
        {4, "Pages 2 and 3 of 4  \u00b7  Turn the page (\u2190 \u2192)"},
        {5, "Page 4 of 4  \u00b7  Turn back (\u2190)"},
    };
    for (const auto& [index, text] : cases) {
        show(app, index);
        EXPECT_EQ(app.print_preview(), text + back) << index;
    }
    EXPECT_EQ(app.preview_page_name(0), "Title page");
    EXPECT_EQ(app.preview_page_name(1), "A blank page");
    EXPECT_EQ(app.preview_page_name(2), "Page 1 of 4");

    // With five text pages the last pair, 4 and 5, is full. One more turn is still possible, so
    // the line keeps both arrows, and that turn leads to "The end". With four pages the last one
    // stands alone and the line offers just the way back.
    App five = piece(w / "Story.qw", "demy", "My Novel", pages_of_text("demy", 5));
    five.pages_side_by_side = true;
    show(five, 6);
    EXPECT_EQ(five.print_preview(),
              "Pages 4 and 5 of 5  \u00b7  Turn the page (\u2190 \u2192)" + back);
    (void)five.handle_key(KeyEvent{Key::plain(Key::Tag::Right)});
    // Turning past the last pair is recorded in the view mode and not as a further page index, so
    // the next check depends on it.
    ASSERT_EQ(five.page_view_mode, 0);
    EXPECT_EQ(five.print_preview(), "The end  \u00b7  Turn back (\u2190)" + back);

    // One page at a time, index 6 is simply the last page, and there is no end to turn to.
    five.pages_side_by_side = false;
    show(five, 6);
    EXPECT_EQ(five.print_preview(), "Page 5 of 5  \u00b7  Turn back (\u2190)" + back);
}

TEST_F(PrintPreviewTest, APoetryContentsPageIsNamed) {
    App poems = piece(w / "Poems.qw", "poetry", "Poems",
                      {para(K::Chapter, "The First"), para(K::VerseCentred, "a line of verse"),
                       para(K::Chapter, "The Second"), para(K::VerseCentred, "another line")});
    std::vector<std::string> names;
    for (std::size_t i = 0; i < poems.page_count(); ++i)
        names.push_back(poems.preview_page_name(i));
    // Stops the test before names[0] and back() if the list is too short for them to mean
    // anything.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[0], "Title page");
    // The place of the contents isn't fixed; it may come anywhere among the pages, but the last
    // one has to be a page of the text.
    EXPECT_NE(std::ranges::find(names, "Contents"), names.end());
    EXPECT_TRUE(names.back().starts_with("Page ")) << names.back();
}

// Page 0 stands alone, and after it an odd index pairs with the even one that follows, so 3 and 4
// both give {3, 4}. Index 5 is the last of six and has no partner. With pairing off, a page is
// shown by itself.
TEST(SpreadPages, PairsFacingPages) {
    EXPECT_EQ(spread_pages(0, true, 6), (ShownPages{0, std::nullopt}));
    EXPECT_EQ(spread_pages(4, true, 6), (ShownPages{3, 4}));
    EXPECT_EQ(spread_pages(3, true, 6), (ShownPages{3, 4}));
    EXPECT_EQ(spread_pages(5, true, 6), (ShownPages{5, std::nullopt}));
    EXPECT_EQ(spread_pages(4, false, 6), (ShownPages{4, std::nullopt}));
}

}  // namespace
}  // namespace qw
