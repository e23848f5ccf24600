// Incremental layout: a keystroke lays out its own paragraph, and pages are rebuilt only when a
// line moved or the page furniture changed.
#include "qw/typesetter.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <span>
#include <stdexcept>
#include <utility>

#include "qw/hash.hpp"
#include "qw/layout.hpp"
#include "qw/pagination.hpp"
#include "qw/para_style.hpp"
#include "qw/parallel.hpp"

namespace qw {

namespace {

bool same_paragraph(const Paragraph& paragraph, const Paragraph& kept) {
    return paragraph.kind == kept.kind && paragraph.runs == kept.runs;
}

bool entry_matches(const Paragraph& paragraph, const ParagraphStyle& style,
                   const LayoutEntry& entry) {
    return same_paragraph(paragraph, entry.paragraph) && style == entry.laid->style;
}

// Little-endian integers of a fixed width, as the cache key's byte layout has them.
template <typename T>
void write_le(SipHasher13& hasher, T value, std::size_t bytes = sizeof(T)) {
    std::array<char, 8> buffer{};
    auto word = static_cast<std::uint64_t>(value);
    for (std::size_t i = 0; i < bytes; ++i) buffer[i] = static_cast<char>(word >> (8 * i) & 0xff);
    hasher.write(std::string_view(buffer.data(), bytes));
}

void write_flag(SipHasher13& hasher, bool flag) {
    write_le(hasher, flag ? 1u : 0u, 1);
}

void write_optional_text(SipHasher13& hasher, const std::optional<std::string>& text) {
    if (!text) {
        write_le(hasher, std::uint64_t{0});
        return;
    }
    write_le(hasher, std::uint64_t{1});
    hasher.write(*text);
    hasher.write("\xff");
}

bool is_paging_preset(const Preset& preset) {
    return !preset.screenplay && !preset.letter;
}

// The unchanged ends are long and their paragraphs lie scattered in memory; fetching those a few
// steps ahead while comparing this one hides most of the wait. Run lists first, texts later.
constexpr std::size_t fetch_ahead = 8;

void prefetch_runs(const Paragraph& paragraph, const LayoutEntry& entry) {
    __builtin_prefetch(paragraph.runs.data());
    __builtin_prefetch(entry.paragraph.runs.data());
    __builtin_prefetch(entry.laid.get());
}

void prefetch_texts(const Paragraph& paragraph, const LayoutEntry& entry) {
    if (!paragraph.runs.empty()) __builtin_prefetch(paragraph.runs.front().text.data());
    if (!entry.paragraph.runs.empty()) __builtin_prefetch(entry.paragraph.runs.front().text.data());
    __builtin_prefetch(reinterpret_cast<const char*>(entry.laid.get()) + 64);
}

// The editor's note is its own account of what it changed. A build with checks holds it against
// the paragraphs and, where something changed outside it (a test that sets paragraphs directly),
// compares every paragraph instead.
bool noted_edit_holds([[maybe_unused]] const std::vector<Paragraph>& paragraphs,
                      [[maybe_unused]] const std::vector<LayoutEntry>& entries,
                      [[maybe_unused]] std::size_t prefix, [[maybe_unused]] std::size_t suffix) {
#ifndef NDEBUG
    for (std::size_t i = 0; i < prefix; ++i)
        if (!same_paragraph(paragraphs[i], entries[i].paragraph)) return false;
    for (std::size_t back = 1; back <= suffix; ++back)
        if (!same_paragraph(paragraphs[paragraphs.size() - back],
                            entries[entries.size() - back].paragraph))
            return false;
#endif
    return true;
}

struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool holds(std::size_t at) const { return at >= begin && at < end; }
};

// The flow lines of the paragraphs from `first` on whose text differs from the same line of
// `replaced`, in increasing order.
std::vector<std::size_t> changed_texts(const std::vector<SharedParagraph>& replaced,
                                       const ParagraphList& laid, const FlowList& flow,
                                       std::size_t first) {
    std::vector<std::size_t> changed;
    for (std::size_t k = 0; k < replaced.size(); ++k) {
        const std::vector<Line>& before = replaced[k]->lines;
        const std::vector<Line>& now = laid[first + k]->lines;
        for (std::size_t n = 0; n < now.size(); ++n)
            if (n >= before.size() || now[n].text != before[n].text)
                changed.push_back(flow.first[first + k] + n);
    }
    return changed;
}

// Whether the old pages of a script stand when only `changed_lines` changed their text: none
// continues a changed cue and none was cut where a changed line's text chose.
bool script_pages_unaffected(std::span<const PageStart> starts, Span changed_paragraphs,
                             const std::vector<std::size_t>& changed_lines) {
    for (const PageStart& start : starts) {
        if (start.continued_cue && changed_paragraphs.holds(*start.continued_cue)) return false;
        for (std::uint32_t b = 0; b < 8; ++b) {
            if ((start.text_read >> b & 1u) == 0) continue;
            const std::size_t line = start.text_end - 1 - b;
            if (std::binary_search(changed_lines.begin(), changed_lines.end(), line)) return false;
        }
    }
    return true;
}

}  // namespace

