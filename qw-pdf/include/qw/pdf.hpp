#pragma once
// PDF output of the typeset pages: every glyph, place and size comes from the typesetting, so
// the file shows exactly the pages the page view shows.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qw/font.hpp"
#include "qw/length.hpp"
#include "qw/line.hpp"
#include "qw/page.hpp"

typedef struct _cairo cairo_t;
typedef struct _cairo_font_face cairo_font_face_t;

namespace qw {

struct PageLayout;

// One glyph as the PDF writer takes it: advances and offsets in units of the font size, the
// y offset pointing down, and the bytes of the run's text the glyph shows.
struct PdfGlyph {
    std::uint16_t glyph_id = 0;
    std::size_t text_start = 0;
    std::size_t text_end = 0;
    float x_advance = 0;
    float x_offset = 0;
    float y_offset = 0;
    float y_advance = 0;

    bool operator==(const PdfGlyph&) const = default;
};

// One record per glyph of the run, in the run's order.
std::vector<PdfGlyph> pdf_glyphs(const GlyphRun& run);

// A stretch of the run's text and the glyphs that show it.
struct PdfCluster {
    int num_bytes = 0;
    int num_glyphs = 0;

    bool operator==(const PdfCluster&) const = default;
};

// Clusters that always cover the whole text and every glyph exactly once, in order: glyphs with
// the same text start share one; a run whose starts go backwards (right-to-left text) or leave
// the text gets one cluster for all of it. Empty when the text is not well-formed UTF-8, and
// then the glyphs are drawn without their text.
std::vector<PdfCluster> pdf_clusters(std::span<const PdfGlyph> glyphs, std::string_view text);

// The fonts of one document, by face number: each face is looked up once per export and
// embedded once, whatever number of runs use it. A face no drawn run uses stays empty.
struct FaceCache {
    std::array<cairo_font_face_t*, builtin_face_count> faces{};
};

// Draws every glyph run of `line`, whose origin is at (x, y) on the page, with its underlines.
// Consecutive runs of one face and size go to cairo as one call.
void draw_glyph_run(cairo_t* page, Length x, Length y, const Line& line, FaceCache& cache);

// How the glyphs reach cairo: a page's consecutive runs of one face and size in one call (cairo
// records, analyses and replays every call, so a call per word fragment costs more than the
// drawing), or each run on its own, the plain way the other is held to.
enum class GlyphCalls : std::uint8_t { Batched, RunByRun };

// The whole PDF file: the front pages first, then the piece's pages, all of the layout's size.
std::expected<std::vector<std::uint8_t>, std::string> export_pdf(
    const PageLayout& layout, std::span<const std::vector<FreeLine>> front_pages,
    GlyphCalls calls = GlyphCalls::Batched);

}  // namespace qw
