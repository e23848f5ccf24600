#pragma once
// Page pictures of the typeset piece: each page drawn once at a resolution, tinted to the theme,
// signed, cut to the size asked for and kept in the Painter.
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qw/app.hpp"
#include "qw/length.hpp"
#include "qw/page_image.hpp"
#include "qw/painter.hpp"

namespace qw {

// What the paper renderer hands over for every page of a frame.
struct PageDrawContext {
    const App& app;
    const PageLayout& layout;
    float pixels_per_inch = 0;
    bool full_page = true;  // false on the single-page view, whose margins are trimmed
    float crop_width = 0;
    float crop_height = 0;
};

// Draws the page unless page_images already holds it; answers its key. The picture is then in
// page_images (at the front when drawn now).
PageImageKey draw_typeset_page(const PageDrawContext& context, Painter& painter,
                               std::size_t page_index);

// Where the single-page view's cut of a page begins: a little left of the text block and above
// its first line, in thousandths of a point.
struct PageCutOrigin {
    Length x0 = 0;
    Length y0 = 0;
};

// Everything a page's picture is drawn from, taken from the App on the UI thread, so that the
// picture can be drawn on any thread.
struct PagePictureJob {
    std::shared_ptr<const PageLayout> layout;  // what `page` indexes into
    std::shared_ptr<const Page> page;
    std::size_t page_index = 0;
    float pixels_per_inch = 0;
    bool full_page = true;
    PageCutOrigin origin;
    float crop_width = 0;
    float crop_height = 0;
    Theme theme;
    std::optional<App::SignatureBox> signature_box;
    Length text_right = 0;
    SignatureMark signature_mark;
};

// The job for the page of the context; its layout is left empty when the context's is not the
// App's own (then the job is only for this thread, which holds the context's).
PagePictureJob page_picture_job(const PageDrawContext& context, const Theme& theme,
                                std::size_t page_index);

// The page's picture: rasterised, signed, tinted and cut as the job says.
Frame draw_page_picture(GlyphCache& cache, const PagePictureJob& job);

// The key the page of the context is kept under.
PageImageKey page_image_key(const PageDrawContext& context, const Theme& theme,
                            std::size_t page_index);

// Takes in the pages the threads have finished, then starts drawing the page on another thread
// unless it is kept or already under way. Answers whether it is still being drawn.
bool draw_page_ahead(const PageDrawContext& context, Painter& painter, std::size_t page_index);

// Signs a black-on-white page picture of the App's page as its signature space asks, and tints
// it to the theme's ink on paper.
void sign_and_tint_page(Frame& picture, const App& app, std::size_t page_index, const Theme& theme,
                        float pixels_per_inch);
// `text_right` is the text's right edge, which a signature picture never passes.
void sign_and_tint_page(Frame& picture, const std::optional<App::SignatureBox>& space,
                        Length text_right, const SignatureMark& mark, const Theme& theme,
                        float pixels_per_inch);
// The right edge of the preset's text, in thousandths of a point from the page's left.
Length text_right_edge(const Preset& preset);

// The laid-out paragraphs whose lines the page's placed lines come from, in order.
std::vector<SharedParagraph> page_paragraph_ids(const Page& page, const PageLayout& layout);

PageCutOrigin page_cut_origin(const App& app, std::size_t page_index);

// A duration with one decimal and the unit that suits it: "850.0µs", "12.5ms", "1.2s".
std::string duration_text(std::chrono::nanoseconds duration);

}  // namespace qw
