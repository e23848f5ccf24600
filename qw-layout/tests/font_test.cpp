/*
 * Checks the built-in font faces, the shaping of text into glyphs, and the cache of shaped text.
 * Uncached shaping serves as the reference that cached answers must equal. The cache is shared by
 * the whole process and keeps entries from one test to the next, so the tests count from a size
 * read beforehand, empty it first, or fill it to its limit. The later tests shape from several
 * threads, and join them before reading what they produced. Sizes and advances are thousandths of
 * a point, so 12000 is 12 pt.
 */
#include "qw/font.hpp"

#include <ft2build.h>
#include <gtest/gtest.h>

#include "qw/shared_caches.hpp"
#include FT_FREETYPE_H

#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using qw::FontFamily;
using qw::FontKey;
using qw::Glyph;

// The two flags after the family are bold and then italic.
constexpr FontKey garamond{FontFamily::EbGaramond, false, false};
constexpr FontKey liberation{FontFamily::LiberationSerif, false, false};
constexpr FontKey courier{FontFamily::CourierPrime, false, false};
// The four values switch kerning, ligatures, small capitals for lowercase letters and small
// capitals for capitals, in that order.
constexpr qw::FontFeatures all_off{0, 0, 0, 0};
constexpr qw::FontFeatures kern_liga{1, 1, 0, 0};

// A face number is family × 4 + 2 for bold + 1 for italic, so bold Liberation Serif is 4 + 2 = 6
// and bold italic Courier Prime is 8 + 3 = 11. In the packed form italic is worth 256 and the
// family starts at bit 16, which gives 2 << 16 = 0x20000 for Courier Prime.
TEST(FontKey, NumbersAndPacksFaces) {
    constexpr FontKey liberation_bold{FontFamily::LiberationSerif, true, false};
    EXPECT_EQ(liberation_bold.face_number(), 6u);
    EXPECT_EQ((FontKey{FontFamily::CourierPrime, true, true}.face_number()), 11u);
    EXPECT_EQ((FontKey{FontFamily::EbGaramond, false, true}.packed()), 256u);
    EXPECT_EQ(courier.packed(), 0x20000u);
    EXPECT_EQ(FontKey::from_packed(liberation_bold.packed()), liberation_bold);
    // Each feature takes one byte, the first in the lowest: {1, 1, 0, 1} sets bytes 0, 1 and 3.
    EXPECT_EQ((qw::FontFeatures{1, 1, 0, 1}.bits()), 0x01000101u);
    EXPECT_EQ(qw::FontFeatures::from_bits(0x00010001u), (qw::FontFeatures{1, 0, 1, 0}));
}

TEST(BuiltinFace, TwelveFacesLoadInFaceNumberOrder) {
    const std::array<const char*, 3> families{"EB Garamond", "Liberation Serif", "Courier Prime"};
    const std::array<const char*, 4> styles{"Regular", "Italic", "Bold", "Bold Italic"};
    for (std::size_t n = 0; n < qw::builtin_face_count; ++n) {
        // Undoes the numbering: n = 7 gives family 1 with both flags set, the bold italic of
        // Liberation Serif. The order of the two name tables above depends on this layout.
        const FontKey key{static_cast<FontFamily>(n / 4), (n & 2) != 0, (n & 1) != 0};
        ASSERT_EQ(key.face_number(), n);
        const qw::BuiltinFace& face = qw::builtin_face(key);
        // Comparing addresses, not contents, shows that a second request returns the same object.
        EXPECT_EQ(&face, &qw::builtin_face(key));  // loaded once
        EXPECT_STREQ(face.ft->family_name, families[n / 4]) << n;
        EXPECT_STREQ(face.ft->style_name, styles[n % 4]) << n;
        EXPECT_EQ(qw::units_per_em(key), n < 4 ? 1000 : 2048) << n;
        EXPECT_FALSE(face.boxes.empty());
    }
}

