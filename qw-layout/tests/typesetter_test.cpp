/*
 * Holds a reused layout to the standard of one worked out from nothing. The edit tests paginate a
 * piece to fill the typesetter's kept state (styles, flow lines, laid paragraphs, pages), change
 * the document, paginate again with the same typesetter, then compare with a fresh one or with the
 * builders called directly. Two kinds of equality are in play: comparing the shared pointers shows
 * whether something was reused, while comparing dumps or dereferenced pages shows whether the
 * content is right. The edits in a table build on one another, so their order and their paragraph
 * indices belong together. Smaller tests pin down what the reuse rests on: the paragraph list with
 * its shared blocks, the bytes behind the cache key and the cache of page lines.
 */
#include "qw/typesetter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>
#include <stdexcept>
#include <string>

#include "layout_fixtures.hpp"
#include "qw/hash.hpp"
#include "qw/pagination.hpp"
#include "qw/para_style.hpp"

namespace qw {
namespace {

using testing::fresh_layouts;
using testing::piece;
using testing::preset_named;
using K = ParagraphKind;

// A demy piece of `count` paragraphs opening with a chapter, a few short Body paragraphs after it.
Document long_piece(std::size_t count) {
    Document document;
    document.metadata["preset"] = "demy";
    document.metadata["title"] = "Night Train";
    document.paragraphs.push_back(Paragraph::make(K::Chapter, "One"));
    // Counting starts at 1 because the chapter is paragraph 0, so a count of 60 gives 60
    // paragraphs in all. Paragraphs 7, 14 and so on up to 252 and beyond are the short ones; a
    // test below relies on 252 and 253 having different texts.
    for (std::size_t i = 1; i < count; ++i)
        document.paragraphs.push_back(Paragraph::make(
            K::Body, i % 7 == 0 ? "Short."
                                : "The train ran on through the dark, and she watched "
                                  "the lamps of the villages go by one after another."));
    return document;
}

TEST(Typesetter, PaginatingTwiceSharesParagraphsAndOutsideLettersThePages) {
    for (std::string_view id : {"demy", "a4-manuscript", "bbc-screenplay", "letter", "poetry"}) {
        Typesetter typesetter(preset_named(id));
        const Document document = long_piece(60);
        auto first = typesetter.paginate(document);
        auto second = typesetter.paginate(document);
        ASSERT_EQ(first->paragraphs.size(), 60u);
        // The list's elements are shared pointers, so equality here means the second call handed
        // back the very same laid paragraphs, not just equal ones.
        EXPECT_EQ(first->paragraphs, second->paragraphs) << id;
        const bool reused = id != "letter";
        // This compares the pointers to the page lists. For the letter preset the second call must
        // give a new list, so the dump on the next line is what shows that its content is still
        // the same.
        EXPECT_EQ(first->pages == second->pages, reused) << id;
        EXPECT_EQ(testing::dump_pages(*first), testing::dump_pages(*second)) << id;
        EXPECT_EQ(first->width, preset_named(id).width);
        EXPECT_EQ(first->two_sided, preset_named(id).two_sided);
    }
}

TEST(Typesetter, EditsLayOutOnlyWhatChanged) {
    Typesetter typesetter(preset_named("demy"));
    Document document = long_piece(500);
    auto before = typesetter.paginate(document);

    // A new chapter at the top: the old heading and everything after it keep their styles.
    Document chapter_on_top = document;
    // The new heading shifts each old paragraph down by one index, so reuse cannot depend on
    // position. Only "Prologue" itself may be laid out.
    chapter_on_top.paragraphs.insert(chapter_on_top.paragraphs.begin(),
                                     Paragraph::make(K::Chapter, "Prologue"));
    // A typesetter of its own keeps this case apart from the chain of edits that runs through the
    // first typesetter from the plain piece to the retitled one.
    Typesetter t1(preset_named("demy"));
    auto b1 = t1.paginate(document);
    EXPECT_EQ(fresh_layouts(*b1, *t1.paginate(chapter_on_top)), 1u);

    // A Body before the first Body: the old first one gains its indent and is laid out again.
    Document body_first = document;
    // Without its chapter the piece opens with a Body. Putting "Then." above it costs two layouts:
    // the new paragraph, and the former first one, whose style changes although its text does not.
    body_first.paragraphs.erase(body_first.paragraphs.begin());
    Typesetter t2(preset_named("demy"));
    auto b2 = t2.paginate(body_first);
    body_first.paragraphs.insert(body_first.paragraphs.begin(), Paragraph::make(K::Body, "Then."));
    EXPECT_EQ(fresh_layouts(*b2, *t2.paginate(body_first)), 2u);

    // A Body moved below its neighbour of the same style: nothing is laid out.
    Document moved = document;
    // Paragraph 252 is a multiple of 7 and so reads "Short.", while 253 is a long one. The
    // assertion after the swap makes sure the two really differ, since swapping equal paragraphs
    // would prove nothing.
    std::swap(moved.paragraphs[252], moved.paragraphs[253]);
    ASSERT_NE(moved.paragraphs[252], moved.paragraphs[253]);
    auto after_move = typesetter.paginate(moved);
    EXPECT_EQ(fresh_layouts(*before, *after_move), 0u);
    // The laid paragraph itself has moved: place 252 now holds the pointer that stood at 253
    // before the swap.
    EXPECT_EQ(after_move->paragraphs[252], before->paragraphs[253]);

    // A keystroke: one paragraph, and pages reused when no line moved.
    Document typed = moved;
    // The edit starts from the moved piece, which is the one this typesetter paginated last, so
    // the count below measures the keystroke alone.
    typed.paragraphs[300].insert_text(0, "A", false, false, false);
    auto after_typing = typesetter.paginate(typed);
    EXPECT_EQ(fresh_layouts(*after_move, *after_typing), 1u);

    // A new title changes the running heads but no flow line: the pages are rebuilt all the same.
    Document retitled = typed;
    retitled.metadata["title"] = "Day Train";
    auto after_title = typesetter.paginate(retitled);
    EXPECT_EQ(after_title->paragraphs, after_typing->paragraphs);
    // Pointer inequality is the point here. The paragraphs are all shared, and a reuse rule that
    // looked only at them would hand back pages with the old title in the heads.
    EXPECT_NE(after_title->pages, after_typing->pages);
}

// The blocks a list shares with another are copied before either changes them.
TEST(ParagraphList, ReadsLikeAVectorAndChangesOnlyItsOwnBlocks) {
    constexpr std::size_t block = ParagraphList::block_size;
    std::vector<SharedParagraph> made;
    // The size gives two full blocks and a third holding 20 entries, so the checks below meet a
    // block boundary, an inner block and a partly filled last one.
    for (std::size_t i = 0; i < 2 * block + 20; ++i) {
        auto laid = std::make_shared<LaidParagraph>();
        laid->word_count = i;
        made.push_back(std::move(laid));
    }
    const ParagraphList list(made);
    ASSERT_EQ(list.size(), made.size());
    EXPECT_TRUE(std::equal(list.begin(), list.end(), made.begin(), made.end()));
    EXPECT_EQ(list.end() - list.begin(), static_cast<std::ptrdiff_t>(made.size()));
    EXPECT_EQ(list.back(), made.back());
    // The size itself is the first index out of range, and at() must throw for it. The cast to
    // void drops a result that is not wanted.
    EXPECT_THROW(static_cast<void>(list.at(made.size())), std::out_of_range);

    ParagraphList changed = list;
    // Index block + 3 lies in the second block. The copy still shares that block with the original
    // at this moment, so the original keeping made[block + 3] shows that the write went to a copy
    // of the block.
    changed.set(block + 3, made[0]);
    EXPECT_EQ(list[block + 3], made[block + 3]);
    EXPECT_EQ(changed[block + 3], made[0]);
    EXPECT_NE(changed, list);

    // Cut back inside a block and grown again, the new places are empty, as in a new list.
    ParagraphList cut = list;
    // The cut falls five entries into the second block. Entries from block + 5 on must read as
    // null after the list grows again, even though the block they came from still holds the old
    // pointers for the original list.
    cut.resize(block + 5);
    cut.resize(2 * block + 20);
    // The original shares blocks with the list just cut, so emptying the cut entries in place
    // would show up here as a change in a list nobody touched.
    EXPECT_EQ(list, ParagraphList(made));
    for (std::size_t i = 0; i < cut.size(); ++i)
        EXPECT_EQ(cut[i], i < block + 5 ? made[i] : nullptr) << i;

    // Moved from, a list is empty.
    ParagraphList moved = cut;
    // The source is a copy of the cut list, so after the move the untouched cut list is still
    // there to compare the target with.
    const ParagraphList into = std::move(moved);
    EXPECT_TRUE(moved.empty());  // NOLINT(bugprone-use-after-move): as a vector is
    EXPECT_EQ(into, cut);

    // A block taken from another list reads as that list's.
    ParagraphList taken(made.size());
    // The second argument is a block index, not a paragraph index: block 2 covers the entries from
    // 2 * block to the end, the 20 that the last block holds.
    taken.share_block(list, 2);
    for (std::size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(taken[i], i >= 2 * block ? made[i] : nullptr) << i;
}

TEST(Typesetter, OldLayoutsStayValidAfterTheTypesetterMovesOn) {
    // Held by a unique_ptr so that the typesetter can be destroyed while the layout lives on.
    auto typesetter = std::make_unique<Typesetter>(preset_named("demy"));
    Document document = long_piece(20);
    auto kept = typesetter->paginate(document);
    const std::string dump = testing::dump_pages(*kept);
    document.paragraphs[3] = Paragraph::make(K::Body, "Changed entirely.");
    // The result is dropped on purpose. The call replaces the typesetter's kept state, and the
    // reset after it destroys the typesetter, so the first layout must own or share all that its
    // dump reads.
    typesetter->paginate(document);
    typesetter.reset();
    EXPECT_EQ(testing::dump_pages(*kept), dump);
}

TEST(Typesetter, PieceWithoutParagraphsHasNoPages) {
    auto layout = layout_document(Document{}, preset_named("demy"));
    // The pointer must be set even when there is nothing to show, because callers dereference it
    // without asking. A piece with no paragraphs gives an empty page list, not a null one. The
    // assertion also guards the dereference on the next line.
    ASSERT_TRUE(layout->pages);
    EXPECT_TRUE(layout->pages->empty());
    EXPECT_TRUE(layout->paragraphs.empty());
}

TEST(Typesetter, StylesWorkedOutTogetherEqualStylesOneByOne) {
    Document script;
    script.metadata["scenenumbers"] = "on";
    for (int scene = 0; scene < 4; ++scene) {
        // Each scene adds four paragraphs, so the headings stand at 0, 4, 8 and 12. The heading at
        // 4 is only a space.
        script.paragraphs.push_back(
            Paragraph::make(K::SceneHeading, scene == 1 ? " " : "INT. HALL"));
        script.paragraphs.push_back(Paragraph::make(K::Character, "Anna"));
        script.paragraphs.push_back(Paragraph::make(K::Dialogue, "Yes."));
        script.paragraphs.push_back(Paragraph::make(K::Action, "She goes."));
    }
    // A letter with two signatures and a long closing, so that the styles of its last paragraphs
    // have neighbours of the same kind to take into account. It is checked under two letter
    // presets.
    Document letter;
    for (auto [kind, text] : {std::pair{K::SenderAddress, "1 Lane"},
                              {K::LetterDate, "1 May"},
                              {K::Salutation, "Dear Anna,"},
                              {K::Body, "Text."},
                              {K::Closing, "With love from all of us here,"},
                              {K::Signature, "Ada"},
                              {K::Signature, "and Tom"}})
        letter.paragraphs.push_back(Paragraph::make(kind, text));
    for (auto [document, id] :
         {std::pair{&script, "bbc-screenplay"}, {&letter, "letter"}, {&letter, "pocketletter"}}) {
        const std::vector<ParagraphStyle> all = paragraph_styles(*document, preset_named(id));
        // Checked first, because the loop below asks for the style at each index of this vector
        // and needs every one to exist in the document.
        ASSERT_EQ(all.size(), document->paragraphs.size());
        for (std::size_t i = 0; i < all.size(); ++i)
            EXPECT_EQ(all[i], paragraph_style_at(*document, preset_named(id), i)) << id << " " << i;
    }
    // Paragraph 8 is the third heading but carries number 2: the heading at 4 is blank and takes
    // no number, so the count goes 1, none, 2.
    EXPECT_EQ(paragraph_styles(script, preset_named("bbc-screenplay"))[8].scene_number, 2u);
}

// The key's bytes written out by hand: kind, runs, then the style field by field.
std::string key_bytes(const Paragraph& paragraph, const ParagraphStyle& s) {
    // The order and width of the fields below are the contract under test. Moving, widening or
    // adding a field in the key must be matched here, or the hashes no longer agree.
    std::string out;
    // Writes the n lowest bytes of v, the least significant first: le(258, 2) gives the bytes 2
    // and 1. A negative length cast to 64 bits keeps its sign, so -5 is written as fb followed by
    // seven ff bytes.
    auto le = [&](std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) out.push_back(static_cast<char>(v >> (8 * i) & 0xff));
    };
    // A leading 1 or 0 tells a text that is present from one that is absent, so an empty text and
    // no text give different bytes. The ff byte that ends a text never occurs in UTF-8, so it
    // cannot be mistaken for part of it.
    auto text = [&](const std::optional<std::string>& t) {
        le(t ? 1 : 0, 8);
        if (t) out += *t + "\xff";
    };
    le(static_cast<std::uint64_t>(paragraph.kind), 8);
    le(paragraph.runs.size(), 8);
    for (const qw::Run& r : paragraph.runs) {
        // The end mark keeps the border between runs in the key. Without it the letters of two
        // neighbouring runs would be told apart only by the flag bytes between them.
        out += r.text + "\xff";
        le(r.bold, 1), le(r.italic, 1), le(r.underline, 1);
    }
    le(static_cast<std::uint64_t>(s.family), 8), le(static_cast<std::uint64_t>(s.size), 8);
    // The kind goes in before the value, since a percentage takes four bytes and an exact spacing
    // eight. The same number under the other kind therefore gives another key.
    le(static_cast<std::uint64_t>(s.line_spacing.kind), 8);
    if (s.line_spacing.kind == LineSpacing::Kind::Percent)
        le(s.line_spacing.percent, 4);
    else
        le(static_cast<std::uint64_t>(s.line_spacing.exact), 8);
    le(static_cast<std::uint64_t>(s.alignment), 8),
        le(static_cast<std::uint64_t>(s.line_breaking), 8);
    le(s.hyphenate, 1);
    for (Length v : {s.first_indent, s.left_indent, s.right_indent, s.space_before, s.space_after})
        le(static_cast<std::uint64_t>(v), 8);
    le(s.page_break_before, 1), le(static_cast<std::uint64_t>(s.sink), 8);
    for (bool b : {s.keep_with_next, s.upper_case, s.bold, s.italic, s.emphasis_underlined})
        le(b, 1);
    text(s.replacement), text(s.suffix);
    le(s.scene_number, 4), le(s.drop_cap_lines, 1);
    for (bool b : {s.all_small_caps, s.small_caps_lead_in, s.lead_in_words}) le(b, 1);
    le(s.small_caps_tracking, 2), le(static_cast<std::uint64_t>(s.turnover_indent), 8);
    return out;
}

TEST(ParagraphCacheKey, IsSipHashOverTheFixedByteLayout) {
    Paragraph paragraph;
    paragraph.kind = K::Character;
    // Two runs with different flags, so that a mix-up in the order of bold, italic and underline
    // changes the bytes.
    paragraph.runs = {qw::Run{"Anna", true, false, false}, qw::Run{" (V.O.)", false, true, true}};
    ParagraphStyle exact = preset_named("bbc-screenplay").style(K::Character);
    // The suffix holds an apostrophe outside ASCII, which takes several bytes in UTF-8. The key
    // must cover the bytes of the text, not its characters.
    exact.suffix = " (CONT’D)";
    exact.scene_number = 12;
    ParagraphStyle percent = preset_named("a4-manuscript").style(K::Body);
    percent.replacement = "#";
    // A negative length checks that the sign is carried through all eight bytes.
    percent.turnover_indent = -5;
    for (const ParagraphStyle& style : {exact, percent})
        EXPECT_EQ(paragraph_cache_key(paragraph, style), siphash13(key_bytes(paragraph, style)));

    // A run's flag and a style field each change the key.
    Paragraph underlined = paragraph;
    underlined.runs[0].underline = true;
    ParagraphStyle tracked = exact;
    tracked.small_caps_tracking = 61;
    EXPECT_NE(paragraph_cache_key(underlined, exact), paragraph_cache_key(paragraph, exact));
    EXPECT_NE(paragraph_cache_key(paragraph, tracked), paragraph_cache_key(paragraph, exact));
}

TEST(Typesetter, PageLinesAreSetOncePerTextAndSmallCapitalsFlag) {
    Typesetter typesetter(preset_named("demy"));
    ParagraphStyle style = preset_named("demy").style(K::Body);
    // The first call fills the cache and the second must give an equal line. Only the flag changes
    // after that, which makes the third call add an entry of its own.
    const Line first = typesetter.set_page_line("12", style);
    EXPECT_EQ(typesetter.set_page_line("12", style), first);
    style.all_small_caps = true;
    typesetter.set_page_line("12", style);
    // Three calls leave two entries. The key is the flag written as a word, a bar and the text, so
    // "12" in small capitals and "12" without them never stand in for each other.
    EXPECT_EQ(typesetter.line_cache.size(), 2u);
    EXPECT_TRUE(typesetter.line_cache.contains("true|12"));
    EXPECT_TRUE(typesetter.line_cache.contains("false|12"));
    EXPECT_EQ(first.text, "12");
}

}  // namespace
}  // namespace qw

