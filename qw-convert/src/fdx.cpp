/*
 * Converts between a document and the FDX screenplay XML, in both directions. Writing runs
 * straight down one output string: the script, then the title page, the page layout and the
 * element settings. Reading parses with pugixml but leaves references undecoded, collects the
 * paragraph elements, turns their texts into runs and then searches the title page for metadata.
 * The reader leans on what the writer lays down there: the order of the lines, the "by" line and
 * the left-aligned contact.
 */
#include "qw/fdx.hpp"

#include <fmt/core.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <pugixml.hpp>
#include <vector>

#include "qw/preset.hpp"
#include "qw/xml_text.hpp"
#include "strings.hpp"
#include "unicode.hpp"

namespace qw {

namespace {

using K = ParagraphKind;

// ---------------------------------------------------------------- writing

struct ElementType {
    std::string_view name;
    bool upper_case;
};

// Part and Chapter share one type, so both come back as Chapter through kind_of_type. Kinds
// without a type of their own become Action.
ElementType element_type(ParagraphKind kind) {
    switch (kind) {
        case K::Part:
        case K::Chapter:
            return {"New Act", true};
        case K::SceneHeading:
            return {"Scene Heading", true};
        case K::Character:
            return {"Character", true};
        case K::Parenthetical:
            return {"Parenthetical", false};
        case K::Dialogue:
            return {"Dialogue", false};
        case K::Transition:
            return {"Transition", true};
        default:
            return {"Action", false};
    }
}

// Names are joined by plus signs: a bold italic run gives "Bold+Underline" in a screenplay and
// "Bold+Italic" elsewhere. An unstyled run gives an empty string, and export_fdx then leaves the
// attribute out.
std::string run_style(const Run& run, bool screenplay) {
    // A screenplay shows emphasis as underlining, the way typewritten scripts did.
    const bool italic = run.italic && !screenplay;
    const bool underline = run.underline || (run.italic && screenplay);
    std::string style;
    const auto add = [&style](bool on, std::string_view name) {
        if (!on) return;
        if (!style.empty()) style += '+';
        style += name;
    };
    add(run.bold, "Bold");
    add(italic, "Italic");
    add(underline, "Underline");
    return style;
}

// A Length is a thousandth of a point, and 72 points make an inch: 108000 gives "1.50".
std::string inches(Length length) {
    return fmt::format("{:.2f}", static_cast<double>(length) / 72000.0);
}

Length whole_points(Length length) {
    return length / 1000;
}

// Null tells a missing key from an empty value, which matters for the title. The pointer is into
// the map and holds as long as its entry does.
const std::string* metadata_value(const Metadata& metadata, const char* key) {
    const auto it = metadata.find(key);
    return it == metadata.end() ? nullptr : &it->second;
}

bool present_and_not_blank(const std::string* value) {
    return value != nullptr && !trim_white_space(*value).empty();
}

// The title decides whether there is a page at all: without that key the author, draft and contact
// are not written either. An empty title still gives a page.
void write_title_page(std::string& out, const Metadata& metadata) {
    const std::string* title = metadata_value(metadata, "title");
    if (title == nullptr) return;
    const auto centred = [&out](std::string_view text) {
        out += fmt::format("<Paragraph Alignment=\"Center\"><Text>{}</Text></Paragraph>\n",
                           escape_xml(text));
    };
    out += "<TitlePage>\n<Content>\n";
    out += fmt::format(
        "<Paragraph Alignment=\"Center\"><Text Style=\"AllCaps\">{}</Text></Paragraph>\n",
        escape_xml(*title));
    centred("");
    if (const std::string* author = metadata_value(metadata, "author");
        present_and_not_blank(author)) {
        centred("by");
        centred(*author);
    }
    if (const std::string* draft = metadata_value(metadata, "draft");
        present_and_not_blank(draft)) {
        centred("");
        centred(*draft);
    }
    if (const std::string* contact = metadata_value(metadata, "contact");
        present_and_not_blank(contact)) {
        // Empty lines push the contact to the foot of the page.
        for (int i = 0; i < 12; ++i) centred("");
        // Each piece gets its own line: "Flat 1 / Main Street" gives two, which the reader joins
        // again with the same separator. The left alignment is what marks them as contact.
        for (std::string_view piece : str::split(*contact, " / ")) {
            out += fmt::format("<Paragraph Alignment=\"Left\"><Text>{}</Text></Paragraph>\n",
                               escape_xml(trim_white_space(piece)));
        }
    }
    out += "</Content>\n</TitlePage>\n";
}

std::string_view alignment_name(Alignment alignment) {
    switch (alignment) {
        case Alignment::Centre:
            return "Center";
        case Alignment::Right:
            return "Right";
        default:
            return "Left";
    }
}

// Both indents are positions measured from the left edge of the page, not from the margins. On a
// page 612000 wide with an outer margin of 72000 and no right indent, the right one is 540000, or
// "7.50".
void write_element_settings(std::string& out, const Preset& preset) {
    constexpr std::array kinds = {K::SceneHeading,  K::Action,   K::Character,
                                  K::Parenthetical, K::Dialogue, K::Transition};
    for (ParagraphKind kind : kinds) {
        const ParagraphStyle style = preset.style(kind);
        out += fmt::format("<ElementSettings Type=\"{}\">\n", element_type(kind).name);
        out += fmt::format("<FontSpec Font=\"Courier Prime\" Size=\"12\" Style=\"{}\"/>\n",
                           style.upper_case ? "AllCaps" : "");
        out += fmt::format(
            "<ParagraphSpec Alignment=\"{}\" FirstIndent=\"0.00\" Leading=\"Regular\" "
            "LeftIndent=\"{}\" RightIndent=\"{}\" SpaceBefore=\"{}\" Spacing=\"1\" "
            "StartsNewPage=\"No\"/>\n",
            alignment_name(style.alignment), inches(preset.margin_inner + style.left_indent),
            inches(preset.width - preset.margin_outer - style.right_indent),
            whole_points(style.space_before));
        out += "</ElementSettings>\n";
    }
}

// ---------------------------------------------------------------- reading

bool is_ascii_digit(char c, bool hex) {
    if (c >= '0' && c <= '9') return true;
    return hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

// The text of a reference name (between "&" and ";"), or none when it is not one this reader
// knows; then the "&" stays as written.
std::optional<std::string> decode_reference(std::string_view name) {
    if (name == "quot") return "\"";
    if (name == "apos") return "'";
    if (name == "amp") return "&";
    if (name == "lt") return "<";
    if (name == "gt") return ">";
    if (!name.starts_with('#')) return std::nullopt;
    name.remove_prefix(1);
    int base = 10;
    if (name.starts_with('x') || name.starts_with('X')) {
        name.remove_prefix(1);
        base = 16;
    }
    // One plus sign is let through, so "#+65" reads as "#65"; a second one fails the digit check
    // below.
    if (name.starts_with('+')) name.remove_prefix(1);
    if (name.empty()) return std::nullopt;
    for (char c : name) {
        if (!is_ascii_digit(c, base == 16)) return std::nullopt;
    }
    std::uint32_t value = 0;
    // A number too big for 32 bits ends in an error here. One that fits must still be a code point
    // outside the surrogates, as those have no UTF-8 form.
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), value, base);
    if (error != std::errc{} || end != name.data() + name.size()) return std::nullopt;
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    std::string out;
    append_utf8(out, static_cast<char32_t>(value));
    return out;
}

// A single pass that appends to out, so a decoded "&" is not looked at again: "&amp;lt;" gives
// "&lt;" and not "<".
void decode_references(std::string& out, std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t amp = text.find('&', at);
        if (amp == std::string_view::npos) break;
        out.append(text.substr(at, amp - at));
        const std::size_t semi = text.find(';', amp + 1);
        // At most nine characters may stand between the two signs, enough for "#x10FFFF" with its
        // eight. With a longer stretch the "&" is taken as plain text.
        if (semi != std::string_view::npos && semi - amp - 1 <= 9) {
            if (auto decoded = decode_reference(text.substr(amp + 1, semi - amp - 1))) {
                out += *decoded;
                at = semi + 1;
                continue;
            }
        }
        out += '&';
        // Steps past the "&" alone, so a reference right behind it is still found: "&&amp;" gives
        // "&&".
        at = amp + 1;
    }
    out.append(text.substr(at));
}