// The numbers are in each face's own units, 1000 to the em for EB Garamond and 2048 for the other
// two, so they can't be compared across families without scaling. The descender is negative, below
// the baseline.
TEST(BuiltinFace, MetricsInFontUnits) {
    struct Case {
        FontKey key;
        int ascender, descender, line_gap, cap_height;
    };
    for (const Case& c :
         {Case{garamond, 1007, -298, 0, 650}, Case{liberation, 1825, -443, 87, 1341},
          Case{courier, 1600, -700, 0, 1187}}) {
        const qw::BuiltinFace& face = qw::builtin_face(c.key);
        SCOPED_TRACE(face.ft->family_name);
        EXPECT_EQ(face.ascender, c.ascender);
        EXPECT_EQ(face.descender, c.descender);
        EXPECT_EQ(face.line_gap, c.line_gap);
        EXPECT_EQ(face.cap_height, c.cap_height);
    }
}

TEST(BuiltinFace, ScaledMetrics) {
    // Line height is ascender minus descender plus line gap, scaled by size over units per em and
    // rounded: 1305 × 11.5 = 15007.5 gives 15008. For Liberation Serif it is 2355 × 12000 / 2048 =
    // 13798.8, so 13799.
    EXPECT_EQ(qw::line_height(garamond, 11500), 15008);
    EXPECT_EQ(qw::line_height(liberation, 12000), 13799);
    EXPECT_EQ(qw::line_height(courier, 12000), 13477);
    EXPECT_EQ(qw::cap_height(garamond, 11500), 7475);
    EXPECT_EQ(qw::ascender(garamond, 11500), 11581);  // 1007 × 11.5 = 11580.5, half up
    EXPECT_EQ(qw::ascender(courier, 12000), 9375);
}

// The odd size 7001 keeps this key apart from those of other tests, so the first call is a miss
// that adds one entry. Empty text is stored like any other, and shape_text then finds that same
// entry instead of adding a second.
TEST(Shaping, EmptyTextGivesNoGlyphsAndIsCached) {
    const std::size_t before = qw::shape_cache_size();
    EXPECT_TRUE(qw::shape_cached("", garamond, 7001, kern_liga).empty());
    EXPECT_EQ(qw::shape_cache_size(), before + 1);
    EXPECT_TRUE(qw::shape_text("", garamond, 7001, kern_liga).empty());
    EXPECT_EQ(qw::shape_cache_size(), before + 1);
}

TEST(Shaping, LigaturesAndKerningFollowTheFeatures) {
    const std::vector<Glyph> liga = qw::shape_uncached("office", garamond, 12000, {0, 1, 0, 0});
    const std::vector<Glyph> none = qw::shape_uncached("office", garamond, 12000, all_off);
    EXPECT_EQ(none.size(), 6u);
    // The exact count depends on which ligatures the font joins, so the test asks only for fewer
    // glyphs than letters.
    EXPECT_LT(liga.size(), none.size());

    const std::vector<Glyph> kerned = qw::shape_uncached("AV", garamond, 12000, {1, 0, 0, 0});
    const std::vector<Glyph> plain = qw::shape_uncached("AV", garamond, 12000, all_off);
    ASSERT_EQ(kerned.size(), 2u);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(kerned[0].glyph_id, plain[0].glyph_id);
    // Kerning moves the letters closer without changing the glyphs, so only the summed advances
    // differ.
    EXPECT_LT(kerned[0].advance + kerned[1].advance, plain[0].advance + plain[1].advance);

    // Small capitals come from the face's own glyphs.
    const std::vector<Glyph> smcp = qw::shape_uncached("a", garamond, 12000, {0, 0, 1, 0});
    const std::vector<Glyph> c2sc = qw::shape_uncached("A", garamond, 12000, {0, 0, 0, 1});
    ASSERT_EQ(smcp.size(), 1u);
    ASSERT_EQ(c2sc.size(), 1u);
    // A different glyph id shows that a separate small capital was chosen; a scaled-down ordinary
    // letter would keep its id.
    EXPECT_NE(smcp[0].glyph_id, qw::shape_uncached("a", garamond, 12000, all_off)[0].glyph_id);
    EXPECT_NE(c2sc[0].glyph_id, qw::shape_uncached("A", garamond, 12000, all_off)[0].glyph_id);
}