namespace qw {
namespace {

// After every kind of edit, the flow list the typesetter kept (partly copied from the last one)
// equals one built from nothing.
TEST(Typesetter, ReusedFlowLinesEqualFreshOnes) {
    // The edits have no state of their own, so each one is a lambda without captures, which
    // converts to a plain function pointer. They run in the order of the table on one document,
    // and an index means the paragraph at that place after the edits before it.
    struct Edit {
        std::string_view what;
        void (*apply)(Document&);
    };
    const Edit edits[] = {
        {"type",
         [](Document& d) { d.paragraphs[9].insert_text(0, "Well, ", false, false, false); }},
        {"insert cue",
         [](Document& d) {
             // The cue goes in at 5 and the next edit takes out the paragraph at 5, so from there
             // on the indices are those of the starting piece again, until paragraph 20 is
             // removed.
             d.paragraphs.insert(d.paragraphs.begin() + 5, Paragraph::make(K::Character, "TOM"));
         }},
        {"drop cue", [](Document& d) { d.paragraphs.erase(d.paragraphs.begin() + 5); }},
        {"to quote", [](Document& d) { d.paragraphs[12].kind = K::BlockQuote; }},
        {"to chapter", [](Document& d) { d.paragraphs[0].kind = K::Chapter; }},
        {"empty first", [](Document& d) { d.paragraphs[0].runs.clear(); }},
        {"merge", [](Document& d) { d.paragraphs.erase(d.paragraphs.begin() + 20); }},
        {"append",
         [](Document& d) { d.paragraphs.push_back(Paragraph::make(K::Dialogue, "And?")); }},
        {"move", [](Document& d) { std::swap(d.paragraphs[3], d.paragraphs[30]); }},
    };
    for (std::string_view id : {"demy", "bbc-screenplay", "letter", "journal"}) {
        Document document;
        // The ten kinds repeat six times over the 60 paragraphs. They put cues, speeches and
        // quotes next to each other and end each round with a chapter, so the edits meet borders
        // between different styles.
        const K kinds[] = {K::Body,   K::Character,  K::Dialogue,   K::Parenthetical, K::Dialogue,
                           K::Action, K::BlockQuote, K::BlockQuote, K::Body,          K::Chapter};
        for (int i = 0; i < 60; ++i)
            document.paragraphs.push_back(
                Paragraph::make(kinds[i % 10], i % 3 == 0 ? "A short line."
                                                          : "A longer paragraph that runs over "
                                                            "more than one line of the page, "
                                                            "so that it has lines to break."));
        Typesetter typesetter(preset_named(id));
        // This first call gives the typesetter something to reuse. Without it the first edit would
        // be laid out from nothing and would test no reuse.
        typesetter.paginate(document);
        for (const Edit& edit : edits) {
            edit.apply(document);
            auto layout = typesetter.paginate(document);
            // The fresh flow list is built from the paragraphs of the same layout, so a difference
            // here lies in how the flow lines were put together and not in how a paragraph was
            // broken.
            EXPECT_EQ(typesetter.flow.lines,
                      build_flow_lines(document, preset_named(id), layout->paragraphs))
                << id << " after " << edit.what;
            Typesetter fresh(preset_named(id));
            auto expected = fresh.paginate(document);
            EXPECT_EQ(testing::dump_pages(*layout), testing::dump_pages(*expected))
                << id << " after " << edit.what;
            // The page lists are separate objects, so they are dereferenced and compared by
            // content. The dump above gives readable output when they differ.
            EXPECT_TRUE(*layout->pages == *expected->pages) << id << " after " << edit.what;
        }
    }
}

}  // namespace
}  // namespace qw

