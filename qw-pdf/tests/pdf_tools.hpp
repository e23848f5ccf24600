#pragma once
// Runs the poppler and qpdf tools on PDF files the tests wrote, and builds lines by shaping text.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "qw/font.hpp"
#include "qw/line.hpp"
#include "qw/page.hpp"
#include "qw/pdf.hpp"
#include "qw/typesetter.hpp"

extern char** environ;

namespace qw::test {

struct ToolResult {
    int exit_code = -1;
    std::string output;  // standard output only
};

// Argument vector straight to the program, no shell; standard error is thrown away.
inline ToolResult run_tool(std::vector<std::string> args) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    ToolResult result;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, n);
    close(out[0]);
    if (spawned != 0) return result;
    int status = 0;
    waitpid(pid, &status, 0);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A fresh folder per test process for the files the tools read, removed when the process ends.
inline std::filesystem::path scratch_folder() {
    struct Folder {
        std::filesystem::path path;
        Folder() {
            std::string templ = (std::filesystem::temp_directory_path() / "qw-pdf-test-XXXXXX").string();
            if (mkdtemp(templ.data()) == nullptr) std::abort();
            path = templ;
        }
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path;
}

inline std::filesystem::path write_pdf(const std::vector<std::uint8_t>& bytes, const std::string& name) {
    const auto path = scratch_folder() / (name + ".pdf");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

inline constexpr FontFeatures book_features{1, 1, 0, 0};

// One run of shaped text, as the typesetting would make it.
inline GlyphRun shaped_run(std::string text, FontKey key, Length size, Length x = 0,
                           bool underline = false) {
    GlyphRun run;
    run.set_shape(text, shape_text(text, key, size, book_features));
    for (const Glyph& glyph : run.glyphs()) run.width += glyph.advance;
    run.x = x;
    run.size = size;
    run.bold = key.bold;
    run.italic = key.italic;
    run.family = key.family;
    run.underline = underline;
    return run;
}

// The run with its shape changed by `change` (shapes are shared, so never changed in place).
template <typename Change>
void change_shape(GlyphRun& run, Change change) {
    RunShape shape = run.shape ? *run.shape : RunShape{};
    change(shape);
    run.set_shape(std::move(shape.text), std::move(shape.glyphs), std::move(shape.source_offsets));
}

inline Line line_of(std::vector<GlyphRun> runs) {
    Line line;
    for (const GlyphRun& run : runs) line.text += run.text();
    line.runs = std::move(runs);
    return line;
}

inline FreeLine free_line(std::string text, Length x, Length y, FontKey key = {}, Length size = 12000) {
    return {line_of({shaped_run(std::move(text), key, size)}), x, y};
}

// A4, with the given pages and laid-out paragraphs.
inline PageLayout a4_layout(std::vector<Page> pages, std::vector<std::vector<Line>> paragraphs = {}) {
    PageLayout layout;
    layout.width = 595276;
    layout.height = 841890;
    for (auto& lines : paragraphs) {
        auto laid = std::make_shared<LaidParagraph>();
        laid->lines = std::move(lines);
        layout.paragraphs.push_back(std::move(laid));
    }
    layout.pages = std::make_shared<const PageList>(std::move(pages));
    return layout;
}

}  // namespace qw::test
