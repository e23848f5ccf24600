// Title pages, the contents of a book of poems, and the blank pages between them.
#include "qw/front_matter.hpp"

#include <fmt/format.h>

#include "qw/font.hpp"
#include "qw/layout.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

using K = ParagraphKind;

// Text is set as a body paragraph across the preset's full measure, whatever style is passed, and
// may come back as several lines; callers decide where each one goes.
std::vector<Line> set_text(const Preset& preset, std::string_view text, const ParagraphStyle& style) {
    return layout_paragraph(Paragraph::make(K::Body, text), style, preset.features,
                            preset_measure(preset));
}

// Null means the key is absent, which stays distinct from an empty value. The pointer refers into
// the metadata and lasts no longer than the entry.
const std::string* value_of(const Metadata& metadata, const std::string& key) {
    auto found = metadata.find(key);
    return found == metadata.end() ? nullptr : &found->second;
}

// Accepts null, and treats a value of nothing but white space as no text.
bool has_text(const std::string* value) {
    return value != nullptr && !trim_white_space(*value).empty();
}

// Only a slash with a space on both sides separates: "a / b/c" gives "a" and "b/c". There is
// always at least one part, so an empty contact still yields one empty line. The parts are views
// into the caller's string.
std::vector<std::string_view> split_contact(std::string_view contact) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = contact.find(" / ");
        if (at == std::string_view::npos) break;
        parts.push_back(contact.substr(0, at));
        contact.remove_prefix(at + 3);
    }
    parts.push_back(contact);
    return parts;
}

// The face's own line height at this size, before any line spacing of the style is applied.
Length face_line_height(const ParagraphStyle& style, Length size) {
    return line_height(FontKey{style.family, style.bold, style.italic}, size);
}

struct Measures {
    ParagraphStyle body;
    Length size;     // S
    Length leading;  // L
    Length step;
};

// The leading follows the body's line spacing, while the step is always 1.2 times the size: a size
// of 12000 gives a step of 14400 however widely the body is spaced.
Measures measures_of(const Preset& preset) {
    Measures m{preset.style(K::Body), 0, 0, 0};
    m.size = m.body.size;
    m.leading = line_spacing(m.body);
    m.step = m.size * 12 / 10;
    return m;
}

ParagraphStyle journal_title_style(const ParagraphStyle& body, Length size) {
    ParagraphStyle style = body;
    style.line_spacing = LineSpacing::Percent(120);
    style.first_indent = 0;
    style.left_indent = 0;
    style.right_indent = 0;
    style.hyphenate = false;
    style.alignment = Alignment::Centre;
    style.size = size;
    return style;
}

}  // namespace

