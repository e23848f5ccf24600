#include "qw/break_items.hpp"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/edits.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "qw/hyphen.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

constexpr char32_t en_dash = U'\u2013';
constexpr char32_t em_dash = U'\u2014';
constexpr char32_t right_single_quote = U'\u2019';
constexpr char32_t right_double_quote = U'\u201D';

// Strings at least this many characters long may break at joints; from the second figure on,
// also after every twelfth character.
constexpr std::size_t long_word_chars = 26;
constexpr std::size_t joint_every_chars = 12;
constexpr std::size_t joints_every_from_chars = 31;
// Shorter letter runs read badly with a hyphen in them.
constexpr std::size_t min_hyphenated_chars = 6;

enum class BreakKind : std::uint8_t { Explicit = 0, Hyphen = 1 };

struct WordBreak {
    std::size_t offset;  // bytes into the word
    BreakKind kind;
    auto operator<=>(const WordBreak&) const = default;
};

// One run as it is set: its text (upper-cased where the style says so) and where that text lies
// in the paragraph.
struct SetRun {
    std::string_view text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::size_t paragraph_base = 0;
    // Paragraph offset of every byte offset 0..text.size(); empty when text maps byte for byte.
    const std::vector<std::size_t>* to_paragraph = nullptr;

    std::size_t paragraph_offset(std::size_t offset) const {
        return to_paragraph == nullptr ? paragraph_base + offset : (*to_paragraph)[offset];
    }
    // False for a position between the capitals of one paragraph character ("S|S" of "ß").
    bool maps_exactly(std::size_t offset) const {
        if (to_paragraph == nullptr || offset == 0) return true;
        return (*to_paragraph)[offset] != (*to_paragraph)[offset - 1];
    }
};

// Upper-cases `text` in the root locale. `to_paragraph` receives the offset map when some
// character changed its byte length or became several ("ß" → "SS"); else it is left empty.
std::string upper_case(std::string_view text, std::size_t paragraph_base,
                       std::vector<std::size_t>& to_paragraph) {
    std::string out;
    out.reserve(text.size());
    icu::StringByteSink<std::string> sink(&out);
    icu::Edits edits;
    UErrorCode status = U_ZERO_ERROR;
    icu::CaseMap::utf8ToUpper("", 0,
                              icu::StringPiece(text.data(), static_cast<int32_t>(text.size())),
                              sink, &edits, status);
    to_paragraph.clear();
    if (U_FAILURE(status)) return std::string(text);
    if (!edits.hasChanges()) return out;

    to_paragraph.assign(out.size() + 1, paragraph_base + text.size());
    icu::Edits::Iterator it = edits.getFineIterator();
    while (it.next(status)) {
        const auto src = static_cast<std::size_t>(it.sourceIndex());
        const auto dst = static_cast<std::size_t>(it.destinationIndex());
        const auto new_len = static_cast<std::size_t>(it.newLength());
        const bool bytewise =
            !it.hasChange() || (it.oldLength() == it.newLength() &&
                                char_count(std::string_view(out).substr(dst, new_len)) == 1);
        for (std::size_t i = 0; i < new_len; ++i) {
            // Inside a character that changed shape every position maps to its start.
            to_paragraph[dst + i] = paragraph_base + src + (bytewise ? i : 0);
        }
    }
    bool identity = out.size() == text.size();
    for (std::size_t i = 0; i < to_paragraph.size() && identity; ++i) {
        identity = to_paragraph[i] == paragraph_base + i;
    }
    if (identity) to_paragraph.clear();
    return out;
}

bool is_segment_letter(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == U'\'';
    return c == right_single_quote || is_alphabetic(c);
}

bool is_break_dash(char32_t c) {
    return c == U'-' || c == en_dash || c == em_dash;
}

bool is_joint(char32_t c) {
    return c == U'#' || c == U'&' || c == U'.' || c == U'/' || c == U'=' || c == U'?' || c == U'_';
}

bool is_dash_follower(char32_t c) {
    return c == U' ' || c == right_single_quote || c == right_double_quote || c == U',' ||
           c == U'.' || c == U':' || c == U';' || c == U'?' || c == U'!';
}

Length advance_sum(std::span<const Glyph> glyphs) {
    Length sum = 0;
    for (const Glyph& g : glyphs) sum += g.advance;
    return sum;
}

