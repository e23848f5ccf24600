/*
 * Holds the text operations of a piece: names for paragraph kinds, edits on a paragraph's styled
 * runs, word counts and hashes. A paragraph is a list of runs, and offsets into it are bytes over
 * their joined text. Insert, delete and split are all built on cutting the runs at an offset,
 * which can leave an empty run behind, so each ends by normalizing: no empty runs, and no two
 * neighbours of the same style.
 */
#include "qw/document.hpp"

#include <array>
#include <utility>

#include "qw/fault.hpp"
#include "qw/fnv1a.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

// Index = kind number; entry 0 stands for Body, which has no name.
constexpr std::array<std::string_view, 28> kind_names = {
    "",           "Part",         "Chapter",    "Scene",     "Epigraph",
    "Quote",      "SceneHeading", "Action",     "Character", "Parenthetical",
    "Dialogue",   "Transition",   "From",       "Date",      "To",
    "Salutation", "Closing",      "Signature",  "Headline",  "Standfirst",
    "Byline",     "Crosshead",    "PullQuote",  "Centred",   "Right",
    "Indented",   "Prose",        "Dedication",
};

void feed_run(Fnv1a& h, const Run& run) {
    h.text(run.text);
    h.byte(run.bold ? 1 : 0);
    h.byte(run.italic ? 1 : 0);
    h.byte(run.underline ? 1 : 0);
}

}  // namespace

// Body (0) and the kinds numbered past the table give none, so a caller must handle a kind without
// a name.
std::optional<std::string_view> kind_name(ParagraphKind kind) {
    const auto n = static_cast<std::size_t>(kind);
    if (n == 0 || n >= kind_names.size()) return std::nullopt;
    return kind_names[n];
}

std::optional<std::string_view> kind_enumerator_name(ParagraphKind kind) {
    const auto n = static_cast<std::size_t>(kind);
    if (n >= kind_enumerator_names.size()) return std::nullopt;
    return kind_enumerator_names[n];
}

// The search begins at 1, so an empty name finds nothing instead of matching Body's empty entry.
// The match is exact, case included.
std::optional<ParagraphKind> kind_from_name(std::string_view name) {
    for (std::size_t n = 1; n < kind_names.size(); ++n) {
        if (kind_names[n] == name) return static_cast<ParagraphKind>(n);
    }
    return std::nullopt;
}

// Relies on the enumerators' order: VerseCentred and whatever is numbered above it count as verse.
bool is_verse_kind(ParagraphKind kind) {
    return static_cast<std::uint8_t>(kind) >=
           static_cast<std::uint8_t>(ParagraphKind::VerseCentred);
}

Paragraph Paragraph::make(ParagraphKind kind, std::string_view text) {
    Paragraph p;
    p.kind = kind;
    if (!text.empty()) p.runs.push_back(Run{std::string(text), false, false, false});
    return p;
}

std::string Paragraph::text() const {
    std::string out;
    out.reserve(len());
    for (const Run& r : runs) out += r.text;
    return out;
}

std::size_t Paragraph::len() const {
    std::size_t n = 0;
    for (const Run& r : runs) n += r.text.size();
    return n;
}

// Cuts the runs at a byte offset and returns what follows, leaving the rest here. An offset at or
// past the end returns nothing and changes nothing. One between two runs belongs to the later run:
// with "abc" and "def", offset 3 gives local 0, so "def" is returned and an empty run stays
// behind. Callers must therefore normalize afterwards.
std::vector<Run> Paragraph::split_runs_at(std::size_t offset) {
    std::size_t start = 0;
    std::size_t k = 0;
    for (; k < runs.size(); ++k) {
        if (offset < start + runs[k].text.size()) break;
        start += runs[k].text.size();
    }
    if (k == runs.size()) return {};

    Run& cut = runs[k];
    const std::size_t local = offset - start;
    if (!is_char_boundary(cut.text, local)) {
        internal_fault("a paragraph offset falls inside a character");
    }
    std::vector<Run> tail;
    tail.reserve(runs.size() - k);
    tail.push_back(Run{cut.text.substr(local), cut.bold, cut.italic, cut.underline});
    cut.text.resize(local);
    for (std::size_t i = k + 1; i < runs.size(); ++i) tail.push_back(std::move(runs[i]));
    runs.resize(k + 1);
    return tail;
}

