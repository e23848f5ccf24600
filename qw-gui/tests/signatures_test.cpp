/*
 * Checks the signatures drawn onto a page: the stroke tables and curve helpers, the two
 * stroke-drawn signatures, the built-in one and pictures read from PNG data. Geometry is tested on
 * the helpers alone, then the drawing functions are run on plain pages and single pixels or the
 * darkest pixel are compared with worked values. Positions are passed in thousandths of a point,
 * so at 72 pixels per inch 1000 is one pixel. For pictures that must be refused, the tests also
 * watch the peak memory of the process, which only rises, so the order of building and measuring
 * matters.
 */
#include "qw/signatures.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "qw/png.hpp"

namespace qw {
namespace {

constexpr Rgba white{255, 255, 255, 255};

Frame white_page(std::uint32_t w, std::uint32_t h) {
    Frame f = *Frame::make(w, h);
    f.fill(white);
    return f;
}

// Reads the file as raw bytes; one that cannot be opened gives an empty vector.
std::vector<unsigned char> fixture(const std::string& name) {
    std::ifstream in(std::string(QW_PNG_FIXTURES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Compares the sums of red, green and blue as ints, so they do not wrap at 255; alpha is left out.
bool darker(Rgba a, Rgba b) {
    return a.r + a.g + a.b < b.r + b.g + b.b;
}

TEST(Signatures, TheStrokeTablesKeepTheirRanges) {
    const std::vector<PenStroke>& drawn = drawn_signature_strokes();
    ASSERT_EQ(drawn.size(), 7u);
    for (std::size_t k = 0; k < drawn.size(); ++k) {
        const PenStroke& s = drawn[k];
        for (float x : {s.start_x, s.end_x}) EXPECT_TRUE(x >= -1 && x <= 1);
        for (float y : {s.start_y, s.end_y}) EXPECT_TRUE(y >= -1 && y <= 0.9f);
        EXPECT_LE(std::fabs(s.bow), 0.06f);
        EXPECT_TRUE(s.wobble >= 0.008f && s.wobble <= 0.014f);
        EXPECT_TRUE(s.width >= 0.16f && s.width <= 0.21f);
        // Stroke 3 is the only one that lifts the pen, which the gap test further down relies on.
        EXPECT_EQ(s.split, k == 3);
    }
    EXPECT_FLOAT_EQ(drawn[3].gap, 0.86f);

    const std::vector<SampleStroke>& sample = sample_signature_strokes();
    ASSERT_EQ(sample.size(), 10u);
    const std::size_t samples[] = {43, 85, 155, 43, 99, 183, 5, 5, 61, 61};
    const bool tapered[] = {true, true, true, false, true, true, false, false, false, false};
    for (std::size_t i = 0; i < sample.size(); ++i) {
        const SampleStroke& s = sample[i];
        const std::vector<PenPoint> points = catmull_rom_points(s.points, s.samples_per_segment);
        EXPECT_EQ(points.size(), samples[i]) << i;
        EXPECT_EQ(s.tapered, tapered[i]);
        for (std::size_t c = 0; c < s.points.size(); ++c) {
            // The curve passes exactly through its control points: point c is sample c ×
            // samples_per_segment.
            EXPECT_EQ(points[c * s.samples_per_segment], s.points[c]);
            EXPECT_TRUE(s.points[c].x >= -0.2f && s.points[c].x <= 6.93f);
            EXPECT_TRUE(s.points[c].y >= -2.38f && s.points[c].y <= 1.35f);
        }
    }
    EXPECT_TRUE(catmull_rom_points({}, 4).empty());
    // A single point has no segment to interpolate and comes back as it is.
    const PenPoint one{1, 2};
    EXPECT_EQ(catmull_rom_points(std::span(&one, 1), 4), std::vector<PenPoint>{one});
}

TEST(Signatures, TheNibIsBroadAlongItsDirectionAndTapersAtTheEnds) {
    // A vector of length one, so the steps below are one unit long and the widths can be compared
    // directly.
    const PenPoint nib{0.5646425f, 0.8253356f};
    // A stroke along the nib is 0.2 units wide, one across it 0.045.
    const std::vector<PenPoint> along{{0, 0}, {nib.x, nib.y}, {2 * nib.x, 2 * nib.y}};
    auto width = [&](const std::vector<PenPoint>& p, bool taper, std::size_t i) {
        const auto [a, b] = nib_edge_points(p, nib, taper, i);
        return std::hypot(a.x - b.x, a.y - b.y);
    };
    EXPECT_NEAR(width(along, false, 1), 0.2, 1e-5);
    // The nib direction turned by a right angle, which gives the thinnest line.
    const std::vector<PenPoint> across{{0, 0}, {-nib.y, nib.x}, {-2 * nib.y, 2 * nib.x}};
    EXPECT_NEAR(width(across, false, 1), 0.045, 1e-5);
    // Tapered, the first sample starts at 35 % and the last ends at 30 %.
    EXPECT_NEAR(width(along, true, 0), 0.2 * 0.35, 1e-5);
    EXPECT_NEAR(width(along, true, 2), 0.2 * 0.3, 1e-5);
    Path ribbon;
    nib_ribbon(ribbon, along, false);
    // Three samples make two segments, and each adds five path operations. A single sample makes
    // no segment, so the path stays empty.
    EXPECT_EQ(ribbon.ops.size(), 2u * 5);
    Path none;
    nib_ribbon(none, std::span(along).first(1), false);
    EXPECT_TRUE(none.empty());
}

TEST(Signatures, ASplitStrokeLiftsThePenAndGoesOnFainter) {
    // A space 400 px high at the top left: u = 180, origin (198, 200).
    Frame page = white_page(600, 500);
    draw_drawn_signature(page, 0, 0, 400 * 1000, 72);
    const float u = 0.45f * 400;
    auto pixel_at = [&](float t) {
        const PenPoint c = drawn_stroke_centre(drawn_signature_strokes()[3], 3, t);
        // Repeats the drawing's own mapping from stroke units to pixels: the slant moves a point
        // left by 0.18 of its y, then u scales it and the origin is added.
        const float x = 198 + (c.x - 0.18f * c.y) * u;
        const float y = 200 + c.y * u;
        return page.pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    };
    // The stroke's gap begins at 0.86 of its length, so the three samples lie before it, inside it
    // and after the pen is down again.
    const Rgba before = pixel_at(0.8f);
    const Rgba gap = pixel_at(0.88f);
    const Rgba after = pixel_at(0.95f);
    EXPECT_EQ(gap, white);
    EXPECT_TRUE(darker(before, white));
    EXPECT_TRUE(darker(after, white));
    EXPECT_TRUE(darker(before, after));
}

TEST(Signatures, CrossingSampleStrokesAreInkedOnceAndDrawnStrokesTwice) {
    // One layer of the sample ink (96, 66, 28) at 240/255 over white.
    const auto one_layer = [](int c) { return (c * 240 + 255 * 15) / 255; };
    Frame sample = white_page(500, 300);
    draw_sample_signature(sample, 0, 0, 250 * 1000, 72);
    int darkest = 255 * 3;
    for (std::uint32_t y = 0; y < 300; ++y)
        for (std::uint32_t x = 0; x < 500; ++x) {
            const Rgba p = sample.pixel(x, y);
            darkest = std::min(darkest, p.r + p.g + p.b);
        }
    // One layer gives 105 + 77 + 41 = 223. A second layer where strokes cross would bring the sum
    // down to about 192, far outside the tolerance of 3.
    EXPECT_NEAR(darkest, one_layer(96) + one_layer(66) + one_layer(28), 3);

    // The darkest single layer of the Drawn ink is (187, 102, 75) at 242/255.
    Frame drawn = white_page(600, 500);
    draw_drawn_signature(drawn, 0, 0, 400 * 1000, 72);
    const int single =
        (187 * 242 + 255 * 13) / 255 + (102 * 242 + 255 * 13) / 255 + (75 * 242 + 255 * 13) / 255;
    int drawn_darkest = 255 * 3;
    for (std::uint32_t y = 0; y < 500; ++y)
        for (std::uint32_t x = 0; x < 600; ++x) {
            const Rgba p = drawn.pixel(x, y);
            drawn_darkest = std::min(drawn_darkest, p.r + p.g + p.b);
        }
    // One layer of the darkest ink gives 190 + 109 + 84 = 383. Only a crossing inked twice falls
    // below 373; two layers of that ink come to about 365.
    EXPECT_LT(drawn_darkest, single - 10);
}

TEST(Signatures, ASpaceOfLessThanAPixelDrawsAsForOne) {
    using Draw = void (*)(Frame&, Length, Length, Length, float);
    for (Draw draw :
         {Draw{draw_drawn_signature}, Draw{draw_sample_signature}, Draw{draw_builtin_signature}}) {
        Frame one = white_page(40, 20);
        Frame half = white_page(40, 20);
        Frame negative = white_page(40, 20);
        // The third length is the bottom edge. From a top of 5000, 6000 is one pixel, 5500 is half
        // of one and 1000 lies above the top; the last two must draw just what the first does.
        draw(one, 3000, 5000, 6000, 72);
        draw(half, 3000, 5000, 5500, 72);
        draw(negative, 3000, 5000, 1000, 72);
        SCOPED_TRACE(draw == Draw{draw_builtin_signature} ? "built-in" : "strokes");
        EXPECT_EQ(one, half);
        EXPECT_EQ(one, negative);
        // A picture squeezed into one pixel's height may leave no mark; strokes always do.
        if (draw != Draw{draw_builtin_signature}) {
            EXPECT_NE(one, white_page(40, 20));
        }
        // A resolution that is not a number forms no outline: nothing is drawn.
        Frame none = white_page(40, 20);
        draw(none, 3000, 5000, 6000, std::numeric_limits<float>::quiet_NaN());
        EXPECT_EQ(none, white_page(40, 20));
        Frame tall = white_page(40, 20);
        draw(tall, 0, 0, 20000, 72);
        EXPECT_NE(tall, white_page(40, 20));
    }
}

TEST(Signatures, PicturesAreScaledToTheSpacesHeight) {
    // At 72 ppi the space starts at (72, 36) and is 40 px high: the 40 × 20 fixtures double.
    struct Case {
        const char* file;
        bool transparent;
    };
    const Rgba paper{248, 241, 227, 255};
    for (const Case c :
         {Case{"palette.png", false}, Case{"grey-alpha.png", true}, Case{"sixteen-bit.png", false},
          Case{"interlaced.png", false}, Case{"trns.png", true}}) {
        SCOPED_TRACE(c.file);
        Frame page = *Frame::make(200, 100);
        page.fill(paper);
        // The doubled picture covers x from 72 to 152 and y from 36 to 76. Pixel (112, 60) comes
        // from source pixel (20, 12), the mark, and (89, 60) from (8, 12), the ground, which lets
        // the paper through only where the file has transparency.
        draw_signature_picture(page, fixture(c.file), 72000, 36000, 76000, 200000, 72);
        EXPECT_EQ(page.pixel(112, 60), (Rgba{0, 0, 0, 255}));  // the mark, doubled
        EXPECT_EQ(page.pixel(93, 47), (Rgba{0, 0, 0, 255}));
        EXPECT_EQ(page.pixel(89, 60), c.transparent ? paper : white);  // its ground
        EXPECT_EQ(page.pixel(160, 60), paper);                         // beyond its 80 px
        EXPECT_EQ(page.pixel(112, 80), paper);                         // below its 40 px
    }
}

// A PNG of width × height one-bit grey pixels, all black, written here with zlib.
std::vector<unsigned char> huge_png(std::uint32_t width, std::uint32_t height) {
    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // PNG stores its numbers with the highest byte first.
    auto u32 = [&](std::vector<unsigned char>& v, std::uint32_t n) {
        for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<unsigned char>(n >> s));
    };
    // The length counts the data alone, while the checksum covers the four type letters as well.
    // The letters and data are therefore joined first; for IEND the length is 0 and the checksum
    // is taken over four bytes.
    auto chunk = [&](const char* type, const std::vector<unsigned char>& data) {
        u32(out, static_cast<std::uint32_t>(data.size()));
        std::vector<unsigned char> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        out.insert(out.end(), body.begin(), body.end());
        u32(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
    };
    std::vector<unsigned char> ihdr;
    u32(ihdr, width);
    u32(ihdr, height);
    // Bit depth 1 and colour type 0, which is grey, followed by the standard compression and
    // filter methods and no interlacing.
    ihdr.insert(ihdr.end(), {1, 0, 0, 0, 0});
    chunk("IHDR", ihdr);
    z_stream z{};
    deflateInit(&z, 9);
    // One filter byte, then the pixels rounded up to whole bytes: a width of 20000 takes 2501.
    // Zeros mean no filter and black pixels.
    std::vector<unsigned char> row((width + 7) / 8 + 1, 0);
    std::vector<unsigned char> packed;
    std::vector<unsigned char> buffer(1 << 16);
    // One pass more than there are rows: the last brings no input and only finishes the stream.
    // Feeding a single row again and again avoids holding the 50 MB of raw data, which would raise
    // the peak measured later.
    for (std::uint32_t y = 0; y <= height; ++y) {
        const bool last = y == height;
        z.next_in = last ? nullptr : row.data();
        z.avail_in = last ? 0 : static_cast<uInt>(row.size());
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            // A completely filled buffer may mean that more output is waiting, so the loop goes
            // round until some room is left over.
            packed.insert(packed.end(), buffer.data(), buffer.data() + buffer.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    chunk("IDAT", packed);
    chunk("IEND", {});
    return out;
}

long peak_resident_kb() {
    // ru_maxrss is the highest value so far, in kilobytes on Linux, and does not fall when memory
    // is released.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(Signatures, PicturesThatDoNotDecodeOrClaimTooMuchLeaveThePageAlone) {
    const Frame blank = white_page(100, 60);
    std::vector<unsigned char> claims_huge = fixture("palette.png");
    // Width and height start at bytes 16 and 20, after the 8-byte signature and the 4-byte length
    // and type of the first chunk. The bytes 00 00 EA 60 read as 60000.
    for (std::size_t i : {16, 20}) {
        claims_huge[i] = 0;
        claims_huge[i + 1] = 0;
        claims_huge[i + 2] = 0xEA;  // 60000
        claims_huge[i + 3] = 0x60;
    }
    // Unlike the altered header, this picture really has the pixels it claims and correct
    // checksums, so its size is what remains to refuse it for.
    const std::vector<unsigned char> whole_huge = huge_png(20000, 20000);
    ASSERT_TRUE(png_size(whole_huge));
    EXPECT_EQ(png_size(whole_huge)->width, 20000u);
    const std::vector<unsigned char> text = {'h', 'e', 'l', 'l', 'o'};
    const std::vector<unsigned char> truncated = fixture("truncated.png");

    // Taken after the inputs are built, so that their memory is already in the peak and only what
    // the drawing adds is measured.
    const long before = peak_resident_kb();
    using Bytes = const std::vector<unsigned char>*;
    for (Bytes bytes : {Bytes{&text}, Bytes{&claims_huge}, Bytes{&whole_huge}, Bytes{&truncated}}) {
        Frame page = blank;
        draw_signature_picture(page, *bytes, 0, 0, 40000, 100000, 72);
        EXPECT_EQ(page, blank);
    }
    // Decoding the 20000 × 20000 picture would have taken 1.6 GB.
    EXPECT_LT(peak_resident_kb() - before, 100 * 1024);
}

}  // namespace
}  // namespace qw
