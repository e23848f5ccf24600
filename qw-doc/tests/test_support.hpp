/*
 * Builds styled runs and paragraphs from literals, so that a test can spell out an expected
 * document inline.
 */
#pragma once
// Small builders shared by the document tests.
#include <string>
#include <vector>

#include "qw/document.hpp"

namespace qw_test {

inline qw::Run plain(std::string t) {
    return {std::move(t), false, false, false};
}
inline qw::Run bold(std::string t) {
    return {std::move(t), true, false, false};
}
inline qw::Run italic(std::string t) {
    return {std::move(t), false, true, false};
}
inline qw::Run underline(std::string t) {
    return {std::move(t), false, false, true};
}
// The flags go by position: bold, italic, underline.
inline qw::Run styled(std::string t, bool b, bool i, bool u) {
    return {std::move(t), b, i, u};
}

// The runs are kept exactly as given; equal neighbours are not merged and empty runs are not
// dropped.
inline qw::Paragraph para(qw::ParagraphKind kind, std::vector<qw::Run> runs) {
    qw::Paragraph p;
    p.kind = kind;
    p.runs = std::move(runs);
    return p;
}
inline qw::Paragraph body(std::vector<qw::Run> runs) {
    return para(qw::ParagraphKind::Body, std::move(runs));
}

}  // namespace qw_test
