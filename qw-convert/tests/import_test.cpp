/*
 * Runs import_file on small files written to a temporary folder and compares the document or the
 * exact error text it gives. The tests cover refusal by content and by name, the choice of reader,
 * size limits, and paths that are no regular file. Cases that could hang or need a memory limit
 * run in a forked child, which reports back through its exit status alone. The helpers build just
 * enough of a zip or compound file to reach the branch under test.
 */
#include "qw/import.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "docx_test_util.hpp"
#include "qw/docx.hpp"
#include "qw/fountain.hpp"
#include "qw/text_format.hpp"
#include "test_files.hpp"

namespace qw {
namespace {

namespace fs = std::filesystem;

using test::read_file;

// Gives each test a new folder of its own, so files with the same name in different tests never
// meet. Tests reach it through root and fill it with file().
class ImportFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the six X characters, so it needs a string it can
        // change. root is set only after it succeeds; a failed assertion here keeps the test body
        // from running.
        std::string tmpl = (fs::temp_directory_path() / "qw-import-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
    }
    void TearDown() override {
        // With an error code remove_all reports a failed clean-up instead of throwing, so
        // leftovers don't fail a test.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // Writes the bytes unchanged and replaces a file of the same name. The stream closes on
    // return, so the content is complete before the caller imports it.
    fs::path file(const std::string& name, std::string_view bytes) {
        const fs::path path = root / name;
        std::ofstream out(path, std::ios::binary);
        out << bytes;
        return path;
    }
    // Expected text for a format that is recognised but not supported. It starts with the bare
    // file name, while read failures start with the whole path.
    static std::string refused(std::string_view name, std::string_view description) {
        return std::string(name) + " is " + std::string(description) +
               ", which Quenwick can't read. Open it in Word, LibreOffice or Pages, save it as a "
               "Word document (.docx), then open that";
    }

    fs::path root;
};

// A zip-like file of 250 bytes with the OpenDocument media type at `offset`.
std::string zip_with_media_type_at(std::size_t offset) {
    std::string bytes("PK\x03\x04", 4);
    bytes.resize(250, 'x');
    // The text is exactly 29 bytes and replaces 29, so the size stays 250. In an OpenDocument file
    // the type normally starts at 38: a 30-byte zip header, then the 8 letters of "mimetype".
    bytes.replace(offset, 29, "application/vnd.oasis.opendoc");
    return bytes;
}

const std::string WORD_97("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 and more", 17);
constexpr std::string_view FDX =
    "<FinalDraft><Content><Paragraph Type=\"Character\"><Text>ANNA</Text></Paragraph>"
    "</Content></FinalDraft>";
// Has two scene headings and a note. Importing it gives one extra, so a comparison can show that
// extras come through as well as paragraphs.
constexpr std::string_view SCREENPLAY =
    "INT. HALL - DAY\n\nAnna waits. [[a note]]\n\nEXT. YARD - NIGHT\n\nRain.\n";

TEST_F(ImportFile, RefusalsByContentAndName) {
    const struct {
        std::string name;
        std::string bytes;
        std::string description;
    } cases[] = {
        {"Letter.ODT", "plain words", "an OpenDocument file (.odt)"},
        {"draft.docx", zip_with_media_type_at(38), "an OpenDocument file (.odt)"},
        {"draft.zip", zip_with_media_type_at(171), "an OpenDocument file (.odt)"},
        {"scene.fdx", WORD_97, "an older Word document (.doc)"},
        {"x.doc", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A", 7), "an older Word document (.doc)"},
        {"notes.txt", "{\\rtf1 hello}", "a Rich Text file (.rtf)"},
        {"ab", "{\\rtf1 hello}", "a Rich Text file (.rtf)"},
        {"Notes.RTF", "plain", "a Rich Text file (.rtf)"},
        {"Old.Doc", "plain", "an older Word document (.doc)"},
        {"Book.pages", "plain", "a Pages document"},
    };
    // The table sets name against content. WORD_97 named .fdx is refused as Word, so content wins
    // there; plain words named .ODT are refused by name, whatever the case of the letters. The
    // seven signature bytes in x.doc are too few to count as content, so there the name decides.
    for (const auto& c : cases) {
        const auto result = import_file(file(c.name, c.bytes));
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error(), refused(c.name, c.description));
    }
}

// A compound file of three sectors whose directory holds the named streams, as Word keeps a
// package locked with a password.
std::string compound_file(const std::vector<std::u16string>& streams) {
    // The first 512 bytes are the header, and sector n starts at 512 * (n + 1): the directory at
    // 512, the allocation table at 1024.
    std::string bytes(512 * 3, '\0');
    bytes.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    // Stores the low bytes of value with the lowest first, as the format requires: put(30, 9, 2)
    // writes 09 00. The caller must keep at + width within the string.
    const auto put = [&bytes](std::size_t at, std::uint32_t value, int width) {
        for (int i = 0; i < width; ++i)
            bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put(30, 9, 2);  // 512-byte sectors
    put(48, 0, 4);  // the directory in sector 0
    // The header's list of allocation-table sectors: the first entry points to sector 1, the
    // others are marked free. 109 entries of 4 bytes from 76 end at 512, just where the header
    // does.
    for (std::size_t i = 0; i < 109; ++i) put(76 + 4 * i, i == 0 ? 1 : 0xFFFFFFFF, 4);
    std::vector<std::u16string> names = {u"Root Entry"};
    names.insert(names.end(), streams.begin(), streams.end());
    // A directory entry takes 128 bytes, so one sector holds four. The root entry uses the first,
    // which leaves room for three streams; further names are dropped.
    for (std::size_t e = 0; e < names.size() && e < 4; ++e) {
        const std::size_t at = 512 + 128 * e;
        for (std::size_t i = 0; i < names[e].size(); ++i) put(at + 2 * i, names[e][i], 2);
        // The length is in bytes and counts the closing null: "Root Entry" has 10 characters, so 2
        // * 11 = 22. It sits right after the 64-byte name field, so a name may have at most 31
        // characters.
        put(at + 64, static_cast<std::uint32_t>(2 * (names[e].size() + 1)), 2);
    }
    put(1024, 0xFFFFFFFE, 4);  // the directory's chain ends at once
    put(1028, 0xFFFFFFFD, 4);  // sector 1 is the allocation table
    return bytes;
}

TEST_F(ImportFile, PasswordProtectedWordFilesSaySo) {
    const std::string locked = compound_file({u"EncryptionInfo", u"EncryptedPackage"});
    // The same bytes under both endings give the same message, so the streams inside decide and
    // not the name.
    for (const std::string name : {"Locked.docx", "locked.doc"}) {
        EXPECT_EQ(import_file(file(name, locked)).error(),
                  name + " is protected by a password: save it without one, then bring that in");
    }
    // A compound file without both streams is an older Word document.
    const std::string older = compound_file({u"WordDocument", u"EncryptionInfo"});
    EXPECT_EQ(import_file(file("old.doc", older)).error(),
              refused("old.doc", "an older Word document (.doc)"));

    // A package whose parts are zip-encrypted.
    zip_error_t error;
    zip_error_init(&error);
    // Starts an empty archive in memory, which libzip fills when the archive is closed.
    zip_source_t* store = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(store, ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    // zip_close gives up the archive's hold on the source. This extra reference keeps the finished
    // bytes readable afterwards, and zip_source_free below releases it.
    zip_source_keep(store);
    // The source made from body doesn't copy it, and libzip reads it only in zip_close, so the
    // string must live until then.
    const std::string body = test::w_document(test::w_p("", test::w_r("Secret.")));
    const zip_int64_t index = zip_file_add(
        archive, "word/document.xml", zip_source_buffer(archive, body.data(), body.size(), 0), 0);
    ASSERT_GE(index, 0);
    ASSERT_EQ(zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index), ZIP_EM_TRAD_PKWARE,
                                      "password"),
              0);
    ASSERT_EQ(zip_close(archive), 0);
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size is known only once zip_close has written the archive, so this must come after it.
    ASSERT_EQ(zip_source_stat(store, &stat), 0);
    ASSERT_EQ(zip_source_open(store), 0);
    std::string zipped(static_cast<std::size_t>(stat.size), '\0');
    ASSERT_EQ(zip_source_read(store, zipped.data(), zipped.size()),
              static_cast<zip_int64_t>(zipped.size()));
    zip_source_close(store);
    zip_source_free(store);
    zip_error_fini(&error);
    EXPECT_EQ(import_file(file("Zipped.docx", zipped)).error(),
              "Zipped.docx is protected by a password: save it without one, then bring that in");
}

TEST_F(ImportFile, FilesThatGiveNoParagraphSaySo) {
    // Each file is valid for its reader yet holds nothing to keep: text that is only a tracked
    // deletion, a script without paragraphs, a title page alone.
    const struct {
        std::string name;
        std::string bytes;
    } cases[] = {
        {"deleted.docx",
         test::docx(test::w_p("", "<w:del><w:r><w:delText>All gone.</w:delText></w:r></w:del>"))},
        {"empty.fdx", "<FinalDraft><Content></Content></FinalDraft>"},
        {"title.fountain", "Title: Only a title\n"},
    };
    for (const auto& c : cases) {
        const fs::path path = file(c.name, c.bytes);
        EXPECT_EQ(import_file(path).error(),
                  path.string() + ": Quenwick found no text in it to bring in")
            << c.name;
    }
    // A file of nothing but white space opens as the empty piece it is.
    const auto blank = import_file(file("blank.txt", "  \n\n"));
    ASSERT_TRUE(blank);
    EXPECT_TRUE(blank->document.paragraphs.empty());
}

// The media type is 29 bytes long. From 171 it ends at byte 200 and is recognised, as the refusal
// table shows; from 172 it ends at 201 and is not.
TEST_F(ImportFile, ContentTestsStopAtTheirLimits) {
    // Starting at byte 172 the media type ends past byte 200: the name decides, and the text
    // route refuses a zip.
    const fs::path late = file("draft.zip", zip_with_media_type_at(172));
    EXPECT_EQ(import_file(late).error(), late.string() + ": it isn't a text document");
    // Seven bytes of the compound-file signature are not enough to refuse by content.
    const fs::path short_sig = file("x.txt", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A", 7));
    EXPECT_EQ(import_file(short_sig).error(), short_sig.string() + ": it isn't a text document");
}

TEST_F(ImportFile, RoutesByName) {
    const auto fdx = import_file(file("Screenplay.FDX", FDX));
    ASSERT_TRUE(fdx);
    EXPECT_EQ(fdx->document.paragraphs.at(0).kind, ParagraphKind::Character);
    EXPECT_EQ(fdx->document.metadata.at("preset"), "bbc-screenplay");

    // Only the last ending counts: this is the same script, but .txt sends it to the text route,
    // so no preset is set.
    const auto as_text = import_file(file("screenplay.fdx.txt", FDX));
    ASSERT_TRUE(as_text);
    EXPECT_EQ(as_text->document.metadata.count("preset"), 0u);

    // The ending commits the file to its reader. Words that aren't a script give an error and
    // don't fall back to plain text.
    const fs::path bad_fdx = file("bad.fdx", "just words");
    EXPECT_EQ(
        import_file(bad_fdx).error(),
        bad_fdx.string() + ": it isn't a Final Draft script, so there's nothing in it to read");

    const std::string docx_bytes = read_file(QW_CONVERT_TEST_DATA "/harbour-pandoc.docx");
    const auto docx = import_file(file("Harbour.DocX", docx_bytes));
    ASSERT_TRUE(docx);
    // Comparing with a direct import_docx call shows that going through a file, with mixed case in
    // its ending, changes nothing in the document.
    EXPECT_EQ(docx->document, *import_docx(docx_bytes));
    EXPECT_TRUE(docx->extras.empty());
    const fs::path bad_docx = file("bad.docx", "PK not really");
    EXPECT_EQ(import_file(bad_docx).error(), bad_docx.string() + ": " + std::string(NOT_A_DOCX));

    const auto text = import_file(file("a.b", "Just a line of prose."));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->document.paragraphs.at(0).runs.at(0).text, "Just a line of prose.");
}

TEST_F(ImportFile, ScreenplaysInPlainTextReadAsFountain) {
    // The direct call is the reference for every name below, including one with no ending at all.
    const ImportedFile direct = import_fountain(SCREENPLAY);
    ASSERT_EQ(direct.extras.size(), 1u);
    for (const char* name : {"script.txt", "script.fountain", "script.SPMD", "script"}) {
        const auto f = import_file(file(name, SCREENPLAY));
        ASSERT_TRUE(f) << name;
        EXPECT_EQ(f->document, direct.document) << name;
        EXPECT_EQ(f->extras, direct.extras) << name;
    }
    // Named Fountain, a text that doesn't look like a screenplay is still read as one.
    const auto named = import_file(file("one.fountain", "INT. HALL\n"));
    EXPECT_EQ(named->document.paragraphs.at(0).kind, ParagraphKind::SceneHeading);
    // One scene heading in a .txt file isn't enough to take it for a screenplay, so the same bytes
    // come out as another kind of paragraph.
    const auto plain = import_file(file("one.txt", "INT. HALL\n"));
    EXPECT_NE(plain->document.paragraphs.at(0).kind, ParagraphKind::SceneHeading);
}

TEST_F(ImportFile, ReadFailuresNameThePath) {
    const fs::path pdf = file("notes.pdf", "%PDF-1.4 rest");
    EXPECT_EQ(import_file(pdf).error(), pdf.string() + ": it isn't a text document");
    const fs::path missing = root / "gone.docx";
    EXPECT_EQ(import_file(missing).error(), missing.string() + ": No such file or directory");
    // The byte FF is never valid in UTF-8. Messages show U+FFFD in its place, both in a whole path
    // and in a bare file name.
    const fs::path odd = root / std::string("bad\xFFname.txt");
    EXPECT_EQ(import_file(odd).error(),
              (root / "bad\uFFFDname.txt").string() + ": No such file or directory");
    const fs::path odd_odt = file(std::string("bad\xFF.odt"), "x");
    EXPECT_EQ(import_file(odd_odt).error(),
              refused("bad\uFFFD.odt", "an OpenDocument file (.odt)"));
}

// The exit status of `work` run in a child process under an alarm; -1 when it did not exit.
int in_child(const std::function<int()>& work) {
    const pid_t pid = ::fork();
    // The child never returns into the test. The alarm's signal ends it after 60 seconds, and
    // _exit skips the clean-up handlers and buffered output it inherited from the parent.
    if (pid == 0) {
        ::alarm(60);
        int code = 99;  // an exception that escaped
        try {
            code = work();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    // A child ended by a signal, the alarm included, gives -1, which can't be mistaken for an exit
    // status of 0 to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The process's peak resident memory in KiB.
std::uint64_t peak_memory_kib() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        // The line holds the label, blanks, a number and kB. Dropping six characters removes the
        // label; stoull skips the blanks and stops at the unit.
        if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6));
    }
    return 0;
}

constexpr std::uint64_t MiB = std::uint64_t{1} << 20;

TEST_F(ImportFile, FilesTooLargeAreRefusedBeforeAnyReader) {
    // Sizes lie one byte over the bound, 32 MiB for text and scripts and 512 MiB for Word
    // packages. 4096 MiB is 2 to the power 32, which would look like 0 if cut to 32 bits.
    const struct {
        std::string name;
        std::uint64_t size;
        std::string_view bound;
    } cases[] = {
        {"big.txt", 32 * MiB + 1, "32"},    {"huge.txt", 4096 * MiB, "32"},
        {"big.fdx", 32 * MiB + 1, "32"},    {"big.fountain", 32 * MiB + 1, "32"},
        {"big.docx", 512 * MiB + 1, "512"},
    };
    // The peak only rises, so the difference after the loop is what these imports added. The limit
    // of 64 * 1024 KiB is 64 MiB, far below the larger files here.
    const std::uint64_t peak_before = peak_memory_kib();
    for (const auto& c : cases) {
        // Sparse, so the test writes next to nothing.
        const fs::path path = file(c.name, "");
        fs::resize_file(path, c.size);
        EXPECT_EQ(import_file(path).error(), path.string() + ": it's too large to bring in (over " +
                                                 std::string(c.bound) + " MB)");
        fs::remove(path);
    }
    EXPECT_LT(peak_memory_kib() - peak_before, 64 * 1024) << "a file too large was read";

    // At the bound a file is read, and a Word package may be larger than a text file.
    const fs::path edge = file("edge.txt", "");
    // Growing the file fills it with zero bytes. Exactly 32 MiB passes the size check, and the
    // error is about the content instead.
    fs::resize_file(edge, 32 * MiB);
    EXPECT_EQ(import_file(edge).error(), edge.string() + ": it isn't a text document");
    const fs::path package = file("edge.docx", "");
    fs::resize_file(package, 32 * MiB + 1);
    EXPECT_EQ(import_file(package).error(), package.string() + ": " + std::string(NOT_A_DOCX));
}

TEST_F(ImportFile, BoundedReadCountsWhatItReads) {
    const fs::path fifo = root / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A pipe, even one with a writer, is no file to bring in.
    const auto fed = [&fifo](std::string bytes) -> std::expected<std::string, int> {
        // Opening a pipe for writing blocks until someone opens it for reading, so this needs a
        // thread of its own.
        std::thread writer([&fifo, bytes] {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) return;
            (void)!::write(fd, bytes.data(), bytes.size());
            ::close(fd);
        });
        auto read = read_file_bounded(fifo, 10);
        // The writer waits for a reader: one that opens and goes at once lets it end.
        const int unblock = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // Join only after the pipe has been opened for reading above, or a writer still waiting in
        // open would never end. That descriptor stays open until the writer is done.
        writer.join();
        if (unblock >= 0) ::close(unblock);
        return read;
    };
    // Each read is a function, so its file is made and read only when the loop calls it in the
    // child. Ten bytes with a limit of 10 come back whole; eleven give EFBIG, not a shortened
    // text.
    const struct {
        std::string what;
        std::function<std::expected<std::string, int>()> read;
        std::expected<std::string, int> expected;
    } cases[] = {
        {"a file of 10 bytes", [&] { return read_file_bounded(file("ten", "0123456789"), 10); },
         "0123456789"},
        {"an empty file", [&] { return read_file_bounded(file("empty", ""), 10); }, ""},
        {"a file of 11 bytes", [&] { return read_file_bounded(file("eleven", "0123456789A"), 10); },
         std::unexpected(EFBIG)},
        {"a pipe with a writer", [&] { return fed("0123456789"); },
         std::unexpected(not_a_regular_file)},
        {"a pipe without one", [&] { return read_file_bounded(fifo, 10); },
         std::unexpected(not_a_regular_file)},
        {"a folder", [&] { return read_file_bounded(root, 10); }, std::unexpected(EISDIR)},
        {"a missing file", [&] { return read_file_bounded(root / "gone", 10); },
         std::unexpected(ENOENT)},
    };
    for (const auto& c : cases) {
        // In a child, so a pipe that is never fed ends in the alarm, not in a hang.
        EXPECT_EQ(in_child([&c] {
                      ::signal(SIGPIPE, SIG_IGN);
                      // Compares value or error code in one go. A failed expectation in the child
                      // would never reach the parent's test result, so the outcome travels as an
                      // exit status. SIGPIPE is ignored because the writer may find its reader
                      // already gone.
                      return c.read() == c.expected ? 0 : 1;
                  }),
                  0)
            << c.what;
    }
}

