#include "qw/pdf.hpp"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pdf_faces.hpp"
#include "qw/fault.hpp"
#include "qw/missing_glyph.hpp"
#include "qw/typesetter.hpp"
#include "qw/unicode.hpp"

namespace qw {
namespace {

// Layout lengths are thousandths of a point; the PDF's are points.
float points(Length length) {
    return static_cast<float>(length) / 1000.0f;
}

bool is_valid_utf8(std::string_view text) {
    while (!text.empty()) {
        const auto decoded = decode_utf8_strict(text);
        if (!decoded) return false;
        text.remove_prefix(decoded->bytes);
    }
    return true;
}

cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
    try {
        static_cast<std::vector<std::uint8_t>*>(closure)->insert(
            static_cast<std::vector<std::uint8_t>*>(closure)->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        return CAIRO_STATUS_NO_MEMORY;
    }
    return CAIRO_STATUS_SUCCESS;
}

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};

// cairo's errors are sticky and silent: once the context or the surface fails, every later
// drawing is dropped and finishing still writes a file, so the state is looked at explicitly.
cairo_status_t drawing_status(cairo_t* context) {
    const cairo_status_t status = cairo_status(context);
    if (status != CAIRO_STATUS_SUCCESS) return status;
    return cairo_surface_status(cairo_get_target(context));
}

cairo_font_face_t* face_for(const GlyphRun& run, FaceCache& cache) {
    const FontKey key{run.family, run.bold, run.italic};
    if (key.face_number() >= cache.faces.size()) internal_fault("bundled font loads");
    cairo_font_face_t*& face = cache.faces[key.face_number()];
    if (face == nullptr) face = pdf_font_face(key);
    return face;
}

}  // namespace

namespace {

// The records of the run's glyphs in `records`, whose storage is reused from run to run.
void fill_pdf_glyphs(const GlyphRun& run, std::vector<PdfGlyph>& records) {
    const std::span<const Glyph> glyphs = run.glyphs();
    const std::size_t count = glyphs.size();
    records.resize(count);
    const float size = static_cast<float>(run.size);
    // Walking backwards, the end of a glyph's text is the next glyph's start when that differs,
    // else whatever end the next glyph got: glyphs sharing a cluster share one range.
    std::size_t end = run.text().size();
    for (std::size_t j = count; j-- > 0;) {
        const Glyph& glyph = glyphs[j];
        const std::size_t start = static_cast<std::size_t>(glyph.cluster);
        if (j + 1 < count && glyphs[j + 1].cluster != glyph.cluster)
            end = static_cast<std::size_t>(glyphs[j + 1].cluster);
        PdfGlyph& record = records[j];
        record.glyph_id = glyph.glyph_id;
        record.text_start = start;
        // Right-to-left text: an empty range, never a reversed one.
        record.text_end = end < start ? start : end;
        record.x_advance = static_cast<float>(glyph.advance) / size;
        record.x_offset = static_cast<float>(glyph.x_offset) / size;
        record.y_offset = -static_cast<float>(glyph.y_offset) / size;
        record.y_advance = 0;
    }
}

// The clusters of pdf_clusters in `clusters`, whose storage is reused from run to run.
void fill_pdf_clusters(std::span<const PdfGlyph> glyphs, std::string_view text,
                       std::vector<PdfCluster>& clusters) {
    clusters.clear();
    if (!is_valid_utf8(text) ||
        text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
        glyphs.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return;
    const auto whole = [&] {
        clusters.assign(1, {static_cast<int>(text.size()), static_cast<int>(glyphs.size())});
    };
    if (glyphs.empty()) {
        if (!text.empty()) whole();
        return;
    }
    std::size_t covered = 0;  // bytes of text handed to earlier clusters
    std::size_t first = 0;    // first glyph of the cluster being built
    for (std::size_t j = 1; j <= glyphs.size(); ++j) {
        if (j < glyphs.size() && glyphs[j].text_start == glyphs[first].text_start) continue;
        const std::size_t start = glyphs[first].text_start;
        // The next cluster's start ends this one; the first also takes any bytes before it.
        const std::size_t end = j < glyphs.size() ? glyphs[j].text_start : text.size();
        if (start > text.size() || end < start || !is_char_boundary(text, end)) return whole();
        clusters.push_back({static_cast<int>(end - covered), static_cast<int>(j - first)});
        covered = end;
        first = j;
    }
}

}  // namespace

std::vector<PdfGlyph> pdf_glyphs(const GlyphRun& run) {
    std::vector<PdfGlyph> records;
    fill_pdf_glyphs(run, records);
    return records;
}

std::vector<PdfCluster> pdf_clusters(std::span<const PdfGlyph> glyphs, std::string_view text) {
    std::vector<PdfCluster> clusters;
    fill_pdf_clusters(glyphs, text, clusters);
    return clusters;
}

namespace {

// The glyphs, text and clusters of consecutive runs that share a face and a size, handed to
// cairo in one call.
struct GlyphBatch {
    cairo_font_face_t* face = nullptr;
    float size = 0;
    std::vector<cairo_glyph_t> glyphs;
    std::string text;
    std::vector<cairo_text_cluster_t> clusters;
    // The run being added, kept here so that their storage serves every run.
    std::vector<PdfGlyph> run_records;
    std::vector<PdfCluster> run_clusters;