std::size_t face_slot(bool bold, bool italic) {
    return (bold ? 2 : 0) + (italic ? 1 : 0);
}

struct Builder {
    const ParagraphStyle& style;
    FontFeatures features;
    std::size_t lead_in;
    bool force_break;
    BreakList& out;
    Length tracking;  // added to each advance of a letter-spaced word
    bool last_tracked = false;
    // A paragraph meets at most four faces: spaces and hyphens are shaped once per face.
    std::array<std::optional<Length>, 4> space_widths;
    std::array<std::optional<std::vector<Glyph>>, 4> hyphens;
    // Scratch reused from word to word. A word runs from space or tab to space or tab, across
    // runs: each run's part of it is shaped and set alone, but the word is judged whole.
    struct Part {
        const SetRun* run;
        std::size_t start;  // bytes into the run's text
        std::size_t end;
    };
    std::vector<Part> parts;
    std::string joined;                    // the word's text when it has several parts
    std::vector<std::size_t> char_starts;  // of the whole word, ending with its size
    std::vector<char32_t> chars;
    std::vector<WordBreak> word_breaks;   // explicit breaks, bytes into the whole word
    std::vector<WordBreak> breaks;        // one part's breaks, bytes into the part
    std::vector<std::size_t> cut_glyphs;  // glyph index at each kept break

    Length space_width(bool bold, bool italic) {
        auto& slot = space_widths[face_slot(bold, italic)];
        if (!slot) {
            slot = advance_sum(
                shape_cached(" ", FontKey{style.family, bold, italic}, style.size, features));
        }
        return *slot;
    }

    const std::vector<Glyph>& hyphen(bool bold, bool italic) {
        auto& slot = hyphens[face_slot(bold, italic)];
        if (!slot)
            slot = shape_cached("-", FontKey{style.family, bold, italic}, style.size, features);
        return *slot;
    }

    void add_separator(const SetRun& run, std::size_t at) {
        if (force_break && run.paragraph_offset(at) == lead_in) {
            out.items.push_back({BreakItem::Penalty{std::nullopt, 0, forced_break_penalty, false}});
        }
        // A spaced dash never begins a line.
        if (at + 1 < run.text.size()) {
            const Utf8Char next = decode_utf8_at(run.text, at + 1);
            if (next.code_point == en_dash || next.code_point == em_dash) {
                const std::size_t after = at + 1 + next.bytes;
                if (after >= run.text.size() ||
                    is_dash_follower(decode_utf8_at(run.text, after).code_point)) {
                    out.items.push_back(
                        {BreakItem::Penalty{std::nullopt, 0, no_break_penalty, false}});
                }
            }
        }
        const bool bold = run.bold || style.bold;
        const bool italic = run.italic != style.italic;
        Length width = space_width(bold, italic) + (last_tracked ? tracking : 0);
        const bool justify = style.alignment == Alignment::Justify;
        out.items.push_back(
            {BreakItem::Glue{width, justify ? width / 2 : 0, justify ? width / 4 : 0}});
    }

    // The word's explicit breaks (dashes, joints, every twelfth character of a long string), and
    // whether its parts may be hyphenated at all.
    void find_breaks(std::string_view word, bool& hyphenable) {
        const std::size_t n = chars.size();
        const bool is_link = word.find("://") != std::string_view::npos ||
                             word.starts_with("www.") || word.find('@') != std::string_view::npos;
        bool dotted = false;
        for (std::size_t i = 1; i + 1 < n && !dotted; ++i) {
            dotted =
                chars[i] == U'.' && is_alphanumeric(chars[i - 1]) && is_alphanumeric(chars[i + 1]);
        }
        const bool is_long = n >= long_word_chars;
        const bool joints = is_link || dotted || is_long;
        // A run of hyphens and dashes ("--" in plain text) is one mark: it breaks only after its
        // last one, never inside.
        const auto inside_dash_run = [&](std::size_t i) {
            return is_break_dash(chars[i - 1]) && is_break_dash(chars[i]);
        };
        for (std::size_t i = 1; i + 1 < n; ++i) {
            const char32_t c = chars[i];
            if ((is_break_dash(c) || (joints && is_joint(c))) && !inside_dash_run(i + 1)) {
                word_breaks.push_back({char_starts[i + 1], BreakKind::Explicit});
            }
        }
        if (joints && n >= joints_every_from_chars) {
            for (std::size_t i = joint_every_chars; i < n; i += joint_every_chars) {
                if (!inside_dash_run(i))
                    word_breaks.push_back({char_starts[i], BreakKind::Explicit});
            }
        }
        std::sort(word_breaks.begin(), word_breaks.end());
        word_breaks.erase(std::unique(word_breaks.begin(), word_breaks.end()), word_breaks.end());
        hyphenable = style.hyphenate && !is_link && !dotted;
    }

