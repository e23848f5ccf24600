#include "qw/fdx.hpp"

#include <fmt/core.h>

#include <array>
#include <charconv>
#include <cstdint>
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

std::string inches(Length length) {
    return fmt::format("{:.2f}", static_cast<double>(length) / 72000.0);
}

Length whole_points(Length length) {
    return length / 1000;
}

const std::string* metadata_value(const Metadata& metadata, const char* key) {
    const auto it = metadata.find(key);
    return it == metadata.end() ? nullptr : &it->second;
}

bool present_and_not_blank(const std::string* value) {
    return value != nullptr && !trim_white_space(*value).empty();
}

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

bool ends_tag_name(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '/' || c == '>';
}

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
    if (name.starts_with('+')) name.remove_prefix(1);
    if (name.empty()) return std::nullopt;
    for (char c : name) {
        if (!is_ascii_digit(c, base == 16)) return std::nullopt;
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), value, base);
    if (error != std::errc{} || end != name.data() + name.size()) return std::nullopt;
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    std::string out;
    append_utf8(out, static_cast<char32_t>(value));
    return out;
}

void decode_references(std::string& out, std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t amp = text.find('&', at);
        if (amp == std::string_view::npos) break;
        out.append(text.substr(at, amp - at));
        const std::size_t semi = text.find(';', amp + 1);
        if (semi != std::string_view::npos && semi - amp - 1 <= 9) {
            if (auto decoded = decode_reference(text.substr(amp + 1, semi - amp - 1))) {
                out += *decoded;
                at = semi + 1;
                continue;
            }
        }
        out += '&';
        at = amp + 1;
    }
    out.append(text.substr(at));
}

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

// Every Text element of a paragraph's content; upper-cased under "AllCaps" in the script.
std::vector<TextRun> paragraph_runs(std::string_view content, bool upper_case_caps) {
    std::vector<TextRun> runs;
    std::size_t from = 0;
    while (auto text = find_element(content, "Text", from)) {
        from = text->end;
        const std::string_view style = attribute_value(text->attributes, "Style").value_or("");
        TextRun r;
        r.caps = style.find("AllCaps") != std::string_view::npos;
        r.run.bold = style.find("Bold") != std::string_view::npos;
        r.run.italic = style.find("Italic") != std::string_view::npos ||
                       style.find("Underline") != std::string_view::npos;
        r.run.text = element_text(text->content);
        if (upper_case_caps && r.caps) r.run.text = uni::to_upper(r.run.text);
        // An empty text gives no run, but its style still counts on the title page.
        runs.push_back(std::move(r));
    }
    return runs;
}

