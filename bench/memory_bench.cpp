// The memory opening takes by the shape of a piece, not only its size: pieces within the size
// limit made of one-word paragraphs, of empty paragraphs, of one line without spaces, and a Word
// file of a million paragraphs, one of four huge parts of empty bold marks, and one of as many
// elements as a part may hold brought in. Each opens in a fresh process; the counters give the
// peak resident size and whether the piece was refused.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.hpp"
#include "qw/app.hpp"
#include "qw/text_format.hpp"

namespace fs = std::filesystem;

namespace {

std::string one_word_paragraphs(std::size_t bytes) {
    std::string piece;
    while (piece.size() + 5 <= bytes) piece += "word\n";
    return piece;
}

std::string empty_paragraphs(std::size_t count) {
    return std::string(count, '\n');
}

std::string one_line_without_spaces(std::size_t bytes) {
    std::string piece(bytes, 'x');
    for (std::size_t i = 7; i < bytes; i += 11) piece[i] = 'y';
    return piece + "\n";
}

constexpr std::string_view W_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// A run of two words holding `bolds` empty bold marks.
std::string bold_run(std::size_t bolds) {
    std::string run = "<w:r><w:rPr>";
    run.reserve(bolds * 6 + 64);
    for (std::size_t i = 0; i < bolds; ++i) run += "<w:b/>";
    return run + "</w:rPr><w:t>Two words.</w:t></w:r>";
}

std::string body_of(const std::string& inner) {
    return "<?xml version=\"1.0\"?><w:document xmlns:w=\"" + std::string(W_NS) + "\"><w:body>" +
           inner + "</w:body></w:document>";
}

std::string zip_of(const std::vector<std::pair<std::string, std::string>>& parts) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* store = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(store, ZIP_TRUNCATE, &error);
    zip_source_keep(store);
    for (const auto& [name, bytes] : parts) {
        zip_source_t* part = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        zip_file_add(archive, name.c_str(), part, ZIP_FL_OVERWRITE);
    }
    zip_close(archive);
    zip_source_open(store);
    zip_source_seek(store, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(store);
    zip_source_seek(store, 0, SEEK_SET);
    std::string out(static_cast<std::size_t>(size), '\0');
    zip_source_read(store, out.data(), out.size());
    zip_source_close(store);
    zip_source_free(store);
    return out;
}

std::string word_file(std::size_t paragraphs) {
    std::string inner;
    for (std::size_t i = 0; i < paragraphs; ++i) inner += "<w:p><w:r><w:t>a</w:t></w:r></w:p>";
    return zip_of({{"word/document.xml", body_of(inner)}});
}

// Four parts of 63 MB, each nearly all empty bold marks, around a piece of two words: the
// package is some hundreds of kilobytes.
std::string word_file_of_bold_marks() {
    const std::size_t bolds = (63u << 20) / 6;
    const std::string run = bold_run(bolds);
    const std::string notes_open = "<w:footnotes xmlns:w=\"" + std::string(W_NS) + "\">";
    return zip_of(
        {{"word/document.xml", body_of("<w:p>" + run + "</w:p>")},
         {"word/styles.xml", "<w:styles xmlns:w=\"" + std::string(W_NS) +
                                 "\"><w:style w:styleId=\"a\">" + run + "</w:style></w:styles>"},
         {"word/footnotes.xml",
          notes_open + "<w:footnote w:id=\"1\"><w:p>" + run + "</w:p></w:footnote></w:footnotes>"},
         {"word/endnotes.xml", "<w:endnotes xmlns:w=\"" + std::string(W_NS) +
                                   "\"><w:endnote w:id=\"1\"><w:p>" + run +
                                   "</w:p></w:endnote></w:endnotes>"}});
}

// The most elements a part may hold, less a few: the dearest Word file that is still read.
std::string word_file_just_within_bounds() {
    return zip_of({{"word/document.xml", body_of("<w:p>" + bold_run(999'000) + "</w:p>")}});
}

struct Outcome {
    long peak_kb = 0;
    double seconds = 0;
    double cpu_seconds = 0;  // the child's own, which a loaded machine does not stretch
    bool refused = false;
};

// Opens (or brings in) the file in a child, whose peak is its own.
Outcome open_in_child(const fs::path& file, bool bring_in) {
    return qw::bench::in_child<Outcome>([&] {
        const auto start = std::chrono::steady_clock::now();
        qw::App app(qw::Document{}, std::nullopt);
        const auto opened = bring_in ? app.open_piece_at(file) : app.open_piece(file, true);
        Outcome out;
        out.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        out.peak_kb = qw::bench::peak_kilobytes();
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        out.cpu_seconds =
            static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        out.refused = !opened;
        return out;
    });
}

enum Shape {
    OneWordParagraphs,
    EmptyParagraphs,
    OneLineWithoutSpaces,
    WordFile,
    WordFileOfBoldMarks,
    WordFileJustWithinBounds
};

void BM_OpenByShape(benchmark::State& state) {
    const fs::path root = qw::bench::use_scratch_home();
    fs::create_directories(root / "writing");
    const auto shape = static_cast<Shape>(state.range(0));
    const bool word = shape >= WordFile;
    const fs::path file = root / (word ? "Shape.docx" : "writing/Shape.qw");
    {
        std::ofstream out(file, std::ios::binary);
        switch (shape) {
            case OneWordParagraphs:
                out << one_word_paragraphs(qw::largest_piece_bytes - 1024);
                break;
            case EmptyParagraphs:
                out << empty_paragraphs(1'000'000);
                break;
            case OneLineWithoutSpaces:
                out << one_line_without_spaces(9 << 20);
                break;
            case WordFile:
                out << word_file(1'000'000);
                break;
            case WordFileOfBoldMarks:
                out << word_file_of_bold_marks();
                break;
            case WordFileJustWithinBounds:
                out << word_file_just_within_bounds();
                break;
        }
    }
    Outcome outcome;
    for (auto _ : state) outcome = open_in_child(file, word);
    state.counters["peak_MB"] = static_cast<double>(outcome.peak_kb) / 1024.0;
    state.counters["seconds"] = outcome.seconds;
    state.counters["cpu_seconds"] = outcome.cpu_seconds;
    state.counters["refused"] = outcome.refused ? 1 : 0;
    std::error_code ec;
    fs::remove(file, ec);
}

}  // namespace

BENCHMARK(BM_OpenByShape)
    ->ArgName("shape")
    ->DenseRange(OneWordParagraphs, WordFileJustWithinBounds)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_MAIN();