void Paragraph::append_runs(std::vector<Run> more) {
    runs.reserve(runs.size() + more.size());
    for (Run& r : more) runs.push_back(std::move(r));
    normalize_runs();
}

void Paragraph::normalize_runs() {
    std::vector<Run> out;
    out.reserve(runs.size());
    for (Run& r : runs) {
        if (r.text.empty()) continue;
        if (!out.empty() && out.back().same_style(r)) {
            out.back().text += r.text;
        } else {
            out.push_back(std::move(r));
        }
    }
    runs = std::move(out);
}

void Paragraph::insert_text(std::size_t offset, std::string_view text, bool bold, bool italic,
                            bool underline) {
    std::vector<Run> tail = split_runs_at(offset);
    runs.push_back(Run{std::string(text), bold, italic, underline});
    append_runs(std::move(tail));
}

// The end is cut first, because cutting there leaves the offsets before it valid. For "abcdef"
// with 2 and 4, "ef" is set aside, "cd" is cut off and dropped, and the rejoined text is "abcdef"
// without it, "abef".
void Paragraph::delete_range(std::size_t start, std::size_t end) {
    std::vector<Run> kept = split_runs_at(end);
    split_runs_at(start);
    append_runs(std::move(kept));
}

Paragraph Paragraph::split_at(std::size_t offset, ParagraphKind new_kind) {
    Paragraph next;
    next.kind = new_kind;
    next.runs = split_runs_at(offset);
    next.normalize_runs();
    normalize_runs();
    return next;
}

// Counts stretches between white space that hold at least one letter or number: "one - two" gives
// 2, and "well-known" gives 1. Text is joined first, so a word whose style changes midway still
// counts once. Headings of parts and chapters, and scene breaks, count nothing.
std::size_t Paragraph::word_count() const {
    switch (kind) {
        case ParagraphKind::Part:
        case ParagraphKind::Chapter:
        case ParagraphKind::SceneBreak:
            return 0;
        default:
            break;
    }
    const std::string all = text();
    std::size_t words = 0;
    bool in_piece = false;
    bool has_alnum = false;
    for (std::size_t i = 0; i < all.size();) {
        const Utf8Char c = decode_utf8_at(all, i);
        i += c.bytes;
        if (is_white_space(c.code_point)) {
            if (in_piece && has_alnum) ++words;
            in_piece = false;
            has_alnum = false;
            continue;
        }
        in_piece = true;
        if (!has_alnum && is_alphanumeric(c.code_point)) has_alnum = true;
    }
    // The last word has no white space after it to close it.
    if (in_piece && has_alnum) ++words;
    return words;
}

std::size_t Document::word_count() const {
    std::size_t n = 0;
    for (const Paragraph& p : paragraphs) n += p.word_count();
    return n;
}

// The mere presence of the "verse" key decides, whatever its value; without it, one verse
// paragraph is enough.
std::uint32_t Document::verse_mode() const {
    if (metadata.contains("verse")) return 2;
    for (const Paragraph& p : paragraphs) {
        if (is_verse_kind(p.kind)) return 2;
    }
    return 1;
}

std::uint64_t hash_run(const Run& run, std::uint64_t seed) {
    Fnv1a h;
    h.u64(seed);
    feed_run(h, run);
    return h.value();
}

// The run count and styles go in as well as the text, so the same words divided into runs
// differently are fed differently. Compare hashes of normalized paragraphs only.
std::uint64_t hash_paragraph(const Paragraph& paragraph, std::uint64_t seed) {
    Fnv1a h;
    h.u64(seed);
    h.byte(static_cast<std::uint8_t>(paragraph.kind));
    h.u64(paragraph.runs.size());
    for (const Run& r : paragraph.runs) feed_run(h, r);
    return h.value();
}

}  // namespace qw