TEST(Shaping, ClustersAreByteOffsetsAndPositionsScale) {
    // "naïve" and "Ærø": two-byte letters push the later clusters on by two.
    const std::vector<Glyph> word = qw::shape_uncached("na\xc3\xafve", garamond, 12000, all_off);
    std::vector<std::uint64_t> clusters;
    for (const Glyph& g : word) clusters.push_back(g.cluster);
    // The third letter holds bytes 2 and 3, so no cluster is 3 and the next letter starts at 4.
    EXPECT_EQ(clusters, (std::vector<std::uint64_t>{0, 1, 2, 4, 5}));

    const std::vector<Glyph> norse =
        qw::shape_uncached("\xc3\x86r\xc3\xb8", liberation, 12000, all_off);
    clusters.clear();
    for (const Glyph& g : norse) clusters.push_back(g.cluster);
    EXPECT_EQ(clusters, (std::vector<std::uint64_t>{0, 2, 3}));

    // Courier Prime is monospaced at 1228 units of 2048: 7195.3 at 12 pt, 599.6 at 1 pt.
    for (const Glyph& g : qw::shape_uncached("mi", courier, 1000, all_off))
        EXPECT_EQ(g.advance, 600);
    for (const Glyph& g : qw::shape_uncached("mil", courier, 12000, all_off)) {
        EXPECT_EQ(g.advance, 7195);
        EXPECT_EQ(g.x_offset, 0);
        EXPECT_EQ(g.y_offset, 0);
        EXPECT_NE(g.glyph_id, 0);
    }
}

// HarfBuzz takes time quadratic in a run of marks: past 30 in a row (more than real text ever
// stacks) the run is shaped in pieces of 30, each where it stands in the text.
TEST(Shaping, LongRunsOfMarksAreShapedInPiecesOfThirty) {
    // The text is 1 + 2 × marks bytes long, so the mark after the first thirty begins at byte 61.
    const auto with_marks = [](int marks) {
        std::string text = "a";
        for (int i = 0; i < marks; ++i) text += "\u0301";  // two bytes each
        return text;
    };
    const std::vector<Glyph> thirty =
        qw::shape_uncached(with_marks(30), garamond, 11500, kern_liga);
    ASSERT_FALSE(thirty.empty());
    for (const Glyph& g : thirty) EXPECT_EQ(g.cluster, 0u) << "one cluster, as ever";

    // 91 marks: "a" and 30, then pieces of 30, 30 and 1 beginning at bytes 61, 121 and 181.
    const std::vector<Glyph> more = qw::shape_uncached(with_marks(91), garamond, 11500, kern_liga);
    ASSERT_GT(more.size(), thirty.size());
    // The first thirty marks must shape exactly as they do alone, clusters included: what follows
    // them has no influence.
    EXPECT_EQ(std::vector<Glyph>(more.begin(), more.begin() + thirty.size()), thirty);
    std::vector<std::vector<Glyph>> pieces;
    std::vector<std::uint64_t> starts;
    for (std::size_t i = thirty.size(); i < more.size(); ++i) {
        // A change of cluster marks the start of a new piece, since all glyphs of a piece carry
        // the byte offset where it begins.
        if (starts.empty() || more[i].cluster != starts.back()) {
            starts.push_back(more[i].cluster);
            pieces.emplace_back();
        }
        // The cluster is cleared in a copy so that pieces from different places in the text can be
        // compared for equal glyphs and positions.
        Glyph g = more[i];
        g.cluster = 0;
        pieces.back().push_back(g);
    }
    EXPECT_EQ(starts, (std::vector<std::uint64_t>{61, 121, 181}));
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0], pieces[1]) << "two pieces of 30 marks shape alike";
    EXPECT_EQ(pieces[2].size(), 1u);

    const std::vector<Glyph> one_more =
        qw::shape_uncached(with_marks(31), garamond, 11500, kern_liga);
    // One mark over the limit already makes a piece of its own, with a single glyph.
    EXPECT_EQ(one_more.size(), thirty.size() + 1);
    EXPECT_EQ(one_more.back().cluster, 61u);
}