// Counts under 100 stay exact, counts up to 9999 go to the nearest hundred and larger ones to the
// nearest thousand, halves upwards: 1249 gives "1,200", 9950 gives "10,000" and 10500 gives
// "11,000".
std::string round_word_count(std::uint64_t count) {
    std::uint64_t rounded = count;
    if (count > 9999)
        rounded = (count + 500) / 1000 * 1000;
    else if (count >= 100)
        rounded = (count + 50) / 100 * 100;
    const std::string digits = fmt::format("{}", rounded);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: "12000" gets one at i =
        // 2, with three left. The test on i keeps "123" from starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

// Returns how many lines the text took, so the caller can move whatever follows down by the extra
// ones.
std::size_t title_lines(FrontPage& page, const Preset& preset, std::string_view text,
                        Alignment alignment, Length first_baseline) {
    const Measures m = measures_of(preset);
    ParagraphStyle style = m.body;
    style.line_spacing = LineSpacing::Percent(100);
    style.size = m.size;
    style.alignment = alignment;
    style.first_indent = 0;
    style.left_indent = 0;
    style.right_indent = 0;
    style.bold = false;
    const Length advance = face_line_height(style, m.size);
    std::vector<Line> lines = set_text(preset, text, style);
    for (std::size_t k = 0; k < lines.size(); ++k)
        page.push_back(FreeLine{std::move(lines[k]), preset.margin_inner,
                                first_baseline + static_cast<Length>(k) * advance});
    // At least 1 even when nothing was set, because callers compute n - 1 and an unsigned 0 would
    // wrap round.
    return std::max<std::size_t>(lines.size(), 1);
}

// Unlike title_lines, this returns a distance, from the first baseline to the last: 0 for one line
// and one advance for two.
Length title_display(FrontPage& page, const Preset& preset, std::string_view text, Length size,
                     Length first_baseline) {
    ParagraphStyle style = preset.style(K::Body);
    style.line_spacing = LineSpacing::Percent(120);
    style.size = size;
    style.alignment = Alignment::Centre;
    style.first_indent = 0;
    style.left_indent = 0;
    style.right_indent = 0;
    style.hyphenate = false;
    style.all_small_caps = true;
    style.small_caps_tracking = 120;
    const Length advance = face_line_height(style, size) * 120 / 100;
    std::vector<Line> lines = set_text(preset, text, style);
    for (std::size_t k = 0; k < lines.size(); ++k)
        page.push_back(FreeLine{std::move(lines[k]), preset.margin_inner,
                                first_baseline + static_cast<Length>(k) * advance});
    return lines.empty() ? 0 : static_cast<Length>(lines.size() - 1) * advance;
}

// Places one line at most, the first the text breaks into, so callers can give fixed baselines
// without asking how many lines were set.
void title_styled_line(FrontPage& page, const Preset& preset, std::string_view text,
                       const ParagraphStyle& style, Length baseline) {
    std::vector<Line> lines = set_text(preset, text, style);
    if (!lines.empty()) page.push_back(FreeLine{std::move(lines.front()), preset.margin_inner, baseline});
}

std::optional<FrontPage> layout_title_page(const Document& document, const Preset& preset,
                                           std::optional<std::string_view> fallback_title) {
    // Letters and articles have no title page even when a title is stored.
    if (preset.letter || preset.article) return std::nullopt;
    const Metadata& metadata = document.metadata;
    std::string title;
    // The stored title wins over the fallback, and a blank one counts as missing. With neither
    // there is no page at all.
    if (const std::string* stored = value_of(metadata, "title"); has_text(stored))
        title = *stored;
    else if (fallback_title && !trim_white_space(*fallback_title).empty())
        title = std::string(*fallback_title);
    else
        return std::nullopt;

    const Measures m = measures_of(preset);
    const Length S = m.size;
    const Length L = m.leading;
    const Length H = preset.height;
    const Length top = preset.margin_top;
    const Length bottom = preset.margin_bottom;
    // A third of the way down the text area: a height of 792 with margins of 72 gives 72 + 648 / 3
    // = 288.
    const Length y0 = top + (H - top - bottom) / 3;
    const std::string* author = value_of(metadata, "author");
    const std::string* contact = value_of(metadata, "contact");

    FrontPage page;
    // The order of these branches matters: the journal is recognised by its id first, so it gets
    // this page even if its preset is two-sided.
    if (preset.id == "journal") {
        if (has_text(author)) {
            ParagraphStyle desk = journal_title_style(m.body, S);
            desk.italic = true;
            title_styled_line(page, preset, "From the desk of", desk, y0);
            ParagraphStyle name = journal_title_style(m.body, S * 16 / 10);
            name.all_small_caps = true;
            name.small_caps_tracking = 250;
            title_styled_line(page, preset, trim_white_space(*author), name, y0 + 2 * L);
            title_styled_line(page, preset, "\u2E3B", journal_title_style(m.body, S), y0 + 3 * L);
            title_styled_line(page, preset, title, desk, y0 + 6 * L);
        } else {
            ParagraphStyle big = journal_title_style(m.body, 2 * S);
            big.all_small_caps = true;
            big.small_caps_tracking = 120;
            title_styled_line(page, preset, title, big, y0);
        }
    } else if (preset.two_sided) {
        const Length drop = title_display(page, preset, title, 2 * S, y0);
        // Measured from the last line of the title, so a title that wraps pushes the author down
        // with it.
        if (author && !author->empty())
            title_display(page, preset, *author, S * 11 / 10, y0 + drop + 4 * L);
    } else if (preset.screenplay) {
        const std::size_t n = title_lines(page, preset, title, Alignment::Centre, y0);
        if (has_text(author)) {
            const Length base = y0 + static_cast<Length>(n - 1) * L;
            title_lines(page, preset, "by", Alignment::Centre, base + 2 * L);
            title_lines(page, preset, *author, Alignment::Centre, base + 3 * L);
        }
        const std::string* draft = value_of(metadata, "draft");
        const bool has_draft = has_text(draft);
        if (contact) {
            const std::vector<std::string_view> parts = split_contact(*contact);
            // Stacks the contact upwards from the bottom margin and leaves one more step free for
            // a draft line. With height 792, margin 72, step 14, two parts and a draft, the
            // contact stands at 678 and 692 and the draft at 706.
            Length y = H - static_cast<Length>(parts.size()) * m.step - (has_draft ? m.step : 0) -
                       bottom;
            for (std::string_view part : parts) {
                title_lines(page, preset, part, Alignment::Left, y);
                y += m.step;
            }
        }
        if (has_draft) title_lines(page, preset, *draft, Alignment::Right, H - bottom - m.step);
    } else {
        Length y = top + S;
        // Without an author an empty text is passed, and the contact lines keep their places one
        // step further down.
        title_lines(page, preset, author ? std::string_view(*author) : std::string_view{},
                    Alignment::Left, y);
        if (contact) {
            for (std::string_view part : split_contact(*contact)) {
                y += m.step;
                title_lines(page, preset, part, Alignment::Left, y);
            }
        }
        // Two fifths of the way down the text area; the lines below the title are offset from
        // here.
        const Length y1 = top + (2 * (H - top - bottom)) / 5;
        const std::size_t n = title_lines(page, preset, title, Alignment::Centre, y1);
        const Length drop = static_cast<Length>(n - 1) * m.step;
        if (has_text(author))
            title_lines(page, preset, fmt::format("by {}", *author), Alignment::Centre, y1 + L + drop);
        // An empty document shows no count. The line keeps its place three leadings down whether
        // or not an author stands above it.
        if (const std::size_t words = document.word_count(); words != 0)
            title_lines(page, preset, fmt::format("about {} words", round_word_count(words)),
                        Alignment::Centre, y1 + 3 * L + drop);
    }
    return page;
}

std::optional<FrontPage> layout_title_page_plain(const Document& document, const Preset& preset) {
    return layout_title_page(document, preset, std::nullopt);
}

// Lists a part or chapter only if it has visible text and its first line was placed on a page. The
// index is the paragraph's position in the document, the same key that layout_contents uses for
// its page map.
std::optional<ContentsEntry> contents_entry(const PageOf& page_of, std::size_t index,
                                            const Paragraph& paragraph) {
    if (paragraph.kind != K::Part && paragraph.kind != K::Chapter) return std::nullopt;
    const std::string text = paragraph.text();
    const std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty()) return std::nullopt;
    auto found = page_of.find(index);
    if (found == page_of.end()) return std::nullopt;
    return ContentsEntry{std::string(trimmed), paragraph.kind, found->second};
}

