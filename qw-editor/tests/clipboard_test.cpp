/*
 * Follows text from a selection to the scrapbook and the desktop clipboard, and back into a
 * document. Copying files a ScrapbookEntry and sets clipboard_out; pasting takes an entry, or
 * plain text from the desktop, and fits it to the cursor and to the kind of piece. Cuts and pastes
 * note the depth of the undo stack on their entry, so undoing the edit also changes whether the
 * clip still waits to be placed. Refusals are checked as closely as successes: a read-only piece
 * or a paste over the limits must leave the text as it was.
 */
#include "qw/edit/clipboard.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "qw/storage/shape_limits.hpp"
#include "qw/view/counts.hpp"

namespace qw {
namespace {

using test::body;
using test::kinds;
using test::make_app;
using test::para;
using test::select;
using test::text_of;
using test::texts;
using K = ParagraphKind;

class Clipboard : public test::EditorTest {};

// Builds an entry as if it came from another piece, without going through copy_selection. whole is
// set by hand because make isn't given it; it says that the clip is made of full paragraphs, which
// decides how it lands.
ScrapbookEntry clip(std::vector<Paragraph> paragraphs, bool whole,
                    ScrapKind kind = ScrapKind::Copied) {
    ScrapbookEntry e = ScrapbookEntry::make(std::move(paragraphs), kind, "Other.qw", "");
    e.whole = whole;
    return e;
}

TEST_F(Clipboard, CopyWithoutSelectionOnlyExplains) {
    App app = make_app({para(K::SceneBreak, ""), body("Text")});
    EXPECT_FALSE(copy_selection(app, ScrapKind::Copied));
    // The cursor of the new app is on the scene break, which holds no text to select, so the
    // advice is about moving or deleting it.
    EXPECT_EQ(app.status, "A scene break moves with Alt+↑ ↓, and Backspace takes it out");
    app.cursor = {1, 2};
    // An anchor at the same place as the cursor counts as no selection.
    app.anchor = Position{1, 2};
    EXPECT_FALSE(copy_selection(app, ScrapKind::Copied));
    EXPECT_EQ(app.status, "Select some text first  ·  A word (Shift+→)  ·  A paragraph (Shift+↓)");
    EXPECT_TRUE(app.scrapbook.entries.empty());
    EXPECT_FALSE(app.clipboard_out);
}

TEST_F(Clipboard, CopyFilesAClipAndPutsTheTextOnTheClipboard) {
    App app = make_app({para(K::Chapter, "Chapter One"), body("The quiet word"), body("Next one")});
    select(app, {1, 4}, {1, 9});
    EXPECT_TRUE(copy_selection(app, ScrapKind::Copied));
    EXPECT_EQ(app.status, "Copied 1 word");
    EXPECT_EQ(app.clipboard_out, "quiet");
    EXPECT_EQ(app.last_copied, "quiet");
    ASSERT_EQ(app.scrapbook.entries.size(), 1u);
    const ScrapbookEntry& e = app.scrapbook.entries[0];
    EXPECT_EQ(e.text(), "quiet");
    // The place noted on a clip is the heading of the chapter it was taken from, not the
    // paragraph.
    EXPECT_EQ(e.place, "Chapter One");
    EXPECT_EQ(e.kind, ScrapKind::Copied);
    EXPECT_FALSE(e.whole);
    EXPECT_EQ(app.doc.paragraphs.size(), 3u);  // copying changes nothing
    EXPECT_TRUE(app.undo_stack.empty());

    select(app, {1, 4}, {2, 4});
    copy_selection(app, ScrapKind::Copied);
    // Paragraphs are joined by a line break on the clipboard: "quiet word" and "Next" are two
    // paragraphs and three words.
    EXPECT_EQ(app.clipboard_out, "quiet word\nNext");
    EXPECT_EQ(app.status, "Copied 3 words");
}

TEST_F(Clipboard, WhichSelectionsAreWhole) {
    struct Case {
        Position from, to;
        bool whole;
    };
    // A clip is whole when it starts at offset 0 and ends at the end of a paragraph. Ending at
    // offset 0 of "Two" takes in none of its words, so that selection isn't whole.
    const Case cases[] = {
        {{0, 0}, {1, 3}, true},   // start of one paragraph to the end of the next
        {{0, 0}, {1, 0}, false},  // to the start of the next, non-empty paragraph
        {{0, 0}, {0, 5}, true},   // one whole paragraph
        {{0, 1}, {0, 5}, false},
        {{2, 0}, {3, 0}, true},  // an empty paragraph and the start of the one after
    };
    for (const Case& c : cases) {
        App app = make_app({body("First"), body("Two"), body(""), body("")});
        app.scrapbook = Scrapbook{};  // not the entry files the cases before wrote
        select(app, c.from, c.to);
        // Copying must succeed in each case, as none has equal ends; whether an entry was filed is
        // a separate question, asked on the next line.
        ASSERT_TRUE(copy_selection(app, ScrapKind::Copied) || c.from == c.to);
        if (app.scrapbook.entries.empty()) continue;  // a blank passage is not kept
        EXPECT_EQ(app.scrapbook.entries[0].whole, c.whole)
            << c.from.paragraph << "," << c.from.offset << " " << c.to.paragraph << ","
            << c.to.offset;
    }
}

TEST_F(Clipboard, CutDeletesAndTiesTheClipToItsEdit) {
    App app = make_app({body("Keep these two words here")});
    select(app, {0, 11}, {0, 20});
    cut_selection(app);
    EXPECT_EQ(app.status, "Cut 2 words  ·  Paste (Ctrl+V)");
    // "two words" lies from 11 to 20 with a space on either side. Cutting only that would leave
    // two spaces together, so one of them goes as well.
    EXPECT_EQ(text_of(app, 0), "Keep these here");
    ASSERT_EQ(app.scrapbook.entries.size(), 1u);
    EXPECT_EQ(app.scrapbook.entries[0].kind, ScrapKind::Cut);
    // The depth is taken after the deletion is on the stack. It ties the clip to that one edit, so
    // that undo can tell which clip's words have come back.
    EXPECT_EQ(app.scrapbook.entries[0].cut_depth, app.undo_stack.size());
    EXPECT_FALSE(app.anchor);

    undo(app);  // the text is back: the clip no longer waits
    EXPECT_EQ(text_of(app, 0), "Keep these two words here");
    EXPECT_TRUE(app.scrapbook.entries[0].placed);
}

TEST_F(Clipboard, CutOnAReadOnlyPieceKeepsTheClipAndTheRefusal) {
    App app = make_app({body("Some words")});
    app.unreadable = true;
    select(app, {0, 0}, {0, 4});
    cut_selection(app);
    EXPECT_EQ(text_of(app, 0), "Some words");
    ASSERT_EQ(app.scrapbook.entries.size(), 1u);
    // The words are kept as a clip, but nothing was deleted, so there is no edit to tie it to. A
    // depth noted here would link the clip to some other step. The refusal also has to outlast the
    // usual message about cutting.
    EXPECT_FALSE(app.scrapbook.entries[0].cut_depth);
    EXPECT_TRUE(app.status->starts_with("Part of this file can't be read"));
}

TEST_F(Clipboard, CutOfBlankTextLeavesOlderClipsAlone) {
    App app = make_app({body("Word   more")});
    app.scrapbook.add(clip({body("earlier")}, false, ScrapKind::Cut));
    // Three spaces: they are cut but not filed, so the newest entry is still the earlier clip, and
    // it must not be given this cut's depth.
    select(app, {0, 4}, {0, 7});
    cut_selection(app);
    EXPECT_EQ(app.scrapbook.entries.size(), 1u);
    EXPECT_FALSE(app.scrapbook.entries[0].cut_depth);
}

TEST_F(Clipboard, PasteTakesTheNewestClipThatMayBePasted) {
    App app = make_app({body("")});
    paste(app);
    EXPECT_EQ(app.status, "Nothing to paste. Copy (Ctrl+C) or cut (Ctrl+X) something first");

    app.scrapbook.entries.push_back(clip({body("below")}, false));
    // The front of the list is the newest. A clip of deleted text stands there, and paste has to
    // pass over it to the one below.
    app.scrapbook.entries.insert(app.scrapbook.entries.begin(),
                                 clip({body("deleted")}, false, ScrapKind::Deleted));
    paste(app);
    EXPECT_EQ(text_of(app, 0), "below");
    EXPECT_EQ(app.status, "Pasted “below” (1 word)");
    // The pasted clip went to the top, used and placed, its paste depth noted.
    const ScrapbookEntry& top = app.scrapbook.entries[0];
    EXPECT_EQ(top.text(), "below");
    EXPECT_TRUE(top.placed);
    EXPECT_NE(top.used, 0);
    EXPECT_EQ(top.placed_depth, app.undo_stack.size());
}

TEST(PasteSpacing, SpacesAroundAPastedWord) {
    struct Case {
        // The characters on either side of the cursor; no value means there is none on that side.
        std::optional<char32_t> before, next;
        std::string_view text;
        PasteSpacing want;
    };
    // The two results are a space before and a space after. Between two letters nothing is added,
    // as the paste is then going inside a word. After an opening bracket or a hyphen no space goes
    // before, and none goes after when a full stop or slash follows. Chinese text takes no spaces
    // between its characters, and a dash pasted on its own gets none.
    const Case cases[] = {
        {U' ', U'b', "word", {false, true}},   // after a space, before a letter
        {U'a', U' ', "word", {true, false}},   // right after a letter, before a space
        {U'a', U'b', "word", {false, false}},  // inside a word
        {std::nullopt, std::nullopt, "word", {false, false}},
        {U'a', U'\u201C', "word", {true, true}},
        {U'(', U'.', "word", {false, false}},
        {U'a', U'b', "", {false, false}},
        {U'\u4E2D', U'\u6587', "word", {false, false}},  // wide characters on both sides
        {U'a', U'\u3002', "word", {true, false}},
        {U'a', U'b', "\uFF21x", {false, false}},
        {U'-', U'x', "word,", {false, true}},
        {U'x', U'/', "word", {true, false}},
        {U'x', U'y', "\u201Cword\u201D", {false, false}},
        {U'.', U'y', "\u201Cword\u201D", {true, true}},
        {U'.', U'y', "\u2014", {false, false}},
        {U'\u4E00', U' ', "word", {false, false}},
        {U'(', U'c', "word", {false, true}},
    };
    for (const Case& c : cases) {
        // char32_t can't be written to a narrow stream, so the message shows the character before
        // the cursor as a number, or 0 for none.
        EXPECT_EQ(paste_spacing(c.before, c.next, c.text), c.want)
            << c.text << " " << (c.before ? static_cast<std::uint32_t>(*c.before) : 0u);
    }
}

TEST_F(Clipboard, PastedWordGetsTheSpaceItNeeds) {
    App app = make_app({body("One two")});
    select(app, {0, 4}, {0, 7});
    copy_selection(app, ScrapKind::Copied);
    // With the selection still in place the paste would replace it instead of adding to the text.
    app.anchor.reset();
    app.set_cursor(0, 3);  // after "One", before the space
    paste(app);
    EXPECT_EQ(text_of(app, 0), "One two two");
    // 3 for "One" and 4 for the added space with "two": the cursor ends after the pasted word.
    EXPECT_EQ(app.cursor, (Position{0, 7}));
    app.set_cursor(0, 1);  // inside "One"
    paste(app);
    EXPECT_EQ(text_of(app, 0), "Otwone two two");
}

TEST_F(Clipboard, WholeParagraphsLandAccordingToTheCursor) {
    const auto pasted = [](Position at, std::vector<Paragraph> doc) {
        App app = make_app(std::move(doc));
        app.scrapbook.entries.push_back(clip({body("Whole")}, true));
        app.set_cursor(at.paragraph, at.offset);
        paste_paragraphs(app, 0);
        return std::pair{texts(app), app.cursor};
    };
    using V = std::vector<std::string>;
    // At the start of a paragraph with text the clip goes before it, pushing "Bee" down.
    EXPECT_EQ(pasted({1, 0}, {body("A"), body("Bee")}),
              (std::pair{V{"A", "Whole", "Bee"}, Position{1, 5}}));
    // An empty line is replaced by the clip, so no blank paragraph is left over.
    EXPECT_EQ(pasted({1, 0}, {body("A"), body(""), body("C")}),
              (std::pair{V{"A", "Whole", "C"}, Position{1, 5}}));
    // In the middle of a paragraph even a whole clip joins the text: "B", "Whole", "ee", with the
    // cursor at 1 + 5 = 6.
    EXPECT_EQ(pasted({0, 1}, {body("Bee")}), (std::pair{V{"BWholeee"}, Position{0, 6}}));
    // At the end of a paragraph the clip becomes the next one and isn't run on to "Bee".
    EXPECT_EQ(pasted({0, 3}, {body("Bee"), body("C")}),
              (std::pair{V{"Bee", "Whole", "C"}, Position{1, 5}}));
}

TEST_F(Clipboard, InAScreenplayAWholeClipLandsAfterTheSpeech) {
    App app = make_app(
        {para(K::Character, "MARY"), para(K::Dialogue, "Hello there."),
         para(K::Parenthetical, "(beat)"), para(K::Dialogue, "Bye."), para(K::Action, "She goes.")},
        "bbc-screenplay");
    app.scrapbook.entries.push_back(clip({para(K::Action, "A door bangs.")}, true));
    // Inside "Hello there.". Landing here or straight after it would break up Mary's speech, so
    // the clip waits until the bracketed line and the second piece of dialogue are past and goes
    // in at index 4.
    app.set_cursor(1, 5);
    paste_paragraphs(app, 0);
    EXPECT_EQ(texts(app), (std::vector<std::string>{"MARY", "Hello there.", "(beat)", "Bye.",
                                                    "A door bangs.", "She goes."}));
    EXPECT_EQ(app.cursor, (Position{4, 13}));
    undo(app);
    EXPECT_EQ(app.doc.paragraphs.size(), 5u);
}

TEST_F(Clipboard, AScreenplaySpeechPastedIntoANovelBecomesBody) {
    App app = make_app({body("")});
    app.scrapbook.entries.push_back(
        clip({para(K::Character, "mary (V.O.)"), para(K::Parenthetical, "(softly)"),
              para(K::Dialogue, "\"Come home now.\"")},
             true));
    paste_paragraphs(app, 0);
    // A novel has no place for the screenplay kinds, so each line becomes body text. The status
    // still tells it as a speech: the name in capitals without "(V.O.)", the quotation marks left
    // out, and 4 words counted without the name.
    EXPECT_EQ(kinds(app), (std::vector<K>{K::Body, K::Body, K::Body}));
    EXPECT_EQ(app.status, "Pasted MARY's speech “(softly) Come home now.” (4 words)");
}

TEST_F(Clipboard, OneUndoTakesBackThePasteAndTheSelectionItReplaced) {
    App app = make_app({body("Alpha beta gamma")});
    app.scrapbook.entries.push_back(clip({body("X"), body("Y")}, false));
    select(app, {0, 6}, {0, 10});
    paste_paragraphs(app, 0);
    // The clip isn't whole, so its first paragraph joins the text before the selection and its
    // last joins the text after it.
    EXPECT_EQ(texts(app), (std::vector<std::string>{"Alpha X", "Y gamma"}));
    undo(app);
    EXPECT_EQ(texts(app), (std::vector<std::string>{"Alpha beta gamma"}));
    // An empty stack shows that removing "beta" and putting in the clip were undone together; a
    // separate deletion would still be waiting here.
    EXPECT_TRUE(app.undo_stack.empty());
    // Undoing the paste also lets the clip wait again.
    EXPECT_FALSE(app.scrapbook.entries[0].placed);
}

TEST_F(Clipboard, PasteOnAReadOnlyPieceOnlyRefuses) {
    App app = make_app({body("Text")});
    app.newer_format = true;
    app.scrapbook.entries.push_back(clip({body("X")}, false));
    paste(app);
    EXPECT_EQ(text_of(app, 0), "Text");
    // A refused paste must not mark the clip as placed, or it would be lost to the next paste
    // although it went nowhere.
    EXPECT_FALSE(app.scrapbook.entries[0].placed);
    EXPECT_TRUE(app.status->starts_with("Written by a newer Quenwick"));
    paste_plain_text(app, "more");
    EXPECT_EQ(text_of(app, 0), "Text");
}

TEST(PlainText, Tidying) {
    // The literal is broken up because a hex escape takes in every hex digit after it: "\x0Bb"
    // would be read as one character. Vertical tab, form feed, carriage return and the two Unicode
    // separators become line breaks; the tab stays, and the other control characters are dropped.
    EXPECT_EQ(clean_pasted_characters("a\x0B"
                                      "b\x0C"
                                      "c\rd\u2028e\u2029f\tg\x01h\x7F\u0085i"),
              "a\nb\nc\nd\ne\nf\tghi");
    // A hyphen or a pair becomes a dash only with text and exactly one space on both sides.
    // Hyphens at either end of the text, three in a row, or with double spaces are left alone.
    const std::pair<std::string_view, std::string_view> dashes[] = {
        {"one - two", "one – two"},     {"one -- two", "one – two"},  {"a - b - c", "a – b – c"},
        {" - two", " - two"},           {"one - ", "one - "},         {"one  - two", "one  - two"},
        {"one --- two", "one --- two"}, {"well-known", "well-known"},
    };
    for (const auto& [in, want] : dashes) EXPECT_EQ(spaced_hyphens_to_dashes(in), want) << in;
    // A single quote before a digit is an apostrophe even at the start of a word, as in '80s, but
    // before a letter at the start of a line it opens. After a dash, or the two hyphens that stand
    // for one, a quote opens too.
    const std::pair<std::string_view, std::string_view> quotes[] = {
        {"\"Hi,\" she said", "“Hi,” she said"},
        {"'80s", "’80s"},
        {"in '99", "in ’99"},
        {"it's", "it’s"},
        {"x'9", "x’9"},
        {"a\n'tis", "a\n‘tis"},
        {"\"a\"\n\"b\"", "“a”\n“b”"},
        {"Mrs. Ford.--\"Yes,\" said he.--'Quite'", "Mrs. Ford.--“Yes,” said he.--‘Quite’"},
        {"so\u2014\"she\"", "so\u2014“she”"},
    };
    for (const auto& [in, want] : quotes) EXPECT_EQ(smart_quotes_in_text(in), want) << in;
}

TEST_F(Clipboard, DesktopTextArrivesAsTidyParagraphs) {
    const auto pasted = [](std::string_view text) {
        App app = make_app({body("")});
        paste_plain_text(app, text);
        return texts(app);
    };
    using V = std::vector<std::string>;
    // A carriage return and line feed together make one break, not two. A break at the end of the
    // text leaves an empty paragraph after it, as the next line shows.
    EXPECT_EQ(pasted("one\r\ntwo"), (V{"one", "two"}));
    EXPECT_EQ(pasted("line\n"), (V{"line", ""}));
    EXPECT_EQ(pasted("page\fnext"), (V{"page", "next"}));
    EXPECT_EQ(pasted("cats - dogs"), (V{"cats – dogs"}));
    EXPECT_EQ(pasted("'20 years"), (V{"’20 years"}));
    // Each bad byte gets its own replacement character, so the text around it survives.
    EXPECT_EQ(pasted("x\xFF\xFEy"), (V{"x\uFFFD\uFFFDy"}));  // bytes that are no UTF-8

    App app = make_app({body("abcdef")});
    select(app, {0, 1}, {0, 5});
    paste_plain_text(app, "X");
    EXPECT_EQ(texts(app), (V{"aXf"}));
    EXPECT_TRUE(app.doc.paragraphs[0].runs.size() == 1);
}

// Opening refuses a piece over 10 MB, so no paste may make one: a refusal changes nothing, the
// selection included.
TEST_F(Clipboard, APasteTooBigForAPieceIsRefused) {
    App app = make_app({body("abcdef")});
    select(app, {0, 1}, {0, 5});
    const std::size_t depth = app.undo_stack.size();
    std::string lines;
    // 11 × 1024 lines of 1024 bytes, break included, make 11,534,336 bytes, over 10 MB whether
    // that is counted in thousands or in 1024s.
    for (int i = 0; i < 11 * 1024; ++i) lines += std::string(1023, 'w') + "\n";
    paste_plain_text(app, lines);
    EXPECT_EQ(app.status, "That's more than one piece can hold (10 MB): nothing was pasted");
    EXPECT_EQ(texts(app), (std::vector<std::string>{"abcdef"}));
    EXPECT_EQ(app.undo_stack.size(), depth);
    EXPECT_TRUE(app.selection_range());

    // The same limit by the other way in: a clip from the scrapbook, with the refusal leaving it
    // unplaced.
    app.scrapbook.entries.push_back(clip({body(std::string(11'000'000, 'c'))}, true));
    paste(app);
    EXPECT_EQ(app.status, "That's more than one piece can hold (10 MB): nothing was pasted");
    EXPECT_EQ(texts(app), (std::vector<std::string>{"abcdef"}));
    EXPECT_FALSE(app.scrapbook.entries[0].placed);
}

// Nor one of more paragraphs, or a longer paragraph, than opening takes: a few bytes can hold a
// million paragraphs.
TEST_F(Clipboard, APasteOfMoreParagraphsOrLinesThanAPieceHoldsIsRefused) {
    App app = make_app({body("abcdef")});
    // That many line breaks make one paragraph more than the limit, since the text after the last
    // break counts as one.
    paste_plain_text(app, std::string(largest_piece_paragraphs, '\n'));
    EXPECT_EQ(app.status, fmt::format("That's more than one piece can hold ({} paragraphs): "
                                      "nothing was pasted",
                                      format_count(largest_piece_paragraphs)));
    EXPECT_EQ(texts(app), (std::vector<std::string>{"abcdef"}));

    // Joined to the paragraph at the cursor, the clip would make one too long.
    app.set_cursor(0, 3);
    const std::size_t longest = largest_paragraph_lines * line_bytes_at_least - 1;
    // On its own the clip is 5 bytes under the longest length. Joined to the 6 letters of "abcdef"
    // it comes to one byte over, so the check has to measure the joined paragraph and not the
    // clip.
    app.scrapbook.entries.push_back(clip({body(std::string(longest - 5, 'x'))}, false));
    paste(app);
    EXPECT_EQ(app.status, fmt::format("That's more than one piece can hold ({} lines in a "
                                      "paragraph): nothing was pasted",
                                      format_count(largest_paragraph_lines)));
    EXPECT_EQ(texts(app), (std::vector<std::string>{"abcdef"}));
}

TEST_F(Clipboard, InsertTextAtCursor) {
    App app = make_app({body("abcdef")});
    app.set_cursor(0, 3);
    app.insert_text_at_cursor({body("One"), body("Two")});
    EXPECT_EQ(texts(app), (std::vector<std::string>{"abcOne", "Twodef"}));
    EXPECT_EQ(app.cursor, (Position{1, 3}));
    // Two paragraphs of the result are covered by the one undo entry: the first half joined to
    // "One" and "Two" joined to the rest.
    EXPECT_EQ(app.undo_stack.back().count, 2u);
    undo(app);
    EXPECT_EQ(texts(app), (std::vector<std::string>{"abcdef"}));

    // Into an empty paragraph the first pasted paragraph keeps its kind.
    App empty = make_app({body("")});
    empty.insert_text_at_cursor({para(K::Epigraph, "Quote"), body("After")});
    EXPECT_EQ(kinds(empty), (std::vector<K>{K::Epigraph, K::Body}));

    // One paragraph joins the text at the cursor, styles merged where they match.
    App one = make_app({body("ab")});
    one.set_cursor(0, 1);
    one.insert_text_at_cursor({body("X")});
    EXPECT_EQ(one.doc.paragraphs[0].runs.size(), 1u);
    EXPECT_EQ(one.cursor, (Position{0, 2}));
}

TEST_F(Clipboard, HeadingsGoInBeforeAHeading) {
    App app = make_app({para(K::Chapter, "Chapter Three"), body("Text")});
    // In the middle of the heading, which is nevertheless not split: the clip's headings go in
    // ahead of it.
    app.set_cursor(0, 4);
    app.insert_text_at_cursor(
        {para(K::Chapter, "Chapter One"), para(K::Chapter, "Chapter Two"), body("")});
    EXPECT_EQ(texts(app),
              (std::vector<std::string>{"Chapter One", "Chapter Two", "Chapter Three", "Text"}));
    // The end of the last heading put in. The clip's empty body paragraph isn't inserted, and the
    // undo entry covers 3 paragraphs, the two new ones and the heading they went before.
    EXPECT_EQ(app.cursor, (Position{1, 11}));
    EXPECT_EQ(app.undo_stack.back().count, 3u);
}

// Cutting an empty line files nothing, so undoing that cut leaves the cut before it waiting.
TEST_F(Clipboard, UndoingABlankCutLeavesTheWaitingCutAlone) {
    App app = make_app({body("Cut me"), body(""), body("Rest")});
    select(app, {0, 0}, {0, 6});
    cut_selection(app);
    ASSERT_EQ(app.scrapbook.entries.size(), 1u);
    // The first cut left paragraph 0 empty, so this selection joins two empty paragraphs and holds
    // no words.
    select(app, {0, 0}, {1, 0});
    cut_selection(app);
    EXPECT_EQ(app.scrapbook.entries.size(), 1u);
    undo(app);
    // Two edits are on the stack, and the clip carries the depth of the first. Undoing the second
    // must not match it, or the clip would count as back in the text while its words are still
    // missing.
    EXPECT_FALSE(app.scrapbook.entries[0].placed);
    undo(app);  // the first cut itself: its words are back
    EXPECT_TRUE(app.scrapbook.entries[0].placed);
}

// A whole entry of no paragraphs (an entry file holding only its header) pasted into an empty
// paragraph leaves the paragraphs as they were.
TEST_F(Clipboard, AnEmptyWholeEntryChangesNothing) {
    App app = make_app({body("a"), body(""), body("b")});
    ScrapbookEntry empty = clip({}, true);
    app.scrapbook.entries = {empty};
    app.set_cursor(1, 0);
    // Pasting a whole clip on an empty line replaces that line. With nothing to put there, the
    // blank paragraph between "a" and "b" would be lost and the cursor left on a different one.
    paste_paragraphs(app, 0);
    EXPECT_EQ(texts(app), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(app.cursor, (Position{1, 0}));
}

}  // namespace
}  // namespace qw