namespace qw {
namespace {

// The paginated piece, checked against a typesetter that starts from nothing.
std::shared_ptr<const PageLayout> paginate_and_compare(Typesetter& typesetter,
                                                       const Document& document,
                                                       std::string_view what) {
    auto layout = typesetter.paginate(document);
    // Built from the preset the typesetter holds, not from the one the document's metadata names,
    // so the two stay comparable after an edit that changes the metadata.
    Typesetter fresh(*typesetter.preset);
    auto expected = fresh.paginate(document);
    // These checks record a failure and carry on. The fatal kind of assertion returns without a
    // value and so cannot be used in a function that returns the layout.
    EXPECT_EQ(testing::dump_pages(*layout), testing::dump_pages(*expected)) << what;
    EXPECT_TRUE(*layout->pages == *expected->pages) << what;
    EXPECT_EQ(typesetter.flow.lines, fresh.flow.lines) << what;
    return layout;
}

// The paragraph that runs on from the first page ending in "(MORE)", or the last one.
std::size_t broken_speech(const PageLayout& layout) {
    // The mark only says that some speech was cut on the page. The last line on that page belongs
    // to the speech, so its paragraph index is the answer. The first such page wins.
    for (const Page& page : *layout.pages)
        for (const MarkLine& mark : page.marks)
            if (mark.line.text == "(MORE)") return page.lines.back().paragraph;
    // Records the failure but still returns a usable index, so the edit that asked can go on and
    // the test reports which piece had no broken speech.
    ADD_FAILURE() << "no speech runs over a page";
    return layout.paragraphs.size() - 1;
}

// The paragraph that opens page `n` (0-based), or the last one.
std::size_t opening(const PageLayout& layout, std::size_t n) {
    // A piece with too few pages gives its last paragraph, so the index can be used without a
    // check. Adding to it is another matter: callers that do so need a paragraph after it.
    if (n >= layout.pages->size()) return layout.paragraphs.size() - 1;
    return (*layout.pages)[n].lines.front().paragraph;
}

// Walks back to the nearest Character paragraph at or before p. In a scene made of heading,
// action, cue, speech, aside and speech, starting from the last speech at 5 gives the cue at 2.
// With no cue before p the result is 0, whatever kind that paragraph is.
std::size_t cue_of(const Document& document, std::size_t p) {
    while (p > 0 && document.paragraphs[p].kind != K::Character) --p;
    return p;
}

// Ends in a space so that copies can be joined into a longer speech. Its full stops and question
// marks fall at different places in the lines, which matters to a pager that looks at the text
// when it chooses a cut.
const char* const long_speech =
    "I told you the train would be late. It always is, on a Sunday, and the buffet is shut, and "
    "nobody ever tells you why. So we wait? We wait. ";

// Scenes of action and speeches, some long enough to run over a page, one over two.
Document script() {
    Document document;
    document.metadata = {{"preset", "bbc-screenplay"}, {"title", "Night Train"}};
    auto add = [&](K kind, const std::string& text) {
        document.paragraphs.push_back(Paragraph::make(kind, text));
    };
    // Seven paragraphs a scene, so scene s starts at 7 * s with its cue at 7 * s + 2 and its long
    // speech at 7 * s + 3. The edits use these places.
    for (int scene = 0; scene < 24; ++scene) {
        add(K::SceneHeading, "INT. CARRIAGE – NIGHT");
        add(K::Action, "The lamps flicker. Anna looks out at the dark fields going by.");
        add(K::Character, scene % 2 ? "TOM (V.O.)" : "ANNA");
        std::string speech;
        // Scene 4 repeats the text 14 times and so has the speech over two pages, at paragraph 4 *
        // 7 + 3 = 31. The other scenes repeat it two to six times.
        for (int i = 0; i < (scene == 4 ? 14 : 2 + scene % 5); ++i) speech += long_speech;
        add(K::Dialogue, speech);
        add(K::Parenthetical, "(beat)");
        add(K::Dialogue, "Yes.");
        add(K::Transition, "CUT TO:");
    }
    return document;
}

Document letter() {
    Document document;
    document.metadata = {{"preset", "letter"}};
    document.paragraphs.push_back(Paragraph::make(K::SenderAddress, "1 Station Road"));
    document.paragraphs.push_back(Paragraph::make(K::LetterDate, "1 May"));
    document.paragraphs.push_back(Paragraph::make(K::Salutation, "Dear Anna,"));
    // With the three paragraphs above and the two below this makes 55: the Body paragraphs are 3
    // to 52, the closing is 53 and the signature 54.
    for (int i = 0; i < 50; ++i)
        document.paragraphs.push_back(Paragraph::make(K::Body, long_speech));
    document.paragraphs.push_back(Paragraph::make(K::Closing, "With love,"));
    document.paragraphs.push_back(Paragraph::make(K::Signature, "Ada"));
    return document;
}

// An edit gets the document and the layout made from it just before. The layout gives the places
// of the page breaks, and its paragraph indices fit the document only until the edit adds or
// removes a paragraph.
struct PageEdit {
    std::string_view what;
    void (*apply)(Document&, const PageLayout&);
};

// Edits at and around page breaks, applied one after another; after each the pages equal those
// of a typesetter starting from nothing.
TEST(Typesetter, PagesAfterEditsNearPageBreaksEqualFreshOnes) {
    const PageEdit script_edits[] = {
        {"type into a broken speech",
         [](Document& d, const PageLayout& l) {
             d.paragraphs[broken_speech(l)].insert_text(0, "Well, ", false, false, false);
         }},
        {"lengthen it by a line",
         [](Document& d, const PageLayout& l) {
             Paragraph& p = d.paragraphs[broken_speech(l)];
             p.insert_text(p.len(), " And then some more words to carry it on.", false, false,
                           false);
         }},
        {"end a sentence on the line before the speech is cut",
         [](Document& d, const PageLayout& l) {
             // The same lines, but the pager's choice of where to cut reads their text.
             const std::size_t p = broken_speech(l);
             for (const Page& page : *l.pages) {
                 if (page.lines.empty() || page.lines.back().paragraph != p) continue;
                 const std::size_t n = page.lines.back().line;
                 const Line& line = l.paragraphs[p]->lines[n > 0 ? n - 1 : n];
                 d.paragraphs[p].insert_text(line.end, ".", false, false, false);
                 // Stops after the first page found. A speech over two pages ends more than one of
                 // them, and a second insertion would use offsets that the first has already
                 // shifted.
                 return;
             }
         }},
        {"rename its cue",
         [](Document& d, const PageLayout& l) {
             // Position 4 is the end of "ANNA", which becomes "ANNABEL". In "TOM (V.O.)" it falls
             // just before the bracket and gives "TOM BEL(V.O.)". Either way the cue's text
             // changes while the speech below keeps its own.
             d.paragraphs[cue_of(d, broken_speech(l))].insert_text(4, "BEL", false, false, false);
         }},
        {"rename the cue of the speech over two pages",
         [](Document& d, const PageLayout&) {
             // No edit before this one adds or removes a paragraph, so the long speech is still at
             // 31 and its cue at 30.
             d.paragraphs[cue_of(d, 31)].insert_text(0, "OLD ", false, false, false);
         }},
        {"type on the page after a break",
         [](Document& d, const PageLayout& l) {
             d.paragraphs[opening(l, 2) + 1].insert_text(0, "So. ", false, false, false);
         }},
        {"split a broken speech",
         [](Document& d, const PageLayout& l) {
             // The reference into the vector must not be used once the insertion below has run,
             // since that may move the paragraphs. The index is looked up again from the layout,
             // which the split does not touch, so it still names the first half.
             Paragraph& p = d.paragraphs[broken_speech(l)];
             Paragraph rest = p.split_at(p.len() / 2, K::Dialogue);
             d.paragraphs.insert(
                 d.paragraphs.begin() + static_cast<std::ptrdiff_t>(broken_speech(l)) + 1,
                 std::move(rest));
         }},
        {"action before a broken speech",
         [](Document& d, const PageLayout& l) {
             // The action goes in front of the cue, not between the cue and its speech, so both
             // move down together.
             d.paragraphs.insert(
                 d.paragraphs.begin() + static_cast<std::ptrdiff_t>(cue_of(d, broken_speech(l))),
                 Paragraph::make(K::Action, "He sighs."));
         }},
        {"a broken speech becomes action",
         [](Document& d, const PageLayout& l) { d.paragraphs[broken_speech(l)].kind = K::Action; }},
        {"drop a cue",
         [](Document& d, const PageLayout& l) {
             d.paragraphs.erase(d.paragraphs.begin() +
                                static_cast<std::ptrdiff_t>(cue_of(d, broken_speech(l))));
         }},
        {"type on the first page",
         [](Document& d, const PageLayout&) {
             d.paragraphs[1].insert_text(0, "Dark. ", false, false, false);
         }},
        {"type on the last page",
         [](Document& d, const PageLayout&) {
             // The last paragraph is the transition "CUT TO:", which becomes "SMASH CUT TO:". All
             // the pages before the last can stay as they are.
             d.paragraphs.back().insert_text(0, "SMASH ", false, false, false);
         }},
        {"a new scene at the top",
         [](Document& d, const PageLayout&) {
             d.paragraphs.insert(d.paragraphs.begin(),
                                 Paragraph::make(K::SceneHeading, "EXT. PLATFORM"));
         }},
        {"number the scenes",
         [](Document& d, const PageLayout&) { d.metadata["scenenumbers"] = "on"; }},
        {"a scene in the middle renumbers the later ones",
         [](Document& d, const PageLayout& l) {
             // Needs the scene numbers turned on by the edit before. A heading at the top of the
             // second page gives each later heading a higher number, so paragraphs far below
             // change although no one typed in them.
             d.paragraphs.insert(d.paragraphs.begin() + static_cast<std::ptrdiff_t>(opening(l, 1)),
                                 Paragraph::make(K::SceneHeading, "INT. CORRIDOR"));
         }},
        {"a cue renamed to the speaker before the action",
         [](Document& d, const PageLayout& l) {
             Paragraph& cue = d.paragraphs[cue_of(d, broken_speech(l))];
             // The paragraph is replaced as a whole, because the earlier edits have added to the
             // cue names and this one needs the text to be exactly "ANNA".
             cue = Paragraph::make(K::Character, "ANNA");
         }},
        {"the preset named in the metadata changes",
         [](Document& d, const PageLayout&) { d.metadata["preset"] = "demy"; }},
        {"retitle", [](Document& d, const PageLayout&) { d.metadata["title"] = "Day Train"; }},
        {"back to the start", [](Document& d, const PageLayout&) { d = script(); }},
    };
    // The letter has its own table because its pages depend on one another in other ways: the
    // edits take it from several pages to one and back, and change the lines at its top and its
    // end.
    const PageEdit letter_edits[] = {
        {"type on page two",
         [](Document& d, const PageLayout& l) {
             d.paragraphs[opening(l, 1) + 1].insert_text(0, "Also, ", false, false, false);
         }},
        {"cut to one page",
         [](Document& d, const PageLayout&) {
             // Removes paragraphs 4 to 47, which are 44 of the 55. Left are the three opening
             // ones, six Body paragraphs, the closing and the signature. The next edit can
             // therefore still type into the Body at 3.
             d.paragraphs.erase(d.paragraphs.begin() + 4, d.paragraphs.begin() + 48);
         }},
        {"type on the one page",
         [](Document& d, const PageLayout&) {
             d.paragraphs[3].insert_text(0, "Oh, ", false, false, false);
         }},
        {"at the top", [](Document& d, const PageLayout&) { d.metadata["at-top"] = ""; }},
        {"not at the top", [](Document& d, const PageLayout&) { d.metadata.erase("at-top"); }},
        {"back to three pages", [](Document& d, const PageLayout&) { d = letter(); }},
        {"a longer address",
         [](Document& d, const PageLayout&) {
             d.paragraphs[0].insert_text(0, "The Old Signal Box, ", false, false, false);
         }},
        {"a shorter address",
         [](Document& d, const PageLayout&) {
             d.paragraphs[0] = Paragraph::make(K::SenderAddress, "No. 1");
         }},
        {"sign again",
         [](Document& d, const PageLayout&) {
             d.paragraphs.push_back(Paragraph::make(K::Signature, "and Tom"));
         }},
    };
    // The piece is a function, not a document, so each case starts from a new one. The span lets
    // tables of different lengths share one type.
    struct Case {
        std::string_view preset;
        Document (*piece)();
        std::span<const PageEdit> edits;
    };
    for (const Case& c :
         {Case{"bbc-screenplay", script, script_edits}, Case{"letter", letter, letter_edits}}) {
        Typesetter typesetter(preset_named(c.preset));
        Document document = c.piece();
        auto layout = paginate_and_compare(typesetter, document, c.preset);
        // The edits look for breaks and for the paragraph that opens the third page, so a piece
        // shorter than three pages would not reach the places they are meant for.
        ASSERT_GE(layout->pages->size(), 3u) << c.preset;
        for (const PageEdit& edit : c.edits) {
            edit.apply(document, *layout);
            // The new pages share the old ones the edit did not reach: the old stay as they were
            // (a letter cut to one page moves its lines down on a copy).
            const auto old = layout;
            // Taken before the next call to paginate and held against a second dump after it. The
            // old layout is kept alive by its own pointer while the variable moves on to the new
            // one.
            const std::string old_dump = testing::dump_pages(*old);
            layout = paginate_and_compare(typesetter, document, edit.what);
            EXPECT_EQ(testing::dump_pages(*old), old_dump) << edit.what;
        }
    }
}

}  // namespace
}  // namespace qw

