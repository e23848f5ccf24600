/*
 * Works out how a paragraph of a given kind is set in a given preset, and holds the table of
 * presets to choose from. Each row of the table pairs its page measures and flags with a builder
 * function. Preset::style passes the kind to that builder, which starts from a body style and
 * changes fields in a switch on the kind. Some builders hand groups of kinds on to shared helpers.
 * The builders work by value and keep no state, so they may be called in any order. Lengths are in
 * thousandths of a point, so 12 mm is 34016.
 */
#include "qw/preset.hpp"

#include <algorithm>
#include <array>
#include <functional>

#include "hash_mix.hpp"
#include "qw/font.hpp"

namespace qw {

namespace {

using K = ParagraphKind;

// Takes its argument by value, so the caller's body style keeps its indent. Only the first-line
// indent goes: a justified, hyphenated body gives a justified, hyphenated plain style.
ParagraphStyle plain(ParagraphStyle body) {
    body.first_indent = 0;
    return body;
}

// The article kinds, made from a builder's plain style: a is the body size, b the leading.
ParagraphStyle article_kind_style(ParagraphStyle s, Length a, Length b, ParagraphKind kind) {
    // The styles handed in differ (a screenplay's breaks lines greedily, a book's is justified),
    // so these fields are set for every kind before the switch. What is not set here or in a case
    // stays as the caller had it: a screenplay's headline keeps its 12000 of space before.
    s.first_indent = 0;
    s.line_breaking = LineBreaking::Optimal;
    s.hyphenate = false;
    s.alignment = kind == K::PullQuote ? Alignment::Centre : Alignment::Left;
    switch (kind) {
        case K::Headline:
            // The order of the arithmetic matters, because 26 / 11 on its own is 2 in whole
            // numbers. With a at 11500 this gives about 27182, where a * (26 / 11) would give
            // 23000.
            s.size = a * 26 / 11;
            s.line_spacing = LineSpacing::Exact(2 * b);
            s.space_after = b / 2;
            s.keep_with_next = true;
            break;
        case K::Standfirst:
            s.size = a * 14 / 11;
            // A quarter more than the body's leading, to suit the larger type: 17000 becomes
            // 21250.
            s.line_spacing = LineSpacing::Exact(b + b / 4);
            s.space_after = b / 2;
            s.keep_with_next = true;
            s.italic = true;
            break;
        case K::Byline:
            // Byline and crosshead set neither size nor leading, so they keep those of the style
            // passed in, even where that leading is a percentage.
            s.space_after = b;
            s.keep_with_next = true;
            s.all_small_caps = true;
            s.small_caps_tracking = 100;
            break;
        case K::Crosshead:
            s.space_before = b;
            s.keep_with_next = true;
            s.bold = true;
            break;
        case K::PullQuote:
            s.size = a * 15 / 11;
            s.line_spacing = LineSpacing::Exact(b + b / 2);
            // The inset is measured in body sizes, not in the larger size of the quote itself:
            // with a at 11500 it is 34500 on each side.
            s.left_indent = s.right_indent = 3 * a;
            s.space_before = b;
            s.space_after = b;
            s.italic = true;
            // Unlike the headings above, a pull quote is not tied to the paragraph after it. The
            // flag is set outright, so the result does not depend on the style passed in.
            s.keep_with_next = false;
            break;
        default:
            break;
    }
    return s;
}

// Compares positions in the enum, so the article kinds must stay next to each other, with Headline
// first and PullQuote last. A kind added between them would be styled as an article kind by every
// builder that asks here.
bool is_article_kind(ParagraphKind kind) {
    return kind >= K::Headline && kind <= K::PullQuote;
}

// The screenplay kinds inside the book presets.
ParagraphStyle book_script_style(const ParagraphStyle& body, Length a, ParagraphKind kind) {
    // Alignment and hyphenation come from the book's body unless a case changes them, so dialogue
    // and action here are justified and hyphenated, unlike in the screenplay preset.
    ParagraphStyle s = plain(body);
    switch (kind) {
        case K::SceneHeading:
            s.keep_with_next = true;
            s.upper_case = true;
            s.bold = true;
            break;
        case K::Character:
            s.alignment = Alignment::Centre;
            s.keep_with_next = true;
            s.upper_case = true;
            break;
        case K::Parenthetical:
        case K::Dialogue:
            // book_style sets the body size to a, so four times the size is the larger of the two:
            // 46000 on each side for a size of 11500.
            s.left_indent = s.right_indent = std::max(4 * body.size, a);
            break;
        case K::Transition:
            s.alignment = Alignment::Right;
            s.upper_case = true;
            break;
        default:  // Action
            break;
    }
    return s;
}

// Builds the style for a book from two numbers: a gives the type size and the first-line indent, b
// the leading. Most other measures are fractions or multiples of these, so a new format needs only
// a new pair.
ParagraphStyle book_style(Length a, Length b, ParagraphKind kind) {
    ParagraphStyle body;
    body.family = FontFamily::EbGaramond;
    body.size = a;
    body.line_spacing = LineSpacing::Exact(b);
    body.alignment = Alignment::Justify;
    body.line_breaking = LineBreaking::Optimal;
    body.hyphenate = true;
    body.first_indent = a;

    // Starts from the indented body, not from plain, so a case that wants its first line flush has
    // to clear first_indent itself.
    ParagraphStyle s = body;
    switch (kind) {
        case K::Part:
            // With a at 11500 a part title is about 15682, against about 12545 for a chapter
            // title.
            s.size = a * 15 / 11;
            s.line_spacing = LineSpacing::Exact(2 * b);
            s.alignment = Alignment::Centre;
            s.hyphenate = false;
            s.first_indent = 0;
            s.space_after = 2 * b;
            s.page_break_before = true;
            // A whole number of body lines, deeper than the six of a chapter: with b at 16000 the
            // part sinks 160000 and the chapter 96000.
            s.sink = 10 * b;
            s.keep_with_next = true;
            s.all_small_caps = true;
            s.small_caps_tracking = 200;
            break;
        case K::Chapter:
            s.size = a * 12 / 11;
            s.alignment = Alignment::Centre;
            s.hyphenate = false;
            s.first_indent = 0;
            s.space_after = 2 * b;
            s.page_break_before = true;
            s.sink = 6 * b;
            s.keep_with_next = true;
            s.all_small_caps = true;
            s.small_caps_tracking = 150;
            break;
        case K::SceneBreak:
            s.alignment = Alignment::Centre;
            s.first_indent = 0;
            s.space_before = b;
            s.space_after = b;
            s.keep_with_next = true;
            s.replacement = "*   *   *";
            break;
        case K::Epigraph:
            s.size = a * 10 / 11;
            s.alignment = Alignment::Left;
            s.hyphenate = false;
            s.first_indent = 0;
            // A fixed measure, unlike those built from a and b, so it is the same in each format
            // that uses this builder.
            s.left_indent = s.right_indent = 34016;  // 12 mm
            s.space_after = 2 * b;
            s.italic = true;
            break;
        case K::BlockQuote:
            s.size = a * 10 / 11;
            // The leading shrinks in the same proportion as the size, so the quote looks as open
            // as the body: 11500 on 16000 becomes about 10454 on 14545. The epigraph above has the
            // same smaller size but keeps the full leading.
            s.line_spacing = LineSpacing::Exact(b * 10 / 11);
            s.first_indent = 0;
            s.left_indent = s.right_indent = 22677;  // 8 mm
            s.space_before = s.space_after = 2 * b / 3;
            break;
        case K::SceneHeading:
        case K::Action:
        case K::Character:
        case K::Parenthetical:
        case K::Dialogue:
        case K::Transition:
            // The helper clears the indent itself, so it is given the body as it stands.
            return book_script_style(body, a, kind);
        case K::SenderAddress:
        case K::LetterDate:
        case K::InsideAddress:
        case K::Salutation:
        case K::Closing:
        case K::Signature:
            // The parts of a letter have no layout of their own in a book. They are set as body
            // text with a flush first line.
            s.first_indent = 0;
            break;
        default:
            // Kinds not listed above end here. The article kinds get the shared article look,
            // scaled to this book's size and leading, and what remains keeps the body style with
            // its indent.
            if (is_article_kind(kind)) return article_kind_style(plain(body), a, b, kind);
            break;  // Body, the verse kinds and unnamed bytes
    }
    return s;
}

// A row of the preset table needs a builder that takes the kind alone, so small functions like
// this one and the next bind the size and leading.
ParagraphStyle demy_style(ParagraphKind kind) {
    return book_style(11500, 16000, kind);
}
ParagraphStyle b_format_style(ParagraphKind kind) {
    return book_style(10500, 14000, kind);
}

// A book at 12 on 17 points in which only the chapter differs.
ParagraphStyle journal_style(ParagraphKind kind) {
    ParagraphStyle s = book_style(12000, 17000, kind);
    if (kind == K::Chapter) {
        // The date heading of an entry: on the right, in bold small capitals, no new page.
        s.size = 12000;
        // The leading and the vertical spaces below are written out as multiples of 17000: three
        // lines before, one line after and a sink of one line. A change to the leading passed to
        // book_style above has to be carried through here by hand.
        s.line_spacing = LineSpacing::Exact(17000);
        s.alignment = Alignment::Right;
        s.line_breaking = LineBreaking::Optimal;
        s.hyphenate = false;
        s.first_indent = 0;
        s.space_before = 51000;
        s.space_after = 17000;
        s.sink = 17000;
        s.keep_with_next = true;
        s.bold = true;
        s.all_small_caps = true;
        s.small_caps_tracking = 120;
        // book_style has already set this to true for a chapter, so it has to be cleared, not just
        // left out.
        s.page_break_before = false;
    }
    return s;
}

// t is the tab the addresses, closing and signature stand at; s the room left to sign.
ParagraphStyle letter_style(Length t, Length sign, ParagraphKind kind) {
    ParagraphStyle body;
    body.family = FontFamily::EbGaramond;
    body.size = 12500;
    body.line_spacing = LineSpacing::Exact(17000);
    body.alignment = Alignment::Left;
    body.line_breaking = LineBreaking::Optimal;
    body.hyphenate = false;
    body.first_indent = 19000;
    // The body returns early because it is the one kind here with an indented first line.
    // Everything below starts from plain, including kinds the switch does not name.
    if (kind == K::Body) return body;

    ParagraphStyle s = plain(body);
    switch (kind) {
        case K::Part:
        case K::Chapter:
            s.alignment = Alignment::Centre;
            s.line_breaking = LineBreaking::Greedy;
            s.space_before = 17000;
            s.space_after = 17000;
            s.upper_case = true;
            break;
        case K::SceneBreak:
            s.alignment = Alignment::Centre;
            s.line_breaking = LineBreaking::Greedy;
            s.replacement = "*";
            break;
        case K::Epigraph:
        case K::BlockQuote:
            s.left_indent = s.right_indent = 28346;  // 10 mm
            s.space_before = 8500;
            s.space_after = 8500;
            break;
        case K::SenderAddress:
            s.line_breaking = LineBreaking::Greedy;
            // The date, closing and signature use the same tab, so that the four blocks line up
            // under each other.
            s.left_indent = t;
            s.keep_with_next = true;
            break;
        case K::LetterDate:
            s.line_breaking = LineBreaking::Greedy;
            s.left_indent = t;
            s.space_before = 17000;
            break;
        case K::InsideAddress:
            s.line_breaking = LineBreaking::Greedy;
            // Two lines of the 17000 leading. The other spaces in this builder, apart from the
            // signature's, are half a line, one line or two.
            s.space_before = 34000;
            s.keep_with_next = true;
            break;
        case K::Salutation:
            s.line_breaking = LineBreaking::Greedy;
            s.space_before = 34000;
            s.space_after = 17000;
            s.keep_with_next = true;
            break;
        case K::Closing:
            s.line_breaking = LineBreaking::Greedy;
            s.left_indent = t;
            s.space_before = 17000;
            s.keep_with_next = true;
            break;
        case K::Signature:
            s.line_breaking = LineBreaking::Greedy;
            s.left_indent = t;
            // Comes from the caller, not from the leading, because the room for a signature
            // depends on the sheet.
            s.space_before = sign;
            break;
        default:
            break;
    }
    return s;
}

// Serves both the A4 and the A5 letter. The tab of 226772 is 80 mm and the signing space 25 mm.
// Between its side margins A4 has 396850, which leaves 60 mm to the right of the tab, while A5 has
// 294804, which leaves 24 mm. Try both sheets before moving the tab.
ParagraphStyle wide_letter_style(ParagraphKind kind) {
    return letter_style(226772, 70866, kind);
}
// The text here is 221102 wide, narrower than the tab of the wider letters, so it has its own:
// 96378, or 34 mm, which leaves 44 mm for the address. The signing space is 18 mm.
ParagraphStyle pocket_letter_style(ParagraphKind kind) {
    return letter_style(96378, 51024, kind);
}

ParagraphStyle manuscript_style(ParagraphKind kind) {
    ParagraphStyle body;
    body.family = FontFamily::LiberationSerif;
    body.size = 12000;
    // A percentage of the font's own line height, so the real leading is known only once
    // line_spacing has asked for that height. It need not be exactly 24000.
    body.line_spacing = LineSpacing::Percent(200);
    body.alignment = Alignment::Left;
    body.line_breaking = LineBreaking::Greedy;
    body.hyphenate = false;
    body.first_indent = 36000;
    // Kinds from VerseCentred to the end of the enum are set as body, indent included, and without
    // this test they would lose the indent in plain. The article kinds must come before
    // VerseCentred in the enum to reach the default case below.
    if (kind == K::Body || kind >= K::VerseCentred) return body;

    ParagraphStyle s = plain(body);
    switch (kind) {
        case K::Part:
            s.alignment = Alignment::Centre;
            s.space_after = 24000;
            s.page_break_before = true;
            s.sink = 255118;  // 90 mm
            s.keep_with_next = true;
            s.bold = true;
            break;
        case K::Chapter:
            s.alignment = Alignment::Centre;
            s.space_after = 24000;
            s.page_break_before = true;
            s.sink = 198425;  // 70 mm
            s.keep_with_next = true;
            break;
        case K::SceneBreak:
            s.alignment = Alignment::Centre;
            s.keep_with_next = true;
            s.replacement = "#";
            break;
        case K::Epigraph:
            s.left_indent = s.right_indent = 72000;
            s.space_after = 24000;
            s.italic = true;
            break;
        case K::BlockQuote:
            s.left_indent = s.right_indent = 36000;
            break;
        case K::SceneHeading:
            s.keep_with_next = true;
            s.upper_case = true;
            s.bold = true;
            break;
        case K::Character:
            s.alignment = Alignment::Centre;
            s.keep_with_next = true;
            s.upper_case = true;
            break;
        case K::Parenthetical:
        case K::Dialogue:
            s.left_indent = s.right_indent = 48000;
            break;
        case K::Transition:
            s.alignment = Alignment::Right;
            s.upper_case = true;
            break;
        default:
            // 24000 stands for one double-spaced line. Headline, standfirst and pull quote turn it
            // into an exact leading, so a headline is set on 48000. Byline and crosshead keep the
            // 200 percent of the body.
            if (is_article_kind(kind)) return article_kind_style(s, 12000, 24000, kind);
            break;
    }
    return s;
}

ParagraphStyle screenplay_style(ParagraphKind kind) {
    ParagraphStyle s;
    s.family = FontFamily::CourierPrime;
    s.size = 12000;
    s.line_spacing = LineSpacing::Exact(12000);  // six lines an inch
    s.alignment = Alignment::Left;
    s.line_breaking = LineBreaking::Greedy;
    s.hyphenate = false;
    s.first_indent = 0;
    // One line of the 12000 leading, so paragraphs are parted by a blank line unless a case says
    // otherwise. Parentheticals and dialogue set it to 0 to follow directly under the character's
    // name.
    s.space_before = 12000;
    switch (kind) {
        case K::Part:
        case K::Chapter:
            s.alignment = Alignment::Centre;
            s.page_break_before = true;
            s.keep_with_next = true;
            s.upper_case = true;
            s.bold = true;
            break;
        case K::SceneBreak:
            s.alignment = Alignment::Centre;
            s.replacement = "* * *";
            break;
        case K::Epigraph:
        case K::BlockQuote:
        case K::Dialogue:
            // The two indents together fix the width of the column. This preset's page has 415276
            // between its margins, and taking off 72000 and 91276 leaves 252000, which is 3.5
            // inches or 35 characters of 12 point Courier. If the page margins change, the right
            // indents here and below must change with them.
            s.left_indent = 72000;
            s.right_indent = 91276;
            if (kind == K::Dialogue) s.space_before = 0;
            break;
        case K::SceneHeading:
            s.space_before = 24000;
            s.keep_with_next = true;
            s.upper_case = true;
            s.bold = true;
            break;
        case K::Character:
            // By the same sum a name starts 22 characters in and has a column of 216000, or 30
            // characters.
            s.left_indent = 158400;
            s.right_indent = 40876;
            s.keep_with_next = true;
            s.upper_case = true;
            break;
        case K::Parenthetical:
            // Starts 16 characters in, between dialogue and name, with a column of 144000, or 20
            // characters.
            s.left_indent = 115200;
            s.right_indent = 156076;
            s.space_before = 0;
            s.keep_with_next = true;
            break;
        case K::Transition:
            s.alignment = Alignment::Right;
            s.upper_case = true;
            break;
        default:
            // The leading passed is the single line of 12000. The spacing already in s stays where
            // the helper sets none, so a byline still has a blank line before it.
            if (is_article_kind(kind)) return article_kind_style(s, 12000, 12000, kind);
            break;
    }
    return s;
}

ParagraphStyle article_style(ParagraphKind kind) {
    ParagraphStyle body;
    body.family = FontFamily::EbGaramond;
    body.size = 11500;
    body.line_spacing = LineSpacing::Exact(17000);
    body.alignment = Alignment::Justify;
    body.line_breaking = LineBreaking::Optimal;
    body.hyphenate = true;
    body.first_indent = 11500;
    // As in the letters, only the body keeps its first-line indent. Kinds the switch does not name
    // come out as flush, justified text.
    if (kind == K::Body) return body;

    ParagraphStyle s = plain(body);
    switch (kind) {
        case K::SceneBreak:
            s.alignment = Alignment::Centre;
            s.space_before = 17000;
            s.space_after = 17000;
            s.keep_with_next = true;
            s.replacement = "*   *   *";
            break;
        case K::Epigraph:
        case K::BlockQuote:
            // Ten elevenths of the 11500 body, cut to a whole number, the same ratio the books use
            // for their quotes.
            s.size = 10454;
            s.left_indent = s.right_indent = 22677;
            s.space_before = 8500;
            s.space_after = 8500;
            // Epigraph and block quote share all their measures and differ only in the slope of
            // the type.
            s.italic = kind == K::Epigraph;
            break;
        default:
            if (is_article_kind(kind)) return article_kind_style(s, 11500, 17000, kind);
            break;
    }
    return s;
}

// Starts from flush, ragged lines with no hyphenation, so that the lines stay as the poet ended
// them. Kinds with no case of their own, the body among them, keep this style.
ParagraphStyle poetry_style(ParagraphKind kind) {
    ParagraphStyle s;
    s.family = FontFamily::EbGaramond;
    s.size = 11500;
    s.line_spacing = LineSpacing::Exact(15000);
    s.alignment = Alignment::Left;
    s.line_breaking = LineBreaking::Optimal;
    s.hyphenate = false;
    s.first_indent = 0;
    s.turnover_indent = 23000;  // a turned-over line of verse stands in from its start
    switch (kind) {
        case K::Part:
            s.alignment = Alignment::Centre;
            s.space_after = 30000;
            s.page_break_before = true;
            s.sink = 120000;
            s.keep_with_next = true;
            s.all_small_caps = true;
            s.small_caps_tracking = 160;
            // A turnover stands in from the start of its line, which means nothing once lines are
            // centred, set to the right or justified. Each such case in this switch therefore
            // clears it, and a new one should do the same.
            s.turnover_indent = 0;
            break;
        case K::Chapter:  // a poem's title
            s.alignment = Alignment::Centre;
            s.space_before = 45000;
            s.space_after = 30000;
            s.keep_with_next = true;
            s.all_small_caps = true;
            s.small_caps_tracking = 120;
            s.turnover_indent = 0;
            break;
        case K::SceneBreak:
            s.alignment = Alignment::Centre;
            s.hyphenate = true;
            s.space_before = 15000;
            s.space_after = 15000;
            s.keep_with_next = true;
            s.replacement = "*   *   *";
            s.turnover_indent = 0;
            break;
        // Stays on the left, so it keeps the turnover indent of ordinary verse.
        case K::Epigraph:
            s.space_after = 15000;
            s.keep_with_next = true;
            s.italic = true;
            break;
        case K::LetterDate:  // a date under a poem
            s.size = 10454;
            s.alignment = Alignment::Right;
            s.space_before = 15000;
            s.italic = true;
            s.turnover_indent = 0;
            break;
        case K::VerseCentred:
            s.alignment = Alignment::Centre;
            s.turnover_indent = 0;
            break;
        case K::VerseRight:
            s.alignment = Alignment::Right;
            s.turnover_indent = 0;
            break;
        case K::VerseIndented:
            // Three times the type size. The turnover of 23000 stays in force, since these lines
            // still start at the left.
            s.left_indent = 34500;
            break;
        // Prose in a book of poems: lines are filled, justified and hyphenated, not kept as
        // written.
        case K::ProsePoem:
            s.alignment = Alignment::Justify;
            s.hyphenate = true;
            s.turnover_indent = 0;
            break;
        case K::Dedication:
            s.size = 10454;
            s.alignment = Alignment::Centre;
            s.space_after = 22500;
            s.keep_with_next = true;
            s.italic = true;
            s.turnover_indent = 0;
            break;
        default:
            break;
    }
    return s;
}

// The values are given by position, so their order has to follow that of FontFeatures.
constexpr FontFeatures kern_and_ligatures{1, 1, 0, 0};
// Used by the two presets that are not set in EB Garamond, the manuscript and the screenplay.
constexpr FontFeatures no_features{0, 0, 0, 0};

// The order of the rows matters, because default_preset picks one by its index. The ids matter
// too: by_name and several functions below compare them as text, so renaming one means changing
// those tests. A row leaves out the flags it does not need, which then take their defaults. Page
// sizes are in the same unit as the styles, so A4 is 595276 by 841890.
const std::array<Preset, 10> presets{{
    {.id = "pocketletter",
     .label = "Letter (phone)",
     .summary = "96mm-wide letter in EB Garamond 12.5/17, for reading on a phone",
     .description = "A letter as a phone shows it: a narrow sheet, in the same type.",
     .style_builder = pocket_letter_style,
     .width = 272126,
     .height = 487559,
     .margin_top = 34016,
     .margin_bottom = 34016,
     .margin_inner = 25512,
     .margin_outer = 25512,
     .two_sided = false,
     .page_numbers = PageNumbers::Letter,
     .features = kern_and_ligatures,
     .drop_caps = true,
     .letter = true},
    {.id = "a4-manuscript",
     .label = "Manuscript (for agents and publishers)",
     .summary = "UK submission manuscript: A4, Times-metric 12pt, double spaced, ragged right",
     .description = "What literary agents and publishers ask for: A4, double spaced, Times-style "
                    "12pt, with your name, title and page number at the top of each page. About "
                    "250 words a page.",
     .style_builder = manuscript_style,
     .width = 595276,
     .height = 841890,
     .margin_top = 72000,
     .margin_bottom = 72000,
     .margin_inner = 72000,
     .margin_outer = 72000,
     .two_sided = false,
     .page_numbers = PageNumbers::Manuscript,
     .features = no_features},
    {.id = "demy",
     .label = "Hardback (Demy)",
     .summary = "UK Demy paperback/hardback (138\u00d7216mm): EB Garamond 11.5/15, justified, "
                "hyphenated",
     .description = "A finished-book look: 138\u00d7216mm pages, the size of most UK hardbacks. "
                    "Justified, hyphenated EB Garamond.",
     .style_builder = demy_style,
     .width = 391181,
     .height = 612283,
     .margin_top = 53858,
     .margin_bottom = 62362,
     .margin_inner = 56693,
     .margin_outer = 48189,
     .two_sided = true,
     .page_numbers = PageNumbers::Book,
     .features = kern_and_ligatures,
     .drop_caps = true},
    {.id = "b-format",
     .label = "Paperback (B-format)",
     .summary = "UK B-format paperback (129\u00d7198mm): EB Garamond 10.5/13, justified, "
                "hyphenated",
     .description = "The classic UK paperback (129\u00d7198mm), the size of most novels in a "
                    "bookshop. Justified, hyphenated EB Garamond.",
     .style_builder = b_format_style,
     .width = 365669,
     .height = 561260,
     .margin_top = 42520,
     .margin_bottom = 51024,
     .margin_inner = 51024,
     .margin_outer = 39685,
     .two_sided = true,
     .page_numbers = PageNumbers::Book,
     .features = kern_and_ligatures,
     .drop_caps = true},
    {.id = "bbc-screenplay",
     .label = "Screenplay (BBC / UK, A4)",
     .summary = "UK screenplay: A4, Courier Prime 12pt, 6 lines an inch, standard element indents",
     .description = "Film and TV script format as BBC Writersroom and UK producers expect: A4, "
                    "Courier 12pt, scene headings, character names and dialogue in their standard "
                    "places. One page is about one minute of screen time.",
     .style_builder = screenplay_style,
     .width = 595276,
     .height = 841890,
     .margin_top = 72000,
     .margin_bottom = 72000,
     .margin_inner = 108000,
     .margin_outer = 72000,
     .two_sided = false,
     .page_numbers = PageNumbers::Script,
     .features = no_features,
     .screenplay = true},
    {.id = "letter",
     .label = "Letter (A4)",
     .summary = "A4 letter in EB Garamond 12.5/17, traditional British layout",
     .description =
         "A properly set personal or business letter: your address and the date at a "
         "tab on the right, theirs on the left, indented paragraphs, and the closing and "
         "your name beneath the address, with room to sign. EB Garamond on A4.",
     .style_builder = wide_letter_style,
     .width = 595276,
     .height = 841890,
     .margin_top = 85039,
     .margin_bottom = 70866,
     .margin_inner = 99213,
     .margin_outer = 99213,
     .two_sided = false,
     .page_numbers = PageNumbers::Letter,
     .features = kern_and_ligatures,
     .drop_caps = true,
     .letter = true},
    {.id = "loveletter",
     .label = "Love letter (A5)",
     .summary = "A5 letter in EB Garamond 12.5/17",
     .description = "A love letter, set as a letter on a smaller sheet: A5 notepaper, the closing "
                    "and your name beneath, with room to sign.",
     .style_builder = wide_letter_style,
     .width = 419528,
     .height = 595276,
     .margin_top = 59528,
     .margin_bottom = 49606,
     .margin_inner = 62362,
     .margin_outer = 62362,
     .two_sided = false,
     .page_numbers = PageNumbers::Letter,
     .features = kern_and_ligatures,
     .drop_caps = true,
     .letter = true},
    {.id = "article",
     .label = "Article (newspaper or magazine)",
     .summary = "A4 feature article in EB Garamond 11.5/16, headline, standfirst and byline",
     .description = "A feature as a magazine would set it: a headline, the standfirst beneath it, "
                    "your byline, a drop capital to begin, crossheads and pull quotes, and an end "
                    "mark. EB Garamond on A4. The word count shows against the length you were "
                    "commissioned for.",
     .style_builder = article_style,
     .width = 595276,
     .height = 841890,
     .margin_top = 70866,
     .margin_bottom = 70866,
     .margin_inner = 134646,
     .margin_outer = 134646,
     .two_sided = false,
     .page_numbers = PageNumbers::Script,
     .features = kern_and_ligatures,
     .drop_caps = true,
     .article = true},
    {.id = "journal",
     .label = "Journal (a commonplace book)",
     .summary = "A5 journal in EB Garamond 12/16.5, justified, an entry to a page",
     .description =
         "A notebook to write in a little every day: each entry on a fresh A5 page, "
         "headed by its date on the right in bold small capitals, with its first line in "
         "small capitals as a book's chapter opens. A title page from the desk of you at "
         "the front.",
     .style_builder = journal_style,
     .width = 419528,
     .height = 595276,
     .margin_top = 59528,
     .margin_bottom = 65197,
     .margin_inner = 56693,
     .margin_outer = 51024,
     .two_sided = true,
     .page_numbers = PageNumbers::Book,
     .features = kern_and_ligatures},
    {.id = "poetry",
     .label = "Poetry (a book of poems)",
     .summary = "Book of poems on Demy pages: EB Garamond 11.5/15, lines as written, each poem "
                "centred",
     .description =
         "A book of poems: each line where you end it, a turned-over line indented, "
         "each poem centred by its longest line, under its title in small capitals, on a "
         "fresh page. Demy pages, EB Garamond.",
     .style_builder = poetry_style,
     .width = 391181,
     .height = 612283,
     .margin_top = 53858,
     .margin_bottom = 62362,
     .margin_inner = 56693,
     .margin_outer = 48189,
     .two_sided = true,
     .page_numbers = PageNumbers::Book,
     .features = kern_and_ligatures},
}};

}  // namespace

// The span looks straight into the static table, in table order. Nothing is copied, and the caller
// has nothing to free.
std::span<const Preset> Preset::all() {
    return presets;
}

// Finds a preset by its exact id, with case counting. The pointer leads into the static table and
// is not the caller's to delete. An unknown id gives null, so callers have to check.
const Preset* Preset::by_name(std::string_view id) {
    // Older pieces name the A4 letter "note".
    if (id == "note") id = "letter";
    for (const Preset& p : presets)
        if (p.id == id) return &p;
    return nullptr;
}

// The second row, the A4 manuscript. Putting a row before it or sorting the table would change the
// default without any error.
const Preset& default_preset() {
    return presets[1];
}

ParagraphStyle Preset::style(ParagraphKind kind) const {
    // Outside the poetry preset the kinds from VerseCentred to Dedication are set as ordinary body
    // text. Without this, a builder such as article_style would return them flush through its
    // default case. The test relies on these kinds being next to each other in the enum.
    if (kind >= K::VerseCentred && kind <= K::Dedication && id != "poetry")
        return style_builder(K::Body);
    return style_builder(kind);
}

// Gives the distance between lines as a length, whichever way the style states it. An exact
// spacing is returned unchanged, and the font is not consulted.
Length line_spacing(const ParagraphStyle& style) {
    if (style.line_spacing.kind == LineSpacing::Kind::Exact) return style.line_spacing.exact;
    // The height is asked for the very face in use, bold and italic included, so a percentage can
    // give a different result for each.
    const Length natural = line_height(FontKey{style.family, style.bold, style.italic}, style.size);
    // Multiplies before dividing by 100, so that little is lost in rounding. At 200 percent, a
    // natural height of 13800 would give 27600.
    return static_cast<Length>(style.line_spacing.percent) * natural / 100;
}

// Folds the fields into the seed one after another, so a caller can chain this with other hashes.
// A field added to ParagraphStyle must be added here as well, or styles that differ only in it
// will hash alike. The standard promises equal results from std::hash only within one run of the
// program, so the value must not be stored.
std::uint64_t hash_paragraph_style(const ParagraphStyle& s, std::uint64_t seed) {
    const auto text = [](const std::optional<std::string>& t) -> std::uint64_t {
        // No text counts as 0 and a text as its hash plus one, which tells a style without a text
        // from one whose text happens to hash to 0.
        return t ? std::hash<std::string>{}(*t) + 1 : 0;
    };
    std::uint64_t h = seed;
    h = hash_mix(h, static_cast<std::uint8_t>(s.family));
    h = hash_mix(h, static_cast<std::uint64_t>(s.size));
    h = hash_mix(h, static_cast<std::uint8_t>(s.line_spacing.kind));
    // Both the exact and the percent value go in, whatever the kind of spacing, so a difference in
    // the value not in use also changes the hash.
    h = hash_mix(h, static_cast<std::uint64_t>(s.line_spacing.exact));
    h = hash_mix(h, s.line_spacing.percent);
    h = hash_mix(h, static_cast<std::uint8_t>(s.alignment));
    h = hash_mix(h, static_cast<std::uint8_t>(s.line_breaking));
    h = hash_mix(h, s.hyphenate);
    h = hash_mix(h, static_cast<std::uint64_t>(s.first_indent));
    h = hash_mix(h, static_cast<std::uint64_t>(s.left_indent));
    h = hash_mix(h, static_cast<std::uint64_t>(s.right_indent));
    h = hash_mix(h, static_cast<std::uint64_t>(s.space_before));
    h = hash_mix(h, static_cast<std::uint64_t>(s.space_after));
    h = hash_mix(h, s.page_break_before);
    h = hash_mix(h, static_cast<std::uint64_t>(s.sink));
    h = hash_mix(h, s.keep_with_next);
    h = hash_mix(h, s.upper_case);
    h = hash_mix(h, s.bold);
    h = hash_mix(h, s.italic);
    h = hash_mix(h, s.emphasis_underlined);
    h = hash_mix(h, text(s.replacement));
    h = hash_mix(h, text(s.suffix));
    h = hash_mix(h, s.scene_number);
    h = hash_mix(h, s.drop_cap_lines);
    h = hash_mix(h, s.all_small_caps);
    h = hash_mix(h, s.small_caps_lead_in);
    h = hash_mix(h, s.lead_in_words);
    h = hash_mix(h, s.small_caps_tracking);
    h = hash_mix(h, static_cast<std::uint64_t>(s.turnover_indent));
    return h;
}

// Asks for the ids because the page numbering would not do: the article shares PageNumbers::Script
// with the screenplay and would be taken in too.
bool title_page_has_contact(const Preset& preset) {
    return preset.id == "bbc-screenplay" || preset.id == "a4-manuscript";
}

// Sorts presets into three codes: 1 for the manuscript, 2 for demy, b-format and poetry, and 0 for
// the rest, which are the letters, the screenplay, the article and the journal. A new preset with
// book page numbers gets 2 unless it is excluded by id as the journal is.
std::uint8_t running_head_kind(const Preset& preset) {
    if (preset.page_numbers == PageNumbers::Manuscript) return 1;
    // Of the presets paged as books, only a journal's running heads carry no name.
    if (preset.page_numbers == PageNumbers::Book && preset.id != "journal") return 2;
    return 0;
}

}  // namespace qw