TEST_F(ImportFile, WhatIsNoRegularFileIsRefusedAtOnce) {
    const fs::path place = root / "place";
    fs::create_directory(place);
    for (std::string_view ending : {".txt", ".docx", ".fountain"}) {
        const fs::path fifo = place / ("fifo" + std::string(ending));
        const fs::path zero = place / ("zero" + std::string(ending));
        const fs::path folder = place / ("folder" + std::string(ending));
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // Reading /dev/zero never reaches an end, so the link must be judged by what it points to,
        // before any read.
        fs::create_symlink("/dev/zero", zero);
        fs::create_directory(folder);
        for (const fs::path& path : {fifo, zero, folder}) {
            // In a child under an alarm, so a read that waits for a writer fails the test.
            EXPECT_EQ(in_child([&path] {
                          const auto imported = import_file(path);
                          // All three kinds get the same message under every ending, so the check
                          // comes before the choice of reader.
                          return !imported && imported.error() ==
                                                  path.string() + ": it isn't a text document"
                                     ? 0
                                     : 1;
                      }),
                      0)
                << path;
        }
    }
    // Three endings times three kinds make 9 entries. A tenth would mean that an import left
    // something beside its source.
    std::size_t entries = 0;
    for (auto it = fs::recursive_directory_iterator(place); it != fs::end(it); ++it) ++entries;
    EXPECT_EQ(entries, 9u) << "bringing in made something";
}

