#pragma once
// Small builders for the editor-state tests: documents of a preset and piece files on disk.
#include <string>
#include <vector>

#include "qw/app.hpp"
#include "test_home.hpp"

namespace qw::test {

inline Document doc_of(std::string_view preset, std::vector<Paragraph> paragraphs = {}) {
    Document doc;
    doc.paragraphs = std::move(paragraphs);
    if (!preset.empty()) doc.metadata["preset"] = std::string(preset);
    return doc;
}

inline Paragraph para(ParagraphKind kind, std::string_view text) {
    return Paragraph::make(kind, text);
}

// `count` one-line Body paragraphs.
inline std::vector<Paragraph> short_lines(std::size_t count) {
    std::vector<Paragraph> out;
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(para(ParagraphKind::Body, "A short line " + std::to_string(i)));
    return out;
}

}  // namespace qw::test