    bool holds(cairo_font_face_t* run_face, float run_size) const {
        return !glyphs.empty() && face == run_face && size == run_size;
    }
    // cairo counts in ints.
    bool has_room(std::size_t more_glyphs, std::size_t more_bytes) const {
        constexpr auto limit = static_cast<std::size_t>(std::numeric_limits<int>::max());
        return glyphs.size() + more_glyphs <= limit && text.size() + more_bytes <= limit &&
               clusters.size() + more_glyphs <= limit;
    }
};

// cairo places glyphs absolutely.
void place_glyphs(std::span<const PdfGlyph> records, float start_x, float baseline, float size,
                  cairo_glyph_t* out) {
    float pen = 0;
    for (std::size_t j = 0; j < records.size(); ++j) {
        out[j].index = records[j].glyph_id;
        out[j].x = start_x + size * (pen + records[j].x_offset);
        out[j].y = baseline + size * records[j].y_offset;
        pen += records[j].x_advance;
    }
}

void select_font(cairo_t* page, cairo_font_face_t* face, float size) {
    cairo_set_font_face(page, face);
    cairo_set_font_size(page, size);
}

void show_batch(cairo_t* page, GlyphBatch& batch) {
    if (batch.glyphs.empty()) return;
    select_font(page, batch.face, batch.size);
    cairo_show_text_glyphs(page, batch.text.data(), static_cast<int>(batch.text.size()),
                           batch.glyphs.data(), static_cast<int>(batch.glyphs.size()),
                           batch.clusters.data(), static_cast<int>(batch.clusters.size()),
                           cairo_text_cluster_flags_t{});
    batch.glyphs.clear();
    batch.text.clear();
    batch.clusters.clear();
}

// A face whose missing glyph has no outline would leave the characters it lacks as blank paper
// while the text layer still holds them: each of those glyphs gets the frame that stands in for
// a missing glyph, drawn as a path.
bool needs_missing_glyph_frames(const GlyphRun& run) {
    if (builtin_face(FontKey{run.family, run.bold, run.italic}).box(0)) return false;
    const std::span<const Glyph> glyphs = run.glyphs();
    return std::any_of(glyphs.begin(), glyphs.end(),
                       [](const Glyph& g) { return g.glyph_id == 0; });
}

// Drawn before the run's glyphs, whichever way they reach cairo, so both ways write one file.
void draw_missing_glyph_frames(cairo_t* page, const GlyphRun& run,
                               std::span<const cairo_glyph_t> placed, float size) {
    const FontKey key{run.family, run.bold, run.italic};
    const std::optional<MissingGlyphFrame> frame = missing_glyph_frame(key);
    if (!frame) return;
    const double k = static_cast<double>(size) / units_per_em(key);
    const auto rectangle = [&](const cairo_glyph_t& at, const GlyphBox& b) {
        cairo_rectangle(page, at.x + b.x_min * k, at.y - b.y_max * k, (b.x_max - b.x_min) * k,
                        (b.y_max - b.y_min) * k);
    };
    cairo_save(page);
    cairo_set_fill_rule(page, CAIRO_FILL_RULE_EVEN_ODD);
    for (const cairo_glyph_t& glyph : placed) {
        if (glyph.index != 0) continue;
        rectangle(glyph, frame->outer);
        rectangle(glyph, frame->inner);
    }
    cairo_fill(page);
    cairo_restore(page);
}

// The bar is a twentieth of the size thick, its top twice that below the baseline.
void draw_underline(cairo_t* page, const GlyphRun& run, float start_x, float baseline, float size) {
    const float thickness = size / 20.0f;
    const float width = points(run.width);
    if (width > 0 && thickness > 0) {
        cairo_rectangle(page, start_x, baseline + 2.0f * thickness, width, thickness);
        cairo_fill(page);
    }
}

// Where a run starts on the page, in points.
struct RunPlace {
    float start_x;
    float baseline;
    float size;
};

RunPlace run_place(Length x, Length y, const Line& line, const GlyphRun& run) {
    return {points(x + line.x + run.x), points(y + run.y), points(run.size)};
}

// A run without glyphs shows nothing, not even its underline; one of no size could only put the
// page into an error state that drops everything after it.
bool draws_anything(const GlyphRun& run) {
    return !run.glyphs().empty() && run.size > 0;
}

// One cairo call per run: the plain way, which the batched drawing must match to the pixel.
void draw_runs_one_by_one(cairo_t* page, Length x, Length y, const Line& line, FaceCache& cache) {
    for (const GlyphRun& run : line.runs) {
        if (!draws_anything(run)) continue;
        cairo_font_face_t* face = face_for(run, cache);
        const std::vector<PdfGlyph> records = pdf_glyphs(run);
        const RunPlace place = run_place(x, y, line, run);
        auto glyphs = std::make_unique_for_overwrite<cairo_glyph_t[]>(records.size());
        place_glyphs(records, place.start_x, place.baseline, place.size, glyphs.get());
        if (needs_missing_glyph_frames(run))
            draw_missing_glyph_frames(page, run, {glyphs.get(), records.size()}, place.size);
        const std::vector<PdfCluster> clusters = pdf_clusters(records, run.text());

        select_font(page, face, place.size);
        const int count = static_cast<int>(records.size());
        if (clusters.empty()) {
            cairo_show_glyphs(page, glyphs.get(), count);
        } else {
            static_assert(sizeof(PdfCluster) == sizeof(cairo_text_cluster_t));
            std::vector<cairo_text_cluster_t> cairo_clusters(clusters.size());
            for (std::size_t k = 0; k < clusters.size(); ++k)
                cairo_clusters[k] = {clusters[k].num_bytes, clusters[k].num_glyphs};
            cairo_show_text_glyphs(page, run.text().data(), static_cast<int>(run.text().size()),
                                   glyphs.get(), count, cairo_clusters.data(),
                                   static_cast<int>(cairo_clusters.size()),
                                   cairo_text_cluster_flags_t{});
        }
        if (run.underline) draw_underline(page, run, place.start_x, place.baseline, place.size);
    }
}

}  // namespace

namespace {

// Adds the line's runs to the glyphs waiting in `batch`, handing them to cairo first whenever
// the face or size changes, and at an underline, whose bar goes on top of its own run's glyphs
// and under the next run's.
void add_line(cairo_t* page, Length x, Length y, const Line& line, FaceCache& cache,
              GlyphBatch& batch) {
    for (const GlyphRun& run : line.runs) {
        if (!draws_anything(run)) continue;
        cairo_font_face_t* face = face_for(run, cache);
        std::vector<PdfGlyph>& records = batch.run_records;
        fill_pdf_glyphs(run, records);
        const RunPlace place = run_place(x, y, line, run);
        std::vector<PdfCluster>& clusters = batch.run_clusters;
        fill_pdf_clusters(records, run.text(), clusters);
        // Text that is not well-formed is drawn without it, on its own.
        if (clusters.empty()) {
            show_batch(page, batch);
            auto glyphs = std::make_unique_for_overwrite<cairo_glyph_t[]>(records.size());
            place_glyphs(records, place.start_x, place.baseline, place.size, glyphs.get());
            if (needs_missing_glyph_frames(run))
                draw_missing_glyph_frames(page, run, {glyphs.get(), records.size()}, place.size);
            select_font(page, face, place.size);
            cairo_show_glyphs(page, glyphs.get(), static_cast<int>(records.size()));
        } else {
            const bool frames = needs_missing_glyph_frames(run);
            if (frames || !batch.holds(face, place.size) ||
                !batch.has_room(records.size(), run.text().size()))
                show_batch(page, batch);
            batch.face = face;
            batch.size = place.size;
            const std::size_t first = batch.glyphs.size();
            batch.glyphs.resize(first + records.size());
            place_glyphs(records, place.start_x, place.baseline, place.size,
                         batch.glyphs.data() + first);
            if (frames)
                draw_missing_glyph_frames(page, run, std::span(batch.glyphs).subspan(first),
                                          place.size);
            batch.text += run.text();
            for (const PdfCluster& cluster : clusters)
                batch.clusters.push_back({cluster.num_bytes, cluster.num_glyphs});
        }
        if (run.underline) {
            show_batch(page, batch);
            draw_underline(page, run, place.start_x, place.baseline, place.size);
        }
    }
}

}  // namespace

void draw_glyph_run(cairo_t* page, Length x, Length y, const Line& line, FaceCache& cache) {
    GlyphBatch batch;
    add_line(page, x, y, line, cache, batch);
    show_batch(page, batch);
}

std::expected<std::vector<std::uint8_t>, std::string> export_pdf(
    const PageLayout& layout, std::span<const std::vector<FreeLine>> front_pages,
    GlyphCalls calls) {
    const std::size_t layout_pages = layout.pages ? layout.pages->size() : 0;
    // cairo would write one blank page for a document without any.
    if (front_pages.empty() && layout_pages == 0)
        return std::unexpected("there's nothing to print");

    const float width = points(layout.width);
    const float height = points(layout.height);
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0)
        return std::unexpected("bad page size");