namespace qw {
namespace {

TEST(Typesetter, LayoutOnManyThreadsEqualsLayoutOnOne) {
    for (std::string_view id :
         {"pocketletter", "a4-manuscript", "demy", "b-format", "bbc-screenplay", "letter",
          "loveletter", "article", "journal", "poetry"}) {
        const Document document = testing::golden_piece(id);
        ASSERT_GE(document.paragraphs.size(), 8u) << id;  // work for two threads at least
        Typesetter serial(preset_named(id));
        serial.layout_threads = 1;
        Typesetter parallel(preset_named(id));
        parallel.layout_threads = 8;
        // Lowered to 2 so that a piece of only eight paragraphs is shared out among threads
        // instead of staying on the calling one.
        parallel.parallel_from = 2;
        const auto one = serial.paginate(document);
        const auto many = parallel.paginate(document);
        EXPECT_TRUE(testing::same_layout(*one, *many)) << id;
        EXPECT_EQ(serial.flow.lines, parallel.flow.lines) << id;
        // The threads' paragraphs serve the next keystroke like the calling thread's.
        Document typed = document;
        // Both typesetters carry on from their own first layout, so this compares what they reuse.
        // Pages that match after one call could still hide paragraphs that were not kept properly.
        typed.paragraphs[typed.paragraphs.size() / 2].insert_text(0, "So. ", false, false, false);
        EXPECT_TRUE(testing::same_layout(*serial.paginate(typed), *parallel.paginate(typed))) << id;
    }
}

}  // namespace
}  // namespace qw

