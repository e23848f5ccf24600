// Incremental layout: a keystroke lays out its own paragraph, and pages are rebuilt only when a
// line moved or the page furniture changed.
#include "qw/typesetter.hpp"

#include <array>
#include <cstring>
#include <utility>

#include "qw/hash.hpp"
#include "qw/layout.hpp"
#include "qw/para_style.hpp"
#include "qw/pagination.hpp"

namespace qw {

namespace {

bool entry_matches(const Paragraph& paragraph, const ParagraphStyle& style,
                   const LayoutEntry& entry) {
    return paragraph.kind == entry.paragraph.kind && paragraph.runs == entry.paragraph.runs &&
           style == entry.laid->style;
}

// Little-endian integers of a fixed width, as the cache key's byte layout has them.
template <typename T>
void write_le(SipHasher13& hasher, T value, std::size_t bytes = sizeof(T)) {
    std::array<char, 8> buffer{};
    auto word = static_cast<std::uint64_t>(value);
    for (std::size_t i = 0; i < bytes; ++i) buffer[i] = static_cast<char>(word >> (8 * i) & 0xff);
    hasher.write(std::string_view(buffer.data(), bytes));
}

void write_flag(SipHasher13& hasher, bool flag) { write_le(hasher, flag ? 1u : 0u, 1); }

void write_optional_text(SipHasher13& hasher, const std::optional<std::string>& text) {
    if (!text) {
        write_le(hasher, std::uint64_t{0});
        return;
    }
    write_le(hasher, std::uint64_t{1});
    hasher.write(*text);
    hasher.write("\xff");
}

bool is_paging_preset(const Preset& preset) { return !preset.screenplay && !preset.letter; }

}  // namespace

Length preset_measure(const Preset& preset) {
    return preset.width - preset.margin_inner - preset.margin_outer;
}

std::uint64_t paragraph_cache_key(const Paragraph& paragraph, const ParagraphStyle& style) {
    SipHasher13 hasher;
    write_le(hasher, static_cast<std::uint64_t>(paragraph.kind));
    write_le(hasher, static_cast<std::uint64_t>(paragraph.runs.size()));
    for (const Run& run : paragraph.runs) {
        hasher.write(run.text);
        hasher.write("\xff");
        write_flag(hasher, run.bold);
        write_flag(hasher, run.italic);
        write_flag(hasher, run.underline);
    }
    write_le(hasher, static_cast<std::uint64_t>(style.family));
    write_le(hasher, style.size);
    write_le(hasher, static_cast<std::uint64_t>(style.line_spacing.kind));
    if (style.line_spacing.kind == LineSpacing::Kind::Percent)
        write_le(hasher, style.line_spacing.percent);
    else
        write_le(hasher, style.line_spacing.exact);
    write_le(hasher, static_cast<std::uint64_t>(style.alignment));
    write_le(hasher, static_cast<std::uint64_t>(style.line_breaking));
    write_flag(hasher, style.hyphenate);
    write_le(hasher, style.first_indent);
    write_le(hasher, style.left_indent);
    write_le(hasher, style.right_indent);
    write_le(hasher, style.space_before);
    write_le(hasher, style.space_after);
    write_flag(hasher, style.page_break_before);
    write_le(hasher, style.sink);
    write_flag(hasher, style.keep_with_next);
    write_flag(hasher, style.upper_case);
    write_flag(hasher, style.bold);
    write_flag(hasher, style.italic);
    write_flag(hasher, style.emphasis_underlined);
    write_optional_text(hasher, style.replacement);
    write_optional_text(hasher, style.suffix);
    write_le(hasher, style.scene_number);
    write_le(hasher, style.drop_cap_lines);
    write_flag(hasher, style.all_small_caps);
    write_flag(hasher, style.small_caps_lead_in);
    write_flag(hasher, style.lead_in_words);
    write_le(hasher, style.small_caps_tracking);
    write_le(hasher, style.turnover_indent);
    return hasher.finish();
}

Line set_single_line(std::string_view text, const ParagraphStyle& style, const Preset& preset) {
    Paragraph paragraph = Paragraph::make(ParagraphKind::Character, text);
    std::vector<Line> lines =
        layout_paragraph(paragraph, style, preset.features, preset_measure(preset));
    return lines.empty() ? Line{} : std::move(lines.front());
}

Typesetter::Typesetter(const Preset& preset_) : preset(&preset_) {}

Line Typesetter::set_page_line(std::string_view text, const ParagraphStyle& style) {
    std::string key;
    key.reserve(text.size() + 6);
    key += style.all_small_caps ? "true" : "false";
    key += '|';
    key += text;
    auto found = line_cache.find(key);
    if (found != line_cache.end()) return found->second;
    Paragraph paragraph = Paragraph::make(ParagraphKind::Body, text);
    std::vector<Line> lines =
        layout_paragraph(paragraph, style, preset->features, preset_measure(*preset));
    Line line = lines.empty() ? Line{} : std::move(lines.front());
    line_cache.emplace(std::move(key), line);
    return line;
}

std::shared_ptr<const PageLayout> Typesetter::paginate(const Document& document) {
    const std::vector<Paragraph>& paragraphs = document.paragraphs;
    const std::size_t count = paragraphs.size();

    std::vector<ParagraphStyle> styles = paragraph_styles(document, *preset);

    std::vector<LayoutEntry> old = std::move(entries);
    entries.clear();
    std::size_t prefix = 0;
    while (prefix < count && prefix < old.size() &&
           entry_matches(paragraphs[prefix], styles[prefix], old[prefix]))
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < count - prefix && suffix < old.size() - prefix &&
           entry_matches(paragraphs[count - 1 - suffix], styles[count - 1 - suffix],
                         old[old.size() - 1 - suffix]))
        ++suffix;

