/*
 * These tests pin down both directions of the Final Draft conversion: export_fdx turns a Document
 * and a Preset into XML text, and import_fdx turns such text back into a Document or an error. The
 * export tests compare whole strings, so attribute order, line breaks and escapes all count. The
 * import tests wrap small fragments in a script frame and compare a compact dump of kinds and
 * runs, plus the metadata. The last test joins the two by reading back what the writer wrote. No
 * state is shared between tests; the helpers at the top only build input or reduce output to
 * something short.
 */
#include "qw/fdx.hpp"

#include <gtest/gtest.h>

#include <string>

#include "qw/preset.hpp"

namespace qw {
namespace {

using K = ParagraphKind;

// The lookup is dereferenced with no check, so the name must be one that by_name knows. The
// importer puts the same name under "preset" in the metadata, so a renamed preset has to change in
// those expectations too.
const Preset& screenplay() {
    return *Preset::by_name("bbc-screenplay");
}

// Builds a paragraph of a single run with its flags set by hand, since Paragraph::make is given
// only a kind and a text. The flags follow the order of Run: bold, italic, underline.
Paragraph styled(ParagraphKind kind, std::string text, bool bold, bool italic, bool underline) {
    Paragraph p;
    p.kind = kind;
    p.runs.push_back(Run{std::move(text), bold, italic, underline});
    return p;
}

// The lines of the content, between "<Content>\n" and "</Content>\n".
std::string content_of(const std::string& fdx) {
    // The 10 is the length of "<Content>\n", nine characters and the line break. The first match
    // is taken, and export_fdx writes the script's content before the title page's, so a title
    // page doesn't get in the way. The tag must be present, as a failed find isn't caught.
    const std::size_t start = fdx.find("<Content>\n") + 10;
    return fdx.substr(start, fdx.find("</Content>\n") - start);
}

// "Kind:text" per paragraph, bold runs in asterisks and italic ones in underscores.
std::string dump(const Document& d) {
    std::string out;
    for (const auto& p : d.paragraphs) {
        // The kind is printed as its enum value, so the expected strings depend on the order of
        // ParagraphKind: 2 is Chapter, 6 SceneHeading, 7 Action, 8 Character, 9 Parenthetical, 10
        // Dialogue and 11 Transition. Inserting a kind before these shifts the numbers in the
        // expectations.
        out += std::to_string(static_cast<int>(p.kind)) + ":";
        for (const auto& r : p.runs) {
            std::string t = r.text;
            // Italic is wrapped first and bold around it, so a run with both reads "*_x_*". The
            // underline flag isn't printed, so a dump can't tell whether a run is underlined.
            if (r.italic) t = "_" + t + "_";
            if (r.bold) t = "*" + t + "*";
            out += t;
        }
        out += "\n";
    }
    return out;
}

// Wraps a fragment in the smallest frame the import tests need. The fragment goes in as it stands,
// so it must carry its own escapes.
std::string script(std::string_view content) {
    return "<?xml version=\"1.0\"?>\n<FinalDraft Version=\"5\">\n<Content>\n" +
           std::string(content) + "</Content>\n</FinalDraft>\n";
}

// With nothing to write, the output is only the frame: an empty Content, the page layout and one
// settings block for each element type. There is no TitlePage element, because the metadata is
// empty.
TEST(ExportFdx, EmptyDocumentGivesTheFixedFrame) {
    // The page is A4 in inches, and the right indent of 7.27 is its width of 8.27 less 1. Capitals
    // for headings, characters and transitions appear here as a font style, while the paragraphs
    // themselves are also written in capitals.
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
        "<FinalDraft DocumentType=\"Script\" Template=\"No\" Version=\"5\">\n"
        "<Content>\n"
        "</Content>\n"
        "<PageLayout BottomMargin=\"72\" FooterMargin=\"36\" HeaderMargin=\"36\" "
        "TopMargin=\"72\">\n"
        "<PageSize Height=\"11.69\" Width=\"8.27\"/>\n"
        "</PageLayout>\n"
        "<ElementSettings Type=\"General\"/>\n"
        "<ElementSettings Type=\"Scene Heading\">\n"
        "<FontSpec Font=\"Courier Prime\" Size=\"12\" Style=\"AllCaps\"/>\n"
        "<ParagraphSpec Alignment=\"Left\" FirstIndent=\"0.00\" Leading=\"Regular\" "
        "LeftIndent=\"1.50\" RightIndent=\"7.27\" SpaceBefore=\"24\" Spacing=\"1\" "
        "StartsNewPage=\"No\"/>\n"
        "</ElementSettings>\n"
        "<ElementSettings Type=\"Action\">\n"
        "<FontSpec Font=\"Courier Prime\" Size=\"12\" Style=\"\"/>\n"
        "<ParagraphSpec Alignment=\"Left\" FirstIndent=\"0.00\" Leading=\"Regular\" "
        "LeftIndent=\"1.50\" RightIndent=\"7.27\" SpaceBefore=\"12\" Spacing=\"1\" "
        "StartsNewPage=\"No\"/>\n"
        "</ElementSettings>\n"
        "<ElementSettings Type=\"Character\">\n"
        "<FontSpec Font=\"Courier Prime\" Size=\"12\" Style=\"AllCaps\"/>\n"
        "<ParagraphSpec Alignment=\"Left\" FirstIndent=\"0.00\" Leading=\"Regular\" "
        "LeftIndent=\"3.70\" RightIndent=\"6.70\" SpaceBefore=\"12\" Spacing=\"1\" "
        "StartsNewPage=\"No\"/>\n"
        "</ElementSettings>\n"
        "<ElementSettings Type=\"Parenthetical\">\n"
        "<FontSpec Font=\"Courier Prime\" Size=\"12\" Style=\"\"/>\n"
        "<ParagraphSpec Alignment=\"Left\" FirstIndent=\"0.00\" Leading=\"Regular\" "
        "LeftIndent=\"3.10\" RightIndent=\"5.10\" SpaceBefore=\"0\" Spacing=\"1\" "
        "StartsNewPage=\"No\"/>\n"
        "</ElementSettings>\n"
        "<ElementSettings Type=\"Dialogue\">\n"
        "<FontSpec Font=\"Courier Prime\" Size=\"12\" Style=\"\"/>\n"
        "<ParagraphSpec Alignment=\"Left\" FirstIndent=\"0.00\" Leading=\"Regular\" "
        "LeftIndent=\"2.50\" RightIndent=\"6.00\" SpaceBefore=\"0\" Spacing=\"1\" "
        "StartsNewPage=\"No\"/>\n"
        "</ElementSettings>\n"
        "<ElementSettings Type=\"Transition\">\n"
        "<FontSpec Font=\"Courier Prime\" Size=\"12\" Style=\"AllCaps\"/>\n"
        "<ParagraphSpec Alignment=\"Right\" FirstIndent=\"0.00\" Leading=\"Regular\" "
        "LeftIndent=\"1.50\" RightIndent=\"7.27\" SpaceBefore=\"12\" Spacing=\"1\" "
        "StartsNewPage=\"No\"/>\n"
        "</ElementSettings>\n"
        "</FinalDraft>\n";
    EXPECT_EQ(export_fdx(Document{}, screenplay()), expected);
    // Empty paragraphs at the end of a document are dropped, and here both are at the end, so the
    // result must equal that of a document with no paragraphs.
    Document empties;
    empties.paragraphs = {Paragraph::make(K::Action, ""), Paragraph::make(K::Body, "")};
    EXPECT_EQ(export_fdx(empties, screenplay()), expected);
}

// Covers the mapping from kinds to type names: Chapter becomes "New Act", while Body and Epigraph,
// which have no type of their own, become "Action". Scene headings, characters, transitions and
// acts are put in capitals; dialogue and parentheticals keep their case.
TEST(ExportFdx, ParagraphsTypesCaseAndTrailingEmpties) {
    Document d;
    d.paragraphs = {
        Paragraph::make(K::Chapter, "act one"),
        Paragraph::make(K::SceneHeading, "int. kitchen - day"),
        Paragraph::make(K::Body, ""),
        Paragraph::make(K::Character, "anna"),
        Paragraph::make(K::Parenthetical, "(quietly)"),
        Paragraph::make(K::Dialogue, "Tom & \"Jo\" <here>\ta\nb"),
        Paragraph::make(K::Transition, "cut to:"),
        Paragraph::make(K::Epigraph, "words"),
        Paragraph::make(K::Body, ""),
        Paragraph::make(K::SceneBreak, ""),
        Paragraph::make(K::Body, ""),
    };
    // The empty Body between heading and character survives as a Paragraph with no Text inside,
    // while the three empty paragraphs at the end leave just one such line. In the dialogue the
    // markup characters and quotes are escaped, but the tab and line break go out raw.
    EXPECT_EQ(content_of(export_fdx(d, screenplay())),
              "<Paragraph Type=\"New Act\"><Text>ACT ONE</Text></Paragraph>\n"
              "<Paragraph Type=\"Scene Heading\"><Text>INT. KITCHEN - DAY</Text></Paragraph>\n"
              "<Paragraph Type=\"Action\"></Paragraph>\n"
              "<Paragraph Type=\"Character\"><Text>ANNA</Text></Paragraph>\n"
              "<Paragraph Type=\"Parenthetical\"><Text>(quietly)</Text></Paragraph>\n"
              "<Paragraph Type=\"Dialogue\"><Text>Tom &amp; &quot;Jo&quot; "
              "&lt;here&gt;\ta\nb</Text></Paragraph>\n"
              "<Paragraph Type=\"Transition\"><Text>CUT TO:</Text></Paragraph>\n"
              "<Paragraph Type=\"Action\"><Text>words</Text></Paragraph>\n"
              "<Paragraph Type=\"Action\"></Paragraph>\n");
}

// The blank heading in the middle gets no Number and doesn't advance the count, so "EXT. B" is 2
// and not 3. Its two spaces are still written as text.
TEST(ExportFdx, SceneNumbersOnlyForNonEmptyHeadingsAndOnlyUnderOn) {
    Document d;
    d.paragraphs = {Paragraph::make(K::SceneHeading, "INT. A"),
                    Paragraph::make(K::SceneHeading, "  "),
                    Paragraph::make(K::SceneHeading, "EXT. B")};
    d.metadata["scenenumbers"] = "on";
    EXPECT_EQ(content_of(export_fdx(d, screenplay())),
              "<Paragraph Number=\"1\" Type=\"Scene Heading\"><Text>INT. A</Text></Paragraph>\n"
              "<Paragraph Type=\"Scene Heading\"><Text>  </Text></Paragraph>\n"
              "<Paragraph Number=\"2\" Type=\"Scene Heading\"><Text>EXT. B</Text></Paragraph>\n");
    // Only the exact value "on" switches numbering on in these checks; "yes" counts as off, so no
    // Number attribute may appear.
    d.metadata["scenenumbers"] = "yes";
    EXPECT_EQ(content_of(export_fdx(d, screenplay())).find("Number"), std::string::npos);
}

// The preset decides how italic is written. The four runs cover bold with italic, italic with
// underline, all three flags, and underline alone, so that a style named twice or in the wrong
// order would show.
TEST(ExportFdx, RunStylesUnderScreenplayAndNovelPresets) {
    Document d;
    d.paragraphs = {Paragraph{}};
    d.paragraphs[0].kind = K::Action;
    d.paragraphs[0].runs = {qw::Run{"a", true, true, false}, qw::Run{"b", false, true, true},
                            qw::Run{"c", true, true, true}, qw::Run{"d", false, false, true}};
    // Under the screenplay preset italic becomes underline. Run b, italic and underlined, must
    // therefore give "Underline" once, and a and c end up with the same style. Neighbours with
    // equal styles still stay separate Text elements.
    EXPECT_EQ(content_of(export_fdx(d, screenplay())),
              "<Paragraph Type=\"Action\"><Text Style=\"Bold+Underline\">a</Text>"
              "<Text Style=\"Underline\">b</Text><Text Style=\"Bold+Underline\">c</Text>"
              "<Text Style=\"Underline\">d</Text></Paragraph>\n");
    // This preset keeps italic as it is, so the same runs give different styles, joined in the
    // fixed order Bold, Italic, Underline.
    EXPECT_EQ(content_of(export_fdx(d, *Preset::by_name("demy"))),
              "<Paragraph Type=\"Action\"><Text Style=\"Bold+Italic\">a</Text>"
              "<Text Style=\"Italic+Underline\">b</Text><Text "
              "Style=\"Bold+Italic+Underline\">c</Text><Text Style=\"Underline\">d</Text>"
              "</Paragraph>\n");
}

// The title page follows the script's Content and comes before PageLayout. Its order is title,
// "by" and author, draft, then the contact lines aligned left. The title keeps its case and its
// trailing space and gets its capitals from the AllCaps style, which lets the reader recover the
// original spelling.
TEST(ExportFdx, TitlePageFromMetadata) {
    Document d;
    d.metadata = {{"title", "Rock & Roll "},
                  {"author", "Ann Smith"},
                  {"draft", "First"},
                  {"contact", "ann@example.com / 01234 / "}};
    const std::string fdx = export_fdx(d, screenplay());
    // An empty line on the title page holds an empty Text element, unlike an empty paragraph of
    // the script, which has none. One such line stands before "by" and one before the draft, and
    // twelve push the contact down.
    std::string centred_empty = "<Paragraph Alignment=\"Center\"><Text></Text></Paragraph>\n";
    std::string twelve;
    for (int i = 0; i < 12; ++i) twelve += centred_empty;
    const std::string expected =
        "</Content>\n<TitlePage>\n<Content>\n"
        "<Paragraph Alignment=\"Center\"><Text Style=\"AllCaps\">Rock &amp; Roll "
        "</Text></Paragraph>\n" +
        centred_empty + "<Paragraph Alignment=\"Center\"><Text>by</Text></Paragraph>\n" +
        "<Paragraph Alignment=\"Center\"><Text>Ann Smith</Text></Paragraph>\n" + centred_empty +
        "<Paragraph Alignment=\"Center\"><Text>First</Text></Paragraph>\n" + twelve +
        "<Paragraph Alignment=\"Left\"><Text>ann@example.com</Text></Paragraph>\n"
        "<Paragraph Alignment=\"Left\"><Text>01234</Text></Paragraph>\n"
        "<Paragraph Alignment=\"Left\"><Text></Text></Paragraph>\n"
        "</Content>\n</TitlePage>\n<PageLayout";
    EXPECT_NE(fdx.find(expected), std::string::npos) << fdx;

    // The contact's " / " split leaves a trailing empty piece only when the value ends in one.
    Document only_author;
    // An author without a title key isn't enough to produce a title page.
    only_author.metadata = {{"author", "Ann"}};
    EXPECT_EQ(export_fdx(only_author, screenplay()).find("TitlePage"), std::string::npos);
    Document empty_title;
    // The presence of the title key is what counts: an empty title still gives a page. The author
    // is only white space, so both "by" and the name are left out, and the page ends after the
    // title and one empty line.
    empty_title.metadata = {{"title", ""}, {"author", " "}};
    EXPECT_NE(export_fdx(empty_title, screenplay())
                  .find("<TitlePage>\n<Content>\n<Paragraph Alignment=\"Center\"><Text "
                        "Style=\"AllCaps\"></Text></Paragraph>\n" +
                        centred_empty + "</Content>\n</TitlePage>\n"),
              std::string::npos);
}

// The text of one Text element holding `content`.
std::string text_of(std::string_view content) {
    // A refused text and a wrong number of paragraphs both come back as "(no paragraph)", which
    // matches none of the expected texts, so either shows up as an ordinary mismatch.
    const auto d =
        import_fdx(script("<Paragraph><Text>" + std::string(content) + "</Text></Paragraph>"));
    return d && d->paragraphs.size() == 1 ? d->paragraphs[0].text() : "(no paragraph)";
}

// References are decoded once, so "&amp;lt;" gives "&lt;" and not "<". Unknown names stay as
// written, and so do numbers with no digits, surrogates such as D800 and values past the end of
// Unicode such as 110000. CDATA is taken literally and comments vanish without leaving a space.
TEST(ImportFdx, TextReferencesCdataAndLineBreaks) {
    // A line break together with the blanks around it becomes one space: "one  \n\n  two" reads
    // "one two". Blanks that touch no line break are kept, as at the start of " lead\n". The raw
    // line break that the writer puts out for dialogue therefore doesn't survive a round trip.
    const struct {
        std::string_view content, text;
    } cases[] = {
        {"&amp;lt;", "&lt;"},
        {"&#233;&#xE9;&#XE9;&#+233;&#x+e9;", "ééééé"},
        {"&nbsp;", "&nbsp;"},
        {"&abcdefghij;", "&abcdefghij;"},
        {"&#x1F600;&#xD800;&#x110000;&#;&#x;", "\U0001F600&#xD800;&#x110000;&#;&#x;"},
        {"a & b; &quot;&apos;&gt;", "a & b; \"'>"},
        {"Tom &", "Tom &"},
        {"<![CDATA[&amp; <b>]]>&amp;<![CDATA[x]]>", "&amp; <b>&x"},
        {"one\n    two", "one two"},
        {"one  \n\n  two\r\nthree ", "one two three "},
        {" lead\n", " lead "},
        {"a<!-- not text -->b", "ab"},
    };
    for (const auto& c : cases) EXPECT_EQ(text_of(c.content), c.text) << c.content;
}

// Attributes have to be matched by their full name, in either kind of quotes, with white space
// around the equals sign or a line break before them. SubType is the trap: it ends in "Type", yet
// must not be taken for it. The last paragraph has only a SubType of Dialogue and so reads as
// Action, 7.
TEST(ImportFdx, AttributesAndCommentsAsXmlHasThem) {
    const auto d = import_fdx(script(
        "<Paragraph SubType=\"Character\" Type='Scene Heading'><Text Style='Bold'>INT. HALL</Text>"
        "</Paragraph>\n"
        "<Paragraph\n  Type = \"Character\"><Text>ANNA</Text></Paragraph>\n"
        "<!-- <Paragraph Type=\"Dialogue\"><Text>commented out</Text></Paragraph> -->\n"
        "<Paragraph Type=\"Dialogue\"><Text>Yes.</Text></Paragraph>\n"
        "<Paragraph SubType=\"Dialogue\"><Text>sub</Text></Paragraph>\n"));
    ASSERT_TRUE(d);
    EXPECT_EQ(dump(*d), "6:*INT. HALL*\n8:ANNA\n10:Yes.\n7:sub\n");
}

// The refusal is a returned error, and its wording is compared exactly, so changing the message
// means changing this test.
TEST(ImportFdx, RefusesTextsThatAreNoScript) {
    EXPECT_EQ(import_fdx("<?xml version=\"1.0\"?><Script/>").error(),
              "it isn't a Final Draft script, so there's nothing in it to read");
}

// Type names are matched with their case: "action" isn't known, and like "Shot", "General" or no
// Type at all it falls back to Action, the same kind the real name gives. "New Act" and "End of
// Act" both become Chapter, 2. Text styled AllCaps is put in capitals on reading, so "int. hall"
// arrives as "INT. HALL".
TEST(ImportFdx, TypesStylesAndNumbers) {
    const auto d = import_fdx(
        script("<Paragraph Number=\"12\" Type=\"Scene Heading\"><Text Style=\"AllCaps\">int. "
               "hall</Text></Paragraph>\n"
               "<Paragraph Type=\"Shot\"><Text>shot</Text></Paragraph>\n"
               "<Paragraph Type=\"General\"><Text>gen</Text></Paragraph>\n"
               "<Paragraph><Text>none</Text></Paragraph>\n"
               "<Paragraph Type=\"action\"><Text>lower</Text></Paragraph>\n"
               "<Paragraph Type=\"End of Act\"><Text>END</Text></Paragraph>\n"
               "<Paragraph Type=\"New Act\"><Text>ACT TWO</Text></Paragraph>\n"
               "<Paragraph Type=\"Character\"><Text>ANNA</Text></Paragraph>\n"
               "<Paragraph Type=\"Parenthetical\"><Text>(soft)</Text></Paragraph>\n"
               "<Paragraph Type=\"Dialogue\"><Text Style=\"Bold+Underline\">No</Text><Text></Text>"
               "<Text Style=\"Italic\">, never</Text></Paragraph>\n"
               "<Paragraph Type=\"Transition\"><Text>CUT TO:</Text></Paragraph>\n"
               "<Paragraph Type=\"Action\"></Paragraph>\n"));
    ASSERT_TRUE(d);
    // "Bold+Underline" reads back as bold and italic, the reverse of how the screenplay preset
    // writes italic. The empty Text between the two runs leaves no trace, and the empty Action at
    // the end is kept, though the writer would drop it.
    EXPECT_EQ(dump(*d),
              "6:INT. HALL\n7:shot\n7:gen\n7:none\n7:lower\n2:END\n2:ACT TWO\n8:ANNA\n9:(soft)\n"
              "10:*_No_*_, never_\n11:CUT TO:\n7:\n");
    // The file has no such setting of its own; it is derived from the Number on the scene heading.
    // The number itself, 12, doesn't show in the heading's text.
    EXPECT_EQ(d->metadata.at("scenenumbers"), "on");
    EXPECT_EQ(d->metadata.at("preset"), "bbc-screenplay");
    // An empty Number on an Action paragraph leaves the setting out altogether, and a self-closed
    // Paragraph still counts as an empty one.
    const auto plain = import_fdx(script("<Paragraph Number=\"\" Type=\"Action\"/>"));
    EXPECT_EQ(plain->metadata.count("scenenumbers"), 0u);
    EXPECT_EQ(dump(*plain), "7:\n");
}

// Notes hold paragraphs of their own, so the reader has to skip the whole note and not let the
// inner end tag close the paragraph around it. The Character paragraph that merely wraps a
// DualDialogue gives nothing itself; its four inner paragraphs come out in order. A DualDialogue
// without that wrapper is read the same way.
TEST(ImportFdx, NotesAreDroppedAndDualDialogueUnwrapped) {
    const auto d = import_fdx(
        script("<Paragraph Type=\"Action\"><Text>Before</Text><ScriptNote><Paragraph><Text>note"
               "</Text></Paragraph></ScriptNote></Paragraph>\n"
               "<ScriptNotes><ScriptNote><Paragraph><Text>gone</Text></Paragraph></ScriptNote>"
               "</ScriptNotes>\n"
               "<Paragraph Type=\"Character\">\n  <DualDialogue>\n"
               "<Paragraph Type=\"Character\"><Text>ANNA</Text></Paragraph>\n"
               "<Paragraph Type=\"Dialogue\"><Text>Yes.</Text></Paragraph>\n"
               "<Paragraph Type=\"Character\"><Text>TOM</Text></Paragraph>\n"
               "<Paragraph Type=\"Dialogue\"><Text>No.</Text></Paragraph>\n"
               "</DualDialogue>\n </Paragraph>\n"
               "<DualDialogue><Paragraph Type=\"Character\"><Text>BARE</Text></Paragraph>"
               "</DualDialogue>\n"
               "<Paragraph Type=\"Action\"><Text>After</Text></Paragraph>\n"));
    ASSERT_TRUE(d);
    EXPECT_EQ(dump(*d), "7:Before\n8:ANNA\n10:Yes.\n8:TOM\n10:No.\n8:BARE\n7:After\n");
}

// Scene properties sit inside the heading's own paragraph and can contain another Paragraph with
// the synopsis. That inner text must neither join the heading nor become a paragraph, wherever the
// properties stand.
TEST(ImportFdx, SceneSynopsesLeaveTheirHeadings) {
    constexpr std::string_view synopsis =
        "<SceneProperties Length=\"1/8\" Page=\"1\" Title=\"\"><Summary><Paragraph "
        "Alignment=\"Left\"><Text>Ruth finds the letter.</Text></Paragraph></Summary>"
        "</SceneProperties>";
    // The self-closed form has no end tag, so skipping ahead to one would swallow the heading text
    // that follows it.
    constexpr std::string_view empty = "<SceneProperties Length=\"1/8\" Page=\"1\" Title=\"\"/>";
    // Builds a heading with its properties on either side of the Text, so that the loop below can
    // run the same script in both orders.
    const auto heading = [](std::string_view properties, std::string_view text, bool before) {
        const std::string t = "<Text>" + std::string(text) + "</Text>";
        return "<Paragraph Type=\"Scene Heading\">" +
               (before ? std::string(properties) + t : t + std::string(properties)) +
               "</Paragraph>\n";
    };
    for (const bool before : {true, false}) {
        const auto d = import_fdx(
            "<FinalDraft DocumentType=\"Script\" Template=\"No\" Version=\"5\"><Content>" +
            heading(synopsis, "INT. ATTIC - NIGHT", before) +
            "<Paragraph Type=\"Action\"><Text>Dust everywhere.</Text></Paragraph>\n" +
            heading(empty, "EXT. GARDEN - DAY", before) + "</Content></FinalDraft>");
        ASSERT_TRUE(d);
        EXPECT_EQ(dump(*d), "6:INT. ATTIC - NIGHT\n7:Dust everywhere.\n6:EXT. GARDEN - DAY\n")
            << (before ? "properties before the text" : "properties after the text");
    }
}

// The first Content in the text isn't necessarily the script's: here one inside TitlePage comes
// earlier and must feed only the title. With no Content element at all, paragraphs directly in
// FinalDraft are read, even when its end tag is missing.
TEST(ImportFdx, TheScriptIsTheDocumentsOwnContent) {
    EXPECT_EQ(dump(*import_fdx("<FinalDraft><Paragraph><Text>x</Text></Paragraph>")), "7:x\n");
    // A title page written before the script, and a Content with attributes, as other programs
    // write them.
    for (const std::string_view content : {"<Content>", "<Content Revision=\"1\">"}) {
        const auto d = import_fdx(
            "<FinalDraft><TitlePage><Content><Paragraph Alignment=\"Center\"><Text>T</Text>"
            "</Paragraph></Content></TitlePage>" +
            std::string(content) + "<Paragraph><Text>s</Text></Paragraph></Content></FinalDraft>");
        ASSERT_TRUE(d);
        EXPECT_EQ(dump(*d), "7:s\n") << content;
        EXPECT_EQ(d->metadata.at("title"), "T") << content;
    }
    // Cut short: read as far as it goes.
    EXPECT_EQ(dump(*import_fdx("<FinalDraft><Content><Paragraph Type=\"Action\"><Text>cut")),
              "7:cut\n");
}

// Fields are found by position and alignment, as the format has no labels for them. The first
// centred line is the title unless it is a "by" line; the line after "by", "Written by" or
// "screenplay by" is the author, and the next non-empty one the draft. Other centred lines are
// ignored.
TEST(ImportFdx, TitlePages) {
    // With no style given, the Style attribute is left out entirely, which is a different case
    // from capitals asked for by AllCaps.
    const auto centred = [](std::string_view text, std::string_view style = "") {
        return "<Paragraph Alignment=\"Center\"><Text" +
               (style.empty() ? std::string() : " Style=\"" + std::string(style) + "\"") + ">" +
               std::string(text) + "</Text></Paragraph>\n";
    };
    const auto left = [](std::string_view text) {
        return "<Paragraph Alignment=\"Left\"><Text>" + std::string(text) + "</Text></Paragraph>\n";
    };
    // A title typed in capitals is eased to "The Long Road", accented letters included, but one
    // styled AllCaps is kept as typed. Left-aligned lines are trimmed, empty ones skipped, and the
    // rest joined with " / " into the contact.
    const struct {
        std::string page;
        Metadata expected;
    } cases[] = {
        {centred("THE LONG ROAD") + centred("Written by") + centred("Ann Smith"),
         {{"title", "The Long Road"}, {"author", "Ann Smith"}}},
        {centred("THE LONG ROAD", "AllCaps") + centred("") + centred("by") + centred("Ann") +
             centred("Second draft") + centred("ignored"),
         {{"title", "THE LONG ROAD"}, {"author", "Ann"}, {"draft", "Second draft"}}},
        {centred("Mixed Title") + centred("subtitle") + centred("screenplay by") + centred("Jo"),
         {{"title", "Mixed Title"}, {"author", "Jo"}}},
        {centred("BY") + centred("Ann") + centred("Draft"),
         {{"author", "Ann"}, {"draft", "Draft"}}},
        {centred("ÉTÉ  À PARIS") + centred("Another"), {{"title", "Été  À Paris"}}},
        {left(" a@b.c ") + left("") + left("London") + left("0123"),
         {{"contact", "a@b.c / London / 0123"}}},
    };
    for (const auto& c : cases) {
        const auto d = import_fdx("<FinalDraft><Content></Content><TitlePage><Content>" + c.page +
                                  "</Content></TitlePage></FinalDraft>");
        // The importer adds the preset even when the script has no paragraphs, so it is added once
        // here and not repeated in each case.
        Metadata expected = c.expected;
        expected["preset"] = "bbc-screenplay";
        EXPECT_EQ(d->metadata, expected) << c.page;
    }
}

// The headings, cue, transition and act are already in capitals, because the writer would
// capitalise them and the original case couldn't come back. The title "Harbour" does survive,
// since its capitals are only a style.
TEST(ImportFdx, ReadsBackWhatTheWriterWrote) {
    Document d;
    d.metadata = {{"title", "Harbour"},
                  {"author", "Ann Smith"},
                  {"draft", "Blue"},
                  {"contact", "ann@example.com / 0123"},
                  {"scenenumbers", "on"}};
    d.paragraphs = {Paragraph::make(K::SceneHeading, "INT. HALL - NIGHT"),
                    Paragraph::make(K::Action, "Rain & wind."),
                    Paragraph::make(K::Character, "ANNA"),
                    Paragraph::make(K::Parenthetical, "(quietly)"),
                    styled(K::Dialogue, "Go <now>.", true, true, false),
                    Paragraph::make(K::Transition, "CUT TO:"),
                    Paragraph::make(K::Chapter, "ACT TWO")};
    const auto back = import_fdx(export_fdx(d, screenplay()));
    ASSERT_TRUE(back);
    Metadata expected = d.metadata;
    expected["preset"] = "bbc-screenplay";
    EXPECT_EQ(back->metadata, expected);
    // The dialogue left as "Bold+Underline" and returns as bold and italic, so the writer's and
    // the reader's treatment of underline have to change together.
    EXPECT_EQ(dump(*back),
              "6:INT. HALL - NIGHT\n7:Rain & wind.\n8:ANNA\n9:(quietly)\n10:*_Go <now>._*\n"
              "11:CUT TO:\n2:ACT TWO\n");
}

}  // namespace
}  // namespace qw