TEST(InkExtents, SpaceHasNoInkAndLettersDo) {
    const std::vector<Glyph> space = qw::shape_uncached(" ", garamond, 12000, all_off);
    ASSERT_EQ(space.size(), 1u);
    ASSERT_GT(space[0].advance, 0);
    // A glyph without ink has no box at all. The horizontal extents then fall back to 0 and the
    // advance, so a space still has width, while the vertical extents are both 0.
    EXPECT_FALSE(qw::builtin_face(garamond).box(space[0].glyph_id).has_value());
    EXPECT_EQ(qw::ink_extents(garamond, space, 12000),
              (std::pair<qw::Length, qw::Length>{0, space[0].advance}));
    EXPECT_EQ(qw::vertical_ink_extents(garamond, space, 12000),
              (std::pair<qw::Length, qw::Length>{0, 0}));
    EXPECT_EQ(qw::ink_extents(garamond, {}, 12000), (std::pair<qw::Length, qw::Length>{0, 0}));

    // A space before a letter moves the letter's ink by the space's advance.
    const std::vector<Glyph> h = qw::shape_uncached("H", garamond, 12000, all_off);
    const std::vector<Glyph> space_h = qw::shape_uncached(" H", garamond, 12000, all_off);
    const auto [left, right] = qw::ink_extents(garamond, h, 12000);
    EXPECT_GT(left, 0);
    EXPECT_GT(right, left);
    // The ink may overhang the advance a little; one point is allowed.
    EXPECT_LT(right, h[0].advance + 1000);
    EXPECT_EQ(qw::ink_extents(garamond, space_h, 12000),
              (std::pair{left + space[0].advance, right + space[0].advance}));

    // "H" stands on the baseline (its serifs a hair below) up to capital height; "g" descends.
    EXPECT_LE(qw::vertical_ink_extents(garamond, h, 12000).first, 0);
    // The bounds leave 0.2 pt for serifs and overshoot; the cap height here is 650 × 12 = 7800.
    EXPECT_GT(qw::vertical_ink_extents(garamond, h, 12000).first, -200);
    EXPECT_NEAR(static_cast<double>(qw::vertical_ink_extents(garamond, h, 12000).second),
                static_cast<double>(qw::cap_height(garamond, 12000)), 200.0);
    EXPECT_LT(
        qw::vertical_ink_extents(garamond, qw::shape_uncached("g", garamond, 12000, all_off), 12000)
            .first,
        0);
}

// The counts assume that none of these keys is cached yet and that the cache is not emptied on the
// way. The first word adds one entry; changing the size, the features, the face and then the text
// by a trailing space adds four more.
TEST(ShapeCache, KeysOnTextFaceSizeAndFeatures) {
    const std::size_t before = qw::shape_cache_size();
    const std::vector<Glyph> first = qw::shape_cached("Netherfield", garamond, 11500, kern_liga);
    EXPECT_EQ(first, qw::shape_uncached("Netherfield", garamond, 11500, kern_liga));
    EXPECT_EQ(qw::shape_cached("Netherfield", garamond, 11500, kern_liga), first);
    EXPECT_EQ(qw::shape_cache_size(), before + 1);
    qw::shape_cached("Netherfield", garamond, 12000, kern_liga);
    qw::shape_cached("Netherfield", garamond, 11500, all_off);
    qw::shape_cached("Netherfield", FontKey{FontFamily::EbGaramond, false, true}, 11500, kern_liga);
    qw::shape_cached("Netherfield ", garamond, 11500, kern_liga);
    EXPECT_EQ(qw::shape_cache_size(), before + 5);
}

