/*
 * Checks the reading and writing of Fountain, the plain-text screenplay markup. On the way out,
 * export_fountain picks a line form for each paragraph and runs_to_fountain writes the emphasis.
 * On the way in, import_fountain takes a title page, lifts notes, cut passages and synopses into
 * extras, and sorts the remaining blocks into paragraphs. The parts are tested alone first and
 * then together, by reading back what the writer wrote. Since a line's meaning depends on its
 * neighbours, many cases differ only in an empty line or a blank.
 */
#include "qw/fountain.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "test_files.hpp"
#include "unicode.hpp"

namespace qw {
namespace {

using K = ParagraphKind;

using test::read_file;

// "Kind:text" per paragraph, bold runs in asterisks and italic ones in underscores.
std::string dump(const Document& d) {
    // Kinds print as their enum values, so the expectations depend on the order of ParagraphKind:
    // 3 is SceneBreak, 6 SceneHeading, 7 Action, 8 Character, 9 Parenthetical, 10 Dialogue and 11
    // Transition.
    std::string out;
    for (const auto& p : d.paragraphs) {
        out += std::to_string(static_cast<int>(p.kind)) + ":";
        for (const auto& r : p.runs) {
            std::string t = r.text;
            if (r.italic) t = "_" + t + "_";
            if (r.bold) t = "*" + t + "*";
            // Underline goes outermost, as in "~*_x_*~". No expected dump in these tests has such
            // a pair, so an underline flag set by the reader would show as a mismatch.
            if (r.underline) t = "~" + t + "~";
            out += t;
        }
        out += "\n";
    }
    return out;
}

std::string runs_dump(const std::vector<Run>& runs) {
    Document d;
    Paragraph p;
    p.runs = runs;
    d.paragraphs.push_back(p);
    const std::string out = dump(d);
    // Strips the kind, the colon and the final line break, three characters in all. This relies on
    // a default Paragraph having a one-digit kind: with "_one_" the dump is 8 long, and substr(2,
    // 5) leaves the text.
    return out.substr(2, out.size() - 3);
}

Paragraph of_runs(ParagraphKind kind, std::vector<Run> runs) {
    Paragraph p;
    p.kind = kind;
    p.runs = std::move(runs);
    return p;
}

// A cue, its parenthetical and its dialogue follow each other directly, while other paragraphs are
// set apart by an empty line. The empty Body in the middle adds a line of its own, which makes
// three line breaks before "===", and the one at the end is dropped. The "credit" key isn't
// written.
TEST(ExportFountain, TitlePageAndSpeeches) {
    Document d;
    d.metadata = {{"title", "Harbour *Lights*"},
                  {"contact", "ann@example.com / 0123"},
                  {"credit", "ignored"}};
    d.paragraphs = {Paragraph::make(K::SceneHeading, "int. hall - day"),
                    Paragraph::make(K::Character, "anna"),
                    Paragraph::make(K::Parenthetical, "(softly)"),
                    Paragraph::make(K::Dialogue, "Hello."),
                    Paragraph::make(K::Action, "She goes."),
                    Paragraph::make(K::Body, ""),
                    Paragraph::make(K::SceneBreak, ""),
                    Paragraph::make(K::Body, "")};
    EXPECT_EQ(export_fountain(d),
              "Title: Harbour \\*Lights\\*\n"
              "Contact: ann@example.com\n    0123\n"
              "\n"
              "INT. HALL - DAY\n"
              "\n"
              "ANNA\n(softly)\nHello.\n"
              "\n"
              "She goes.\n"
              "\n"
              "\n"
              "\n"
              "===\n");
    Document bare;
    bare.paragraphs = {Paragraph::make(K::Action, "Only this.")};
    EXPECT_EQ(export_fountain(bare), "Only this.\n");
    // A title key with an empty value still produces a title page, and the empty line that ends
    // it, even with no script after it.
    Document title_only;
    title_only.metadata = {{"title", ""}};
    EXPECT_EQ(export_fountain(title_only), "Title: \n\n");
}

// A line that would be read as its own kind is written plain; otherwise a mark forces it. "the
// hall" needs the dot, "1984" has no letters and needs "@" to be a cue, and "BANG!" needs "!" to
// stay action. "123" can't pass for a cue, so it goes unmarked.
TEST(ExportFountain, LineFormsByKind) {
    // Asterisks, underscores and backslashes are escaped in action but not in "#" lines. A double
    // bracket is broken by a backslash between its two halves, so it can't open a note.
    const struct {
        ParagraphKind kind;
        std::string_view text;
        std::string_view line;
    } cases[] = {
        {K::SceneHeading, "int. hall", "INT. HALL"},
        {K::SceneHeading, "the hall", ".THE HALL"},
        {K::SceneHeading, "ext hall", "EXT HALL"},
        {K::Character, "anna", "ANNA"},
        {K::Character, "1984", "@1984"},
        {K::Transition, "cut to: ", "CUT TO: "},
        {K::Transition, "fade out", "> FADE OUT"},
        {K::Part, "Act *one*", "# Act *one*"},
        {K::Chapter, "Two", "# Two"},
        {K::Action, "A plain sentence.", "A plain sentence."},
        {K::Action, "BANG!", "!BANG!"},
        {K::Action, "INT. is what it says", "!INT. is what it says"},
        {K::Action, "  # not a heading", "!  # not a heading"},
        {K::Action, "@home", "!@home"},
        {K::Action, "~ la", "!~ la"},
        {K::Action, "123", "123"},
        {K::Body, "=sum", "!=sum"},
        {K::Dialogue, "LOUD", "LOUD"},
        {K::Action, "a\\b *c* _d_ [[e]]", "a\\\\b \\*c\\* \\_d\\_ [\\[e]]"},
    };
    for (const auto& c : cases) {
        Document d;
        d.paragraphs = {Paragraph::make(c.kind, c.text)};
        EXPECT_EQ(export_fountain(d), std::string(c.line) + "\n") << c.text;
    }
}

TEST(ExportFountain, SceneNumbersAfterEmphasis) {
    Document d;
    d.metadata["scenenumbers"] = "on";
    d.paragraphs = {of_runs(K::SceneHeading, {{"int. hall", false, true, false}}),
                    Paragraph::make(K::SceneHeading, " "),
                    Paragraph::make(K::SceneHeading, "EXT. YARD")};
    // The number goes outside the emphasis marks. The blank heading becomes a forced ". " with no
    // number and isn't counted, so "EXT. YARD" is 2.
    EXPECT_EQ(export_fountain(d), "_INT. HALL_ #1#\n\n. \n\nEXT. YARD #2#\n");
}

// Italic normally uses underscores, but beside a letter it uses asterisks, since underscores
// inside a word aren't read as marks. Underline is written with the same marks as italic. Spaces
// at the edges of a run move outside the marks, so " word " still gives "a _word_ b".
TEST(ExportFountain, EmphasisMarks) {
    const struct {
        std::vector<qw::Run> runs;
        std::string_view line;
    } cases[] = {
        {{{"un", false, false, false},
          {"bel", false, true, false},
          {"ievable", false, false, false}},
         "un*bel*ievable"},
        {{{"a ", false, false, false}, {"word", false, true, false}, {" b", false, false, false}},
         "a _word_ b"},
        {{{"a", false, false, false}, {" word ", false, true, false}, {"b", false, false, false}},
         "a _word_ b"},
        {{{"bold", true, false, false},
          {" and ", false, false, false},
          {"both", true, true, false}},
         "**bold** and **_both_**"},
        {{{"under", false, false, true}, {"line", false, false, false}}, "*under*line"},
        {{{"  ", true, true, false}, {"x*y", true, false, false}}, "  **x\\*y**"},
    };
    for (const auto& c : cases) EXPECT_EQ(runs_to_fountain(c.runs, false), c.line) << c.line;
    // The flag asks for capitals. The sharp s becomes two letters, so the text can grow in length.
    EXPECT_EQ(runs_to_fountain({{"straße", false, true, false}}, true), "_STRASSE_");
}

// Two scene headings in capitals, each at the start or after an empty line, are enough. A single
// one suffices after "FADE IN:", in either case, or after a title page. The indented "Author" only
// continues the title's value, and "Random" isn't a known key, so neither makes a title page. The
// opening "*** START OF" rules a text out despite its three headings.
TEST(LooksLikeScreenplay, HeadingsFadeInAndTitlePages) {
    const struct {
        std::string_view text;
        bool screenplay;
    } cases[] = {
        {"INT. HALL - DAY\n\nAnna sits.\n\nINT. KITCHEN - DAY\n", true},
        {"INT. HALL - DAY\n\nAnna sits.\n", false},
        {"FADE IN:\n\nINT. HALL - DAY\n\nAnna sits.\n", true},
        {"Fade In:\r\n\r\nEXT.YARD\r\n", false},  // no blank after the prefix
        {"fade in:\r\n\r\nEXT. YARD - DAY\r\n", true},
        {"Title: X\nAuthor: Y\n\nINT. HALL - DAY\n", true},
        {"Title: X\n  Author: Y\n\nINT. HALL - DAY\n", false},
        {"Title: X\nRandom: Y\n\nINT. HALL - DAY\n", false},
        {"INT. Hall - day\n\nINT. KITCHEN - DAY\n", false},
        {"INT. HALL\nINT. KITCHEN\n", false},  // the second follows no empty line
        {"I/E CAR - MOVING\n\nEST. TOWN\n", true},
        {"*** START OF THE BOOK\n\nINT. HALL\n\nINT. KITCHEN\n\nINT. YARD\n", false},
    };
    for (const auto& c : cases) EXPECT_EQ(looks_like_screenplay(c.text), c.screenplay) << c.text;
    // "INT. " and 115 letters make 120 characters, which is too long for a heading. Cut to 119 it
    // counts, and with the second heading the text passes.
    std::string long_heading = "INT. " + std::string(115, 'A');
    EXPECT_FALSE(looks_like_screenplay(long_heading + "\n\nINT. B\n"));
    EXPECT_TRUE(looks_like_screenplay(long_heading.substr(0, 119) + "\n\nINT. B\n"));
}

// Single asterisks and underscores both mean italic here. Marks with spaces on both sides,
// unclosed marks and underscores inside a word stay as text, and a backslash before an ordinary
// letter is kept.
TEST(FountainToRuns, MarksAndEscapes) {
    // In "*a **b* c**" the pairs cross, so the double marks stay literal and only the italic
    // applies. In "****x****" the text "*x" becomes bold and italic and one asterisk is left over,
    // which the dump shows as "*_*x_**".
    const struct {
        std::string_view text;
        std::string_view runs;
    } cases[] = {
        {"*one*", "_one_"},
        {"**two**", "*two*"},
        {"***three***", "*_three_*"},
        {"_under_", "_under_"},
        {"snake_case_name", "snake_case_name"},
        {"\\*not\\*", "*not*"},
        {"a * b * c", "a * b * c"},
        {"a \\\\ b \\x [\\[n]]", "a \\ b \\x [[n]]"},
        {"*open only", "*open only"},
        {"**bold *both* bold**", "*bold **_both_** bold*"},
        {"*a **b* c**", "_a **b_ c**"},
        {"****x****", "*_*x_**"},
        // Each mark keeps its own state: italic while either is open.
        {"_*x*_", "_x_"},
        {"*_x_*", "_x_"},
        {"_a *b* c_", "_a b c_"},
        {"*a _b_ c*", "_a b c_"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(runs_dump(fountain_to_runs(c.text)), c.runs) << c.text;
    EXPECT_EQ(fountain_plain_text("  **Big** _day_  "), "Big day");
}

// Each passage is cut from the text and filed under the last scene heading before it, or under ""
// when there is none. An empty passage is cut without a record, and an unclosed one stays in the
// text.
TEST(TakePassages, ScenesAndUnclosedMarks) {
    std::vector<ImportExtra> extras;
    const std::string rest = take_passages(
        "[[ top ]]\n\n..NOT A HEADING\n\n.FORCED #3#\n\nText [[ one ]] more [[   ]]\n\n"
        "INT. HALL\nINT. NOT FIRST [[two]]\n\n[[ open",
        "[[", "]]", "note", extras);
    EXPECT_EQ(rest,
              "\n\n..NOT A HEADING\n\n.FORCED #3#\n\nText  more \n\nINT. HALL\nINT. NOT FIRST "
              "\n\n[[ open");
    // The fields are scene, text and label. The forced heading loses its dot but keeps "#3#".
    // "INT. NOT FIRST" follows no empty line and so isn't a heading, which leaves "two" under
    // "INT. HALL".
    const std::vector<ImportExtra> expected = {
        {"", "top", "note"}, {"FORCED #3#", "one", "note"}, {"INT. HALL", "two", "note"}};
    EXPECT_EQ(extras, expected);
}

// Continued lines are joined with a space in the title and with " / " in the contact, where even
// the unindented "notes" counts as a continuation. "Draft date" is stored as "draft", and a preset
// named in the file wins over the default.
TEST(ImportFountain, TitlePage) {
    const ImportedFile f = import_fountain(
        "Title: The *Long*\n   Road\nCredit: by\nAuthor: Ann\nDraft date: May\nPreset: poetry\n"
        "Contact:\n\tAnn Smith\n  ann@example.com\n\t0123\nnotes\n\nINT. HALL\n");
    const Metadata expected = {
        {"title", "The Long Road"}, {"credit", "by"},
        {"author", "Ann"},          {"draft", "May"},
        {"preset", "poetry"},       {"contact", "Ann Smith / ann@example.com / 0123 / notes"}};
    EXPECT_EQ(f.document.metadata, expected);
    EXPECT_EQ(dump(f.document), "6:INT. HALL\n");
    // Without a title-page key on the first line the whole text is the script.
    const ImportedFile g = import_fountain("Scene: one\nAuthor: two\n\nINT. HALL\n");
    EXPECT_EQ(g.document.metadata, (Metadata{{"preset", "bbc-screenplay"}}));
    EXPECT_EQ(dump(g.document), "7:Scene: one\n7:Author: two\n6:INT. HALL\n");
    EXPECT_EQ(import_fountain("Title: Only").document.paragraphs.size(), 0u);
}

TEST(ImportFountain, TitlePageAfterBlankLinesAndNotes) {
    // A note on its own line leaves an empty line once it is cut, so the title page has to be
    // looked for past such lines.
    for (std::string_view before : {"\n", "\n\n", "  \n", "[[a note]]\n", "[[a note]]\n\n"}) {
        const std::string text = std::string(before) + "Title: X\nAuthor: Y\n\nINT. HALL\n";
        const ImportedFile f = import_fountain(text);
        EXPECT_EQ(f.document.metadata,
                  (Metadata{{"title", "X"}, {"author", "Y"}, {"preset", "bbc-screenplay"}}))
            << text;
        EXPECT_EQ(dump(f.document), "6:INT. HALL\n") << text;
    }
    // Keys after some other line are the script, as before.
    EXPECT_EQ(dump(import_fountain("\nHello\nTitle: X\n").document), "7:Hello\n7:Title: X\n");
}

// The first line decides how a block is read. A "#" heading drops the rest of its block, and so
// does "===". A cue needs a line below it, so "@McCLANE" before an empty line is action and keeps
// its "@", as "SHOUT" is action too. The block with the unclosed note gives no paragraph.
TEST(ImportFountain, BlocksByTheirFirstLine) {
    const ImportedFile f = import_fountain(
        ".the hall\n\n..not forced\n\n# Act *One*\nignored\n\nINT. HALL - DAY #12#\n\n"
        "ANNA ^\n(soft)\nHi *there*.\n\n@McCLANE\n\nYes.\n\n@McCLANE\nYes.\n\n"
        "CUT TO:\n\n> fade out\n\n> centred <\n\n>>>far<<<\n\n"
        "!FORCED\n!  also\n\nLine one\n  ~Lyric\n\n   \n  line after blank\n\n"
        "[[unclosed\n\n===\nlost\n\nSHOUT\n\nTO:\n");
    EXPECT_EQ(dump(f.document),
              "6:the hall\n7:..not forced\n2:Act *One*\n6:INT. HALL - DAY\n"
              "8:ANNA\n9:(soft)\n10:Hi _there_.\n"
              "7:@McCLANE\n7:Yes.\n8:McCLANE\n10:Yes.\n"
              "11:CUT TO:\n11:fade out\n7:centred\n7:far\n"
              "7:FORCED\n7:also\n7:Line one\n7:Lyric\n7:line after blank\n3:\n7:SHOUT\n11:TO:\n");
    // The "#12#" is removed from the heading and turns this setting on.
    EXPECT_EQ(f.document.metadata.at("scenenumbers"), "on");
    EXPECT_EQ(f.document.metadata.at("preset"), "bbc-screenplay");
    // A speech keeps its empty lines as empty dialogue.
    EXPECT_EQ(dump(import_fountain("TOM\n   \nGo.").document), "8:TOM\n10:\n10:Go.\n");
}

// The test for capitals leaves out what stands in parentheses, and a closing "^" is dropped.
// "(beat)" has no name outside its parentheses, so it can't be a cue.
TEST(ImportFountain, CueNamesInCapitalsWhateverTheirExtension) {
    const struct {
        std::string_view script;
        std::string_view paragraphs;
    } cases[] = {
        {"TOM (cont'd)\nStill here.\n", "8:TOM (cont'd)\n10:Still here.\n"},
        {"MARY (on the phone)\n(quietly)\nYes.\n", "8:MARY (on the phone)\n9:(quietly)\n10:Yes.\n"},
        {"DR. O'NEIL (V.O.) ^\nNo.\n", "8:DR. O'NEIL (V.O.)\n10:No.\n"},
        // Lower case in the name itself is action unless the cue is forced.
        {"Tom (cont'd)\nStill here.\n", "7:Tom (cont'd)\n7:Still here.\n"},
        {"@Tom (cont'd)\nStill here.\n", "8:Tom (cont'd)\n10:Still here.\n"},
        {"(beat)\nNo name.\n", "7:(beat)\n7:No name.\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dump(import_fountain(c.script).document), c.paragraphs) << c.script;
    }
}

TEST(ExportFountain, EmptyDialogueKeepsTheSpeechTogether) {
    Document d;
    d.paragraphs = {Paragraph::make(K::Character, "RUTH"),
                    Paragraph::make(K::Dialogue, "I kept it."), Paragraph::make(K::Dialogue, ""),
                    Paragraph::make(K::Dialogue, "All of it."),
                    Paragraph::make(K::Action, "She goes.")};
    const std::string text = export_fountain(d);
    // The empty dialogue is written as two spaces. A truly empty line would end the speech, and
    // "All of it." would come back as action.
    EXPECT_EQ(text, "RUTH\nI kept it.\n  \nAll of it.\n\nShe goes.\n");
    EXPECT_EQ(dump(import_fountain(text).document),
              "8:RUTH\n10:I kept it.\n10:\n10:All of it.\n7:She goes.\n");
}

// Beside a scene heading a line of blanks counts as an empty one. Otherwise "FADE IN:" would have
// a line below it and the heading would be buried in its block. "..not a heading" isn't a heading,
// so there the blanks stay as empty dialogue.
TEST(ImportFountain, LinesOfWhiteSpaceAroundSceneHeadingsAndCentredText) {
    const struct {
        std::string_view script;
        std::string_view paragraphs;
    } cases[] = {
        // A line of blanks or a tab between a scene heading and its neighbours ends a block.
        {"FADE IN:\n \nINT. ATTIC - NIGHT\n\nDust everywhere.\n",
         "7:FADE IN:\n6:INT. ATTIC - NIGHT\n7:Dust everywhere.\n"},
        {"EXT. GARDEN - DAY\n\t\nRain.\n", "6:EXT. GARDEN - DAY\n7:Rain.\n"},
        {"Dust everywhere.\n \nINT. CELLAR - NIGHT\n",
         "7:Dust everywhere.\n6:INT. CELLAR - NIGHT\n"},
        {"CUT TO:\n \n.the cellar\n", "11:CUT TO:\n6:the cellar\n"},
        {"FADE IN:\n \n\t\nINT. ATTIC - NIGHT\n", "7:FADE IN:\n6:INT. ATTIC - NIGHT\n"},
        {"Dust.\n\n \nINT. ATTIC - NIGHT\n", "7:Dust.\n6:INT. ATTIC - NIGHT\n"},
        // Anywhere else it stays inside its block.
        {"RUTH\n   \nI kept it.\n  \nAll of it.\n",
         "8:RUTH\n10:\n10:I kept it.\n10:\n10:All of it.\n"},
        {"RUTH\n \n..not a heading\n", "8:RUTH\n10:\n10:..not a heading\n"},
        // Centred text of any number of lines; a line without the marks is action.
        {"> PART TWO <\n> THE WINTER <\n", "7:PART TWO\n7:THE WINTER\n"},
        {"> PART TWO <\nSnow falls.\n", "7:PART TWO\n7:Snow falls.\n"},
        {"> FIN <\n", "7:FIN\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dump(import_fountain(c.script).document), c.paragraphs) << c.script;
    }
}

TEST(ImportFountain, ExtrasInTheirOrder) {
    const ImportedFile f = import_fountain(
        "= Before any scene.\n\nINT. HALL\n\n= Hall synopsis\n=\n= second\n\n"
        "Text [[a note]] goes /* cut\nthis */ on.\n\n.YARD\n\n[[ ]]\n\n/* yard cut */\n");
    EXPECT_EQ(dump(f.document), "6:INT. HALL\n7:Text  goes  on.\n6:YARD\n");
    // Extras are grouped by label, cut passages first, then notes, then synopses, and keep the
    // order of the text within each group. The bare "=" and the empty note leave no record.
    const std::vector<ImportExtra> expected = {{"INT. HALL", "cut\nthis", "cut passage"},
                                               {"YARD", "yard cut", "cut passage"},
                                               {"INT. HALL", "a note", "note"},
                                               {"", "Before any scene.", "synopsis"},
                                               {"INT. HALL", "Hall synopsis", "synopsis"},
                                               {"INT. HALL", "second", "synopsis"}};
    EXPECT_EQ(f.extras, expected);
}

// Not everything comes back as it went in: Part returns as Chapter, Epigraph and Salutation as
// action, and the underlined "door" as italic. Headings, cues and transitions return in capitals.
TEST(ImportFountain, ReadsBackTheWriter) {
    Document d;
    d.metadata = {{"title", "Harbour"}, {"author", "Ann"}, {"scenenumbers", "on"}};
    d.paragraphs = {Paragraph::make(K::Part, "Part One"),
                    Paragraph::make(K::Chapter, "Act One"),
                    Paragraph::make(K::SceneHeading, "INT. HALL - DAY"),
                    Paragraph::make(K::SceneHeading, "the yard"),
                    of_runs(K::Action, {{"She ", false, false, false},
                                        {"runs", true, false, false},
                                        {" to the ", false, false, false},
                                        {"door", false, false, true},
                                        {".", false, false, false}}),
                    Paragraph::make(K::Action, "BANG."),
                    Paragraph::make(K::Action, "> not a transition"),
                    Paragraph::make(K::Character, "anna"),
                    Paragraph::make(K::Parenthetical, "(low)"),
                    Paragraph::make(K::Dialogue, "Price: 5 * 2_000 \\ [[ok]]"),
                    Paragraph::make(K::Character, "2"),
                    Paragraph::make(K::Dialogue, "Two."),
                    Paragraph::make(K::Transition, "cut to:"),
                    Paragraph::make(K::Transition, "fade out"),
                    Paragraph::make(K::SceneBreak, ""),
                    Paragraph::make(K::Epigraph, "Said once."),
                    Paragraph::make(K::Salutation, "Dear Anna,")};
    const ImportedFile back = import_fountain(export_fountain(d));
    EXPECT_EQ(dump(back.document),
              "2:Part One\n2:Act One\n6:INT. HALL - DAY\n6:THE YARD\n"
              "7:She *runs* to the _door_.\n7:BANG.\n7:> not a transition\n"
              "8:ANNA\n9:(low)\n10:Price: 5 * 2_000 \\ [[ok]]\n8:2\n10:Two.\n"
              "11:CUT TO:\n11:FADE OUT\n3:\n7:Said once.\n7:Dear Anna,\n");
    EXPECT_EQ(back.document.metadata, (Metadata{{"title", "Harbour"},
                                                {"author", "Ann"},
                                                {"scenenumbers", "on"},
                                                {"preset", "bbc-screenplay"}}));
    // The "[[ok]]" in the dialogue was escaped by the writer, so it must return as text and not as
    // a note.
    EXPECT_TRUE(back.extras.empty());
}

// Kind and lower-cased words of every paragraph, one a line.
std::string kinds_and_words(const Document& d) {
    // Leaves out case, spacing and emphasis, so that documents can be compared after the writer
    // has put some of their lines in capitals.
    std::string out;
    for (const auto& p : d.paragraphs) {
        out += std::to_string(static_cast<int>(p.kind)) + ":";
        const std::string lower = uni::to_lower(p.text());
        for (std::string_view w : uni::split_white_space(lower)) {
            out += " ";
            out += w;
        }
        out += "\n";
    }
    return out;
}

TEST(ImportFountain, FileOfTheWholeSyntax) {
    const std::string text = read_file(QW_CONVERT_TEST_DATA "/full-syntax.fountain");
    EXPECT_TRUE(looks_like_screenplay(text));
    const ImportedFile f = import_fountain(text);
    EXPECT_EQ(f.document.metadata,
              (Metadata{{"title", "The Lighthouse Keeper"},
                        {"credit", "Written by"},
                        {"author", "Ann Smith"},
                        {"source", "a story by Tom Jones"},
                        {"draft", "2 May 2025"},
                        {"contact", "Ann Smith / ann@example.com / 01234 567890"},
                        {"notes", "every piece of the markup"},
                        {"scenenumbers", "on"},
                        {"preset", "bbc-screenplay"}}));
    EXPECT_EQ(dump(f.document),
              "2:Act One\n2:The storm\n7:FADE IN:\n6:EXT. LIGHTHOUSE - NIGHT\n"
              "7:Waves break on the rocks. _Rain_ lashes the *lamp room*, and the *_great lamp_* "
              "turns. Nobody _ever_ comes here.\n"
              "6:INT. LAMP ROOM - CONTINUOUS\n7:ANNA (60s) climbs the last step.\n"
              "8:ANNA\n9:(out of breath)\n10:Still turning. Good girl.\n"
              "8:McCLANE\n10:Who's there?\n8:ANNA\n10:Only me.\n8:TOM\n10:Only me!\n"
              "7:Oh the lamp, the lamp,\n7:she turns all night.\n7:THE END OF THE STORM\n"
              "11:CUT TO:\n6:FLASHBACK - THE KEEPER'S COTTAGE\n7:SHE WAITS.\n"
              "7:Price *per* night: five pounds.\n11:FADE OUT.\n3:\n"
              "6:i/e. harbour wall - dawn\n7:The sea is calm.\n");
    // The scene names here keep "#1#", although the heading's paragraph has lost it.
    const std::vector<ImportExtra> extras = {
        {"EXT. LIGHTHOUSE - NIGHT #1#", "A cut passage\nabout the gulls.", "cut passage"},
        {"EXT. LIGHTHOUSE - NIGHT #1#", "The lamp should turn slowly.", "note"},
        {"", "The keeper alone in the storm.", "synopsis"},
        {"FLASHBACK - THE KEEPER'S COTTAGE", "Anna as a child.", "synopsis"}};
    EXPECT_EQ(f.extras, extras);

    // The second pass compares kinds and words only, because "i/e. harbour wall - dawn" and
    // "McCLANE" come back in capitals.
    const ImportedFile again = import_fountain(export_fountain(f.document));
    EXPECT_EQ(kinds_and_words(again.document), kinds_and_words(f.document));
    Metadata kept = f.document.metadata;
    // The writer leaves these keys out, so they can't survive the round trip. The preset stays in
    // the expectation because the importer sets it again.
    for (const char* key : {"credit", "source", "notes"}) kept.erase(key);
    EXPECT_EQ(again.document.metadata, kept);
}

}  // namespace
}  // namespace qw
