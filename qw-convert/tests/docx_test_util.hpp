/*
 * Wraps fragments of Word markup in the elements they need and zips them into a package held in a
 * string. docx() joins the steps: the body goes through w_document, the style list through
 * w_styles, and the resulting parts through package. The body is put together from w_p and w_r,
 * the style list from w_style. Nothing is escaped on the way, so the caller passes text that is
 * already valid XML.
 */
#pragma once
// Small Word packages built in the test from a body's markup.
#include <string>
#include <vector>

#include "zip.hpp"

namespace qw::test {

inline std::string w_document(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
           "<w:body>" +
           body + "</w:body></w:document>";
}

inline std::string w_styles(const std::string& styles) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" +
           styles + "</w:styles>";
}

// A paragraph style with a name, and optionally an outline level and run properties.
inline std::string w_style(const std::string& id, const std::string& name,
                           const std::string& inner = "") {
    return "<w:style w:type=\"paragraph\" w:styleId=\"" + id + "\"><w:name w:val=\"" + name +
           "\"/>" + inner + "</w:style>";
}

// An empty style leaves out w:pPr altogether, so the paragraph names no style.
inline std::string w_p(const std::string& style, const std::string& runs) {
    const std::string ppr =
        style.empty() ? "" : "<w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr>";
    return "<w:p>" + ppr + runs + "</w:p>";
}

inline std::string w_r(const std::string& text, const std::string& rpr = "") {
    return "<w:r>" + (rpr.empty() ? "" : "<w:rPr>" + rpr + "</w:rPr>") +
           "<w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
}

// A failed write gives an empty string, not an error.
inline std::string package(std::vector<ZipPart> parts) {
    auto bytes = write_zip(parts);
    return bytes ? *bytes : std::string();
}

// Empty styles leave the styles part out, rather than adding an empty one.
inline std::string docx(const std::string& body, const std::string& styles = "",
                        std::vector<ZipPart> more = {}) {
    std::vector<ZipPart> parts{{"word/document.xml", w_document(body)}};
    if (!styles.empty()) parts.push_back({"word/styles.xml", w_styles(styles)});
    for (auto& p : more) parts.push_back(std::move(p));
    return package(std::move(parts));
}

}  // namespace qw::test