TEST(ShapeCache, EmptiedWholeByTheMissAfterTheLimit) {
    // Empty text at a new size is a cheap way to make a new key. The loop goes on while the count
    // is at the limit, so it ends one entry above it: emptying is due only when a miss finds the
    // cache already over the limit.
    for (qw::Length size = 1; qw::shape_cache_size() <= qw::shape_cache_limit; ++size)
        qw::shape_cached("", courier, size, all_off);
    const std::size_t full = qw::shape_cache_size();
    EXPECT_EQ(full, qw::shape_cache_limit + 1);
    // A hit leaves the cache as it is; the next miss empties it and stores only itself.
    qw::shape_cached("", courier, 1, all_off);
    EXPECT_EQ(qw::shape_cache_size(), full);
    // Courier Prime gives one glyph to each of the nine letters. This key is new, so the call is
    // the miss that clears everything else.
    EXPECT_EQ(qw::shape_cached("Longbourn", courier, 12000, all_off).size(), 9u);
    EXPECT_EQ(qw::shape_cache_size(), 1u);
}

// A word one thread shaped is found by the others; the faces are the same objects on every
// thread.
TEST(ShapeCache, ThreadsFindWhatAnotherShapedAndFacesAreShared) {
    qw::shape_cached("Pemberley", garamond, 12000, kern_liga);
    const std::size_t before = qw::shape_cache_size();
    const qw::BuiltinFace* here = &qw::builtin_face(liberation);
    // Both vectors get their full size before the threads start, so each thread writes only its
    // own slot and needs no lock.
    std::vector<const qw::BuiltinFace*> faces(4);
    std::vector<std::vector<Glyph>> shaped(4);
    {
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < 4; ++i) {
            // The index is captured by value because the loop changes it while the threads run.
            threads.emplace_back([&, i] {
                shaped[i] = qw::shape_cached("Pemberley", garamond, 12000, kern_liga);
                faces[i] = &qw::builtin_face(liberation);
            });
        }
    }
    // The inner scope has ended, and with it the jthreads have joined, so the results are
    // complete. An unchanged size means that no thread stored the word again.
    EXPECT_EQ(qw::shape_cache_size(), before);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(faces[i], here);
        EXPECT_EQ(shaped[i], qw::shape_uncached("Pemberley", garamond, 12000, kern_liga));
    }
}

// Threads setting paragraphs at once share what they shape: each gets what shaping afresh
// gives, and a word shaped on one thread is not shaped again on another.
TEST(ShapeCache, ThreadsShareWhatTheyShape) {
    const std::vector<std::string> words = {"Hertfordshire", "Meryton",  "Lambton", "Derbyshire",
                                            "Gracechurch",   "Hunsford", "Kympton", "Brighton"};
    qw::clear_shared_shape_cache();
    std::vector<std::vector<Glyph>> expected;
    for (const std::string& word : words)
        expected.push_back(qw::shape_uncached(word, liberation, 13000, kern_liga));
    // The word is shaped on a thread that has ended before the count is read, so its entry has to
    // outlive the thread that made it.
    std::jthread([&] { qw::shape_cached(words[0], liberation, 13000, kern_liga); }).join();
    const std::size_t before = qw::shape_cache_size();

    std::vector<std::vector<std::vector<Glyph>>> shaped(6);
    {
        std::vector<std::jthread> threads;
        for (std::size_t t = 0; t < shaped.size(); ++t)
            threads.emplace_back([&, t] {
                // Each thread starts at a different word and wraps round, so they shape different
                // words at first and meet on the same ones later. Slot k of thread t therefore
                // holds word (k + t) % 8: thread 5 reaches word 0 at k = 3.
                for (std::size_t k = 0; k < words.size(); ++k)
                    shaped[t].push_back(qw::shape_cached(words[(k + t) % words.size()], liberation,
                                                         13000, kern_liga));
            });
    }
    for (std::size_t t = 0; t < shaped.size(); ++t)
        for (std::size_t k = 0; k < words.size(); ++k)
            EXPECT_EQ(shaped[t][k], expected[(k + t) % words.size()]) << t << " " << k;
    // The first word was there already; the others went in once each, whichever thread was first.
    EXPECT_EQ(qw::shape_cache_size(), before + words.size() - 1);
}

