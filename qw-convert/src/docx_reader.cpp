#include "qw/docx_reader.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <charconv>
#include <set>

#include "docx_xml.hpp"
#include "qw/docx.hpp"
#include "qw/headings.hpp"
#include "qw/preset.hpp"
#include "qw/text_format.hpp"
#include "qw/xml_text.hpp"
#include "strings.hpp"
#include "unicode.hpp"
#include "xml_walk.hpp"
#include "zip.hpp"

namespace qw {

namespace {

// The most elements one part may hold. Each costs the reader some hundred bytes and some time
// whatever it holds, so a small package of huge parts could otherwise take gigabytes: a piece of
// the largest size, richly marked up, holds well under this.
constexpr std::uint64_t MAX_PART_ELEMENTS = 1'000'000;

// The elements of a part, counted on its text: at least as many as the parser would make.
std::uint64_t element_count(std::string_view xml) {
    std::uint64_t count = 0;
    for (std::size_t at = xml.find('<'); at != std::string_view::npos; at = xml.find('<', at + 1)) {
        const char next = at + 1 < xml.size() ? xml[at + 1] : '/';
        if (next != '/' && next != '!' && next != '?') ++count;
    }
    return count;
}

// The parts of one package, read by name, with what went wrong on the way.
struct Package {
    zip* archive;
    bool too_big = false;    // a part past the entry cap
    bool encrypted = false;  // a part locked with a password
    bool too_many = false;   // a part of more elements than a piece may take

