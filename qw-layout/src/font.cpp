#include "qw/font.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <array>
#include <climits>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "hash_mix.hpp"
#include "qw/fault.hpp"
#include "qw/missing_glyph.hpp"
#include "qw/shared_caches.hpp"
#include "qw/unicode.hpp"
#include "shared_cache.hpp"

// The font files, embedded at build time in face-number order.
#define QW_FONT_SYMBOLS(n)                        \
    extern "C" const unsigned char qw_font_##n[]; \
    extern "C" const unsigned char qw_font_##n##_end[];
QW_FONT_SYMBOLS(0)
QW_FONT_SYMBOLS(1)
QW_FONT_SYMBOLS(2)
QW_FONT_SYMBOLS(3)
QW_FONT_SYMBOLS(4)
QW_FONT_SYMBOLS(5)
QW_FONT_SYMBOLS(6)
QW_FONT_SYMBOLS(7)
QW_FONT_SYMBOLS(8)
QW_FONT_SYMBOLS(9)
QW_FONT_SYMBOLS(10)
QW_FONT_SYMBOLS(11)
#undef QW_FONT_SYMBOLS

namespace qw {

namespace {

#define QW_FONT_SPAN(n) std::span<const unsigned char>(qw_font_##n, qw_font_##n##_end)
std::span<const unsigned char> stored_font(std::size_t face_number) {
    static const std::array<std::span<const unsigned char>, builtin_face_count> files{
        QW_FONT_SPAN(0), QW_FONT_SPAN(1), QW_FONT_SPAN(2),  QW_FONT_SPAN(3),
        QW_FONT_SPAN(4), QW_FONT_SPAN(5), QW_FONT_SPAN(6),  QW_FONT_SPAN(7),
        QW_FONT_SPAN(8), QW_FONT_SPAN(9), QW_FONT_SPAN(10), QW_FONT_SPAN(11)};
    return files[face_number];
}
#undef QW_FONT_SPAN

// A raw sfnt table, or empty when the face has none.
std::vector<unsigned char> sfnt_table(FT_Face ft, FT_ULong tag) {
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(ft, tag, 0, nullptr, &length) != 0) return {};
    std::vector<unsigned char> bytes(length);
    if (FT_Load_Sfnt_Table(ft, tag, 0, bytes.data(), &length) != 0) return {};
    return bytes;
}

// Big-endian fields; a field the table is too short to hold reads as 0.
std::uint16_t read_u16(const std::vector<unsigned char>& t, std::size_t at) {
    if (at + 2 > t.size()) return 0;
    return static_cast<std::uint16_t>(t[at] << 8 | t[at + 1]);
}
std::int16_t read_i16(const std::vector<unsigned char>& t, std::size_t at) {
    return static_cast<std::int16_t>(read_u16(t, at));
}

void choose_metrics(BuiltinFace& face) {
    const std::vector<unsigned char> hhea = sfnt_table(face.ft, TTAG_hhea);
    const std::vector<unsigned char> os2 = sfnt_table(face.ft, TTAG_OS2);
    const std::uint16_t os2_version = read_u16(os2, 0);
    const std::uint16_t fs_selection = read_u16(os2, 62);
    const std::int32_t typo_ascender = read_i16(os2, 68);
    const std::int32_t typo_descender = read_i16(os2, 70);
    const std::int32_t typo_line_gap = read_i16(os2, 72);
    const std::int32_t win_ascent = read_u16(os2, 74);
    const std::int32_t win_descent = read_u16(os2, 76);

    constexpr std::uint16_t use_typo_metrics = 1u << 7;
    if (os2_version >= 4 && os2.size() >= 64 && (fs_selection & use_typo_metrics) != 0) {
        face.ascender = typo_ascender;
        face.descender = typo_descender;
        face.line_gap = typo_line_gap;
    } else {
        const std::int32_t hhea_ascender = read_i16(hhea, 4);
        const std::int32_t hhea_descender = read_i16(hhea, 6);
        const std::int32_t hhea_line_gap = read_i16(hhea, 8);
        face.ascender = hhea_ascender != 0   ? hhea_ascender
                        : typo_ascender != 0 ? typo_ascender
                                             : win_ascent;
        face.descender = hhea_descender != 0   ? hhea_descender
                         : typo_descender != 0 ? typo_descender
                                               : -win_descent;
        const bool os2_has_line_gap = os2.size() >= 74;
        if (hhea_ascender != 0 && hhea_descender != 0)
            face.line_gap = hhea_line_gap;
        else if (os2_has_line_gap && (typo_ascender != 0 || typo_descender != 0))
            face.line_gap = typo_line_gap;
        else
            face.line_gap = 0;
    }

    if (os2_version >= 2 && os2.size() >= 90)
        face.cap_height = read_i16(os2, 88);
    else
        face.cap_height = face.units_per_em * 7 / 10;
}

// Every glyph's box is read once here, while the face is still private: loading a glyph later
// would write into the glyph slot that every thread shares.
void read_boxes(BuiltinFace& face) {
    const auto count = static_cast<std::size_t>(face.ft->num_glyphs);
    face.boxes.assign(count, std::nullopt);
    for (std::size_t gid = 0; gid < count; ++gid) {
        if (FT_Load_Glyph(face.ft, static_cast<FT_UInt>(gid),
                          FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
            continue;
        const FT_GlyphSlot slot = face.ft->glyph;
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_contours <= 0) continue;
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        face.boxes[gid] =
            GlyphBox{static_cast<std::int32_t>(box.xMin), static_cast<std::int32_t>(box.yMin),
                     static_cast<std::int32_t>(box.xMax), static_cast<std::int32_t>(box.yMax)};
    }
}

// Never freed: the faces outlive every thread that might still be shaping at exit.
BuiltinFace* load_face(std::size_t face_number) {
    auto* face = new BuiltinFace;
    face->data = stored_font(face_number);
    // Each face keeps its own FreeType library, so faces load on different threads without a lock.
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0 ||
        FT_New_Memory_Face(library, face->data.data(), static_cast<FT_Long>(face->data.size()), 0,
                           &face->ft) != 0 ||
        face->ft->units_per_EM == 0)
        internal_fault("bundled font is valid");
    face->units_per_em = face->ft->units_per_EM;

    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(face->data.data()),
                                     static_cast<unsigned>(face->data.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    face->hb_face = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    if (hb_face_get_glyph_count(face->hb_face) == 0) internal_fault("bundled font is valid");
    hb_face_make_immutable(face->hb_face);
    face->hb_font = hb_font_create(face->hb_face);
    hb_ot_font_set_funcs(face->hb_font);
    // Positions come back in font units; the typesetting scales them with its own rounding.
    hb_font_set_scale(face->hb_font, face->units_per_em, face->units_per_em);
    hb_font_make_immutable(face->hb_font);

    choose_metrics(*face);
    read_boxes(*face);
    return face;
}

}  // namespace

const BuiltinFace& builtin_face(FontKey key) {
    static std::array<std::once_flag, builtin_face_count> once;
    static std::array<BuiltinFace*, builtin_face_count> faces{};
    const std::size_t n = key.face_number();
    if (n >= builtin_face_count) internal_fault("a font key names one of the built-in faces");
    std::call_once(once[n], [n] { faces[n] = load_face(n); });
    return *faces[n];
}

std::uint16_t units_per_em(FontKey key) {
    return builtin_face(key).units_per_em;
}

Length ascender(FontKey key, Length size) {
    const BuiltinFace& face = builtin_face(key);
    return scale_font_units(face.ascender, size, face.units_per_em);
}

Length line_height(FontKey key, Length size) {
    const BuiltinFace& face = builtin_face(key);
    const std::int64_t units = std::int64_t{face.ascender} - face.descender + face.line_gap;
    return scale_font_units(units, size, face.units_per_em);
}

Length cap_height(FontKey key, Length size) {
    const BuiltinFace& face = builtin_face(key);
    return scale_font_units(face.cap_height, size, face.units_per_em);
}

std::pair<Length, Length> ink_extents(FontKey key, std::span<const Glyph> glyphs, Length size) {
    const BuiltinFace& face = builtin_face(key);
    Length pen = 0;
    std::optional<std::pair<Length, Length>> ink;
    for (const Glyph& g : glyphs) {
        if (const std::optional<GlyphBox> box = face.box(g.glyph_id)) {
            const Length left =
                pen + g.x_offset + scale_font_units(box->x_min, size, face.units_per_em);
            const Length right =
                pen + g.x_offset + scale_font_units(box->x_max, size, face.units_per_em);
            if (ink)
                ink = std::pair{std::min(ink->first, left), std::max(ink->second, right)};
            else
                ink = std::pair{left, right};
        }
        pen += g.advance;
    }
    return ink.value_or(std::pair<Length, Length>{0, pen});
}

std::pair<Length, Length> vertical_ink_extents(FontKey key, std::span<const Glyph> glyphs,
                                               Length size) {
    const BuiltinFace& face = builtin_face(key);
    std::pair<Length, Length> ink{0, 0};
    for (const Glyph& g : glyphs) {
        if (const std::optional<GlyphBox> box = face.box(g.glyph_id)) {
            ink.first = std::min(ink.first, scale_font_units(box->y_min, size, face.units_per_em));
            ink.second =
                std::max(ink.second, scale_font_units(box->y_max, size, face.units_per_em));
        }
    }
    return ink;
}

std::optional<MissingGlyphFrame> missing_glyph_frame(FontKey key) {
    const BuiltinFace& face = builtin_face(key);
    if (face.box(0)) return std::nullopt;
    // Drawn as the faces with a box draw theirs: a tenth of the advance clear on either side, a
    // twentieth of the em thick, standing on the baseline up to the capitals.
    const auto advance = static_cast<std::int32_t>(hb_font_get_glyph_h_advance(face.hb_font, 0));
    const std::int32_t side = advance / 10;
    const std::int32_t stroke = std::max(face.units_per_em / 20, 1);
    const GlyphBox outer{side, 0, advance - side, face.cap_height};
    const GlyphBox inner{outer.x_min + stroke, outer.y_min + stroke, outer.x_max - stroke,
                         outer.y_max - stroke};
    return MissingGlyphFrame{outer, inner};
}

namespace {

// HarfBuzz takes time quadratic in the length of a run of marks. Real text never stacks more
// than 30 on one character (the Stream-Safe Text Format's bound), so a longer run is shaped in
// pieces of at most 30.
constexpr std::size_t most_marks_shaped_together = 30;

// Byte offsets where the text is cut into pieces to shape: after every 30th mark of a run of
// more than 30; none for ordinary text.
std::vector<std::size_t> mark_run_cuts(std::string_view text) {
    std::vector<std::size_t> cuts;
    std::size_t run = 0;  // marks in a row so far
    for (std::size_t i = 0; i < text.size();) {
        // Every ASCII character is a starter.
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            run = 0;
            ++i;
            continue;
        }
        const Utf8Char c = decode_utf8_at(text, i);
        i += c.bytes;
        if (!is_non_starter(c.code_point)) {
            run = 0;
            continue;
        }
        if (++run % most_marks_shaped_together == 0 && i < text.size()) {
            // Only cut when the run goes on past this mark.
            const Utf8Char next = decode_utf8_at(text, i);
            if (static_cast<unsigned char>(text[i]) >= 0x80 && is_non_starter(next.code_point))
                cuts.push_back(i);
        }
    }
    return cuts;
}

struct BufferDeleter {
    void operator()(hb_buffer_t* b) const { hb_buffer_destroy(b); }
};
using Buffer = std::unique_ptr<hb_buffer_t, BufferDeleter>;

// A plain value, still readable while the thread's objects are destroyed.
thread_local bool t_buffer_gone = false;

struct ThreadBuffer {
    Buffer buffer{hb_buffer_create()};
    ~ThreadBuffer() { t_buffer_gone = true; }
};

// Appends the glyphs of the bytes [from, to) of `text`, shaped with the text around them as
// context (so a piece that begins with a mark gets no dotted circle); clusters are byte offsets
// into the whole text.
void shape_piece(std::string_view text, std::size_t from, std::size_t to, const BuiltinFace& face,
                 Length size, FontFeatures features, std::vector<Glyph>& glyphs) {
    // One buffer per thread, cleared before each use, saves an allocation per word; a thread
    // shaping while it ends, after its buffer went, takes one of its own for the call.
    Buffer own;
    hb_buffer_t* buf = nullptr;
    if (t_buffer_gone) {
        own.reset(hb_buffer_create());
        buf = own.get();
    } else {
        thread_local ThreadBuffer buffer;
        buf = buffer.buffer.get();
    }
    hb_buffer_clear_contents(buf);
    hb_buffer_add_utf8(buf, text.data(), static_cast<int>(text.size()), static_cast<unsigned>(from),
                       static_cast<int>(to - from));
    // Left unset, the language would follow the process locale (a Turkish one switches on
    // Turkish rules); "en" selects each face's default language system.
    static const hb_language_t english = hb_language_from_string("en", -1);
    hb_buffer_set_language(buf, english);
    hb_buffer_guess_segment_properties(buf);

    // Every feature is set explicitly, off included: off is what stops the shaper's defaults.
    const auto feature = [](hb_tag_t tag, std::uint8_t on) {
        return hb_feature_t{tag, on != 0 ? 1u : 0u, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END};
    };
    const std::array<hb_feature_t, 5> list{
        feature(HB_TAG('k', 'e', 'r', 'n'), features.kern),
        feature(HB_TAG('l', 'i', 'g', 'a'), features.ligatures),
        feature(HB_TAG('c', 'l', 'i', 'g'), features.ligatures),
        feature(HB_TAG('s', 'm', 'c', 'p'), features.small_caps),
        feature(HB_TAG('c', '2', 's', 'c'), features.all_small_caps)};
    hb_shape(face.hb_font, buf, list.data(), static_cast<unsigned>(list.size()));

    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buf, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buf, &count);
    // Only the first piece reserves: growing by exact amounts piece after piece is quadratic.
    if (glyphs.empty()) glyphs.reserve(count);
    const std::int64_t upem = face.units_per_em;
    for (unsigned i = 0; i < count; ++i) {
        glyphs.push_back(Glyph{infos[i].cluster,
                               scale_font_units(positions[i].x_advance, size, upem),
                               scale_font_units(positions[i].x_offset, size, upem),
                               scale_font_units(positions[i].y_offset, size, upem),
                               static_cast<std::uint16_t>(infos[i].codepoint)});
    }
}

}  // namespace