// Threads filling the cache at once, past several enlargements of its table, while another
// empties it now and then: every answer is what shaping afresh gives, and once the emptying
// stops every key is held exactly once.
TEST(ShapeCache, ThreadsFillingAndEmptyingItAtOnceGetWhatShapingGives) {
    // Five texts at 600 sizes make 3000 keys. The final count can be met only if that many entries
    // do not trigger the emptying at the cache's limit.
    const std::vector<std::string> words = {"Longbourn", "office", "Netherfield", "Rosings", ""};
    constexpr qw::Length sizes = 600;  // keys: words × sizes, a few thousand
    std::vector<std::vector<std::vector<Glyph>>> expected(words.size());
    for (std::size_t w = 0; w < words.size(); ++w)
        for (qw::Length size = 1; size <= sizes; ++size)
            expected[w].push_back(qw::shape_uncached(words[w], garamond, size * 10, kern_liga));
    qw::clear_shared_shape_cache();
    // These are atomic because several threads read and write them without a lock. Mismatches are
    // counted and checked after the joins, not reported from inside the threads.
    std::atomic<bool> filling{true};
    std::atomic<std::size_t> emptied{0};
    std::atomic<std::size_t> wrong{0};
    // Filling waits for the first emptying, so the two are sure to be under way together. In the
    // second round the counter is already above zero and nobody waits.
    const auto shape_all = [&](std::size_t t) {
        while (emptied == 0) std::this_thread::yield();
        for (qw::Length size = 1; size <= sizes; ++size)
            for (std::size_t k = 0; k < words.size(); ++k) {
                // The start is shifted per thread, so threads work on different words of the same
                // size at the same time. Sizes count from 1, which is why the expected glyphs are
                // found at size - 1.
                const std::size_t w = (k + t) % words.size();
                if (qw::shape_cached(words[w], garamond, size * 10, kern_liga) !=
                    expected[w][static_cast<std::size_t>(size - 1)])
                    ++wrong;
            }
    };
    {
        std::jthread emptier([&] {
            while (filling) {
                qw::clear_shared_shape_cache();
                ++emptied;
                std::this_thread::yield();
            }
        });
        std::vector<std::jthread> threads;
        for (std::size_t t = 0; t < 4; ++t) threads.emplace_back([&, t] { shape_all(t); });
        // The fillers must be joined before the flag is cleared, so that emptying lasts as long as
        // they run. The flag must be cleared before the scope ends, or the destructor of the
        // emptying thread would wait for ever.
        for (std::jthread& thread : threads) thread.join();
        filling = false;
    }
    EXPECT_EQ(wrong, 0u);
    {
        // The emptying thread is gone by now. This round puts back whatever it removed, so each
        // key must be present, and a key stored twice by racing threads would make the count
        // exceed 3000.
        std::vector<std::jthread> threads;
        for (std::size_t t = 0; t < 4; ++t) threads.emplace_back([&, t] { shape_all(t); });
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(qw::shape_cache_size(), words.size() * sizes);
}

// A thread's own objects may still shape text while the thread ends, after its place among the
// cache's readers is given back: it gets what shaping afresh gives.
TEST(ShapeCache, ShapingWhileAThreadEndsGetsWhatShapingGives) {
    // The destructor does the shaping, and it runs during the thread's exit because the object is
    // thread_local. The result goes through a pointer to a vector that outlives the thread.
    struct ShapesWhenDestroyed {
        std::vector<Glyph>* out;
        ~ShapesWhenDestroyed() { *out = qw::shape_cached("Pemberley", courier, 9000, kern_liga); }
    };
    std::vector<Glyph> shaped;
    std::thread([&] {
        // Made before the thread first reads the cache, so destroyed after it stops reading.
        thread_local ShapesWhenDestroyed late{&shaped};
        // This is the thread's first use of the cache. Thread-local objects are destroyed in
        // reverse order of construction, so whatever this call sets up for the thread goes before
        // the object above.
        qw::shape_cached("Rosings", courier, 9000, kern_liga);
    }).join();
    EXPECT_EQ(shaped, qw::shape_uncached("Pemberley", courier, 9000, kern_liga));
    // The same key must also give the right answer to a later caller, whether or not the ending
    // thread stored it.
    EXPECT_EQ(qw::shape_cached("Pemberley", courier, 9000, kern_liga), shaped);
}

}  // namespace