std::vector<FrontPage> layout_contents(const Document& document, const Preset& preset,
                                       const PageLayout& layout) {
    std::vector<FrontPage> pages;
    if (preset.id != "poetry" || !layout.pages) return pages;

    PageOf page_of;
    for (const Page& page : *layout.pages)
        for (const PlacedLine& placed : page.lines)
            if (placed.line == 0) page_of.try_emplace(placed.paragraph, page.number);

    std::vector<ContentsEntry> entries;
    std::size_t chapters = 0;
    for (std::size_t i = 0; i < document.paragraphs.size(); ++i) {
        if (auto entry = contents_entry(page_of, i, document.paragraphs[i])) {
            if (entry->kind == K::Chapter) ++chapters;
            entries.push_back(std::move(*entry));
        }
    }
    // Parts do not count towards the minimum: three parts and one chapter still give no contents.
    if (chapters < 2) return pages;

    const Measures m = measures_of(preset);
    const Length S = m.size;
    const Length L = m.leading;
    ParagraphStyle heading = m.body;
    // Exact leading keeps the lines of an entry on the same grid of L by which y advances below;
    // the styles derived from this one inherit it.
    heading.line_spacing = LineSpacing::Exact(L);
    heading.alignment = Alignment::Centre;
    heading.hyphenate = false;
    heading.first_indent = 0;
    heading.left_indent = 0;
    heading.right_indent = 0;
    heading.space_before = 0;
    heading.space_after = 0;
    heading.italic = false;
    heading.all_small_caps = true;
    heading.small_caps_tracking = 120;

    ParagraphStyle number_style = heading;
    number_style.alignment = Alignment::Right;
    number_style.all_small_caps = false;
    number_style.small_caps_tracking = m.body.small_caps_tracking;

    ParagraphStyle part_style = number_style;
    part_style.alignment = Alignment::Left;
    part_style.right_indent = 0;
    part_style.all_small_caps = true;
    part_style.small_caps_tracking = 100;
    part_style.turnover_indent = m.body.turnover_indent;

    FrontPage current;
    for (Line& line : set_text(preset, "Contents", heading)) {
        const Length baseline = preset.margin_top + line.ascent;
        current.push_back(FreeLine{std::move(line), preset.margin_inner, baseline});
    }

    Length y = preset.margin_top + 3 * L;
    // An entry may run over the bottom margin by up to half a leading before it is moved to a new
    // page.
    const Length limit = preset.height - preset.margin_bottom + L / 2;
    for (std::size_t e = 0; e < entries.size(); ++e) {
        const ContentsEntry& entry = entries[e];
        // The number is set before the title because a chapter's right indent depends on how wide
        // the number is.
        std::vector<Line> number_lines = set_text(preset, fmt::format("{}", entry.page), number_style);
        Line number = number_lines.empty() ? Line{} : std::move(number_lines.front());
        std::vector<Line> title;
        if (entry.kind == K::Part) {
            title = set_text(preset, entry.text, part_style);
        } else {
            ParagraphStyle chapter_style = number_style;
            chapter_style.alignment = Alignment::Left;
            chapter_style.turnover_indent = 2 * S;
            const Length number_width =
                number.runs.empty() ? 0 : number.runs.back().x + number.runs.back().width;
            // Keeps long titles from running into the page number, with a gap of twice the size
            // between them.
            chapter_style.right_indent = number_width + 2 * S;
            title = set_text(preset, entry.text, chapter_style);
        }
        const Length n = static_cast<Length>(title.size());
        // A part gets a blank line above it, except as the first entry. If the page breaks just
        // below, y is reset and the gap vanishes.
        if (entry.kind == K::Part && e > 0) y += L;
        // An entry is never split between pages. With L = 14, height 792 and margin 72 the limit
        // is 727, so a two-line entry at y = 700 would reach 728 and moves on.
        if (limit < y + n * L) {
            pages.push_back(std::move(current));
            current = {};
            y = preset.margin_top + L;
        }
        // The finished pages give the index of the current one, so this has to follow the break
        // above. In a two-sided book the first contents page takes the inner margin and the second
        // the outer.
        const Length x =
            preset.two_sided && pages.size() % 2 == 1 ? preset.margin_outer : preset.margin_inner;
        // Used only if the title set no lines; otherwise the loop leaves the baseline of the last
        // title line, and the number is placed there.
        Length last_baseline = y + number.ascent;
        for (std::size_t k = 0; k < title.size(); ++k) {
            last_baseline = y + static_cast<Length>(k) * L + title[k].ascent;
            current.push_back(FreeLine{std::move(title[k]), x, last_baseline});
        }
        current.push_back(FreeLine{std::move(number), x, last_baseline});
        y += n * L;
    }
    // The last page is still open when the entries run out.
    pages.push_back(std::move(current));
    return pages;
}

std::vector<FrontPage> layout_front_matter(const Document& document, const Preset& preset,
                                           const PageLayout& layout,
                                           std::optional<std::string_view> fallback_title) {
    std::vector<FrontPage> pages;
    if (auto title = layout_title_page(document, preset, fallback_title)) {
        pages.push_back(std::move(*title));
        // A blank back for the title page, so what follows starts on a right-hand page.
        if (preset.two_sided) pages.emplace_back();
    }
    std::vector<FrontPage> contents = layout_contents(document, preset, layout);
    const bool odd = contents.size() % 2 == 1;
    for (FrontPage& page : contents) pages.push_back(std::move(page));
    // Evens out the contents, so two-sided front matter is always an even number of pages: a title
    // page, its blank, one page of contents and another blank make 4.
    if (preset.two_sided && odd) pages.emplace_back();
    return pages;
}

}  // namespace qw