ParagraphKind kind_of_type(std::optional<std::string_view> type) {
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

// The content with every element of that name taken out, content and all.
std::string remove_elements(std::string_view text, std::string_view name) {
    std::string out;
    std::size_t at = 0;
    while (auto element = find_element(text, name, at)) {
        out.append(text.substr(at, element->start - at));
        at = element->end;
    }
    out.append(text.substr(at));
    return out;
}

bool only_white_space(std::string_view text) {
    return trim_white_space(text).empty();
}

// Both speakers of a dual dialogue become ordinary consecutive paragraphs, and the paragraph
// wrapping the block goes.
std::string unwrap_dual_dialogue(std::string_view text) {
    constexpr std::string_view open = "<DualDialogue";
    constexpr std::string_view close = "</DualDialogue>";
    std::string out;
    while (true) {
        const std::size_t at = text.find(open);
        if (at == std::string_view::npos) break;
        const std::string_view before = text.substr(0, at);
        bool wrapped = false;
        const std::size_t wrapper = before.rfind("<Paragraph");
        if (wrapper != std::string_view::npos) {
            const std::size_t gt = before.find('>', wrapper);
            wrapped = gt != std::string_view::npos && only_white_space(before.substr(gt + 1));
        }
        out.append(wrapped ? before.substr(0, wrapper) : before);
        text.remove_prefix(at);
        const std::size_t gt = text.find('>');
        text.remove_prefix(gt == std::string_view::npos ? text.size() : gt + 1);
        const std::size_t end = text.find(close);
        out.append(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + close.size());
        if (wrapped) {
            const std::string_view rest = uni::trim_start(text);
            if (rest.starts_with("</Paragraph>")) {
                text = rest.substr(std::string_view("</Paragraph>").size());
            }
        }
    }
    out.append(text);
    return out;
}

struct TitleLine {
    std::string text;
    bool left = false;
    bool caps = false;
};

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

void read_title_page(std::string_view text, Metadata& metadata) {
    const std::size_t open = text.find("<TitlePage>");
    if (open == std::string_view::npos) return;
    const std::size_t close = text.find("</TitlePage>", open);
    if (close == std::string_view::npos) return;
    const std::string_view page = text.substr(open, close - open);

    std::vector<TitleLine> lines;
    std::size_t from = 0;
    while (auto paragraph = find_element(page, "Paragraph", from)) {
        from = paragraph->end;
        TitleLine line;
        for (const TextRun& r : paragraph_runs(paragraph->content, false)) {
            line.text += r.run.text;
            line.caps = line.caps || r.caps;
        }
        line.text = std::string(trim_white_space(line.text));
        line.left = attribute_value(paragraph->attributes, "Alignment") == "Left";
        if (!line.text.empty()) lines.push_back(std::move(line));
    }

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
    const TitleLine* title = by == 0 ? nullptr : line_at(0);
    if (by) {
        if (const TitleLine* author = line_at(*by + 1)) metadata["author"] = author->text;
        if (const TitleLine* draft = line_at(*by + 2)) metadata["draft"] = draft->text;
    }
    if (title != nullptr) {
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
        if (numbered && p.kind == K::SceneHeading && !trim_white_space(p.text()).empty()) {
            number = fmt::format(" Number=\"{}\"", ++scene);
        }
        const ElementType type = element_type(p.kind);
        out += fmt::format("<Paragraph{} Type=\"{}\">", number, type.name);
        for (const Run& run : p.runs) {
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

std::optional<FdxElement> find_element(std::string_view text, std::string_view name,
                                       std::size_t from) {
    const std::string open = "<" + std::string(name);
    std::size_t at = from;
    while (true) {
        const std::size_t hit = text.find(open, at);
        if (hit == std::string_view::npos) return std::nullopt;
        const std::size_t after_name = hit + open.size();
        if (after_name < text.size() && ends_tag_name(text[after_name])) {
            const std::size_t gt = text.find('>', after_name);
            if (gt == std::string_view::npos) return std::nullopt;
            FdxElement element;
            element.start = hit;
            element.attributes = text.substr(after_name, gt - after_name);
            if (uni::trim_end(element.attributes).ends_with('/')) {
                element.end = gt + 1;
                return element;
            }
            const std::string close = "</" + std::string(name) + ">";
            const std::size_t end = text.find(close, gt + 1);
            if (end == std::string_view::npos) {
                element.content = text.substr(gt + 1);
                element.end = text.size();
            } else {
                element.content = text.substr(gt + 1, end - gt - 1);
                element.end = end + close.size();
            }
            return element;
        }
        at = after_name;
    }
}

std::optional<std::string_view> attribute_value(std::string_view attributes,
                                                std::string_view name) {
    const std::string key = std::string(name) + "=\"";
    std::size_t at = 0;
    while (true) {
        const std::size_t hit = attributes.find(key, at);
        if (hit == std::string_view::npos) return std::nullopt;
        const bool at_start = hit == 0;
        bool after_space = false;
        if (!at_start) {
            // The character before may be a multi-byte white space.
            std::size_t before = prev_char_boundary(attributes, hit);
            after_space = is_white_space(uni::next_char(attributes, before));
        }
        if (at_start || after_space) {
            const std::size_t value_start = hit + key.size();
            const std::size_t quote = attributes.find('"', value_start);
            return attributes.substr(value_start, quote == std::string_view::npos
                                                      ? std::string_view::npos
                                                      : quote - value_start);
        }
        at = hit + 1;
    }
}

std::string element_text(std::string_view content) {
    constexpr std::string_view cdata_open = "<![CDATA[";
    constexpr std::string_view cdata_close = "]]>";
    std::string decoded;
    while (true) {
        const std::size_t open = content.find(cdata_open);
        decode_references(decoded, content.substr(0, open));
        if (open == std::string_view::npos) break;
        content.remove_prefix(open + cdata_open.size());
        const std::size_t close = content.find(cdata_close);
        decoded.append(content.substr(0, close));
        if (close == std::string_view::npos) break;
        content.remove_prefix(close + cdata_close.size());
    }
    return fold_line_breaks(decoded);
}

std::expected<Document, std::string> import_fdx(std::string_view text) {
    if (text.find("<FinalDraft") == std::string_view::npos) {
        return std::unexpected(std::string(NOT_A_FDX));
    }
    std::string_view content = text;
    if (const std::size_t open = text.find("<Content>"); open != std::string_view::npos) {
        const std::size_t start = open + std::string_view("<Content>").size();
        if (const std::size_t close = text.find("</Content>", start);
            close != std::string_view::npos) {
            content = text.substr(start, close - start);
        }
    }
    // Notes go, and so do scene properties: a synopsis inside them holds a Paragraph of its own,
    // whose closing tag would otherwise end the scene heading around it.
    const std::string script = unwrap_dual_dialogue(remove_elements(
        remove_elements(remove_elements(content, "ScriptNotes"), "ScriptNote"), "SceneProperties"));

    Document document;
    std::size_t from = 0;
    while (auto element = find_element(script, "Paragraph", from)) {
        from = element->end;
        if (const auto number = attribute_value(element->attributes, "Number");
            number && !number->empty()) {
            document.metadata["scenenumbers"] = "on";
        }
        Paragraph p;
        p.kind = kind_of_type(attribute_value(element->attributes, "Type"));
        for (TextRun& r : paragraph_runs(element->content, true)) {
            if (!r.run.text.empty()) p.runs.push_back(std::move(r.run));
        }
        document.paragraphs.push_back(std::move(p));
    }
    read_title_page(text, document.metadata);
    document.metadata["preset"] = "bbc-screenplay";
    return document;
}

}  // namespace qw