    // The part's text, from UTF-8 or from UTF-16 with its byte-order mark; none when it is
    // missing, over-size, locked, unreadable or not text.
    std::optional<std::string> text(const std::string& name) {
        // Every element opens with a "<" and has at most one end tag: past twice the bound the
        // part is refused before the rest of it is even inflated.
        auto bytes = read_zip_entry(archive, name, MAX_ENTRY_BYTES, 2 * MAX_PART_ELEMENTS);
        if (!bytes) {
            too_big = too_big || bytes.error() == EntryFault::TooLarge;
            encrypted = encrypted || bytes.error() == EntryFault::Encrypted;
            too_many = too_many || bytes.error() == EntryFault::TooMuchMarkup;
            return std::nullopt;
        }
        std::string out;
        const std::string_view b = *bytes;
        if (b.starts_with("\xFF\xFE") || b.starts_with("\xFE\xFF")) {
            if (!utf16_is_well_formed(b)) return std::nullopt;
            out = decode_text(b);
        } else if (uni::is_valid_utf8(b)) {
            out = std::move(*bytes);
        } else {
            return std::nullopt;
        }
        if (element_count(out) > MAX_PART_ELEMENTS) {
            too_many = true;
            return std::nullopt;
        }
        return out;
    }
};

// The body's paragraph elements, counted on the text: at least as many as the paragraphs read.
std::uint64_t paragraph_elements(std::string_view xml) {
    std::uint64_t count = 0;
    for (std::size_t at = xml.find("<w:p"); at != std::string_view::npos;
         at = xml.find("<w:p", at + 4)) {
        const std::size_t next = at + 4;
        if (next < xml.size() && (xml[next] == '>' || xml[next] == ' ' || xml[next] == '/' ||
                                  xml[next] == '\t' || xml[next] == '\n' || xml[next] == '\r'))
            ++count;
    }
    return count;
}

// A part name as the package holds it: relative to `folder` unless it starts at the root, with
// "." and ".." steps taken.
std::string part_name(std::string_view folder, std::string_view target) {
    std::string joined = target.starts_with('/') ? std::string(target.substr(1))
                                                 : std::string(folder) + std::string(target);
    std::vector<std::string_view> steps;
    for (std::string_view step : str::split(joined, "/")) {
        if (step.empty() || step == ".") continue;
        if (step == "..") {
            if (!steps.empty()) steps.pop_back();
            continue;
        }
        steps.push_back(step);
    }
    std::string out;
    for (std::string_view step : steps) {
        if (!out.empty()) out += '/';
        out.append(step);
    }
    return out;
}

// The parts a part's relationships name, by the last word of their type ("officeDocument",
// "styles", ...). The relationships of "word/document.xml" are "word/_rels/document.xml.rels".
std::map<std::string, std::string> related_parts(Package& package, std::string_view part) {
    const std::size_t slash = part.rfind('/');
    const std::string folder(slash == std::string_view::npos ? "" : part.substr(0, slash + 1));
    const std::string file(slash == std::string_view::npos ? part : part.substr(slash + 1));
    std::map<std::string, std::string> out;
    const auto rels = package.text(folder + "_rels/" + file + ".rels");
    if (!rels) return out;
    const XmlWalk walk = XmlWalk::parse(*rels);
    walk.walk([&](const XmlEvent& e) {
        if (!e.opens("Relationship") || e.attribute("TargetMode") == "External") return true;
        const auto type = e.attribute("Type");
        const auto target = e.attribute("Target");
        if (!type || !target) return true;
        const std::string kind = type->substr(type->rfind('/') + 1);
        out.emplace(kind, part_name(folder, *target));  // the first of a type counts
        return true;
    });
    return out;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The on/off value of a toggle property such as <w:b/> or <w:b w:val="0"/>.
bool toggle_value(const XmlEvent& element) {
    const auto value = element.attribute("w:val");
    if (!value) return true;
    const std::string v = ascii_lower(*value);
    return !(v == "0" || v == "off" || v == "none" || v == "false");
}

std::optional<std::uint8_t> outline_value(const XmlEvent& element) {
    const auto value = element.attribute("w:val");
    return value ? parse_u8(*value) : std::nullopt;
}

// The runs of paragraphs whose mark was deleted, moved away or hidden: Word shows them as the
// start of the paragraph after.
struct PendingJoin {
    std::vector<Run> runs;
};

struct PendingDropCap {
    std::vector<Run> runs;
    std::string style_name;
    std::optional<std::uint8_t> outline_level;
    bool style_italic = false;
};

// Where the reader stands in the paragraph it is reading.
struct ParagraphState {
    bool in_paragraph = false;
    bool in_run = false;
    bool in_text = false;
    bool in_run_properties = false;
    bool in_paragraph_properties = false;
    bool capitals = false;
    bool hidden = false;
    bool bold = false, italic = false, underline = false;

    std::string style_name;
    bool style_bold = false, style_italic = false, style_underline = false, style_hidden = false;
    std::optional<std::uint8_t> outline_level;
    bool drop_cap = false;
    bool mark_gone = false;  // the paragraph mark is deleted, moved away or hidden
    bool rule = false;
    std::vector<Run> runs;
    std::optional<PendingDropCap> pending;
    std::optional<PendingJoin> join;
};

struct BodyReader : ParagraphState {
    const WordStyles& styles;
    const NoteTexts& footnotes;
    const NoteTexts& endnotes;

    BodyReader(const WordStyles& s, const NoteTexts& f, const NoteTexts& e)
        : styles(s), footnotes(f), endnotes(e) {}

    int deleted_depth = 0;
    // Text moved away stands where it went as well: between the marks of a move's source, and
    // inside w:moveFrom, nothing is read.
    std::set<std::string> moved_from_ranges;
    // The fields open around the current place, each with whether its result has begun: only
    // the result of the outermost is shown, so a field inside another's instructions adds none.
    std::vector<bool> fields;
    std::vector<WordParagraph> paragraphs;

    bool live() const {
        return deleted_depth == 0 && moved_from_ranges.empty() &&
               std::all_of(fields.begin(), fields.end(), [](bool result) { return result; });
    }

    // A text box stands inside a run of the paragraph that holds it: that paragraph waits here
    // while the box's own paragraphs are read, which come in after it.
    std::vector<ParagraphState> around_boxes;
    std::vector<WordParagraph> boxed;
    // For each drawing given in two forms, whether its first form was read; the other form then
    // holds the same text again.
    std::vector<bool> choice_read;
    int skipped_depth = 0;

    std::vector<WordParagraph>& finished() { return around_boxes.empty() ? paragraphs : boxed; }

    void finish(WordParagraph paragraph) {
        finished().push_back(std::move(paragraph));
        if (around_boxes.empty()) {
            for (WordParagraph& b : boxed) paragraphs.push_back(std::move(b));
            boxed.clear();
        }
    }

    void push(std::string_view text) {
        if (hidden) return;
        if (capitals) {
            push_run(runs, uni::to_upper(text), bold, italic, underline);
        } else {
            push_run(runs, text, bold, italic, underline);
        }
    }

    void flush_pending() {
        // A frame with nothing after it still holds the writer's text: keep it as a paragraph.
        if (pending && !pending->runs.empty()) {
            finish(WordParagraph{pending->style_name, std::move(pending->runs),
                                 pending->outline_level, pending->style_italic});
        }
        pending.reset();
    }

    // Text whose paragraph mark went, with no paragraph after it, is kept as a paragraph.
    void flush_join() {
        if (join && !join->runs.empty()) {
            finish(WordParagraph{style_name, std::move(join->runs), outline_level, style_italic});
        }
        join.reset();
    }

    void end_paragraph() {
        in_paragraph = false;
        if (join) {
            std::vector<Run> joined = std::move(join->runs);
            for (const Run& r : runs) push_run(joined, r.text, r.bold, r.italic, r.underline);
            runs = std::move(joined);
            join.reset();
        }
        if (mark_gone && !drop_cap) {
            join = PendingJoin{std::move(runs)};
            runs.clear();
            return;
        }
        if (drop_cap) {
            flush_pending();
            pending = PendingDropCap{std::move(runs), style_name, outline_level, style_italic};
            runs.clear();
            return;
        }
        if (pending) {
            std::vector<Run> joined;
            for (const Run& r : pending->runs) push_run(joined, r.text, false, false, false);
            for (const Run& r : runs) push_run(joined, r.text, r.bold, r.italic, r.underline);
            runs = std::move(joined);
            pending.reset();
        }
        finish(WordParagraph{style_name, std::move(runs), outline_level, style_italic, rule});
        runs.clear();
    }

    // True when the event belongs to a drawing's second form after its first was read: only a
    // horizontal line there is kept, as it always was.
    bool skipped(const XmlEvent& e) {
        if (skipped_depth == 0) {
            if (e.type != XmlEventType::Start || e.name != "mc:Fallback" || choice_read.empty() ||
                !choice_read.back()) {
                return false;
            }
            skipped_depth = 1;
            return true;
        }
        if (e.type == XmlEventType::Start) ++skipped_depth;
        if (e.type == XmlEventType::End) --skipped_depth;
        if (e.name == "v:rect" && e.type != XmlEventType::End) horizontal_line(e);
        return true;
    }

    void horizontal_line(const XmlEvent& e) {
        // A scene break drawn as a horizontal line; a rectangle without the mark is a box.
        const auto hr = e.attribute("o:hr");
        if (in_paragraph && deleted_depth == 0 && hr && (*hr == "t" || *hr == "true")) {
            rule = true;
        }
    }

    // The drawing's own elements that decide which text is read.
    bool drawing(const XmlEvent& e) {
        const std::string_view n = e.name;
        if (e.type == XmlEventType::Start) {
            if (n == "mc:AlternateContent") {
                choice_read.push_back(false);
            } else if (n == "mc:Choice" && !choice_read.empty()) {
                choice_read.back() = true;
            } else if (n == "w:txbxContent") {
                around_boxes.push_back(std::move(static_cast<ParagraphState&>(*this)));
                static_cast<ParagraphState&>(*this) = ParagraphState{};
            } else {
                return false;
            }
            return true;
        }
        if (e.type == XmlEventType::End) {
            if (n == "mc:AlternateContent" && !choice_read.empty()) {
                choice_read.pop_back();
            } else if (n == "w:txbxContent" && !around_boxes.empty()) {
                flush_pending();
                static_cast<ParagraphState&>(*this) = std::move(around_boxes.back());
                around_boxes.pop_back();
            } else {
                return false;
            }
            return true;
        }
        return false;
    }

    void note_reference(const XmlEvent& e, const NoteTexts& notes, std::string_view label) {
        const auto id = e.attribute("w:id");
        if (!id) return;
        const auto it = notes.find(*id);
        if (it == notes.end() || it->second.empty()) return;
        push_run(runs, fmt::format(" [{}: {}]", label, it->second), false, false, false);
    }

    void on(const XmlEvent& e) {
        if (skipped(e) || drawing(e)) return;
        const bool live = this->live();
        switch (e.type) {
            case XmlEventType::Text:
                if (in_text) push(e.text);
                return;
            case XmlEventType::Reference:
                if (in_text) push(resolve_entity(e.name));
                return;
            case XmlEventType::End:
                if (e.name == "w:p") {
                    end_paragraph();
                } else if (e.name == "w:r") {
                    in_run = false;
                } else if (e.name == "w:rPr") {
                    in_run_properties = false;
                } else if (e.name == "w:pPr") {
                    in_paragraph_properties = false;
                } else if (e.name == "w:t") {
                    in_text = false;
                } else if (e.name == "w:del" || e.name == "w:delText" || e.name == "w:moveFrom") {
                    deleted_depth = std::max(0, deleted_depth - 1);
                }
                return;
            case XmlEventType::Start:
                if (e.name == "w:p") {
                    style_name.clear();
                    runs.clear();
                    style_bold = style_italic = style_underline = style_hidden = false;
                    outline_level.reset();
                    drop_cap = false;
                    mark_gone = false;
                    rule = false;
                    in_paragraph = true;
                    return;
                }
                if (e.name == "w:r") {
                    in_run = true;
                    capitals = false;
                    hidden = style_hidden;
                    bold = style_bold;
                    italic = style_italic;
                    underline = style_underline;
                    return;
                }
                if (e.name == "w:rPr") {
                    in_run_properties = true;
                    return;
                }
                if (e.name == "w:pPr") {
                    in_paragraph_properties = true;
                    return;
                }
                if (e.name == "w:t") {
                    if (live) in_text = true;
                    return;
                }
                if ((e.name == "w:del" || e.name == "w:moveFrom") && in_paragraph_properties &&
                    in_run_properties) {
                    break;  // the paragraph mark's own, below
                }
                if (e.name == "w:del" || e.name == "w:delText" || e.name == "w:moveFrom") {
                    ++deleted_depth;
                    return;
                }
                break;
            case XmlEventType::Empty:
                break;
        }
        // Start or empty elements whose meaning does not depend on having content.
        const std::string_view n = e.name;
        if (in_paragraph_properties && in_run_properties &&
            (n == "w:del" || n == "w:moveFrom" || (n == "w:vanish" && toggle_value(e)))) {
            mark_gone = true;
        } else if (n == "w:moveFromRangeStart") {
            if (const auto id = e.attribute("w:id")) moved_from_ranges.insert(*id);
        } else if (n == "w:moveFromRangeEnd") {
            if (const auto id = e.attribute("w:id")) moved_from_ranges.erase(*id);
        } else if (n == "w:fldChar") {
            const std::string type = e.attribute("w:fldCharType").value_or("");
            if (type == "begin") {
                fields.push_back(false);
            } else if (type == "separate" && !fields.empty()) {
                fields.back() = true;
            } else if (type == "end" && !fields.empty()) {
                fields.pop_back();
            }
        } else if (in_run_properties && in_run && (n == "w:vanish" || n == "w:specVanish")) {
            hidden = toggle_value(e);
        } else if (in_run_properties && (n == "w:b" || n == "w:i" || n == "w:u" || n == "w:caps")) {
            const bool on = toggle_value(e);
            if (n == "w:b") bold = on;
            if (n == "w:i") italic = on;
            if (n == "w:u") underline = on;
            if (n == "w:caps") capitals = on;
        } else if (in_run_properties && n == "w:rStyle") {
            const ResolvedStyle s = resolve_style(styles, e.attribute("w:val").value_or(""));
            bold = bold || s.bold;
            italic = italic || s.italic;
            underline = underline || s.underline;
            // What the program added to the paragraph is added again, not read as text.
            hidden = hidden || s.hidden || s.name == uni::to_lower(docx::ADDED_TEXT_STYLE_NAME);
        } else if (in_paragraph && n == "w:pStyle") {
            const std::string id = e.attribute("w:val").value_or("");
            const ResolvedStyle s = resolve_style(styles, id);
            style_bold = s.bold;
            style_italic = s.italic;
            style_underline = s.underline;
            style_hidden = s.hidden;
            if (!outline_level) outline_level = s.outline_level;
            style_name = s.name.empty() ? uni::to_lower(id) : s.name;
        } else if (in_paragraph && n == "w:outlineLvl") {
            outline_level = outline_value(e);
        } else if (in_paragraph && n == "w:framePr") {
            const auto value = e.attribute("w:dropCap");
            drop_cap = value && *value != "none";
        } else if (hidden && in_run && !in_run_properties) {
            // Hidden text is not shown, nor are its breaks.
        } else if ((n == "w:br" || n == "w:cr") && in_paragraph && !in_run_properties && live) {
            push_run(runs, " ", bold, italic, underline);
        } else if (n == "w:tab" && in_paragraph && in_run && !in_run_properties && live) {
            push_run(runs, " ", bold, italic, underline);
        } else if (n == "w:noBreakHyphen" && live) {
            push_run(runs, "-", bold, italic, underline);
        } else if (n == "v:rect") {
            horizontal_line(e);
        } else if (n == "w:footnoteReference" && in_paragraph && live) {
            note_reference(e, footnotes, "Footnote");
        } else if (n == "w:endnoteReference" && in_paragraph && live) {
            note_reference(e, endnotes, "Endnote");
        }
    }
};

// The text after the first "<{tag}>" up to the next "<"; none when the tag is missing.
std::optional<std::string_view> text_after(std::string_view part, std::string_view open_tag,
                                           std::size_t from = 0) {
    const std::size_t at = part.find(open_tag, from);
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view rest = part.substr(at + open_tag.size());
    return rest.substr(0, rest.find('<'));
}

void read_core_properties(std::string_view core, Metadata& metadata) {
    const std::pair<std::string_view, const char*> fields[] = {{"<dc:title>", "title"},
                                                               {"<dc:creator>", "author"}};
    for (const auto& [tag, key] : fields) {
        const auto text = text_after(core, tag);
        if (text && !trim_white_space(*text).empty()) metadata[key] = unescape_xml(*text);
    }
    if (const auto category = text_after(core, "<cp:category>")) {
        const std::string_view id = trim_white_space(*category);
        if (Preset::by_name(id)) metadata["preset"] = std::string(id);
    }
}

void read_custom_properties(std::string_view custom, Metadata& metadata) {
    const std::pair<const char*, std::string_view> fields[] = {{"contact", "Contact"},
                                                               {"draft", "Draft"}};
    for (const auto& [key, property] : fields) {
        const std::string marker = fmt::format("name=\"{}\">", property);
        const std::size_t at = custom.find(marker);
        if (at == std::string_view::npos) continue;
        std::string_view rest = custom.substr(at + marker.size());
        rest = rest.substr(0, rest.find(marker));
        const auto text = text_after(rest, "<vt:lpwstr>");
        if (text && !trim_white_space(*text).empty()) metadata[key] = unescape_xml(*text);
    }
}

bool is_screenplay_kind(ParagraphKind kind) {
    return kind >= ParagraphKind::SceneHeading && kind <= ParagraphKind::Transition;
}

bool is_plain_style_name(std::string_view name) {
    return name.empty() || name == "normal" || name == "plain text" || name == "firstparagraph" ||
           name == "first paragraph" || name.starts_with("body text");
}

bool is_short_bold_line(const WordParagraph& p, std::string_view trimmed) {
    if (trimmed.empty() || trimmed.size() > 80) return false;
    if (uni::split_white_space(trimmed).size() > 10) return false;
    const char last = trimmed.back();
    if (last == ',' || last == '.' || last == ':' || last == ';') return false;
    return std::all_of(p.runs.begin(), p.runs.end(),
                       [](const Run& r) { return r.bold || trim_white_space(r.text).empty(); });
}

std::optional<ParagraphKind> kind_by_style_name(std::string_view name, bool article) {
    for (const KindStyle& row : KIND_STYLES) {
        if (row.group == KindStyleGroup::Article) continue;
        if (uni::to_lower(row.style_name) == name) return row.kind;
    }
    if (article) {
        for (const KindStyle& row : KIND_STYLES) {
            if (row.group == KindStyleGroup::Article && uni::to_lower(row.style_name) == name) {
                return row.kind;
            }
        }
    }
    return std::nullopt;
}

std::string paragraph_text(const std::vector<Run>& runs) {
    std::string text;
    for (const Run& r : runs) text += r.text;
    return text;
}

// `own`: the program wrote the file, and set its headings as headings, so a short bold line
// is no chapter heading but the writer's own bold.
Document decide_kinds(std::vector<WordParagraph> paragraphs, Metadata metadata, bool own) {
    const auto has_name = [&](std::initializer_list<std::string_view> names) {
        return std::any_of(paragraphs.begin(), paragraphs.end(), [&](const WordParagraph& p) {
            return std::find(names.begin(), names.end(), p.style_name) != names.end();
        });
    };
    const bool article = has_name({"subtitle", "byline", "crosshead"});
    if (!article) {
        const auto title =
            std::find_if(paragraphs.begin(), paragraphs.end(), [](const WordParagraph& p) {
                return p.style_name == "title" &&
                       std::any_of(p.runs.begin(), p.runs.end(),
                                   [](const Run& r) { return !trim_white_space(r.text).empty(); });
            });
        if (title != paragraphs.end()) {
            std::string joined;
            for (const Run& r : title->runs) joined += r.text;
            std::string words;
            for (std::string_view w : uni::split_white_space(joined)) {
                if (!words.empty()) words += ' ';
                words.append(w);
            }
            metadata["title"] = words;
            paragraphs.erase(title);
        }
    }
    const bool screenplay =
        has_name({"scene heading", "character", "parenthetical", "dialogue", "transition"});
    const auto preset = metadata.find("preset");
    const bool poetry = preset != metadata.end() && preset->second == "poetry";

    std::set<std::uint8_t> levels;
    for (const WordParagraph& p : paragraphs) {
        if (auto level = heading_level(article, screenplay, p.outline_level, p.style_name)) {
            levels.insert(*level);
        }
    }

    Document document;
    for (WordParagraph& p : paragraphs) {
        if (p.style_name == "titlepage" || p.style_name == "title page") continue;
        const std::string text = paragraph_text(p.runs);
        const std::string_view trimmed = trim_white_space(text);
        // Scene breaks drawn as a line, whether by a style or by a shape, are no empty paragraphs.
        if (trimmed.empty() && (p.rule || p.style_name == "horizontal line")) {
            document.paragraphs.push_back(Paragraph{ParagraphKind::SceneBreak, {}});
            continue;
        }
        const auto level = heading_level(article, screenplay, p.outline_level, p.style_name);
        if (trimmed.empty() && !level && !screenplay && !poetry) continue;
        const bool short_bold = !own && !article && !screenplay &&
                                is_plain_style_name(p.style_name) && is_short_bold_line(p, trimmed);

        ParagraphKind kind = ParagraphKind::Body;
        bool no_runs = false;
        if (level) {
            kind = levels.size() >= 2 && *level == *levels.begin() ? ParagraphKind::Part
                                                                   : ParagraphKind::Chapter;
        } else if (short_bold) {
            kind = ParagraphKind::Chapter;
        } else if (!trimmed.empty() && is_scene_break_line(trimmed)) {
            kind = ParagraphKind::SceneBreak;
            no_runs = true;
        } else if (auto by_name = kind_by_style_name(p.style_name, article)) {
            kind = *by_name;
        } else if (p.style_name.find("quote") != std::string::npos ||
                   p.style_name == "block text") {
            kind = ParagraphKind::BlockQuote;
        } else if (p.style_name.find("epigraph") != std::string::npos) {
            kind = ParagraphKind::Epigraph;
        }

        Paragraph out{kind, {}};
        if (no_runs) {
            // A scene break carries no text of its own.
        } else if (kind == ParagraphKind::Part || kind == ParagraphKind::Chapter ||
                   kind == ParagraphKind::Headline || kind == ParagraphKind::Byline) {
            out = Paragraph::make(kind, trimmed);
        } else {
            out.runs = std::move(p.runs);
            for (Run& r : out.runs) {
                if (kind == ParagraphKind::SceneHeading || kind == ParagraphKind::Crosshead) {
                    r.bold = false;
                } else if (kind == ParagraphKind::Standfirst || kind == ParagraphKind::PullQuote) {
                    r.italic = !r.italic;
                } else if ((kind == ParagraphKind::Epigraph || kind == ParagraphKind::Dedication) &&
                           p.style_italic) {
                    r.italic = !r.italic;
                }
            }
            out.normalize_runs();
        }
        document.paragraphs.push_back(std::move(out));
    }

    if (article && !metadata.contains("preset")) metadata["preset"] = "article";
    if (screenplay && !metadata.contains("preset")) metadata["preset"] = "bbc-screenplay";
    const bool screenplay_kinds =
        std::any_of(document.paragraphs.begin(), document.paragraphs.end(),
                    [](const Paragraph& p) { return is_screenplay_kind(p.kind); });
    if (screenplay_kinds) {
        // Screenplays underline what prose sets in italic.
        for (Paragraph& p : document.paragraphs) {
            for (Run& r : p.runs) {
                if (r.underline) {
                    r.italic = true;
                    r.underline = false;
                }
            }
            p.normalize_runs();
        }
    }
    document.metadata = std::move(metadata);
    return document;
}

}  // namespace

std::optional<std::uint8_t> parse_u8(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

void push_run(std::vector<Run>& runs, std::string_view text, bool bold, bool italic,
              bool underline) {
    if (text.empty()) return;
    if (!runs.empty() && runs.back().bold == bold && runs.back().italic == italic &&
        runs.back().underline == underline) {
        runs.back().text.append(text);
        return;
    }
    runs.push_back(Run{std::string(text), bold, italic, underline});
}

WordStyles read_styles(std::string_view styles_xml) {
    WordStyles styles;
    const XmlWalk walk = XmlWalk::parse(styles_xml);
    std::optional<std::pair<std::optional<std::string>, WordStyle>> current;
    bool in_run_properties = false;
    walk.walk([&](const XmlEvent& e) {
        if (e.opens("w:style")) {
            current.emplace(e.attribute("w:styleId"), WordStyle{});
        } else if (e.ends("w:style")) {
            if (current && current->first) styles[*current->first] = std::move(current->second);
            current.reset();
        } else if (e.starts("w:rPr") || e.opens("w:rPr")) {
            in_run_properties = true;
        } else if (e.ends("w:rPr")) {
            in_run_properties = false;
        } else if (current) {
            WordStyle& s = current->second;
            if (e.opens("w:name")) {
                s.name = uni::to_lower(e.attribute("w:val").value_or(""));
            } else if (e.opens("w:basedOn")) {
                s.based_on = e.attribute("w:val");
                if (!s.based_on) s.based_on = std::string();
            } else if (e.opens("w:outlineLvl")) {
                s.outline_level = outline_value(e);
            } else if (in_run_properties && e.opens("w:b")) {
                s.bold = toggle_value(e);
            } else if (in_run_properties && e.opens("w:i")) {
                s.italic = toggle_value(e);
            } else if (in_run_properties && e.opens("w:u")) {
                s.underline = toggle_value(e);
            } else if (in_run_properties && e.opens("w:vanish")) {
                s.hidden = toggle_value(e);
            }
        }
        return true;
    });
    return styles;
}

ResolvedStyle resolve_style(const WordStyles& styles, std::string_view style_id) {
    ResolvedStyle out;
    std::string id(style_id);
    // Ten look-ups bound a chain of based-on links that loops.
    for (int step = 0; step < 10; ++step) {
        const auto it = styles.find(id);
        if (it == styles.end()) break;
        const WordStyle& s = it->second;
        if (out.name.empty()) out.name = s.name;
        if (!out.outline_level) out.outline_level = s.outline_level;
        out.bold = out.bold || s.bold;
        out.italic = out.italic || s.italic;
        out.underline = out.underline || s.underline;
        out.hidden = out.hidden || s.hidden;
        if (!s.based_on) break;
        id = *s.based_on;
    }
    return out;
}

NoteTexts read_notes(std::string_view notes_xml, std::string_view note_element) {
    NoteTexts notes;
    const XmlWalk walk = XmlWalk::parse(notes_xml);
    std::optional<std::pair<std::string, std::string>> current;
    bool in_text = false;
    int deleted_depth = 0;
    walk.walk([&](const XmlEvent& e) {
        if (e.opens(note_element)) {
            current.reset();
            const auto id = e.attribute("w:id");
            if (id && !e.attribute("w:type")) current.emplace(*id, std::string());
        } else if (e.ends(note_element)) {
            if (current) notes[current->first] = std::string(trim_white_space(current->second));
            current.reset();
        } else if (e.opens("w:t")) {
            if (deleted_depth == 0) in_text = true;
        } else if (e.ends("w:t")) {
            in_text = false;
        } else if (e.starts("w:del")) {
            // Only a w:del with content holds deleted text; an empty one marks a deleted
            // paragraph mark and has no end tag to undo it.
            ++deleted_depth;
        } else if (e.ends("w:del")) {
            deleted_depth = std::max(0, deleted_depth - 1);
        } else if (e.opens("w:p") || e.opens("w:br") || e.opens("w:tab")) {
            if (current && !current->second.empty() && !current->second.ends_with(' ')) {
                current->second += ' ';
            }
        } else if (e.type == XmlEventType::Text && in_text && current) {
            current->second.append(e.text);
        } else if (e.type == XmlEventType::Reference && in_text && current) {
            current->second += resolve_entity(e.name);
        }
        return true;
    });
    return notes;
}

std::optional<std::uint8_t> heading_level(bool article, bool screenplay,
                                          std::optional<std::uint8_t> outline_level,
                                          std::string_view name) {
    if (article && (name == "title" || name == "subtitle" || name == "byline" ||
                    name == "crosshead" || name == "intense quote")) {
        return std::nullopt;
    }
    if (screenplay && (name == "scene heading" || name == "action" || name == "character" ||
                       name == "parenthetical" || name == "dialogue" || name == "transition")) {
        return std::nullopt;
    }
    if (outline_level) {
        if (*outline_level < 3) return outline_level;
        return std::nullopt;
    }
    if (name.starts_with("heading ")) {
        if (const auto n = parse_u8(name.substr(8))) {
            const std::uint8_t level = *n == 0 ? 0 : static_cast<std::uint8_t>(*n - 1);
            if (level < 3) return level;
        }
        return std::nullopt;
    }
    if (name == "title") return std::uint8_t{0};
    return std::nullopt;
}

std::expected<Document, std::string> import_docx(std::string_view bytes) {
    auto archive = open_zip(bytes);
    if (!archive) return std::unexpected(std::string(NOT_A_DOCX));
    Package package{archive->get()};

    // The main part is the one the package's relationships name, wherever it is kept; its own
    // relationships name its styles and notes.
    const auto package_parts = related_parts(package, "");
    const auto main = package_parts.find("officeDocument");
    const std::string main_name = main != package_parts.end() ? main->second : "word/document.xml";
    const auto document_xml = package.text(main_name);
    if (package.encrypted) return std::unexpected(std::string(DOCX_PROTECTED));
    if (package.too_big) return std::unexpected(std::string(DOCX_PART_TOO_BIG));
    if (package.too_many) return std::unexpected(std::string(too_many_paragraphs));
    if (!document_xml) return std::unexpected(std::string(NOT_A_DOCX));
    const auto main_parts = related_parts(package, main_name);
    const auto related = [&](const char* type, const char* usual) {
        const auto it = main_parts.find(type);
        return package.text(it != main_parts.end() ? it->second : usual);
    };

    WordStyles styles;
    if (const auto part = related("styles", "word/styles.xml")) styles = read_styles(*part);
    NoteTexts footnotes;
    if (const auto part = related("footnotes", "word/footnotes.xml")) {
        footnotes = read_notes(*part, "w:footnote");
    }
    NoteTexts endnotes;
    if (const auto part = related("endnotes", "word/endnotes.xml")) {
        endnotes = read_notes(*part, "w:endnote");
    }
    Metadata metadata;
    if (const auto part = package.text("docProps/core.xml")) {
        read_core_properties(*part, metadata);
    }
    if (const auto part = package.text("docProps/custom.xml")) {
        read_custom_properties(*part, metadata);
    }
    // A part too large to leave out: what it would hold is more than a piece can take.
    if (package.too_many) return std::unexpected(std::string(too_many_paragraphs));

    // The tree of a million paragraphs takes gigabytes, and the piece could only be refused.
    if (paragraph_elements(*document_xml) > largest_piece_paragraphs)
        return std::unexpected(std::string(too_many_paragraphs));
    const XmlWalk walk = XmlWalk::parse(*document_xml);
    if (walk.error()) {
        return std::unexpected(fmt::format("its text is not well-formed XML: {}", *walk.error()));
    }
    BodyReader reader(styles, footnotes, endnotes);
    walk.walk([&](const XmlEvent& e) {
        reader.on(e);
        return true;
    });
    reader.flush_join();
    reader.flush_pending();
    for (WordParagraph& b : reader.boxed) reader.paragraphs.push_back(std::move(b));
    // The program's files name their layout and hold its scene-break style.
    const auto scene_break = styles.find("SceneBreak");
    const bool own = metadata.contains("preset") && scene_break != styles.end() &&
                     scene_break->second.name == "scene break";
    return decide_kinds(std::move(reader.paragraphs), std::move(metadata), own);
}

}  // namespace qw
