#pragma once
// The twelve built-in faces: loading, metrics and OpenType shaping through a shared cache.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qw/length.hpp"
#include "qw/preset.hpp"

struct FT_FaceRec_;
struct hb_face_t;
struct hb_font_t;

namespace qw {

// One built-in face; the face number is family × 4 + bold × 2 + italic.
struct FontKey {
    FontFamily family = FontFamily::EbGaramond;
    bool bold = false;
    bool italic = false;

    constexpr std::size_t face_number() const {
        return std::size_t{static_cast<std::uint8_t>(family)} * 4 + (bold ? 2 : 0) +
               (italic ? 1 : 0);
    }
    // The 32-bit form other code passes around: bold | italic << 8 | family << 16.
    constexpr std::uint32_t packed() const {
        return std::uint32_t{bold} | std::uint32_t{italic} << 8 |
               std::uint32_t{static_cast<std::uint8_t>(family)} << 16;
    }
    static constexpr FontKey from_packed(std::uint32_t word) {
        return {static_cast<FontFamily>(word >> 16 & 0xff), (word & 0xff) != 0,
                (word >> 8 & 0xff) != 0};
    }
    bool operator==(const FontKey&) const = default;
};

inline constexpr std::size_t builtin_face_count = 12;

// One shaped glyph; lengths in thousandths of a point (or of whatever unit the size was in).
struct Glyph {
    std::uint64_t cluster = 0;  // byte offset of its character cluster in the shaped text
    Length advance = 0;
    Length x_offset = 0;
    Length y_offset = 0;  // upward positive
    std::uint16_t glyph_id = 0;

    bool operator==(const Glyph&) const = default;
};

// A glyph's outline box in font units.
struct GlyphBox {
    std::int32_t x_min = 0;
    std::int32_t y_min = 0;
    std::int32_t x_max = 0;
    std::int32_t y_max = 0;
    bool operator==(const GlyphBox&) const = default;
};

// A parsed built-in face. It lives for the whole process and is read-only once loaded: nothing
// may load glyphs into `ft` (its glyph slot is shared); code that needs outlines opens its own
// FreeType face on `data`.
struct BuiltinFace {
    std::span<const unsigned char> data;  // the font file as stored in the program
    FT_FaceRec_* ft = nullptr;
    hb_face_t* hb_face = nullptr;
    hb_font_t* hb_font = nullptr;  // OpenType functions at units per em
    std::uint16_t units_per_em = 0;
    // Vertical metrics in font units, chosen as line_height describes.
    std::int32_t ascender = 0;
    std::int32_t descender = 0;
    std::int32_t line_gap = 0;
    std::int32_t cap_height = 0;
    // Outline boxes by glyph id; none for a glyph without contours (a space).
    std::vector<std::optional<GlyphBox>> boxes;

    std::optional<GlyphBox> box(std::uint16_t glyph_id) const {
        return glyph_id < boxes.size() ? boxes[glyph_id] : std::nullopt;
    }
};

// Loaded on first use, once per process, from any thread.
const BuiltinFace& builtin_face(FontKey key);

// A font-unit value v at size s: floor((v × s + floor(u / 2)) / u), so halves round up.
constexpr Length scale_font_units(std::int64_t value, Length size, std::int64_t units_per_em) {
    return floor_div(value * size + units_per_em / 2, units_per_em);
}

std::uint16_t units_per_em(FontKey key);
Length ascender(FontKey key, Length size);
// Ascender − descender + line gap: the natural line height.
Length line_height(FontKey key, Length size);
Length cap_height(FontKey key, Length size);
// (leftmost ink, rightmost ink) of the glyphs set in a row from pen position 0; (0, total
// advance) when none of them has ink.
std::pair<Length, Length> ink_extents(FontKey key, std::span<const Glyph> glyphs, Length size);
// (lowest ink, highest ink), always including the baseline.
std::pair<Length, Length> vertical_ink_extents(FontKey key, std::span<const Glyph> glyphs,
                                               Length size);

// Shapes afresh with every feature set explicitly on or off over the whole text.
std::vector<Glyph> shape_uncached(std::string_view text, FontKey key, Length size,
                                  FontFeatures features);
// Through the cache all threads share, which is emptied whole when a miss finds it holding more
// than shape_cache_limit entries.
std::vector<Glyph> shape_cached(std::string_view text, FontKey key, Length size,
                                FontFeatures features);
// Shaping in a built-in face for everyone outside the typesetting: the cached path.
std::vector<Glyph> shape_text(std::string_view text, FontKey key, Length size,
                              FontFeatures features);

inline constexpr std::size_t shape_cache_limit = 200000;
// Entries in the shaping cache.
std::size_t shape_cache_size();

}  // namespace qw