    std::vector<LayoutEntry> fresh;
    fresh.reserve(count);
    for (std::size_t i = 0; i < prefix; ++i) fresh.push_back(std::move(old[i]));

    // Paragraphs that moved, or were pasted back, are found again by content.
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> candidates;
    for (std::size_t i = prefix; i < old.size() - suffix; ++i)
        candidates[paragraph_cache_key(old[i].paragraph, old[i].laid->style)].push_back(i);

    const Length measure = preset_measure(*preset);
    for (std::size_t i = prefix; i < count - suffix; ++i) {
        SharedParagraph laid;
        if (!candidates.empty()) {
            auto found = candidates.find(paragraph_cache_key(paragraphs[i], styles[i]));
            if (found != candidates.end()) {
                for (std::size_t index : found->second) {
                    if (entry_matches(paragraphs[i], styles[i], old[index])) {
                        laid = old[index].laid;
                        break;
                    }
                }
            }
        }
        if (!laid) {
            auto made = std::make_shared<LaidParagraph>();
            made->lines = layout_page_paragraph(paragraphs[i], styles[i], preset->features, measure);
            made->style = std::move(styles[i]);
            made->word_count = paragraphs[i].word_count();
            laid = std::move(made);
        }
        fresh.push_back(LayoutEntry{paragraphs[i], std::move(laid)});
    }
    for (std::size_t i = old.size() - suffix; i < old.size(); ++i) fresh.push_back(std::move(old[i]));
    entries = std::move(fresh);

    auto layout = std::make_shared<PageLayout>();
    layout->paragraphs.reserve(count);
    for (const LayoutEntry& entry : entries) layout->paragraphs.push_back(entry.laid);
    layout->width = preset->width;
    layout->height = preset->height;
    layout->two_sided = preset->two_sided;

    std::vector<FlowLine> flow = build_flow_lines(document, *preset, layout->paragraphs);
    const bool paging = is_paging_preset(*preset);
    if (paging && page_cache && page_cache->flow == flow && page_cache->metadata == document.metadata) {
        layout->pages = page_cache->pages;
    } else {
        layout->pages = std::make_shared<const std::vector<Page>>(
            paginate_flow(*this, document, layout->paragraphs, flow));
    }
    if (paging)
        page_cache = PageCache{std::move(flow), document.metadata, layout->pages};
    else
        page_cache.reset();
    return layout;
}

std::shared_ptr<const PageLayout> layout_document(const Document& document, const Preset& preset) {
    Typesetter typesetter(preset);
    return typesetter.paginate(document);
}

}  // namespace qw
