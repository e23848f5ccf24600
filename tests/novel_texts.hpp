#pragma once
// The novel the benchmarks and the largest layout tests set: as a book, and as a script.
#include <fstream>
#include <string>
#include <vector>

#include "qw/document.hpp"

namespace qw::testing {

// Its paragraphs, one a line, blank lines between.
inline std::vector<std::string> novel_texts(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> paragraphs;
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) paragraphs.push_back(line);
    return paragraphs;
}

inline Document novel_book(const std::string& path) {
    Document document;
    document.metadata = {
        {"preset", "demy"}, {"title", "Pride and Prejudice"}, {"author", "Jane Austen"}};
    for (const std::string& text : novel_texts(path))
        document.paragraphs.push_back(Paragraph::make(
            text.starts_with("Chapter ") ? ParagraphKind::Chapter : ParagraphKind::Body, text));
    return document;
}

// Its speeches become cues and dialogue, the rest action, a scene heading before every chapter.
inline Document novel_script(const std::string& path) {
    using K = ParagraphKind;
    Document document;
    document.metadata = {
        {"preset", "bbc-screenplay"}, {"title", "Pride and Prejudice"}, {"scenenumbers", "on"}};
    int speaker = 0;
    for (const std::string& text : novel_texts(path)) {
        if (text.starts_with("Chapter ")) {
            document.paragraphs.push_back(Paragraph::make(K::SceneHeading, "INT. LONGBOURN – DAY"));
        } else if (text.starts_with("\"")) {
            document.paragraphs.push_back(
                Paragraph::make(K::Character, (speaker++ % 3) == 0 ? "ELIZABETH" : "MRS. BENNET"));
            document.paragraphs.push_back(Paragraph::make(K::Dialogue, text));
        } else {
            document.paragraphs.push_back(Paragraph::make(K::Action, text));
        }
    }
    return document;
}

}  // namespace qw::testing
