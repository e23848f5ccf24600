// Outlines come from FreeType faces of the rasteriser's own: the typesetting's shared faces must
// not have glyphs loaded into them. They are opened once per process on the built-in font data
// and never closed.
#include "qw/glyphs.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <array>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "qw/canvas.hpp"
#include "qw/fault.hpp"
#include "qw/length.hpp"
#include "qw/missing_glyph.hpp"
#include "qw/unicode.hpp"
#include "text_runs.hpp"

namespace qw {
namespace {

// Allocated and never freed, so that the mutex is still usable by code that runs while static
// objects are being destroyed at exit.
std::mutex& outline_mutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

// Called with outline_mutex held.
FT_Face outline_face(FontKey key) {
    static FT_Library library = [] {
        FT_Library made = nullptr;
        if (FT_Init_FreeType(&made) != 0) internal_fault("bundled font loads");
        return made;
    }();
    // A null entry means the face has not been opened yet; each is opened at its first use.
    static std::array<FT_Face, builtin_face_count> faces{};
    const std::size_t n = key.face_number();
    if (n >= builtin_face_count) internal_fault("bundled font loads");
    if (!faces[n]) {
        // FreeType does not copy this memory but reads from it as long as the face is open, so the
        // built-in data must stay in place for the life of the process.
        const auto data = builtin_face(key).data;
        if (FT_New_Memory_Face(library, data.data(), static_cast<FT_Long>(data.size()), 0,
                               &faces[n]) != 0)
            internal_fault("bundled font loads");
    }
    return faces[n];
}

// What the four callbacks below share while FreeType walks an outline: the path so far, the
// current point, which conic_to needs as the start of its curve, and whether a contour still waits
// for its close.
struct OutlineToPath {
    Path path;
    double x = 0;
    double y = 0;
    bool open = false;
};

OutlineToPath& builder(void* user) {
    return *static_cast<OutlineToPath*>(user);
}

// FreeType announces the start of a contour but not its end, so each move closes the contour
// before it; read_outline closes the last one. Returning 0 tells FreeType to go on.
int move_to(const FT_Vector* to, void* user) {
    OutlineToPath& b = builder(user);
    if (b.open) b.path.close();
    b.x = static_cast<double>(to->x);
    b.y = static_cast<double>(to->y);
    b.path.move_to(b.x, b.y);
    b.open = true;
    return 0;
}

int line_to(const FT_Vector* to, void* user) {
    OutlineToPath& b = builder(user);
    b.x = static_cast<double>(to->x);
    b.y = static_cast<double>(to->y);
    b.path.line_to(b.x, b.y);
    return 0;
}

// A quadratic curve is raised to the cubic with the same shape.
int conic_to(const FT_Vector* control, const FT_Vector* to, void* user) {
    OutlineToPath& b = builder(user);
    const double cx = static_cast<double>(control->x);
    const double cy = static_cast<double>(control->y);
    const double ex = static_cast<double>(to->x);
    const double ey = static_cast<double>(to->y);
    // Each cubic control point lies two thirds of the way from an end point to the quadratic
    // control point. From (0, 0) by (30, 60) to (60, 0) the controls become (20, 40) and (40, 40).
    b.path.curve_to(b.x + 2.0 / 3.0 * (cx - b.x), b.y + 2.0 / 3.0 * (cy - b.y),
                    ex + 2.0 / 3.0 * (cx - ex), ey + 2.0 / 3.0 * (cy - ey), ex, ey);
    b.x = ex;
    b.y = ey;
    return 0;
}

int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    OutlineToPath& b = builder(user);
    b.x = static_cast<double>(to->x);
    b.y = static_cast<double>(to->y);
    b.path.curve_to(static_cast<double>(c1->x), static_cast<double>(c1->y),
                    static_cast<double>(c2->x), static_cast<double>(c2->y), b.x, b.y);
    return 0;
}

// Something is drawn, the points are finite and they span more than a single point.
bool forms_a_shape(const Path& path) {
    bool draws = false;
    for (Path::Op op : path.ops) draws = draws || op == Path::Op::Line || op == Path::Op::Cubic;
    if (!draws || path.points.empty()) return false;
    PathPoint lo = path.points.front();
    PathPoint hi = lo;
    for (const PathPoint& p : path.points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    // Extent in one direction is enough, so a purely horizontal or vertical outline still passes.
    return hi.x > lo.x || hi.y > lo.y;
}

// The lock is held until the outline has been copied into the path, because the loaded glyph lives
// in a slot of the shared face that the next load overwrites.
std::optional<Path> read_outline(FontKey key, std::uint16_t glyph_id) {
    std::lock_guard lock(outline_mutex());
    FT_Face face = outline_face(key);
    // Unscaled loading gives font units and needs no size set on the face, so one cached outline
    // serves every size.
    if (FT_Load_Glyph(face, glyph_id, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
        return std::nullopt;
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || face->glyph->outline.n_contours <= 0)
        return std::nullopt;
    // The two zeros are the shift and delta, which leave the coordinates as the font has them.
    static const FT_Outline_Funcs funcs{move_to, line_to, conic_to, cubic_to, 0, 0};
    OutlineToPath b;
    if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &b) != 0) return std::nullopt;
    if (b.open) b.path.close();
    if (!forms_a_shape(b.path)) return std::nullopt;
    return std::move(b.path);
}

// A character the face lacks shows as a box, never as blank paper: the face's own missing glyph
// when it has an outline, else the frame that stands in for one.
std::optional<Path> glyph_outline(FontKey key, std::uint16_t glyph_id) {
    std::optional<Path> outline = read_outline(key, glyph_id);
    // Only glyph 0, the missing glyph, gets a box. Other glyphs without an outline, such as a
    // space, stay empty.
    if (outline || glyph_id != 0) return outline;
    const std::optional<MissingGlyphFrame> frame = missing_glyph_frame(key);
    if (!frame) return outline;
    Path box;
    const auto ring = [&](const GlyphBox& b, bool clockwise) {
        const double x0 = b.x_min;
        const double y0 = b.y_min;
        const double x1 = b.x_max;
        const double y1 = b.y_max;
        box.move_to(x0, y0);
        if (clockwise) {
            box.line_to(x0, y1);
            box.line_to(x1, y1);
            box.line_to(x1, y0);
        } else {
            box.line_to(x1, y0);
            box.line_to(x1, y1);
            box.line_to(x0, y1);
        }
        box.close();
    };
    // Wound against each other, as a font's outer and inner contours are, so the middle stays
    // clear.
    ring(frame->outer, true);
    // With y up the outer ring runs clockwise and the inner one the other way, so under cairo's
    // default winding rule they cancel to 0 inside.
    ring(frame->inner, false);
    return box;
}

FontKey key_of(const GlyphRun& run) {
    return {run.family, run.bold, run.italic};
}

}  // namespace

