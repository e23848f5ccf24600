/*
 * Builds a Word package in memory from a document and a preset, then hands its parts to the zip
 * writer. The export asks the preset once for the running head or foot, and that answer steers the
 * content types, the relationships, the section properties and the extra part, so that they agree.
 * The body is a string of paragraphs closed by section properties, with a section of its own
 * before it when there is a title page. Lengths come in thousandths of a point and leave as twips,
 * hence the divisions by 50.
 */
#include "qw/docx_writer.hpp"

#include <fmt/core.h>

#include "docx_xml.hpp"
#include "qw/docx.hpp"
#include "qw/front_matter.hpp"
#include "qw/xml_text.hpp"
#include "unicode.hpp"
#include "zip.hpp"

namespace qw {

namespace {

constexpr std::string_view NS_PACKAGE_RELS =
    "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view NS_CONTENT_TYPES =
    "http://schemas.openxmlformats.org/package/2006/content-types";
constexpr std::string_view NS_CORE =
    "http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
constexpr std::string_view NS_DC = "http://purl.org/dc/elements/1.1/";
constexpr std::string_view NS_CUSTOM =
    "http://schemas.openxmlformats.org/officeDocument/2006/custom-properties";
constexpr std::string_view NS_VT =
    "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes";
constexpr std::string_view REL =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr std::string_view CT_WORD =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.";

// Where the running head or foot goes, and its distance from the page edge.
struct HeadFoot {
    bool present = false;
    bool head = true;
    Length distance = 720;  // twips
    // Makes the first page of the text differ from the rest. The export names no head or foot for
    // that page, so it goes without a number. The numbering style sets this, whether or not the
    // document has a title page.
    bool title_page = false;