    // Hyphen points of the part made of the word's characters [first, last), in bytes into it.
    void find_hyphens(std::string_view word, std::size_t first, std::size_t last) {
        const std::size_t base = char_starts[first];
        for (std::size_t i = first; i < last;) {
            if (!is_segment_letter(chars[i])) {
                ++i;
                continue;
            }
            std::size_t e = i;
            while (e < last && is_segment_letter(chars[e])) ++e;
            if (e - i >= min_hyphenated_chars && !u_isUUppercase(static_cast<UChar32>(chars[i]))) {
                const std::size_t from = char_starts[i];
                for (std::size_t h :
                     hyphenate_cached_view(word.substr(from, char_starts[e] - from))) {
                    breaks.push_back({from - base + h, BreakKind::Hyphen});
                }
            }
            i = e;
        }
    }

    Fragment make_fragment(const SetRun& run, std::string_view word, std::size_t word_start,
                           std::size_t from, std::size_t to, std::vector<Glyph> glyphs, bool bold,
                           bool italic, bool underline, bool tracked) {
        Fragment f;
        f.text = std::string(word.substr(from, to - from));
        for (Glyph& g : glyphs) g.cluster -= from;
        f.glyphs = std::move(glyphs);
        f.size = style.size;
        f.width = advance_sum(f.glyphs);
        f.start = run.paragraph_offset(word_start + from);
        f.end = run.paragraph_offset(word_start + to);
        f.bold = bold;
        f.italic = italic;
        f.family = style.family;
        f.underline = underline;
        f.tracked = tracked;
        if (run.to_paragraph != nullptr) {
            const auto& map = *run.to_paragraph;
            bool identity = true;
            for (std::size_t i = from; i <= to && identity; ++i) {
                identity = map[word_start + i] == f.start + (i - from);
            }
            if (!identity) {
                f.source_offsets.assign(
                    map.begin() + static_cast<std::ptrdiff_t>(word_start + from),
                    map.begin() + static_cast<std::ptrdiff_t>(word_start + to + 1));
            }
        }
        return f;
    }