namespace qw {
namespace {

// After every edit of a long run of small random ones, the styles the typesetter kept and
// updated equal those worked out from nothing, and every so often the pages equal a fresh
// typesetter's. The texts make cues repeat, scene headings with and without words, attribution
// lines, and paragraphs the opening rules look through (empty ones, epigraphs).
TEST(Typesetter, KeptStylesEqualFreshOnesAfterRandomEdits) {
    // Body and Character are listed twice and so are drawn twice as often as the other kinds: two
    // chances in 26 each. More cues mean more repeated speakers.
    const K kinds[] = {K::Body,          K::Body,       K::Chapter,       K::Part,
                       K::SceneBreak,    K::Epigraph,   K::BlockQuote,    K::SceneHeading,
                       K::Action,        K::Character,  K::Character,     K::Parenthetical,
                       K::Dialogue,      K::Transition, K::SenderAddress, K::LetterDate,
                       K::InsideAddress, K::Salutation, K::Closing,       K::Signature,
                       K::Headline,      K::Standfirst, K::Crosshead,     K::VerseCentred,
                       K::ProsePoem,     K::Dedication};
    const char* const texts[] = {"",
                                 "ANNA",
                                 "Anna (V.O.)",
                                 "TOM (CONT'D)",
                                 "INT. HALL – DAY",
                                 "– Old saying",
                                 "A short line.",
                                 "The Old Signal Box, Station Road, Little Wittering",
                                 "With love and every good wish from all of us,"};
    for (std::string_view id :
         {"demy", "bbc-screenplay", "letter", "poetry", "article", "journal", "a4-manuscript"}) {
        // The fixed seed makes a failure repeat with the same edits when the test is run again.
        // The generator is set up anew for each preset, so the presets do not depend on their
        // order.
        std::mt19937 random(7);
        const auto pick = [&](std::size_t n) {
            // The remainder is always below n, so it is a valid index for n elements. n must not
            // be 0.
            return static_cast<std::size_t>(random() % static_cast<std::uint32_t>(n));
        };
        const auto any_paragraph = [&] {
            return Paragraph::make(kinds[pick(std::size(kinds))], texts[pick(std::size(texts))]);
        };
        Document document;
        // Scene numbers and drop capitals are both on from the start, so the styles that depend on
        // them take part in the comparison.
        document.metadata = {{"scenenumbers", "on"}, {"dropcaps", "on"}};
        for (int i = 0; i < 24; ++i) document.paragraphs.push_back(any_paragraph());
        Typesetter typesetter(preset_named(id));
        typesetter.paginate(document);
        for (int edit = 0; edit < 150; ++edit) {
            std::vector<Paragraph>& ps = document.paragraphs;
            // Drawn before the switch, while the size is still that of the unedited piece, so it
            // names an existing paragraph in each case.
            const auto at = static_cast<std::ptrdiff_t>(pick(ps.size()));
            switch (pick(7)) {
                case 0:
                    ps[static_cast<std::size_t>(at)].kind = kinds[pick(std::size(kinds))];
                    break;
                case 1:
                    ps.insert(ps.begin() + at, any_paragraph());
                    break;
                case 2:
                    // The piece never falls below two paragraphs, which keeps the index draws
                    // above from being asked for one out of none.
                    if (ps.size() > 2) ps.erase(ps.begin() + at);
                    break;
                case 3:
                    ps[static_cast<std::size_t>(at)].runs.clear();
                    break;
                case 4:
                    ps[static_cast<std::size_t>(at)].insert_text(0, "BO", false, false, false);
                    break;
                case 5:
                    // Both draws may give the same index. The document then stays as it was, and
                    // paginating an unchanged piece is checked as well.
                    std::swap(ps[static_cast<std::size_t>(at)], ps[pick(ps.size())]);
                    break;
                case 6:
                    if (edit % 30 == 6)
                        document.metadata["scenenumbers"] = edit % 60 ? "on" : "off";
                    // Inserts a copy of a paragraph taken from the same vector. The library allows
                    // this even when the insertion has to move the elements. It gives repeated
                    // cues and headings at a distance from each other.
                    ps.insert(ps.begin() + at, ps[pick(ps.size())]);
                    break;
            }
            auto layout = typesetter.paginate(document);
            // Fatal, because the kept styles are updated from one edit to the next: once they are
            // wrong, later mismatches say nothing new. The message names the first edit that went
            // wrong.
            ASSERT_TRUE(testing::same_styles(typesetter.piece_styles.styles,
                                             paragraph_styles(document, preset_named(id))))
                << id << " after edit " << edit;
            // True after edits 24, 49, 74, 99, 124 and 149, so the full layout is compared six
            // times for a preset and the last of them follows the last edit.
            if (edit % 25 == 24) {
                const auto fresh = layout_document(document, preset_named(id));
                EXPECT_TRUE(testing::same_layout(*layout, *fresh)) << id << " after edit " << edit;
            }
        }
    }
}

}  // namespace
}  // namespace qw