std::vector<Glyph> shape_uncached(std::string_view text, FontKey key, Length size,
                                  FontFeatures features) {
    const BuiltinFace& face = builtin_face(key);
    if (text.size() > static_cast<std::size_t>(INT_MAX))
        internal_fault("a text to shape is shorter than 2 GiB");
    std::vector<Glyph> glyphs;
    const std::vector<std::size_t> cuts = mark_run_cuts(text);
    // Marks take two bytes or more: room for a glyph each.
    if (!cuts.empty()) glyphs.reserve(text.size() / 2 + 1);
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        shape_piece(text, from, cut, face, size, features, glyphs);
        from = cut;
    }
    shape_piece(text, from, text.size(), face, size, features, glyphs);
    return glyphs;
}

namespace {

// What a shaped text depends on; equal keys shape to equal glyphs.
struct ShapeKey {
    std::string_view text;
    FontKey key;
    Length size = 0;
    FontFeatures features;
};

SharedCacheKey cache_key(const ShapeKey& k) {
    std::uint64_t h = std::hash<std::string_view>{}(k.text);
    h = hash_mix(h, k.key.packed());
    h = hash_mix(h, static_cast<std::uint64_t>(k.size));
    h = hash_mix(h, k.features.bits());
    return {h, std::uint64_t{k.key.packed()} | std::uint64_t{k.features.bits()} << 32,
            static_cast<std::uint64_t>(k.size), k.text};
}

using ShapeCache = SharedCache<Glyph>;

// Never destroyed: threads that are never joined may still shape at exit.
ShapeCache& shape_cache() {
    static ShapeCache* cache = new ShapeCache(shape_cache_limit);
    return *cache;
}

}  // namespace

std::vector<Glyph> shape_cached(std::string_view text, FontKey key, Length size,
                                FontFeatures features) {
    const SharedCacheKey found_by = cache_key(ShapeKey{text, key, size, features});
    ShapeCache& cache = shape_cache();
    std::vector<Glyph> glyphs;
    const auto copy = [&](std::span<const Glyph> stored) {
        glyphs.assign(stored.begin(), stored.end());
    };
    if (cache.find(found_by, copy)) return glyphs;
    glyphs = shape_uncached(text, key, size, features);
    cache.insert(found_by, glyphs);
    return glyphs;
}

std::vector<Glyph> shape_text(std::string_view text, FontKey key, Length size,
                              FontFeatures features) {
    return shape_cached(text, key, size, features);
}

std::size_t shape_cache_size() {
    return shape_cache().size();
}

void clear_shared_shape_cache() {
    shape_cache().clear();
}

}  // namespace qw
