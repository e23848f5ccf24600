#pragma once
// What the benchmarks share: the novel as a piece, and a scratch home for the editor's files.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>

#include "qw/document.hpp"

namespace qw::bench {

// The novel, one paragraph a line; lines opening with "Chapter " become chapter headings when
// `chapters` is set.
inline Document novel_document(std::string_view preset, bool chapters) {
    Document doc;
    std::ifstream in(QW_BENCH_DATA "/pride-and-prejudice.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        const bool chapter = chapters && line.starts_with("Chapter ");
        doc.paragraphs.push_back(
            Paragraph::make(chapter ? ParagraphKind::Chapter : ParagraphKind::Body, line));
    }
    doc.metadata["preset"] = std::string(preset);
    return doc;
}

// The editor reads its settings and scrapbook at start: keep them out of the real home.
inline void use_scratch_home() {
    static const std::filesystem::path root = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qw-bench-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
        return std::filesystem::path(tmpl);
    }();
    for (const auto& [name, sub] : {std::pair{"HOME", "home"},
                                    {"QW_DATA_DIR", "data"},
                                    {"QW_CONFIG_DIR", "config"},
                                    {"QW_WRITING_DIR", "writing"}}) {
        ::setenv(name, (root / sub).c_str(), 1);
    }
}

}  // namespace qw::bench