const Path* glyph_path(GlyphCache& cache, FontKey key, std::uint16_t glyph_id) {
    // The glyph id fills the low 16 bits and the face the bits above: packed face 3 and glyph 5
    // give 3 × 65536 + 5 = 196613.
    const std::uint64_t k = std::uint64_t{key.packed()} << 16 | glyph_id;
    auto it = cache.outlines.find(k);
    if (it == cache.outlines.end()) {
        ++cache.outlines_built;
        it = cache.outlines.emplace(k, glyph_outline(key, glyph_id)).first;
    }
    // References to elements of an unordered_map survive rehashing, so the pointer stays good as
    // later glyphs are added, for as long as the entry is in the cache.
    return it->second ? &*it->second : nullptr;
}

// Fills the glyphs of one run with the context's current source. The pen moves in typesetting
// units and is converted to pixels afresh for each glyph, so rounding to pixels never builds up.
// The positions are already in pixels, so the context's transform must be the identity.
void fill_run_glyphs(cairo_t* cr, GlyphCache& cache, const GlyphRun& run, const RunPlacement& at) {
    const FontKey key = key_of(run);
    const double k = at.glyph_scale;
    Length pen = at.pen_units;
    for (const Glyph& glyph : run.glyphs()) {
        if (const Path* outline = glyph_path(cache, key, glyph.glyph_id)) {
            const double ox = at.origin_px + static_cast<double>(pen + glyph.x_offset) * at.unit_px;
            // A positive offset raises the glyph, while y grows downwards in the frame, hence the
            // subtraction; the scale of -k below flips the outline for the same reason.
            const double oy = at.baseline_px - static_cast<double>(glyph.y_offset) * at.unit_px;
            append_path(cr, *outline, k, -k, ox, oy);
            // Filling also clears the current path, so overlapping neighbours are painted
            // separately and cannot cancel each other's winding.
            cairo_fill(cr);
        }
        // Glyphs without an outline still advance the pen; this is what makes the gap of a space.
        pen += glyph.advance;
    }
}

void fill_rule(cairo_t* cr, double x, double y, double width, double height) {
    // Written as !(width > 0) so that NaN is turned away along with zero and negative sizes.
    if (!(width > 0) || !(height > 0) || !std::isfinite(x) || !std::isfinite(y) ||
        !std::isfinite(width) || !std::isfinite(height))
        return;
    cairo_rectangle(cr, x, y, width, height);
    cairo_fill(cr);
}