// Joins lines with one space and drops the blanks around each break, so "one " and "  two" on two
// lines give "one two". Blanks at the very start and end of the text stay. A text that ends in a
// break ends in a space, which keeps it apart from the run that follows.
std::string fold_line_breaks(const std::string& text) {
    if (text.find_first_of("\n\r") == std::string::npos) return text;
    std::vector<std::string_view> pieces;
    std::size_t at = 0;
    while (true) {
        const std::size_t hit = text.find_first_of("\n\r", at);
        pieces.push_back(std::string_view(text).substr(
            at, hit == std::string::npos ? std::string::npos : hit - at));
        if (hit == std::string::npos) break;
        at = hit + 1;
    }
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const bool first = i == 0;
        const bool last = i + 1 == pieces.size();
        std::string_view piece = pieces[i];
        if (!last) piece = uni::trim_end(piece);
        if (!first) piece = uni::trim_start(piece);
        // A CRLF pair makes an empty piece between its two characters; skipping it, like a blank
        // line, leaves one space instead of two.
        if (!first && !last && piece.empty()) continue;
        if (!first) out += ' ';
        out.append(piece);
    }
    return out;
}

struct TextRun {
    Run run;
    bool caps = false;
};

bool named(pugi::xml_node node, std::string_view name) {
    return node.type() == pugi::node_element && name == node.name();
}