    // No leading slash here: the content types add one, and the document's relationships cut off
    // the folder.
    std::string_view part_name() const { return head ? "word/header1.xml" : "word/footer1.xml"; }
    std::string_view kind() const { return head ? "header" : "footer"; }
};

// Manuscript keeps the defaults, a head 720 twips (half an inch) from the page edge. Book is the
// one style that moves to the foot.
HeadFoot head_foot_of(const Preset& preset) {
    HeadFoot h;
    switch (preset.page_numbers) {
        case PageNumbers::None:
            break;
        case PageNumbers::Manuscript:
            h.present = true;
            break;
        case PageNumbers::Book:
            h.present = true;
            h.head = false;
            // Half the bottom margin, already in twips: a margin of 72000 is 1440 twips, and 72000
            // / 100 puts the foot at 720.
            h.distance = preset.margin_bottom / 100;
            h.title_page = true;
            break;
        case PageNumbers::Script:
        case PageNumbers::Letter:
            h.present = true;
            h.title_page = true;
            break;
    }
    return h;
}

// A missing key and an empty value both give an empty string, so callers can't tell them apart.
std::string metadata_value(const Metadata& metadata, const char* key) {
    const auto it = metadata.find(key);
    return it == metadata.end() ? std::string() : it->second;
}

// Inner goes to the left and outer to the right; on a two-sided preset the mirrored margins
// setting makes Word swap them on facing pages. The distance is in twips already, so it isn't
// divided, and it serves header and footer alike because at most one of them exists.
std::string page_geometry(const Preset& preset, Length distance) {
    return fmt::format(
        "<w:pgSz w:w=\"{}\" w:h=\"{}\"/><w:pgMar w:top=\"{}\" w:right=\"{}\" w:bottom=\"{}\" "
        "w:left=\"{}\" w:header=\"{}\" w:footer=\"{}\" w:gutter=\"0\"/>",
        preset.width / 50, preset.height / 50, preset.margin_top / 50, preset.margin_outer / 50,
        preset.margin_bottom / 50, preset.margin_inner / 50, distance, distance);
}

std::string title_page_xml(const FrontPage& lines, const Preset& preset, Length distance) {
    std::string out;
    Length previous = preset.margin_top;
    for (const FreeLine& free : lines) {
        const Line& line = free.line;
        // The space is the step from the line before, or from the top margin for the first line.
        // With a top margin of 72000, lines at 72000 and 108000 get 0 and 720 twips. A line placed
        // higher than the one before it gets 0.
        const Length before = std::max<Length>(0, free.y - previous) / 50;
        previous = free.y;
        out += fmt::format(
            "<w:p><w:pPr><w:pStyle w:val=\"TitlePage\"/><w:spacing w:before=\"{}\" w:after=\"0\" "
            "w:line=\"240\" w:lineRule=\"auto\"/><w:ind w:firstLine=\"0\"/><w:jc "
            "w:val=\"{}\"/></w:pPr>",
            before, line.x > 0 ? "center" : "left");
        out += docx_run(line.text, false, false, false);
        out += "</w:p>";
    }
    // Section properties inside a paragraph end the section there, and the text starts on a new
    // page. This section names no head or foot and has none before it to inherit from, so the
    // title page shows no page number.
    out += "<w:p><w:pPr><w:pStyle w:val=\"TitlePage\"/><w:sectPr>" +
           page_geometry(preset, distance) + "</w:sectPr></w:pPr></w:p>";
    return out;
}

// A part added in export_docx needs its own entry here, or it falls under the default for its
// extension and counts as plain XML.
std::string content_types_xml(const HeadFoot& h) {
    std::string out(docx::DECLARATION);
    out += fmt::format("<Types xmlns=\"{}\">", NS_CONTENT_TYPES);
    out +=
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
    out += fmt::format(
        "<Override PartName=\"/word/document.xml\" ContentType=\"{}document.main+xml\"/>", CT_WORD);
    out += fmt::format("<Override PartName=\"/word/styles.xml\" ContentType=\"{}styles+xml\"/>",
                       CT_WORD);
    out += fmt::format("<Override PartName=\"/word/settings.xml\" ContentType=\"{}settings+xml\"/>",
                       CT_WORD);
    out += fmt::format(
        "<Override PartName=\"/word/fontTable.xml\" ContentType=\"{}fontTable+xml\"/>", CT_WORD);
    out +=
        "<Override PartName=\"/docProps/core.xml\" "
        "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
        "<Override PartName=\"/docProps/custom.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.custom-properties+xml\"/>";
    if (h.present) {
        out += fmt::format("<Override PartName=\"/{}\" ContentType=\"{}{}+xml\"/>", h.part_name(),
                           CT_WORD, h.kind());
    }
    out += "</Types>";
    return out;
}

std::string package_rels_xml() {
    std::string out(docx::DECLARATION);
    out += fmt::format("<Relationships xmlns=\"{}\">", NS_PACKAGE_RELS);
    out += fmt::format(
        "<Relationship Id=\"rId1\" Type=\"{}officeDocument\" Target=\"word/document.xml\"/>", REL);
    out +=
        "<Relationship Id=\"rId2\" "
        "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
        "core-properties\" "
        "Target=\"docProps/core.xml\"/>";
    out += fmt::format(
        "<Relationship Id=\"rId3\" Type=\"{}custom-properties\" Target=\"docProps/custom.xml\"/>",
        REL);
    out += "</Relationships>";
    return out;
}

std::string document_rels_xml(const HeadFoot& h) {
    std::string out(docx::DECLARATION);
    out += fmt::format("<Relationships xmlns=\"{}\">", NS_PACKAGE_RELS);
    out += fmt::format("<Relationship Id=\"rIdStyles\" Type=\"{}styles\" Target=\"styles.xml\"/>",
                       REL);
    out += fmt::format(
        "<Relationship Id=\"rIdSettings\" Type=\"{}settings\" Target=\"settings.xml\"/>", REL);
    out += fmt::format(
        "<Relationship Id=\"rIdFonts\" Type=\"{}fontTable\" Target=\"fontTable.xml\"/>", REL);
    if (h.present) {
        // Targets are relative to the folder of the document part, so the five characters of
        // "word/" go: "word/header1.xml" becomes "header1.xml". The id must match the reference in
        // export_docx and is the same for a head and a foot.
        out += fmt::format("<Relationship Id=\"rIdHdr\" Type=\"{}{}\" Target=\"{}\"/>", REL,
                           h.kind(), h.part_name().substr(5));
    }
    out += "</Relationships>";
    return out;
}

std::string settings_xml(const Preset& preset) {
    std::string out(docx::DECLARATION);
    out += fmt::format("<w:settings xmlns:w=\"{}\">", docx::NS_W);
    if (preset.two_sided) out += "<w:mirrorMargins/>";
    // Word has one hyphenation switch for the whole document, so the body style decides it.
    if (preset.style(ParagraphKind::Body).hyphenate) out += "<w:autoHyphenation/>";
    out += "<w:defaultTabStop w:val=\"720\"/></w:settings>";
    return out;
}

std::string core_xml(const Metadata& metadata, const Preset& preset) {
    std::string out(docx::DECLARATION);
    out += fmt::format("<cp:coreProperties xmlns:cp=\"{}\" xmlns:dc=\"{}\">", NS_CORE, NS_DC);
    out += fmt::format(
        "<dc:title>{}</dc:title><dc:creator>{}</dc:creator><cp:category>{}</cp:category>",
        escape_xml(metadata_value(metadata, "title")),
        escape_xml(metadata_value(metadata, "author")), preset.id);
    out += "</cp:coreProperties>";
    return out;
}

std::string custom_xml(const Metadata& metadata) {
    std::string out(docx::DECLARATION);
    out += fmt::format("<Properties xmlns=\"{}\" xmlns:vt=\"{}\">", NS_CUSTOM, NS_VT);
    // Property ids start at 2, as 0 and 1 are reserved. They belong to the field and aren't
    // counted, so a document without a contact still writes its draft as 3.
    const std::tuple<int, std::string_view, const char*> fields[] = {{2, "Contact", "contact"},
                                                                     {3, "Draft", "draft"}};
    for (const auto& [pid, name, key] : fields) {
        const std::string value = metadata_value(metadata, key);
        if (trim_white_space(value).empty()) continue;
        out += fmt::format(
            "<property fmtid=\"{{D5CDD505-2E9C-101B-9397-08002B2CF9AE}}\" pid=\"{}\" name=\"{}\">"
            "<vt:lpwstr>{}</vt:lpwstr></property>",
            pid, name, escape_xml(value));
    }
    out += "</Properties>";
    return out;
}

}  // namespace

// The text before the page number. The author "A. B. Writer" and the title "The Sea" give "Writer
// / THE SEA / "; a missing piece takes its slash with it, and with neither the number stands
// alone.
std::string manuscript_head_text(const Metadata& metadata) {
    std::string out;
    const std::string author = metadata_value(metadata, "author");
    const auto words = uni::split_white_space(author);
    if (!words.empty()) out += std::string(words.back()) + " / ";
    const std::string title = uni::to_upper(metadata_value(metadata, "title"));
    if (!title.empty()) out += title + " / ";
    return out;
}

std::string docx_header_footer(const Metadata& metadata, PageNumbers page_numbers, bool head) {
    std::string_view alignment = "right";
    std::string before;
    std::string after;
    switch (page_numbers) {
        case PageNumbers::None:
        case PageNumbers::Manuscript:
            before = manuscript_head_text(metadata);
            break;
        case PageNumbers::Book:
            alignment = "center";
            break;
        case PageNumbers::Script:
            after = ".";
            break;
        case PageNumbers::Letter:
            alignment = "center";
            before = "\u2013 ";
            after = " \u2013";
            break;
    }
    const std::string_view element = head ? "hdr" : "ftr";
    std::string out(docx::DECLARATION);
    out += fmt::format("<w:{} xmlns:w=\"{}\"><w:p><w:pPr><w:jc w:val=\"{}\"/>", element, docx::NS_W,
                       alignment);
    out += "<w:spacing w:line=\"240\" w:lineRule=\"auto\"/><w:ind w:firstLine=\"0\"/></w:pPr>";
    out += fmt::format("<w:r><w:t xml:space=\"preserve\">{}</w:t></w:r>", escape_xml(before));
    // A field: Word evaluates the code between begin and separate, and the 1 between separate and
    // end is a stored result that it replaces when it lays out the pages.
    out +=
        "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
        "<w:r><w:instrText xml:space=\"preserve\"> PAGE </w:instrText></w:r>"
        "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
        "<w:r><w:t>1</w:t></w:r>"
        "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
    // Preserved, or Word would drop the space of " –".
    out += fmt::format("<w:r><w:t xml:space=\"preserve\">{}</w:t></w:r>", escape_xml(after));
    out += fmt::format("</w:p></w:{}>", element);
    return out;
}

std::expected<std::string, std::string> export_docx(const Document& document,
                                                    const Preset& preset) {
    const HeadFoot h = head_foot_of(preset);
    const auto title_page = layout_title_page_plain(document, preset);

    std::string body;
    if (title_page) body += title_page_xml(*title_page, preset, h.distance);
    body += docx_paragraphs_xml(document, preset);
    // These are the properties of the last section, so they must be the last child of the body.
    body += "<w:sectPr>";
    if (h.present)
        body += fmt::format("<w:{}Reference w:type=\"default\" r:id=\"rIdHdr\"/>", h.kind());
    body += page_geometry(preset, h.distance);
    // Restarts the count, so that the title page isn't counted and the text opens on page 1.
    if (title_page) body += "<w:pgNumType w:start=\"1\"/>";
    // This flag comes from the numbering style and is not the local title_page tested above.
    if (h.title_page) body += "<w:titlePg/>";
    body += "</w:sectPr>";

    std::string document_xml(docx::DECLARATION);
    document_xml +=
        fmt::format("<w:document xmlns:w=\"{}\" xmlns:r=\"{}\"><w:body>", docx::NS_W, docx::NS_R);
    document_xml += body;
    document_xml += "</w:body></w:document>";

    std::vector<ZipPart> parts = {
        {"[Content_Types].xml", content_types_xml(h)},
        {"_rels/.rels", package_rels_xml()},
        {"word/document.xml", std::move(document_xml)},
        {"word/styles.xml", docx_styles_xml(document.paragraphs, preset)},
        {"word/settings.xml", settings_xml(preset)},
        {"word/fontTable.xml", docx_font_table_xml(preset)},
        {"word/_rels/document.xml.rels", document_rels_xml(h)},
        {"docProps/core.xml", core_xml(document.metadata, preset)},
        {"docProps/custom.xml", custom_xml(document.metadata)},
    };
    // The same flag guards the content type, the relationship and the reference, so the part is
    // either named everywhere or nowhere.
    if (h.present) {
        parts.push_back({std::string(h.part_name()),
                         docx_header_footer(document.metadata, preset.page_numbers, h.head)});
    }
    return write_zip(parts);
}

}  // namespace qw