ParagraphList::ParagraphList(const std::vector<SharedParagraph>& paragraphs) {
    resize(paragraphs.size());
    for (std::size_t i = 0; i < paragraphs.size(); ++i) set(i, paragraphs[i]);
}

ParagraphList::ParagraphList(std::initializer_list<SharedParagraph> paragraphs) {
    for (const SharedParagraph& paragraph : paragraphs) push_back(paragraph);
}

const SharedParagraph& ParagraphList::at(std::size_t i) const {
    if (i >= size_) throw std::out_of_range("ParagraphList::at");
    return (*this)[i];
}

ParagraphList::Block& ParagraphList::own_block(std::size_t b) {
    // Only this list can reach a block it alone holds, so no other thread is copying it.
    if (blocks_[b].use_count() != 1) blocks_[b] = std::make_shared<Block>(*blocks_[b]);
    return *blocks_[b];
}

void ParagraphList::set(std::size_t i, SharedParagraph paragraph) {
    own_block(i / block_size)[i % block_size] = std::move(paragraph);
}

void ParagraphList::push_back(SharedParagraph paragraph) {
    resize(size_ + 1);
    set(size_ - 1, std::move(paragraph));
}

void ParagraphList::resize(std::size_t count) {
    // Past the end, a block holds nothing, so blocks that end at the same paragraph are equal.
    if (count < size_ && count % block_size != 0) {
        Block& last = own_block(count / block_size);
        const std::size_t end = std::min(block_size, size_ - count / block_size * block_size);
        for (std::size_t k = count % block_size; k < end; ++k) last[k].reset();
    }
    blocks_.resize((count + block_size - 1) / block_size);
    for (std::shared_ptr<Block>& block : blocks_)
        if (!block) block = std::make_shared<Block>();
    size_ = count;
}

void ParagraphList::share_block(const ParagraphList& other, std::size_t b) {
    blocks_[b] = other.blocks_[b];
}

bool ParagraphList::operator==(const ParagraphList& other) const {
    if (size_ != other.size_) return false;
    for (std::size_t b = 0; b < blocks_.size(); ++b)
        if (blocks_[b] != other.blocks_[b] && *blocks_[b] != *other.blocks_[b]) return false;
    return true;
}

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

ParagraphEdit join_edits(const ParagraphEdit& earlier, const ParagraphEdit& later) {
    // Both as spans of the paragraphs between the two edits.
    const std::size_t from = std::min(earlier.first, later.first);
    const std::size_t to = std::max(earlier.first + earlier.inserted, later.first + later.removed);
    return ParagraphEdit{from, to - from - earlier.inserted + earlier.removed,
                         to - from - later.removed + later.inserted};
}