void draw_line_at(GlyphCache& cache, Frame& frame, const Line& line, Colour colour, float x,
                  float y, float scale) {
    Canvas canvas(frame);
    if (!canvas.ok()) return;
    cairo_t* cr = canvas.cr();
    cairo_set_source_rgba(cr, colour.r, colour.g, colour.b, colour.a);
    cairo_set_tolerance(cr, glyph_tolerance);
    for (const GlyphRun& run : line.runs) {
        const double em = units_per_em(key_of(run));
        const double baseline = y + static_cast<double>(run.y) * scale;
        // The last value is pixels per font unit: a run of size 12000 at scale 0.001 in a face of
        // 1000 units to the em gives 0.012, so an outline 700 units high stands 8.4 pixels tall.
        const RunPlacement at{x, line.x + run.x, scale, baseline,
                              static_cast<double>(run.size) * scale / em};
        fill_run_glyphs(cr, cache, run, at);
        if (run.underline) {
            // A twentieth of the type size, but at least one pixel: size 30000 at scale 0.001
            // gives a rule 1.5 pixels thick whose top lies 3 below the baseline, and size 12000
            // gives 0.6, raised to 1.
            const double t = std::max(static_cast<double>(run.size) * scale / 20.0, 1.0);
            fill_rule(cr, x + static_cast<double>(line.x + run.x) * scale, baseline + 2 * t,
                      static_cast<double>(run.width) * scale, t);
        }
    }
}

namespace {

// The characters that stand in for symbols no face has.
std::string_view substitute_for(char32_t c) {
    // None of the characters answered here has a substitute of its own, which keeps draw_text from
    // going round in circles.
    switch (c) {
        case U'\u2713':
        case U'\u2714':
            return "\u221A";
        case U'\u25B6':
        case U'\u25BA':
        case U'\u25B8':
            return "\u203A";
        case U'\u2502':
        case U'\u258F':
            return "|";
        default:
            return {};
    }
}

// Glyph id 0 is the font's missing glyph. An empty list counts as present, so it takes the plain
// path in draw_text and draws nothing.
bool all_present(const std::vector<Glyph>& glyphs) {
    for (const Glyph& g : glyphs)
        if (g.glyph_id == 0) return false;
    return true;
}

Length sum_of_advances(const std::vector<Glyph>& glyphs) {
    Length sum = 0;
    for (const Glyph& g : glyphs) sum += g.advance;
    return sum;
}

// Draws shaped glyphs at size s (thousandths of a pixel) from x on the baseline y.
float draw_shaped(GlyphCache& cache, Frame& frame, std::string_view text, std::vector<Glyph> glyphs,
                  FontKey key, Length s, Colour colour, float x, float y) {
    // Summed before the glyphs are moved into the run's shape below.
    const Length width = sum_of_advances(glyphs);
    if (!glyphs.empty()) {
        Line line;
        GlyphRun run;
        // A shape of its own: passing texts need no place among the pages' shared ones.
        run.shape = ShapeRef::make(RunShape{std::string(text), std::move(glyphs), {}});
        run.size = s;
        run.width = width;
        run.family = key.family;
        run.bold = key.bold;
        run.italic = key.italic;
        line.runs.push_back(std::move(run));
        // The size and advances are in thousandths of a pixel, so a scale of 0.001 brings them to
        // pixels.
        draw_line_at(cache, frame, line, colour, x, y, 0.001f);
    }
    return static_cast<float>(width) / 1000.0f;
}

}  // namespace

float draw_text(GlyphCache& cache, Frame& frame, std::string_view text, FontKey key, Colour colour,
                float size, float x, float y) {
    // Thousandths of a pixel: a size of 14.5 becomes 14500.
    const Length s = saturating_cast<Length>(size * 1000.0f);
    const FontFeatures features{1, 0, static_cast<std::uint8_t>(cache.small_caps ? 1 : 0), 0};
    std::vector<Glyph> glyphs = shape_text(text, key, s, features);
    if (all_present(glyphs))
        return draw_shaped(cache, frame, text, std::move(glyphs), key, s, colour, x, y);

    const Utf8Char first = decode_utf8_at(text, 0);
    // True when the text holds more than its first character. Each recursive call below gets a
    // single character, so this branch is not entered again from there.
    if (first.bytes < text.size()) {
        // One character at a time: each finds its own face; kerning between them is lost.
        float advance = 0;
        for (std::size_t pos = 0; pos < text.size();) {
            const std::size_t end = next_char_boundary(text, pos);
            advance += draw_text(cache, frame, text.substr(pos, end - pos), key, colour, size,
                                 x + advance, y);
            pos = end;
        }
        return advance;
    }

    if (key.family != FontFamily::EbGaramond) {
        const FontKey garamond{FontFamily::EbGaramond, key.bold, key.italic};
        // Tested before the call, so the call with this face finds all its glyphs and draws at
        // once instead of falling back again.
        if (all_present(shape_text(text, garamond, s, features)))
            return draw_text(cache, frame, text, garamond, colour, size, x, y);
    }
    std::string_view substitute = substitute_for(first.code_point);
    if (substitute.empty()) substitute = text;
    // The end of the search: no substitute is left and the last face has been tried, so the
    // missing glyph is drawn. A check mark missing everywhere is retried as a root sign in
    // Liberation Serif; if that is missing too, it has no substitute and ends here.
    if (key.family == FontFamily::LiberationSerif && substitute == text)
        return draw_shaped(cache, frame, text, std::move(glyphs), key, s, colour, x, y);
    const FontKey liberation{FontFamily::LiberationSerif, key.bold, key.italic};
    return draw_text(cache, frame, substitute, liberation, colour, size, x, y);
}

}  // namespace qw