// An attribute's value with its references decoded, as an XML reader gives it.
std::optional<std::string> attribute_of(pugi::xml_node node, const char* name) {
    const pugi::xml_attribute a = node.attribute(name);
    if (!a) return std::nullopt;
    std::string out;
    decode_references(out, a.value());
    return out;
}

// Notes are not kept, and scene properties hold a synopsis of Paragraphs that are not the
// script's.
bool passed_over(pugi::xml_node node) {
    return named(node, "ScriptNotes") || named(node, "ScriptNote") ||
           named(node, "SceneProperties");
}

// The character data inside an element: references decoded, CDATA copied, line breaks folded.
std::string node_text(pugi::xml_node element) {
    std::string decoded;
    // Walks the tree without recursion: down to a first child, else on to the next sibling,
    // climbing until a parent has one. Reaching the element itself ends the walk, so its own
    // siblings are not read.
    for (pugi::xml_node n = element.first_child(); n;) {
        if (n.type() == pugi::node_pcdata) decode_references(decoded, n.value());
        if (n.type() == pugi::node_cdata) decoded.append(n.value());
        if (n.type() == pugi::node_element && n.first_child() && !passed_over(n)) {
            n = n.first_child();
            continue;
        }
        while (n != element && !n.next_sibling()) n = n.parent();
        if (n == element) break;
        n = n.next_sibling();
    }
    // Folded after joining and decoding, so a break written as a reference is folded too.
    return fold_line_breaks(decoded);
}

// Every Text element of a paragraph, in order, leaving out notes and paragraphs inside it;
// upper-cased under "AllCaps" in the script.
std::vector<TextRun> paragraph_runs(pugi::xml_node paragraph, bool upper_case_caps) {
    std::vector<TextRun> runs;
    // The same walk as in node_text. A Text is not entered, as node_text has already put its
    // content into one run.
    for (pugi::xml_node n = paragraph.first_child(); n;) {
        bool descend = false;
        if (named(n, "Text")) {
            const std::string style = attribute_of(n, "Style").value_or("");
            TextRun r;
            r.caps = style.find("AllCaps") != std::string::npos;
            r.run.bold = style.find("Bold") != std::string::npos;
            // Underline counts as italic because run_style writes italics that way in a
            // screenplay.
            r.run.italic = style.find("Italic") != std::string::npos ||
                           style.find("Underline") != std::string::npos;
            r.run.text = node_text(n);
            // The title page passes false, since it needs the case as it was typed.
            if (upper_case_caps && r.caps) r.run.text = uni::to_upper(r.run.text);
            // An empty text gives no run, but its style still counts on the title page.
            runs.push_back(std::move(r));
        } else if (n.type() == pugi::node_element && !passed_over(n) && !named(n, "Paragraph") &&
                   !named(n, "DualDialogue")) {
            descend = n.first_child() != nullptr;
        }
        if (descend) {
            n = n.first_child();
            continue;
        }
        while (n != paragraph && !n.next_sibling()) n = n.parent();
        if (n == paragraph) break;
        n = n.next_sibling();
    }
    return runs;
}

// Not the exact inverse of element_type: a missing or unknown type is Action, and both act types
// are Chapter.
ParagraphKind kind_of_type(const std::optional<std::string>& type) {
    if (!type) return K::Action;
    if (*type == "Scene Heading") return K::SceneHeading;
    if (*type == "Action") return K::Action;
    if (*type == "Character") return K::Character;
    if (*type == "Parenthetical") return K::Parenthetical;
    if (*type == "Dialogue") return K::Dialogue;
    if (*type == "Transition") return K::Transition;
    if (*type == "New Act" || *type == "End of Act") return K::Chapter;
    return K::Action;
}

