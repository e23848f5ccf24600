#pragma once
// The ten page presets and the paragraph styles their builders give each kind.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "qw/document.hpp"
#include "qw/length.hpp"

namespace qw {

enum class FontFamily : std::uint8_t { EbGaramond = 0, LiberationSerif = 1, CourierPrime = 2 };

enum class Alignment : std::uint8_t { Left = 0, Justify = 1, Centre = 2, Right = 3 };

// Greedy is first fit; Optimal is Knuth–Plass, falling back to first fit.
enum class LineBreaking : std::uint8_t { Greedy = 0, Optimal = 1 };

enum class PageNumbers : std::uint8_t {
    None = 0,
    Manuscript = 1,
    Book = 2,
    Script = 3,
    Letter = 4
};

// The OpenType features of a shaping call. Each byte is 0 or 1; read as one word (bits()) they are
// kern bit 0, ligatures bit 8, small capitals bit 16, capitals to small capitals bit 24.
struct FontFeatures {
    std::uint8_t kern = 0;
    std::uint8_t ligatures = 0;
    std::uint8_t small_caps = 0;
    std::uint8_t all_small_caps = 0;

    constexpr std::uint32_t bits() const {
        return std::uint32_t{kern} | std::uint32_t{ligatures} << 8 |
               std::uint32_t{small_caps} << 16 | std::uint32_t{all_small_caps} << 24;
    }
    static constexpr FontFeatures from_bits(std::uint32_t word) {
        return {static_cast<std::uint8_t>(word & 0xff), static_cast<std::uint8_t>(word >> 8 & 0xff),
                static_cast<std::uint8_t>(word >> 16 & 0xff),
                static_cast<std::uint8_t>(word >> 24 & 0xff)};
    }
    bool operator==(const FontFeatures&) const = default;
};

// Baseline to baseline: an exact length, or a percentage of the face's natural line height.
struct LineSpacing {
    enum class Kind : std::uint8_t { Exact = 0, Percent = 1 };
    Kind kind = Kind::Exact;
    Length exact = 0;           // when kind is Exact
    std::uint32_t percent = 0;  // when kind is Percent

    static constexpr LineSpacing Exact(Length length) { return {Kind::Exact, length, 0}; }
    static constexpr LineSpacing Percent(std::uint32_t pc) { return {Kind::Percent, 0, pc}; }
    bool operator==(const LineSpacing&) const = default;
};

// Every field counts for equality and hashing, in declared order: the layout cache keys on it.
struct ParagraphStyle {
    FontFamily family = FontFamily::EbGaramond;
    Length size = 0;
    LineSpacing line_spacing;
    Alignment alignment = Alignment::Left;
    LineBreaking line_breaking = LineBreaking::Greedy;
    bool hyphenate = false;
    Length first_indent = 0;
    Length left_indent = 0;
    Length right_indent = 0;
    Length space_before = 0;
    Length space_after = 0;
    bool page_break_before = false;
    Length sink = 0;  // extra drop above the paragraph when it opens a page
    bool keep_with_next = false;
    bool upper_case = false;  // the runs in capitals; the suffix is not
    bool bold = false;
    bool italic = false;  // an italic run inside an italic style is set upright
    bool emphasis_underlined = false;
    std::optional<std::string> replacement;  // set instead of the runs, as one plain run
    std::optional<std::string> suffix;       // appended after the runs as a plain run
    std::uint32_t scene_number = 0;          // 0 for none
    std::uint8_t drop_cap_lines = 0;         // 0 for none
    bool all_small_caps = false;
    bool small_caps_lead_in = false;
    bool lead_in_words = false;
    std::uint16_t small_caps_tracking = 60;  // thousandths of an em
    Length turnover_indent = 0;

    bool operator==(const ParagraphStyle&) const = default;
};

// Field by field in declared order.
std::uint64_t hash_paragraph_style(const ParagraphStyle& style, std::uint64_t seed = 0);

// The style's baseline-to-baseline distance: Exact as it stands, Percent of the natural line
// height of the style's face at its size (truncated toward zero).
Length line_spacing(const ParagraphStyle& style);

struct Preset {
    std::string_view id;  // as stored in the metadata key "preset"
    std::string_view label;
    std::string_view summary;
    std::string_view description;
    // A page may break before line i of an n-line paragraph only when i >= orphans and
    // n - i >= widows.
    std::uint32_t orphans = 2;
    std::uint32_t widows = 2;
    ParagraphStyle (*style_builder)(ParagraphKind) = nullptr;
    Length width = 0;
    Length height = 0;
    Length margin_top = 0;
    Length margin_bottom = 0;
    Length margin_inner = 0;  // on the left of every page when one-sided
    Length margin_outer = 0;
    bool two_sided = false;  // the inner margin is on the left of odd pages, right of even ones
    PageNumbers page_numbers = PageNumbers::None;
    FontFeatures features;
    bool screenplay = false;
    bool drop_caps = false;
    bool letter = false;
    bool article = false;

    // The ten presets in their fixed order.
    static std::span<const Preset> all();
    // The preset with exactly that id ("note" is taken as "letter"); none otherwise.
    static const Preset* by_name(std::string_view id);
    // The kind's style without context; verse kinds take Body's style unless this is "poetry".
    ParagraphStyle style(ParagraphKind kind) const;
};

// The preset a piece falls back to when it names none or an unknown one.
const Preset& default_preset();

// Whether the preset's title page carries the writer's contact lines (the screenplay's and the
// manuscript's do).
bool title_page_has_contact(const Preset& preset);
// What the running heads carry of the writer's name: 1 the surname on each page, 2 the name on
// the left-hand pages, 0 nothing.
std::uint8_t running_head_kind(const Preset& preset);

}  // namespace qw

template <>
struct std::hash<qw::ParagraphStyle> {
    std::size_t operator()(const qw::ParagraphStyle& s) const noexcept {
        return qw::hash_paragraph_style(s);
    }
};