    std::vector<std::uint8_t> bytes;
    const std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_pdf_surface_create_for_stream(append_bytes, &bytes, width, height));
    const std::unique_ptr<cairo_t, ContextDeleter> context(cairo_create(surface.get()));
    cairo_t* page = context.get();

    // Positions come from the typesetting: no hinting may move a glyph or change its width.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(page, options);
    cairo_font_options_destroy(options);

    FaceCache cache;
    GlyphBatch batch;
    // A page's glyphs of one face and size go to cairo together, in drawing order; the plain way
    // hands over each run alone.
    const auto draw = [&](Length x, Length y, const Line& line) {
        if (calls == GlyphCalls::RunByRun)
            draw_runs_one_by_one(page, x, y, line, cache);
        else
            add_line(page, x, y, line, cache, batch);
    };
    const auto finish_page = [&]() -> cairo_status_t {
        show_batch(page, batch);
        cairo_show_page(page);
        return drawing_status(page);
    };
    cairo_status_t status = drawing_status(page);

    for (std::size_t i = 0; i < front_pages.size() && status == CAIRO_STATUS_SUCCESS; ++i) {
        for (const FreeLine& free_line : front_pages[i])
            draw(free_line.x, free_line.y, free_line.line);
        status = finish_page();
    }
    for (std::size_t i = 0; i < layout_pages && status == CAIRO_STATUS_SUCCESS; ++i) {
        const Page& layout_page = (*layout.pages)[i];
        for (const PlacedLine& placed : layout_page.lines)
            draw(placed.x, placed.y, layout.paragraphs[placed.paragraph]->lines[placed.line]);
        for (const FreeLine& extra : layout_page.extras) draw(extra.x, extra.y, extra.line);
        for (const MarkLine& mark : layout_page.marks) draw(mark.x, mark.y, mark.line);
        status = finish_page();
    }

    // Finishing embeds and subsets the fonts and writes the rest of the file.
    cairo_surface_finish(surface.get());
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface.get());
    if (status != CAIRO_STATUS_SUCCESS) return std::unexpected(cairo_status_to_string(status));
    return bytes;
}

}  // namespace qw