    // One part of a word, set in its run's face, cut at `breaks` (bytes into the part, sorted).
    void add_part(const SetRun& run, std::size_t word_start, std::size_t word_end) {
        const std::string_view word = run.text.substr(word_start, word_end - word_start);
        const bool bold = run.bold || style.bold;
        const bool keeps_style_italic = style.emphasis_underlined && run.italic;
        const bool italic = keeps_style_italic ? style.italic : run.italic != style.italic;
        const bool underline = run.underline || keeps_style_italic;

        FontFeatures word_features = features;
        word_features.small_caps = 0;
        word_features.all_small_caps = 0;
        if (!italic && (run.paragraph_offset(word_start) < lead_in || style.all_small_caps)) {
            word_features.small_caps = 1;
            word_features.all_small_caps = style.all_small_caps ? 1 : 0;
        }
        const bool tracked = word_features.small_caps != 0;
        last_tracked = tracked;

        std::vector<Glyph> glyphs =
            shape_cached(word, FontKey{style.family, bold, italic}, style.size, word_features);
        if (tracked) {
            for (Glyph& g : glyphs) g.advance += tracking;
        }

        // Only offsets where the glyphs divide cleanly survive: the first glyph at or past the
        // offset must start exactly there (a ligature or reordered cluster spanning it keeps the
        // word whole there). Clusters run forward in left-to-right text; a word whose clusters
        // do not is never cut.
        bool forward = true;
        for (std::size_t g = 1; g < glyphs.size() && forward; ++g) {
            forward = glyphs[g].cluster >= glyphs[g - 1].cluster;
        }
        std::size_t kept = 0;
        std::size_t g = 0;
        cut_glyphs.clear();
        for (const WordBreak& b : breaks) {
            if (!forward || b.offset == 0 || b.offset >= word.size()) continue;
            if (!run.maps_exactly(word_start + b.offset)) continue;
            while (g < glyphs.size() && glyphs[g].cluster < b.offset) ++g;
            if (g == glyphs.size() || glyphs[g].cluster != b.offset) continue;
            breaks[kept++] = b;
            cut_glyphs.push_back(g);
        }
        breaks.resize(kept);

        if (breaks.empty()) {
            const Length width = advance_sum(glyphs);
            out.fragments.push_back(make_fragment(run, word, word_start, 0, word.size(),
                                                  std::move(glyphs), bold, italic, underline,
                                                  tracked));
            out.items.push_back({BreakItem::Box{out.fragments.size() - 1, width}});
            return;
        }

        std::size_t from = 0;
        std::size_t from_glyph = 0;
        for (std::size_t s = 0; s <= breaks.size(); ++s) {
            const std::size_t to = s < breaks.size() ? breaks[s].offset : word.size();
            const std::size_t to_glyph = s < breaks.size() ? cut_glyphs[s] : glyphs.size();
            std::vector<Glyph> piece(glyphs.begin() + static_cast<std::ptrdiff_t>(from_glyph),
                                     glyphs.begin() + static_cast<std::ptrdiff_t>(to_glyph));
            out.fragments.push_back(make_fragment(run, word, word_start, from, to, std::move(piece),
                                                  bold, italic, underline, tracked));
            out.items.push_back(
                {BreakItem::Box{out.fragments.size() - 1, out.fragments.back().width}});
            if (s == breaks.size()) break;
            if (breaks[s].kind == BreakKind::Explicit) {
                out.items.push_back(
                    {BreakItem::Penalty{std::nullopt, 0, word_break_penalty, true}});
            } else {
                Fragment h;
                h.text = "-";
                h.glyphs = hyphen(bold, italic);
                h.size = style.size;
                h.width = advance_sum(h.glyphs);
                h.start = h.end = run.paragraph_offset(word_start + to);
                h.bold = bold;
                h.italic = italic;
                h.family = style.family;
                h.underline = underline;
                const Length width = h.width;
                out.fragments.push_back(std::move(h));
                out.items.push_back({BreakItem::Penalty{out.fragments.size() - 1, width,
                                                        word_break_penalty, true}});
            }
            from = to;
            from_glyph = to_glyph;
        }
    }

    // The word gathered in `parts`: judged whole, then set part by part. A break that falls
    // where one part meets the next is the penalty between their boxes.
    void add_word() {
        if (parts.empty()) return;
        std::string_view word;
        if (parts.size() == 1) {
            word = parts[0].run->text.substr(parts[0].start, parts[0].end - parts[0].start);
        } else {
            joined.clear();
            for (const Part& part : parts)
                joined.append(part.run->text.substr(part.start, part.end - part.start));
            word = joined;
        }

        chars.clear();
        char_starts.clear();
        for (std::size_t i = 0; i < word.size();) {
            char_starts.push_back(i);
            const auto byte = static_cast<unsigned char>(word[i]);
            if (byte < 0x80) {
                chars.push_back(byte);
                ++i;
            } else {
                const Utf8Char c = decode_utf8_at(word, i);
                chars.push_back(c.code_point);
                i += c.bytes;
            }
        }
        char_starts.push_back(word.size());

        word_breaks.clear();
        bool hyphenable = false;
        find_breaks(word, hyphenable);

        std::size_t part_start = 0;  // bytes into the word
        std::size_t first_char = 0;
        std::size_t next_break = 0;  // into word_breaks
        for (std::size_t k = 0; k < parts.size(); ++k) {
            const Part& part = parts[k];
            const std::size_t part_end = part_start + (part.end - part.start);
            std::size_t last_char = first_char;
            while (char_starts[last_char] < part_end) ++last_char;

            breaks.clear();
            while (next_break < word_breaks.size() && word_breaks[next_break].offset <= part_start)
                ++next_break;
            for (std::size_t b = next_break;
                 b < word_breaks.size() && word_breaks[b].offset < part_end; ++b)
                breaks.push_back({word_breaks[b].offset - part_start, BreakKind::Explicit});
            if (hyphenable) {
                find_hyphens(word, first_char, last_char);
                std::sort(breaks.begin(), breaks.end());
                // One break per offset: a joint that meets a hyphen point keeps the joint.
                breaks.erase(std::unique(breaks.begin(), breaks.end(),
                                         [](const WordBreak& a, const WordBreak& b) {
                                             return a.offset == b.offset;
                                         }),
                             breaks.end());
            }
            add_part(*part.run, part.start, part.end);

            if (k + 1 < parts.size()) {
                while (next_break < word_breaks.size() && word_breaks[next_break].offset < part_end)
                    ++next_break;
                if (next_break < word_breaks.size() && word_breaks[next_break].offset == part_end)
                    out.items.push_back(
                        {BreakItem::Penalty{std::nullopt, 0, word_break_penalty, true}});
            }
            part_start = part_end;
            first_char = last_char;
        }
        parts.clear();
    }