void Typesetter::note_edit(const ParagraphEdit& edit) {
    noted_edit = noted_edit ? join_edits(*noted_edit, edit) : edit;
}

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

    auto layout = std::make_shared<PageLayout>();
    ParagraphList& laid_out = layout->paragraphs;
    laid_out.resize(count);
    layout->width = preset->width;
    layout->height = preset->height;
    layout->two_sided = preset->two_sided;

    // The paragraphs the edit left as they were, at both ends.
    const std::size_t old_count = entries.size();
    std::size_t same_prefix = 0;
    std::size_t same_suffix = 0;
    // A noted edit names them; a note that does not fit the piece is not trusted.
    std::optional<ParagraphEdit> edit = std::exchange(noted_edit, std::nullopt);
    if (edit && (edit->first + edit->removed > old_count ||
                 old_count - edit->removed + edit->inserted != count))
        edit.reset();
    if (edit && !noted_edit_holds(paragraphs, entries, edit->first,
                                  old_count - edit->first - edit->removed))
        edit.reset();
    if (edit) {
        same_prefix = edit->first;
        same_suffix = old_count - edit->first - edit->removed;
    }
    while (!edit && same_prefix < count && same_prefix < old_count) {
        const std::size_t i = same_prefix;
        if (i + fetch_ahead < std::min(count, old_count))
            prefetch_runs(paragraphs[i + fetch_ahead], entries[i + fetch_ahead]);
        if (i + fetch_ahead / 2 < std::min(count, old_count))
            prefetch_texts(paragraphs[i + fetch_ahead / 2], entries[i + fetch_ahead / 2]);
        if (!same_paragraph(paragraphs[i], entries[i].paragraph)) break;
        ++same_prefix;
    }
    while (!edit && same_suffix < count - same_prefix && same_suffix < old_count - same_prefix) {
        const std::size_t room = std::min(count, old_count) - same_prefix;
        const std::size_t back = same_suffix;
        if (back + fetch_ahead < room)
            prefetch_runs(paragraphs[count - 1 - back - fetch_ahead],
                          entries[old_count - 1 - back - fetch_ahead]);
        if (back + fetch_ahead / 2 < room)
            prefetch_texts(paragraphs[count - 1 - back - fetch_ahead / 2],
                           entries[old_count - 1 - back - fetch_ahead / 2]);
        if (!same_paragraph(paragraphs[count - 1 - back], entries[old_count - 1 - back].paragraph))
            break;
        ++same_suffix;
    }
    // Without the styles they were set with, nothing is known to be the same.
    if (!piece_styles.valid) same_prefix = same_suffix = 0;
    last_ends = UnchangedEnds{old_count, same_prefix, same_suffix};
    ++paginations;
    const auto old_index = [&](std::size_t i) {
        return i < same_prefix ? i : i + old_count - count;
    };

    // Their styles are worked out again only where the edit can reach them.
    const std::vector<std::size_t> restyled = update_paragraph_styles(
        piece_styles, document, *preset, UnchangedEnds{old_count, same_prefix, same_suffix});
    const std::vector<ParagraphStyle>& styles = piece_styles.styles;
    // Around the edit, the paragraphs whose layout, style and neighbours are all unchanged.
    const std::size_t prefix =
        !restyled.empty() && restyled.front() < same_prefix ? restyled.front() : same_prefix;
    const std::size_t suffix = !restyled.empty() && restyled.back() >= count - same_suffix
                                   ? count - 1 - restyled.back()
                                   : same_suffix;

    // What the edit replaced, as it was laid out: a script's pages may read its lines' text.
    std::vector<SharedParagraph> replaced;
    if (preset->screenplay && count == old_count)
        for (std::size_t i = prefix; i < count - suffix; ++i) replaced.push_back(entries[i].laid);
    // The unchanged ends: whole blocks of the last list where they lie at the same place, else
    // paragraph by paragraph.
    const bool last_list = laid.size() == old_count;
    const std::size_t suffix_from = count - same_suffix;
    for (std::size_t b = 0, lo = 0; lo < count; ++b, lo += ParagraphList::block_size) {
        const std::size_t hi = std::min(count, lo + ParagraphList::block_size);
        const bool same_extent = std::min(old_count, lo + ParagraphList::block_size) == hi;
        const bool unchanged = hi <= same_prefix || (lo >= suffix_from && count == old_count);
        if (last_list && same_extent && unchanged) {
            laid_out.share_block(laid, b);
            continue;
        }
        for (std::size_t i = lo; i < std::min(hi, same_prefix); ++i)
            laid_out.set(i, entries[i].laid);
        for (std::size_t i = std::max(lo, suffix_from); i < hi; ++i)
            laid_out.set(i, entries[old_index(i)].laid);
    }
    for (std::size_t i : restyled) laid_out.set(i, nullptr);

    // The paragraphs between, and those whose style changed: found again by content when they
    // moved or were pasted back, else laid out afresh.
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> candidates;
    const auto add_candidate = [&](std::size_t old) {
        candidates[paragraph_cache_key(entries[old].paragraph, entries[old].laid->style)].push_back(
            old);
    };
    for (std::size_t i = same_prefix; i < old_count - same_suffix; ++i) add_candidate(i);
    for (std::size_t i : restyled) add_candidate(old_index(i));
    std::vector<std::size_t> wanted;
    wanted.reserve(count - same_prefix - same_suffix + restyled.size());
    auto restyled_at = restyled.begin();
    for (; restyled_at != restyled.end() && *restyled_at < same_prefix; ++restyled_at)
        wanted.push_back(*restyled_at);
    for (std::size_t i = same_prefix; i < count - same_suffix; ++i) wanted.push_back(i);
    wanted.insert(wanted.end(), restyled_at, restyled.end());

    // On several threads when there are many (a piece opened, a new preset, an export), each
    // paragraph on its own, so the result is the serial one.
    std::vector<std::size_t> fresh;
    for (std::size_t i : wanted) {
        if (!candidates.empty()) {
            auto found = candidates.find(paragraph_cache_key(paragraphs[i], styles[i]));
            if (found != candidates.end()) {
                for (std::size_t index : found->second) {
                    if (entry_matches(paragraphs[i], styles[i], entries[index])) {
                        laid_out.set(i, entries[index].laid);
                        break;
                    }
                }
            }
        }
        if (!laid_out[i]) fresh.push_back(i);
    }
    const Length measure = preset_measure(*preset);
    const std::size_t threads = fresh.size() < parallel_from ? 1
                                : layout_threads == 0        ? default_layout_threads()
                                                             : layout_threads;
    std::vector<SharedParagraph> made(fresh.size());
    parallel_for(fresh.size(), threads, [&](std::size_t k) {
        const std::size_t i = fresh[k];
        auto laid_paragraph = std::make_shared<LaidParagraph>();
        laid_paragraph->lines =
            layout_page_paragraph(paragraphs[i], styles[i], preset->features, measure);
        laid_paragraph->style = styles[i];
        laid_paragraph->word_count = paragraphs[i].word_count();
        made[k] = std::move(laid_paragraph);
    });
    for (std::size_t k = 0; k < fresh.size(); ++k) laid_out.set(fresh[k], std::move(made[k]));

    // The restyled entries take their new layout in place; the new middle takes the old one's
    // place, and the entries around it stay where they are.
    for (std::size_t i : restyled) entries[old_index(i)].laid = laid_out[i];
    const std::size_t old_middle = old_count - same_prefix - same_suffix;
    std::vector<LayoutEntry> middle;
    middle.reserve(count - same_suffix - same_prefix);
    for (std::size_t i = same_prefix; i < count - same_suffix; ++i)
        middle.push_back(LayoutEntry{paragraphs[i], laid_out[i]});
    const auto place = entries.begin() + static_cast<std::ptrdiff_t>(same_prefix);
    const auto common = static_cast<std::ptrdiff_t>(std::min(old_middle, middle.size()));
    std::move(middle.begin(), middle.begin() + common, place);
    if (middle.size() > old_middle)
        entries.insert(place + common, std::make_move_iterator(middle.begin() + common),
                       std::make_move_iterator(middle.end()));
    else
        entries.erase(place + common, place + static_cast<std::ptrdiff_t>(old_middle));

    const bool paging = is_paging_preset(*preset);
    const bool same_metadata = page_cache && page_cache->metadata == document.metadata;
    // The flow list is patched where the edit reached it; past the changed lines, the old ones
    // stand moved. Built whole when it cannot be patched.
    std::optional<FlowPatch> patch;
    if (piece_styles.valid && old_count > 0)
        patch = patch_flow_list(flow, document, *preset, layout->paragraphs, prefix, suffix);
    const FlowList& before = patch ? flow : flow_scratch;
    if (!patch) {
        build_flow_list(flow_scratch, document, *preset, layout->paragraphs,
                        FlowReuse{&flow, prefix, suffix});
        std::swap(flow, flow_scratch);  // the old list's storage serves the next call
    }
    const FlowList& now = flow;
    const std::size_t before_size = patch ? patch->old_size : before.lines.size();
    const auto line_shift =
        static_cast<std::ptrdiff_t>(now.lines.size()) - static_cast<std::ptrdiff_t>(before_size);
    const auto paragraph_shift =
        static_cast<std::ptrdiff_t>(count) - static_cast<std::ptrdiff_t>(old_count);

    // The first flow line that differs; past the unchanged paragraphs it matters only for the
    // whole-list reuse.
    std::size_t same = 0;
    bool all_same = false;
    if (same_metadata && patch) {
        const std::size_t bound = std::min(patch->lines.size(), patch->old_lines.size());
        same = patch->begin;
        std::size_t k = 0;
        while (k < bound && patch->lines[k] == patch->old_lines[k]) ++k;
        same += k;
        all_same = paragraph_shift == 0 && line_shift == 0 && k == patch->lines.size();
    } else if (same_metadata) {
        std::size_t bound = std::min(before.lines.size(), now.lines.size());
        if (!paging) bound = std::min<std::size_t>(bound, now.first[prefix]);
        while (same < bound && before.lines[same] == now.lines[same]) ++same;
        all_same = same == before.lines.size() && same == now.lines.size();
    }
    // A script's pages also read the text where a speech is cut and the cue a page continues:
    // the old pages serve when neither lies in what the edit changed.
    const bool script_same =
        preset->screenplay && all_same && patch &&
        script_pages_unaffected(page_cache->starts, Span{prefix, count - suffix},
                                changed_texts(replaced, layout->paragraphs, now, prefix));
    if ((paging && all_same) || script_same) {
        layout->pages = page_cache->pages;
    } else {
        PageReuse reuse;
        if (same_metadata) {
            reuse.pages = page_cache->pages.get();
            reuse.starts = page_cache->starts;
            reuse.same_before = std::min<std::size_t>(same, now.first[prefix]);
            reuse.prefix = prefix;
            reuse.old_suffix = old_count - suffix;
            reuse.line_shift = line_shift;
            reuse.paragraph_shift = paragraph_shift;
            // The old lines of the unchanged suffix that are still the same, moved.
            const auto shift = static_cast<std::uint32_t>(reuse.paragraph_shift);
            const auto moved_is_same = [&](FlowLine moved, std::size_t old_at) {
                moved.paragraph += shift;
                if (moved.cue) *moved.cue += shift;
                const auto at = static_cast<std::ptrdiff_t>(old_at) + reuse.line_shift;
                return moved == now.lines[static_cast<std::size_t>(at)];
            };
            std::size_t tail = before_size;
            if (patch) {
                // Past the patch every old line is the new one moved.
                tail = std::max(patch->old_end, patch->old_suffix_begin);
                while (tail > patch->old_suffix_begin &&
                       moved_is_same(patch->old_lines[tail - 1 - patch->begin], tail - 1))
                    --tail;
            } else {
                while (tail > before.first[reuse.old_suffix] &&
                       moved_is_same(before.lines[tail - 1], tail - 1))
                    --tail;
            }
            reuse.old_tail = tail;
        }
        std::vector<PageStart> starts;
        layout->pages = std::make_shared<const PageList>(
            paginate_flow(*this, document, layout->paragraphs, now.lines, reuse, starts));
        if (!page_cache) page_cache.emplace();
        page_cache->starts = std::move(starts);
    }
    if (!page_cache) page_cache.emplace();
    if (page_cache->metadata != document.metadata) page_cache->metadata = document.metadata;
    page_cache->pages = layout->pages;
    laid = layout->paragraphs;
    return layout;
}

std::shared_ptr<const PageLayout> layout_document(const Document& document, const Preset& preset) {
    Typesetter typesetter(preset);
    return typesetter.paginate(document);
}

}  // namespace qw