TEST_F(ImportFile, RunningOutOfMemoryIsAnError) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers reserve address space beyond any limit";
#endif
    std::string words;
    words.reserve(16 * MiB);
    while (words.size() < 16 * MiB) words += "Word\n\n";
    // Six bytes a paragraph make about 2.8 million paragraphs from 16 MiB. The 96 MiB allowed
    // below comes to some 36 bytes for each, with the file's own text still to be held.
    const fs::path path = file("words.txt", words);
    words = std::string();
    // Room to read the file, far from enough for its paragraphs.
    EXPECT_EQ(in_child([&path] {
                  std::ifstream statm("/proc/self/statm");
                  std::uint64_t pages = 0;
                  // The first number in statm is the total virtual size in pages, the same
                  // quantity that RLIMIT_AS limits. Adding to it leaves a known margin however
                  // much the process has mapped already.
                  statm >> pages;
                  const rlim_t used = pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
                  const rlimit limit{used + 96 * MiB, used + 96 * MiB};
                  // The limit holds for the child alone, so later tests are unaffected. Exit codes
                  // tell failures apart: 2 no limit set, 3 the import succeeded, 4 a wrong
                  // message, 99 an exception that left import_file.
                  if (::setrlimit(RLIMIT_AS, &limit) != 0) return 2;
                  const auto result = import_file(path);
                  if (result) return 3;
                  return result.error() ==
                                 path.string() + ": there isn't enough memory to bring it in"
                             ? 0
                             : 4;
              }),
              0);
}

}  // namespace
}  // namespace qw
