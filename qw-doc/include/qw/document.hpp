#pragma once
// The piece in memory: paragraphs of styled runs and a small metadata map.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qw {

// One byte: 0 is body text, 1 to 27 the named kinds. Any other byte may occur and has no name.
enum class ParagraphKind : std::uint8_t {
    Body = 0,
    Part = 1,
    Chapter = 2,
    SceneBreak = 3,
    Epigraph = 4,
    BlockQuote = 5,
    SceneHeading = 6,
    Action = 7,
    Character = 8,
    Parenthetical = 9,
    Dialogue = 10,
    Transition = 11,
    SenderAddress = 12,
    LetterDate = 13,
    InsideAddress = 14,
    Salutation = 15,
    Closing = 16,
    Signature = 17,
    Headline = 18,
    Standfirst = 19,
    Byline = 20,
    Crosshead = 21,
    PullQuote = 22,
    VerseCentred = 23,
    VerseRight = 24,
    VerseIndented = 25,
    ProsePoem = 26,
    Dedication = 27,
};

// The enumerators' own names, index = kind number, as commands print their kind. Nine of them
// differ from the text names below ("SceneBreak", not "Scene"); keep both tables in step with
// the enum.
inline constexpr std::array<std::string_view, 28> kind_enumerator_names = {
    "Body",          "Part",          "Chapter",       "SceneBreak",    "Epigraph",  "BlockQuote",
    "SceneHeading",  "Action",        "Character",     "Parenthetical", "Dialogue",  "Transition",
    "SenderAddress", "LetterDate",    "InsideAddress", "Salutation",    "Closing",   "Signature",
    "Headline",      "Standfirst",    "Byline",        "Crosshead",     "PullQuote", "VerseCentred",
    "VerseRight",    "VerseIndented", "ProsePoem",     "Dedication",
};
// The enumerator's name of kinds 0 to 27; none for any other byte.
std::optional<std::string_view> kind_enumerator_name(ParagraphKind kind);

// The text name of kinds 1 to 27 (also the kind prefix of the text format); none otherwise.
std::optional<std::string_view> kind_name(ParagraphKind kind);
// The kind whose text name is exactly `name`; none otherwise (also for "Body").
std::optional<ParagraphKind> kind_from_name(std::string_view name);
// Kinds 23 and above.
bool is_verse_kind(ParagraphKind kind);

struct Run {
    std::string text;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool same_style(const Run& other) const {
        return bold == other.bold && italic == other.italic && underline == other.underline;
    }
    bool operator==(const Run&) const = default;
};

struct Paragraph {
    ParagraphKind kind = ParagraphKind::Body;
    std::vector<Run> runs;

    // One plain run holding `text`; no run at all when the text is empty.
    static Paragraph make(ParagraphKind kind, std::string_view text);

    std::string text() const;
    std::size_t len() const;  // bytes
    void insert_text(std::size_t offset, std::string_view text, bool bold, bool italic,
                     bool underline);
    void delete_range(std::size_t start, std::size_t end);
    Paragraph split_at(std::size_t offset, ParagraphKind new_kind);
    // Removes and returns the runs from `offset` on; leaves the run lists as they fall.
    std::vector<Run> split_runs_at(std::size_t offset);
    void append_runs(std::vector<Run> runs);
    void normalize_runs();
    std::size_t word_count() const;

    bool operator==(const Paragraph&) const = default;
};

// Ordered by the bytes of the key.
using Metadata = std::map<std::string, std::string>;

struct Document {
    std::vector<Paragraph> paragraphs;
    Metadata metadata;

    std::size_t word_count() const;
    // 2 when a paragraph has a verse kind or the metadata holds "verse"; else 1.
    std::uint32_t verse_mode() const;

    // The ".qw" text format.
    static Document parse(std::string_view text);
    std::string to_text() const;
    std::uint32_t format_version() const;
    bool migrate_verse_markers();

    bool operator==(const Document&) const = default;
};

// Hashing field by field (kind, then every run's text and three flags).
std::uint64_t hash_run(const Run& run, std::uint64_t seed = 0);
std::uint64_t hash_paragraph(const Paragraph& paragraph, std::uint64_t seed = 0);

}  // namespace qw

template <>
struct std::hash<qw::Run> {
    std::size_t operator()(const qw::Run& r) const noexcept { return qw::hash_run(r); }
};
template <>
struct std::hash<qw::Paragraph> {
    std::size_t operator()(const qw::Paragraph& p) const noexcept { return qw::hash_paragraph(p); }
};