// The Paragraph elements under `within` in document order. Both speakers of a dual dialogue
// become ordinary consecutive paragraphs; the paragraph wrapping the block gives none of its
// own unless it holds text besides.
void collect_paragraphs(pugi::xml_node within, std::vector<pugi::xml_node>& out) {
    // A paragraph is not searched for paragraphs inside it, except in a dual dialogue block. The
    // title page is skipped when met as a child, yet read_title_page can pass it as the root and
    // get its lines.
    for (pugi::xml_node n = within.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element || passed_over(n) || named(n, "TitlePage")) continue;
        if (!named(n, "Paragraph")) {
            collect_paragraphs(n, out);
            continue;
        }
        const pugi::xml_node dual = n.child("DualDialogue");
        if (!dual) {
            out.push_back(n);
            continue;
        }
        // Looks at direct children, so the speeches inside the block don't count as the wrapper's
        // own text.
        if (n.child("Text")) out.push_back(n);
        for (pugi::xml_node d = dual; d; d = d.next_sibling("DualDialogue")) {
            collect_paragraphs(d, out);
        }
    }
}

struct TitleLine {
    std::string text;
    bool left = false;
    bool caps = false;
};

// Gives each word one capital and lower case for the rest: "THE LONG NIGHT" becomes "The Long
// Night". Empty pieces from double spaces still add their space, so the spacing is kept.
std::string capitalise_words(std::string_view text) {
    std::string out;
    bool first = true;
    for (std::string_view word : str::split(text, " ")) {
        if (!first) out += ' ';
        first = false;
        if (word.empty()) continue;
        std::size_t first_end = 0;
        uni::next_char(word, first_end);
        out += uni::to_upper(word.substr(0, first_end));
        out += uni::to_lower(word.substr(first_end));
    }
    return out;
}

bool has_lowercase(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (uni::is_lowercase(uni::next_char(text, i))) return true;
    }
    return false;
}

// Sorts the lines into left and centred ones, then reads the centred ones by position. "The Sea",
// "by", "A. Writer" and "Draft 2" give the title, the author and the draft; left lines become the
// contact. A key for which no line is found is left as it was.
void read_title_page(pugi::xml_node final_draft, Metadata& metadata) {
    const pugi::xml_node page = final_draft.child("TitlePage");
    if (!page) return;
    std::vector<pugi::xml_node> paragraphs;
    collect_paragraphs(page, paragraphs);

    std::vector<TitleLine> lines;
    for (pugi::xml_node paragraph : paragraphs) {
        TitleLine line;
        for (const TextRun& r : paragraph_runs(paragraph, false)) {
            line.text += r.run.text;
            line.caps = line.caps || r.caps;
        }
        line.text = std::string(trim_white_space(line.text));
        line.left = attribute_of(paragraph, "Alignment") == "Left";
        // Blank lines go now, as the positions counted below don't allow for the empty lines that
        // write_title_page puts between the parts.
        if (!line.text.empty()) lines.push_back(std::move(line));
    }

    // Pointers and views into lines, which must not grow or change from here on.
    std::vector<const TitleLine*> centred;
    std::vector<std::string_view> contact;
    for (const TitleLine& line : lines) {
        if (line.left) {
            contact.push_back(line.text);
        } else {
            centred.push_back(&line);
        }
    }
    std::optional<std::size_t> by;
    for (std::size_t i = 0; i < centred.size(); ++i) {
        const std::string lower = uni::to_lower(centred[i]->text);
        if (lower == "by" || lower == "written by" || lower == "screenplay by") {
            by = i;
            break;
        }
    }
    const auto line_at = [&centred](std::size_t i) -> const TitleLine* {
        return i < centred.size() ? centred[i] : nullptr;
    };
    // With no byline the comparison is false and the first centred line is the title. When the
    // byline comes first, there is no title above it to take.
    const TitleLine* title = by == 0 ? nullptr : line_at(0);
    if (by) {
        if (const TitleLine* author = line_at(*by + 1)) metadata["author"] = author->text;
        if (const TitleLine* draft = line_at(*by + 2)) metadata["draft"] = draft->text;
    }
    if (title != nullptr) {
        // Becomes true when a centred line with the title's text has the AllCaps style. Then, or
        // when the title has any lower case, it is kept as it is; a plain "THE SEA" becomes "The
        // Sea".
        bool typed_in_caps = false;
        for (const TitleLine* line : centred) {
            typed_in_caps = typed_in_caps || (line->caps && line->text == title->text);
        }
        // A title typed in capitals without the style was meant as a title, not as shouting.
        metadata["title"] = typed_in_caps || has_lowercase(title->text)
                                ? title->text
                                : capitalise_words(title->text);
    }
    if (!contact.empty()) {
        std::string joined(contact.front());
        for (std::size_t i = 1; i < contact.size(); ++i) {
            joined += " / ";
            joined += contact[i];
        }
        metadata["contact"] = joined;
    }
}

}  // namespace

