/*
 * Checks how the style of a paragraph follows from its kind, its neighbours, the piece's metadata
 * and the preset. Most tests build a small document with Piece, ask for the style at one index
 * through paragraph_style_at, and compare single fields, often under several presets to show which
 * rules belong to which. Since a style depends on the paragraphs around it, the order of the add
 * calls is part of each test. The last test edits a script step by step and checks that
 * update_paragraph_styles, which carries styles over from one state to the next, agrees with
 * working out each paragraph alone.
 */
#include "qw/para_style.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qw {
namespace {

using K = ParagraphKind;

// A small builder: add and meta return the object itself so calls can be chained, and the index
// passed to at counts the add calls from zero. Nothing is cached, so metadata set between two
// calls to at takes effect in the second.
struct Piece {
    Document doc;
    Piece& add(K kind, std::string_view text) {
        doc.paragraphs.push_back(Paragraph::make(kind, text));
        return *this;
    }
    Piece& meta(const std::string& key, const std::string& value) {
        doc.metadata[key] = value;
        return *this;
    }
    // The preset name must be one that by_name knows, because the result is dereferenced directly.
    ParagraphStyle at(const char* preset, std::size_t i) const {
        return paragraph_style_at(doc, *Preset::by_name(preset), i);
    }
};

TEST(ParagraphStyleAt, OpeningsLoseTheirIndent) {
    Piece p;
    p.add(K::Body, "First.")
        .add(K::Body, "")
        .add(K::Body, "Second.")
        .add(K::Epigraph, "Motto")
        .add(K::Body, "Third.")
        .add(K::Body, "Fourth.");
    EXPECT_EQ(p.at("demy", 0).first_indent, 0);
    EXPECT_EQ(p.at("demy", 2).first_indent, 11500);  // an earlier Body with text
    EXPECT_EQ(p.at("demy", 4).first_indent, 0);      // after an epigraph
    EXPECT_EQ(p.at("demy", 5).first_indent, 11500);
    Piece q;
    // Empty Body paragraphs don't count as earlier text, so the third paragraph is still the
    // opening and stays flush.
    q.add(K::Body, "").add(K::Body, "").add(K::Body, "Opening.");
    EXPECT_EQ(q.at("demy", 2).first_indent, 0);
}

TEST(ParagraphStyleAt, ChapterOpeningGetsLeadInAndDropCapital) {
    // Pairs of the dropcaps setting and the depth expected, with nullptr for no setting at all.
    // Numbers such as 3 and 1 are taken as the depth in lines, while 0 doesn't switch the capital
    // off here but gives the usual 2.
    for (const auto& [dropcaps, depth] :
         std::vector<std::pair<const char*, int>>{{nullptr, 2}, {"3", 3}, {"0", 2}, {"1", 1}}) {
        Piece p;
        p.add(K::Chapter, "One").add(K::Body, "It is a truth.").add(K::Body, "More.");
        if (dropcaps) p.meta("dropcaps", dropcaps);
        const ParagraphStyle s = p.at("demy", 1);
        EXPECT_EQ(s.first_indent, 0);
        EXPECT_TRUE(s.small_caps_lead_in);
        EXPECT_FALSE(s.lead_in_words);
        EXPECT_EQ(s.drop_cap_lines, depth) << (dropcaps ? dropcaps : "(absent)");
        // Only the paragraph that opens the chapter is decorated; the next one is plain.
        EXPECT_EQ(p.at("demy", 2).drop_cap_lines, 0);
        EXPECT_FALSE(p.at("demy", 2).small_caps_lead_in);
    }
    // Through an empty Body and an Epigraph the opening still counts as after the chapter.
    Piece p;
    p.add(K::Chapter, "One").add(K::Body, "").add(K::Epigraph, "Motto").add(K::Body, "Text.");
    const ParagraphStyle s = p.at("demy", 3);
    EXPECT_EQ(s.first_indent, 0);
    EXPECT_TRUE(s.small_caps_lead_in);
    EXPECT_EQ(s.drop_cap_lines, 2);

    // The same opening under other presets: the journal sets lead_in_words, which demy leaves
    // unset above, and poetry and the manuscript have no small capitals lead-in.
    EXPECT_TRUE(p.at("journal", 3).lead_in_words);
    EXPECT_EQ(p.at("journal", 3).drop_cap_lines, 0);  // the journal has no drop capitals
    EXPECT_FALSE(p.at("poetry", 3).small_caps_lead_in);
    EXPECT_FALSE(p.at("a4-manuscript", 3).small_caps_lead_in);
}

TEST(ParagraphStyleAt, LettersTakeDropCapitalsOnlyWhenAsked) {
    Piece p;
    p.add(K::Salutation, "Dear Anna,")
        .add(K::Body, "I write.")
        .add(K::Chapter, "Notes")
        .add(K::Body, "More.");
    // Paragraph 1 follows the salutation and paragraph 3 follows a chapter title; without the
    // setting neither gets a drop capital.
    EXPECT_EQ(p.at("letter", 1).drop_cap_lines, 0);
    EXPECT_EQ(p.at("letter", 3).drop_cap_lines, 0);
    p.meta("dropcaps", "on");
    // The value "on" carries no number, so the depth is 2. It reaches the paragraph after the
    // salutation but not the one after the chapter title.
    EXPECT_EQ(p.at("letter", 1).drop_cap_lines, 2);
    EXPECT_EQ(p.at("letter", 3).drop_cap_lines, 0);
}

TEST(ParagraphStyleAt, ContinuedSpeech) {
    struct Case {
        std::vector<std::pair<K, std::string>> paras;
        bool continued;
    };
    // In each case the cue under test is the third paragraph. It counts as continued when the cue
    // before it names the same speaker, ignoring letter case and a bracketed extension, and action
    // stands between them. Dialogue alone, a scene heading or another speaker prevents it, and so
    // does a cue that already carries the mark, which would otherwise be doubled. The name with
    // letters outside ASCII must match itself too.
    const std::vector<Case> cases = {
        {{{K::Character, "Anna (V.O.)"}, {K::Action, "She turns."}, {K::Character, "Anna"}}, true},
        {{{K::Character, "Anna"}, {K::Action, "She turns."}, {K::Character, "ANNA"}}, true},
        {{{K::Character, "Anna"}, {K::Dialogue, "Hello."}, {K::Character, "Anna"}}, false},
        {{{K::Character, "Anna"}, {K::SceneHeading, "INT. HALL"}, {K::Character, "Anna"}}, false},
        {{{K::Character, "Anna"}, {K::Action, "She turns."}, {K::Character, "Ben"}}, false},
        {{{K::Character, "Anna"}, {K::Action, "x"}, {K::Character, "ANNA (CONT\u2019D)"}}, false},
        {{{K::Character, "I\u015F\u0131k"}, {K::Action, "x"}, {K::Character, "I\u015F\u0131k"}},
         true},
        {{{K::Action, "x"}, {K::Dialogue, "y"}, {K::Character, "Anna"}}, false},
    };
    for (const Case& c : cases) {
        Piece p;
        for (const auto& [kind, text] : c.paras) p.add(kind, text);
        const ParagraphStyle s = p.at("bbc-screenplay", 2);
        // Compares two truth values, so in the false cases this proves only that the suffix isn't
        // the continuation mark.
        EXPECT_EQ(s.suffix == std::optional<std::string>(" (CONT\u2019D)"), c.continued)
            << c.paras.back().second;
        EXPECT_TRUE(s.emphasis_underlined);
        // The suffix belongs to the screenplay preset: the same cue in demy gets none.
        EXPECT_FALSE(p.at("demy", 2).suffix);
    }
}

TEST(ParagraphStyleAt, SceneNumbersWhenSwitchedOn) {
    Piece p;
    p.add(K::SceneHeading, "INT. HALL \u2013 DAY")
        .add(K::SceneHeading, "")
        .add(K::SceneHeading, "EXT. GARDEN");
    // Zero means that no number is shown; counting starts at 1.
    EXPECT_EQ(p.at("bbc-screenplay", 0).scene_number, 0u);
    // Only "on" is seen to switch numbering on; "yes" leaves it off.
    p.meta("scenenumbers", "yes");
    EXPECT_EQ(p.at("bbc-screenplay", 2).scene_number, 0u);
    p.meta("scenenumbers", "on");
    EXPECT_EQ(p.at("bbc-screenplay", 0).scene_number, 1u);
    // An empty heading gets no number and uses none up, so the third paragraph is scene 2 and not
    // 3.
    EXPECT_EQ(p.at("bbc-screenplay", 1).scene_number, 0u);
    EXPECT_EQ(p.at("bbc-screenplay", 2).scene_number, 2u);
    // The setting is still on, but demy doesn't number scenes.
    EXPECT_EQ(p.at("demy", 2).scene_number, 0u);
}

TEST(ParagraphStyleAt, LetterTabAndSignatureRoom) {
    // The bounds lo and hi are the range the left indent of the address block must keep to in each
    // preset.
    for (const auto& [preset, lo, hi] : std::vector<std::tuple<const char*, Length, Length>>{
             {"letter", 218267, 277795}, {"pocketletter", 121606, 154771}}) {
        SCOPED_TRACE(preset);
        // One very short and one very long address, so that the tab is held to its range at both
        // extremes.
        for (const char* address : {"1 Rd",
                                    "The Old Rectory, Upper Wickham Lane, Little "
                                    "Shelford, Cambridgeshire, England"}) {
            Piece p;
            p.add(K::SenderAddress, address)
                .add(K::LetterDate, "1 May")
                .add(K::Closing, "Yours")
                .add(K::Signature, "Anna");
            const Length tab = p.at(preset, 0).left_indent;
            EXPECT_GE(tab, lo);
            EXPECT_LE(tab, hi);
            // The date lines up with the address, the closing may start further left but not
            // further right, and the signature sits 25000 in from the closing.
            EXPECT_EQ(p.at(preset, 1).left_indent, tab);
            EXPECT_EQ(p.at(preset, 1).space_before, 17000);
            EXPECT_LE(p.at(preset, 2).left_indent, tab);
            EXPECT_EQ(p.at(preset, 3).left_indent, p.at(preset, 2).left_indent + 2 * 12500);
        }
    }
    const Length body = 17000;
    // A usable value gives that many body lines plus one: 2 gives 3 * 17000 = 51000 and 0.5 gives
    // 1.5 * 17000 = 25500. Zero, a negative number, a word and the too large 9 fall back to 70866,
    // the room used when the value can't be taken.
    for (const auto& [value, space] : std::vector<std::pair<const char*, Length>>{{"2", 3 * body},
                                                                                  {"0.5", 25500},
                                                                                  {"9", 70866},
                                                                                  {"0", 70866},
                                                                                  {"-1", 70866},
                                                                                  {"two", 70866}}) {
        Piece p;
        p.add(K::Closing, "Yours").add(K::Signature, "Anna").add(K::Signature, "Director");
        p.meta("signature", value);
        EXPECT_EQ(p.at("letter", 1).space_before, space) << value;
        const ParagraphStyle second = p.at("letter", 2);
        EXPECT_EQ(second.space_before, 0);  // one block with the signature above it
        // Integer arithmetic: 12500 * 85 / 100 = 10625, so the line under the name is set smaller.
        EXPECT_EQ(second.size, 12500 * 85 / 100);
    }
}

TEST(ParagraphStyleAt, ArticleOpeningAndEndMark) {
    Piece p;
    p.add(K::Headline, "Storm")
        .add(K::Body, "")
        .add(K::Body, "It began.")
        .add(K::Crosshead, "After")
        .add(K::Body, "Then.")
        .add(K::Body, "The end.")
        .add(K::SceneBreak, "")
        .add(K::Body, "");
    // The empty Body after the headline is passed over, so paragraph 2 is the opening.
    const ParagraphStyle first = p.at("article", 2);
    EXPECT_EQ(first.drop_cap_lines, 2);
    EXPECT_TRUE(first.small_caps_lead_in);
    EXPECT_EQ(first.first_indent, 0);
    // The suffix is for the end mark, which belongs to the last paragraph with text and not to the
    // opening.
    EXPECT_FALSE(first.suffix);
    // After a crosshead the text starts flush but without a drop capital, which is kept for the
    // opening of the article.
    EXPECT_EQ(p.at("article", 4).first_indent, 0);
    EXPECT_EQ(p.at("article", 4).drop_cap_lines, 0);
    EXPECT_EQ(p.at("article", 5).first_indent, 11500);
    // The end mark, an en space and a black square, lands here even though a scene break and an
    // empty Body still follow, because neither has text.
    EXPECT_EQ(p.at("article", 5).suffix, std::optional<std::string>("\u2002\u25A0"));
    const ParagraphStyle trailing = p.at("article", 6);
    // A scene break with no text after it separates nothing, so its ornament becomes an empty
    // string and its spacing goes to zero.
    EXPECT_EQ(trailing.replacement, std::optional<std::string>(""));
    EXPECT_EQ(trailing.space_before, 0);
    EXPECT_EQ(trailing.space_after, 0);
    EXPECT_FALSE(p.at("demy", 5).suffix);
}

TEST(ParagraphStyleAt, QuotedVerseAndAttribution) {
    Piece p;
    p.add(K::BlockQuote, "Season of mists")
        .add(K::BlockQuote, "and mellow fruitfulness")
        .add(K::BlockQuote, "\u2014 Keats");
    const ParagraphStyle a = p.at("demy", 0);
    const ParagraphStyle b = p.at("demy", 1);
    const ParagraphStyle c = p.at("demy", 2);
    // The first two lines are set as verse: flush left and unhyphenated, with a line too long for
    // the measure turned over by one type size, and no space between the two paragraphs.
    EXPECT_EQ(a.alignment, Alignment::Left);
    EXPECT_EQ(a.turnover_indent, a.size);
    EXPECT_FALSE(a.hyphenate);
    EXPECT_EQ(a.space_after, 0);
    EXPECT_EQ(b.space_before, 0);
    EXPECT_EQ(b.alignment, Alignment::Left);
    // The line that opens with a dash is set as the attribution, to the right in small capitals,
    // and closes up to the verse above it.
    EXPECT_EQ(c.alignment, Alignment::Right);
    EXPECT_TRUE(c.all_small_caps);
    EXPECT_EQ(c.turnover_indent, 0);
    EXPECT_EQ(c.space_before, 0);
}

TEST(ParagraphStyleAt, SceneBreaksAndChapterOrnamentRoom) {
    Piece p;
    p.add(K::Chapter, "One").add(K::Body, "Text.").add(K::SceneBreak, "").add(K::Body, "More.");
    const ParagraphStyle demy_break = p.at("demy", 2);
    EXPECT_EQ(demy_break.replacement, std::optional<std::string>("\u2619   \u2767"));
    // 11500 * 13 / 10 = 14950: the ornament is set larger than the text, while the exact spacing
    // checked next fixes its line at 16000 whatever the type size.
    EXPECT_EQ(demy_break.size, 11500 * 13 / 10);
    EXPECT_EQ(demy_break.line_spacing, LineSpacing::Exact(16000));
    EXPECT_EQ(p.at("a4-manuscript", 2).replacement, std::optional<std::string>("#"));
    EXPECT_EQ(p.at("demy", 0).space_after, 32000);
    p.meta("breaks", "stars").meta("chapter_ornament", "diamond");
    // With the stars setting the break goes back to the plain 11500; the enlargement went with the
    // default ornament.
    EXPECT_EQ(p.at("demy", 2).size, 11500);
    // The chapter ornament adds two lines of 16000 below the title, 64000 in all. The letter
    // preset, checked next with the same metadata, stays at 17000.
    EXPECT_EQ(p.at("demy", 0).space_after, 32000 + 2 * 16000);
    EXPECT_EQ(p.at("letter", 0).space_after, 17000);
}

TEST(ParagraphStyleAt, PoetryTitlesBreakPages) {
    Piece p;
    p.add(K::Part, "Songs")
        .add(K::Chapter, "First")
        .add(K::Dedication, "for A")
        .add(K::VerseCentred, "a line")
        .add(K::Chapter, "Second")
        .add(K::ProsePoem, "One.")
        .add(K::ProsePoem, "Two.");
    // The first title comes straight after the Part and stays on its page; the second follows a
    // finished poem and starts a new one.
    EXPECT_FALSE(p.at("poetry", 1).page_break_before);
    // The title here has a dedication directly below it, and the space after it is 15000 / 2 =
    // 7500.
    EXPECT_EQ(p.at("poetry", 1).space_after, 15000 / 2);
    EXPECT_TRUE(p.at("poetry", 4).page_break_before);
    EXPECT_EQ(p.at("poetry", 3).alignment, Alignment::Centre);
    EXPECT_EQ(p.at("demy", 3).alignment, Alignment::Justify);  // verse kinds are Body elsewhere
    // As with Body text, the first paragraph of a prose poem is flush and the next is indented.
    EXPECT_EQ(p.at("poetry", 5).first_indent, 0);
    EXPECT_EQ(p.at("poetry", 6).first_indent, 11500);
}

// A script edited the ways that move whole-piece facts (a cue's continuation, the scene
// numbers), each edit's unchanged ends found by comparing the paragraphs: the styles kept are
// each paragraph's style worked out alone, and those said to have changed among the ends are
// exactly those that did.
TEST(UpdateParagraphStyles, AScriptEditedKeepsTheStylesOfTheWholePiece) {
    using Paragraphs = std::vector<Paragraph>;
    const auto p = [](K kind, std::string_view text) { return Paragraph::make(kind, text); };
    const auto insert = [](Paragraphs& ps, std::size_t at, Paragraph para) {
        ps.insert(ps.begin() + static_cast<std::ptrdiff_t>(at), std::move(para));
    };
    const auto erase = [](Paragraphs& ps, std::size_t at) {
        ps.erase(ps.begin() + static_cast<std::ptrdiff_t>(at));
    };
    // One step of the test; the text in what serves only to name the step in failure messages.
    struct Edit {
        std::string_view what;
        std::function<void(Paragraphs&)> apply;
    };
    // The edits build on one another: each works on the document the previous one left, so the
    // indices hold only in this order. For instance, the scene inserted at 2 is emptied and then
    // erased at that same index, and index 14 in the last edit is a BEN cue only because a cue was
    // added at the start.
    const Edit edits[] = {
        {"action between two cues of one speaker",
         [&](Paragraphs& ps) { insert(ps, 7, p(K::Action, "She sits.")); }},
        {"that action gone", [&](Paragraphs& ps) { erase(ps, 7); }},
        {"a cue renamed to the speaker before",
         [&](Paragraphs& ps) { ps[4] = p(K::Character, "ANNA"); }},
        {"a scene inserted early",
         [&](Paragraphs& ps) { insert(ps, 2, p(K::SceneHeading, "INT. STAIRS \u2013 DAY")); }},
        {"a heading emptied", [&](Paragraphs& ps) { ps[2] = p(K::SceneHeading, ""); }},
        {"the empty heading gone", [&](Paragraphs& ps) { erase(ps, 2); }},
        {"a word typed in dialogue",
         [&](Paragraphs& ps) { ps[3] = p(K::Dialogue, "Hello there."); }},
        {"a heading becomes action", [&](Paragraphs& ps) { ps[9] = p(K::Action, "Night falls."); }},
        {"a cue at the start", [&](Paragraphs& ps) { insert(ps, 0, p(K::Character, "BEN")); }},
        {"the last paragraph gone", [&](Paragraphs& ps) { erase(ps, ps.size() - 1); }},
        {"a cue marked as continuing",
         [&](Paragraphs& ps) { ps[14] = p(K::Character, "BEN (CONT\u2019D)"); }},
    };
    Document doc;
    // With numbering on, adding or emptying a heading shifts the numbers of later headings whose
    // own text hasn't changed, so an unchanged end can still need new styles.
    doc.metadata["scenenumbers"] = "on";
    doc.paragraphs = {p(K::SceneHeading, "INT. HALL \u2013 DAY"),
                      p(K::Action, "Anna waits."),
                      p(K::Character, "ANNA"),
                      p(K::Dialogue, "Hello."),
                      p(K::Character, "BEN"),
                      p(K::Dialogue, "Hi."),
                      p(K::Action, "He looks away."),
                      p(K::Character, "ANNA"),
                      p(K::Dialogue, "Again."),
                      p(K::SceneHeading, "EXT. GARDEN \u2013 NIGHT"),
                      p(K::Character, "BEN"),
                      p(K::Dialogue, "Later."),
                      p(K::Action, "He leaves."),
                      p(K::Character, "BEN"),
                      p(K::Dialogue, "Back."),
                      p(K::SceneHeading, "INT. KITCHEN \u2013 DAY"),
                      p(K::Action, "Quiet.")};
    const Preset& preset = *Preset::by_name("bbc-screenplay");
    PieceStyles kept;
    // The first call starts from empty styles and claims no unchanged ends, which fills kept for
    // the whole document.
    update_paragraph_styles(kept, doc, preset, UnchangedEnds{});
    for (const Edit& edit : edits) {
        // Both copies must be taken before the edit and the update, since the paragraphs and the
        // kept styles are then changed in place.
        const Paragraphs before = doc.paragraphs;
        const std::vector<ParagraphStyle> old_styles = kept.styles;
        edit.apply(doc.paragraphs);
        const Paragraphs& after = doc.paragraphs;
        // Starts from the old length with nothing matched; the two loops then count equal
        // paragraphs from the front and from the back.
        UnchangedEnds ends{before.size(), 0, 0};
        while (ends.prefix < std::min(before.size(), after.size()) &&
               before[ends.prefix] == after[ends.prefix])
            ++ends.prefix;
        // Counting the prefix in the limit stops the two ends from overlapping when neighbours are
        // alike. In the first edit 17 paragraphs become 18: the prefix is 7, the suffix 10, and
        // only the new paragraph 7 lies between them.
        while (ends.prefix + ends.suffix < std::min(before.size(), after.size()) &&
               before[before.size() - 1 - ends.suffix] == after[after.size() - 1 - ends.suffix])
            ++ends.suffix;

        const std::vector<std::size_t> restyled = update_paragraph_styles(kept, doc, preset, ends);
        // Must stop the test on a mismatch, because the loop below indexes the kept styles by the
        // new length.
        ASSERT_EQ(kept.styles.size(), after.size()) << edit.what;
        std::vector<std::size_t> expected;
        for (std::size_t i = 0; i < after.size(); ++i) {
            const ParagraphStyle alone = paragraph_style_at(doc, preset, i);
            EXPECT_EQ(kept.styles[i], alone) << edit.what << ", paragraph " << i;
            const bool in_ends = i < ends.prefix || i >= after.size() - ends.suffix;
            // Maps a new index to the old one: after the first edit paragraph 8 was 8 + 17 - 18 =
            // 7. For a paragraph between the ends the result may be meaningless or wrap round, so
            // it is used only after in_ends has been tested.
            const std::size_t old = i < ends.prefix ? i : i + before.size() - after.size();
            if (in_ends && alone != old_styles[old]) expected.push_back(i);
        }
        // Order counts as well: the returned indices must be ascending, and paragraphs between the
        // ends must not be among them even though their styles are new.
        EXPECT_EQ(restyled, expected) << edit.what;
    }
}

}  // namespace
}  // namespace qw