    // Words end at spaces and tabs only; the end of a run is not the end of a word.
    void add_run(const SetRun& run) {
        std::size_t word_start = 0;
        for (std::size_t i = 0; i <= run.text.size(); ++i) {
            const bool at_end = i == run.text.size();
            if (!at_end && run.text[i] != ' ' && run.text[i] != '\t') continue;
            if (i > word_start) parts.push_back({&run, word_start, i});
            if (!at_end) {
                add_word();
                add_separator(run, i);
            }
            word_start = i + 1;
        }
    }
};

}  // namespace

BreakList build_break_items(std::span<const Run> runs, const ParagraphStyle& style,
                            FontFeatures features, std::size_t lead_in, bool force_break) {
    BreakList out;
    out.style = &style;
    out.lead_in = lead_in;
    out.features = features;

    Builder b{style,       features, lead_in,
              force_break, out,      Length{style.small_caps_tracking} * style.size / 1000};

    // Roughly two items and one fragment a word.
    std::size_t separators = 0;
    for (const Run& run : runs) {
        separators += static_cast<std::size_t>(std::count(run.text.begin(), run.text.end(), ' '));
    }
    out.items.reserve(2 * separators + 8);
    out.fragments.reserve(separators + 4);

    if (style.first_indent > 0)
        out.items.push_back({BreakItem::Box{std::nullopt, style.first_indent}});

    // A word may run on from one run into the next, so every run stays at hand until the end.
    std::vector<SetRun> set_runs;
    std::vector<std::string> upper_texts;
    std::vector<std::vector<std::size_t>> upper_maps;
    set_runs.reserve(runs.size() + 1);
    if (style.replacement) {
        set_runs.push_back(SetRun{*style.replacement, false, false, false, 0, nullptr});
    } else {
        std::size_t paragraph_offset = 0;
        if (style.upper_case) {
            upper_texts.reserve(runs.size());
            upper_maps.reserve(runs.size());
        }
        for (const Run& run : runs) {
            if (style.upper_case) {
                std::vector<std::size_t>& map = upper_maps.emplace_back();
                const std::string& upper =
                    upper_texts.emplace_back(upper_case(run.text, paragraph_offset, map));
                set_runs.push_back(SetRun{upper, run.bold, run.italic, run.underline,
                                          paragraph_offset, map.empty() ? nullptr : &map});
            } else {
                set_runs.push_back(SetRun{run.text, run.bold, run.italic, run.underline,
                                          paragraph_offset, nullptr});
            }
            paragraph_offset += run.text.size();
        }
        // The suffix stands past the end of the paragraph's own text.
        if (style.suffix)
            set_runs.push_back(
                SetRun{*style.suffix, false, false, false, paragraph_offset, nullptr});
    }
    for (const SetRun& run : set_runs) b.add_run(run);
    b.add_word();

    out.items.push_back({BreakItem::Penalty{std::nullopt, 0, no_break_penalty, false}});
    out.items.push_back({BreakItem::Glue{0, unlimited_stretch, 0}});
    out.items.push_back({BreakItem::Penalty{std::nullopt, 0, forced_break_penalty, false}});
    out.tracked = b.last_tracked;
    return out;
}

}  // namespace qw
