#pragma once
// What the editor benchmarks share: a scratch home, so the editor's settings and scrapbook stay
// out of the real one, and the novel read one paragraph a line.
#include <stdlib.h>
#include <time.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "qw/document.hpp"

namespace qw::bench {

// The processor time the calling thread has used, in microseconds. On a loaded machine a key's
// wall time also holds the time other programs had its core; this is the key's own work.
inline double thread_cpu_us() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// HOME and the program's folders inside `root`, for this process and the programs it starts.
inline void use_home(const std::filesystem::path& root) {
    for (const auto& [name, sub] : {std::pair{"HOME", "home"},
                                    {"QW_DATA_DIR", "data"},
                                    {"QW_CONFIG_DIR", "config"},
                                    {"QW_WRITING_DIR", "writing"}})
        ::setenv(name, (root / sub).c_str(), 1);
}

// A fresh temporary folder made once per run, with HOME and the program's folders inside it.
inline const std::filesystem::path& use_scratch_home() {
    static const std::filesystem::path root = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qw-bench-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
        const std::filesystem::path made(tmpl);
        use_home(made);
        return made;
    }();
    return root;
}

inline std::string novel_text() {
    std::ifstream in(QW_BENCH_DATA "/pride-and-prejudice.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The novel as Body paragraphs, one a line, blank lines left out; lines opening with "Chapter "
// become chapter headings when `chapters` is set.
inline Document novel(std::string_view preset = "", bool chapters = false) {
    Document doc;
    std::istringstream in(novel_text());
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        const bool chapter = chapters && line.starts_with("Chapter ");
        doc.paragraphs.push_back(
            Paragraph::make(chapter ? ParagraphKind::Chapter : ParagraphKind::Body, line));
    }
    if (!preset.empty()) doc.metadata["preset"] = std::string(preset);
    return doc;
}

}  // namespace qw::bench