namespace qw {
namespace {

struct StyleEdit {
    std::string_view what;
    void (*apply)(Document&);
};

// Edits whose effect on styles reaches paragraphs far from the edited one.
TEST(Typesetter, KeptStylesFollowEditsThatReachFarParagraphs) {
    const auto make = [](std::initializer_list<std::pair<K, const char*>> paragraphs) {
        Document document;
        document.metadata = {{"scenenumbers", "on"}};
        for (auto [kind, text] : paragraphs)
            document.paragraphs.push_back(Paragraph::make(kind, text));
        return document;
    };
    // The same speaker returns at 1, 7 and 12, with another cue, some action and new scenes
    // between them, and the headings stand at 0, 9 and 11. A change to one of these can alter the
    // style of a later cue or heading that was not edited.
    const Document script = make({{K::SceneHeading, "INT. HALL"},
                                  {K::Character, "ANNA"},
                                  {K::Dialogue, "Yes."},
                                  {K::Action, "She goes."},
                                  {K::Character, "TOM"},
                                  {K::Dialogue, "No."},
                                  {K::Action, "He waits."},
                                  {K::Character, "ANNA"},
                                  {K::Dialogue, "Well?"},
                                  {K::SceneHeading, "EXT. YARD"},
                                  {K::Action, "Rain."},
                                  {K::SceneHeading, "INT. HALL"},
                                  {K::Character, "ANNA"},
                                  {K::Dialogue, "Again."}});
    // The indices follow the edits before them. The heading added at the top moves the cue "TOM"
    // from 4 to 5, where it becomes "ANNATOM". Removing the action at 4 brings the next "ANNA" cue
    // from 8 to 7, where " (cont'd)" is added after its four letters.
    const StyleEdit script_edits[] = {
        {"a scene at the top",
         [](Document& d) {
             d.paragraphs.insert(d.paragraphs.begin(),
                                 Paragraph::make(K::SceneHeading, "EXT. TOP"));
         }},
        {"a heading loses its words", [](Document& d) { d.paragraphs[0].runs.clear(); }},
        {"and gains them back",
         [](Document& d) { d.paragraphs[0].insert_text(0, "EXT. TOP", false, false, false); }},
        {"the middle cue renamed",
         [](Document& d) { d.paragraphs[5].insert_text(0, "ANNA", false, false, false); }},
        {"the action between two cues goes",
         [](Document& d) { d.paragraphs.erase(d.paragraphs.begin() + 4); }},
        {"a cue marks itself continued",
         [](Document& d) { d.paragraphs[7].insert_text(4, " (cont'd)", false, false, false); }},
        {"a cue becomes action", [](Document& d) { d.paragraphs[2].kind = K::Action; }},
        {"scene numbers off", [](Document& d) { d.metadata["scenenumbers"] = "off"; }},
    };
    // Empty Body paragraphs follow the first chapter and the part, and two epigraphs follow the
    // second chapter. The paragraph that counts as the opening one is therefore some way below the
    // heading that makes it so.
    const Document book = make({{K::Chapter, "One"},
                                {K::Body, ""},
                                {K::Body, ""},
                                {K::Body, "It began."},
                                {K::Body, "Then more."},
                                {K::Chapter, "Two"},
                                {K::Epigraph, "Old saying."},
                                {K::Epigraph, "– Anon"},
                                {K::Body, "So it went."},
                                {K::Part, "Part Two"},
                                {K::Body, ""},
                                {K::Chapter, "Three"},
                                {K::Body, "At last."}});
    // Removing the second chapter at 5 moves the later ones up, so the part is found at 8 and the
    // Body "So it went." at 7. Filling the empty Body at 2 puts text ahead of "It began." at 3,
    // which until then was the first with words after the chapter.
    const StyleEdit book_edits[] = {
        {"the first chapter becomes body", [](Document& d) { d.paragraphs[0].kind = K::Body; }},
        {"and a chapter again", [](Document& d) { d.paragraphs[0].kind = K::Chapter; }},
        {"the second chapter goes",
         [](Document& d) { d.paragraphs.erase(d.paragraphs.begin() + 5); }},
        {"an empty body fills",
         [](Document& d) { d.paragraphs[2].insert_text(0, "Now.", false, false, false); }},
        {"the part becomes body", [](Document& d) { d.paragraphs[8].kind = K::Body; }},
        {"a body empties before a chapter", [](Document& d) { d.paragraphs[7].runs.clear(); }},
        {"drop capitals on", [](Document& d) { d.metadata["dropcaps"] = "on"; }},
    };
    struct Case {
        std::string_view preset;
        const Document* piece;
        std::span<const StyleEdit> edits;
    };
    for (const Case& c : {Case{"bbc-screenplay", &script, script_edits},
                          Case{"demy", &book, book_edits}, Case{"poetry", &book, book_edits},
                          Case{"journal", &book, book_edits}, Case{"article", &book, book_edits}}) {
        // A copy, since the same piece serves several presets and each must start from it
        // unedited.
        Document document = *c.piece;
        Typesetter typesetter(preset_named(c.preset));
        typesetter.paginate(document);
        for (const StyleEdit& edit : c.edits) {
            edit.apply(document);
            auto layout = typesetter.paginate(document);
            // Compares the styles themselves before the layout below, so a failure shows whether a
            // style was left out of date or the pages went wrong from correct styles.
            EXPECT_TRUE(testing::same_styles(typesetter.piece_styles.styles,
                                             paragraph_styles(document, preset_named(c.preset))))
                << c.preset << " after " << edit.what;
            EXPECT_TRUE(
                testing::same_layout(*layout, *layout_document(document, preset_named(c.preset))))
                << c.preset << " after " << edit.what;
        }
    }
}

}  // namespace
}  // namespace qw