std::string export_fdx(const Document& document, const Preset& preset) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
        "<FinalDraft DocumentType=\"Script\" Template=\"No\" Version=\"5\">\n<Content>\n";
    const std::string* numbering = metadata_value(document.metadata, "scenenumbers");
    const bool numbered = numbering != nullptr && *numbering == "on";

    std::size_t count = document.paragraphs.size();
    // Drops empty paragraphs at the end. A scene break stops the count even though the loop below
    // writes nothing for it, so empty paragraphs before a closing break are kept.
    while (count > 0) {
        const Paragraph& last = document.paragraphs[count - 1];
        if (!last.runs.empty() || last.kind == K::SceneBreak) break;
        --count;
    }

    std::uint64_t scene = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const Paragraph& p = document.paragraphs[i];
        if (p.kind == K::SceneBreak) continue;
        std::string number;
        // A blank heading gets no number and uses none up, so the headings with text run 1, 2, 3
        // without a gap.
        if (numbered && p.kind == K::SceneHeading && !trim_white_space(p.text()).empty()) {
            number = fmt::format(" Number=\"{}\"", ++scene);
        }
        const ElementType type = element_type(p.kind);
        out += fmt::format("<Paragraph{} Type=\"{}\">", number, type.name);
        for (const Run& run : p.runs) {
            // Capitals come before escaping, or "&amp;" would turn into "&AMP;", which is not a
            // reference XML knows.
            const std::string text =
                escape_xml(type.upper_case ? uni::to_upper(run.text) : run.text);
            const std::string style = run_style(run, preset.screenplay);
            if (style.empty()) {
                out += fmt::format("<Text>{}</Text>", text);
            } else {
                out += fmt::format("<Text Style=\"{}\">{}</Text>", style, text);
            }
        }
        out += "</Paragraph>\n";
    }
    out += "</Content>\n";
    write_title_page(out, document.metadata);
    out += fmt::format(
        "<PageLayout BottomMargin=\"{}\" FooterMargin=\"36\" HeaderMargin=\"36\" "
        "TopMargin=\"{}\">\n<PageSize Height=\"{}\" Width=\"{}\"/>\n</PageLayout>\n"
        "<ElementSettings Type=\"General\"/>\n",
        whole_points(preset.margin_bottom), whole_points(preset.margin_top), inches(preset.height),
        inches(preset.width));
    write_element_settings(out, preset);
    out += "</FinalDraft>\n";
    return out;
}

// Refuses a text without the root tag. Past that check no error is returned, and a file the parser
// can make nothing of gives a document with no paragraphs and just the preset set.
std::expected<Document, std::string> import_fdx(std::string_view text) {
    if (text.find("<FinalDraft") == std::string_view::npos) {
        return std::unexpected(std::string(NOT_A_FDX));
    }
    // References are decoded here, one pass as the format's files expect; a file cut short or
    // broken is read as far as the parser went.
    pugi::xml_document xml;
    // Escapes are not among the flags, so references are decoded once and not twice.
    // Whitespace-only text is asked for because a run may be a single space between two styled
    // ones.
    xml.load_buffer(
        text.data(), text.size(),
        pugi::parse_cdata | pugi::parse_eol | pugi::parse_ws_pcdata | pugi::parse_wconv_attribute,
        pugi::encoding_utf8);
    const pugi::xml_node final_draft =
        xml.find_node([](pugi::xml_node n) { return named(n, "FinalDraft"); });

    Document document;
    if (final_draft) {
        // The script is the document's own Content; a title page has a Content of its own.
        const pugi::xml_node content = final_draft.child("Content");
        std::vector<pugi::xml_node> paragraphs;
        collect_paragraphs(content ? content : final_draft, paragraphs);
        for (pugi::xml_node element : paragraphs) {
            // The numbers themselves are not kept: one is enough to switch numbering on, and
            // export_fdx counts afresh from 1.
            if (const auto number = attribute_of(element, "Number"); number && !number->empty()) {
                document.metadata["scenenumbers"] = "on";
            }
            Paragraph p;
            p.kind = kind_of_type(attribute_of(element, "Type"));
            for (TextRun& r : paragraph_runs(element, true)) {
                // Empty runs go, but a paragraph left without runs stays in the document as an
                // empty one.
                if (!r.run.text.empty()) p.runs.push_back(std::move(r.run));
            }
            document.paragraphs.push_back(std::move(p));
        }
        read_title_page(final_draft, document.metadata);
    }
    document.metadata["preset"] = "bbc-screenplay";
    return document;
}

}  // namespace qw
