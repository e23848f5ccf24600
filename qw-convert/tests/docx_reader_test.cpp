#include "qw/docx_reader.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "docx_test_util.hpp"
#include "qw/docx.hpp"
#include "qw/text_format.hpp"
#include "qw/xml_text.hpp"
#include "test_files.hpp"
#include "unicode.hpp"

namespace qw {
namespace {

using test::docx;
using test::w_p;
using test::w_r;
using test::w_style;

using test::read_file;

// "kind:text" a paragraph, bold runs in *, italic in _, underlined in ~.
std::string dump(const Document& d) {
    std::string out;
    for (const auto& p : d.paragraphs) {
        out += std::to_string(static_cast<int>(p.kind)) + ":";
        for (const auto& r : p.runs) {
            std::string t = r.text;
            if (r.underline) t = "~" + t + "~";
            if (r.italic) t = "_" + t + "_";
            if (r.bold) t = "*" + t + "*";
            out += t;
        }
        out += "\n";
    }
    return out;
}

Document read(const std::string& bytes) {
    auto d = import_docx(bytes);
    EXPECT_TRUE(d.has_value()) << (d ? "" : d.error());
    return d ? *d : Document{};
}

const std::string HEADINGS = w_style("Heading1", "heading 1") + w_style("Heading2", "heading 2") +
                             w_style("Heading4", "heading 4") + w_style("Normal", "Normal") +
                             w_style("Title", "Title") + w_style("Subtitle", "Subtitle");

TEST(ImportDocx, PandocDocumentComesInWithItsStructure) {
    const Document d = read(read_file(QW_CONVERT_TEST_DATA "/harbour-pandoc.docx"));
    EXPECT_EQ(d.metadata.at("title"), "Harbour Lights");
    EXPECT_EQ(d.metadata.at("author"), "Ann Smith");
    EXPECT_FALSE(d.metadata.contains("preset"));
    EXPECT_EQ(dump(d),
              "0:Ann Smith\n"
              "1:Part One\n"
              "2:The Arrival\n"
              "0:The boats came in at _dusk_, and the harbour was *very* quiet. [Footnote: The old "
              "name of the town.]\n"
              "5:A harbour is a promise kept.\n"
              "3:\n"
              "0:Nobody spoke.\n"
              "2:The Storm\n"
              "0:It rained for a week.\n");
}

TEST(ImportDocx, BytesThatAreNoWordDocument) {
    EXPECT_EQ(import_docx("Just some text saved with the wrong name.\n").error(), NOT_A_DOCX);
    EXPECT_EQ(import_docx("").error(), NOT_A_DOCX);
    EXPECT_EQ(import_docx(test::package({{"word/other.xml", "<a/>"}})).error(), NOT_A_DOCX);
    // The name is matched exactly.
    EXPECT_EQ(import_docx(test::package({{"Word/Document.xml", test::w_document("")}})).error(),
              NOT_A_DOCX);
    EXPECT_EQ(import_docx(test::package({{"word/document.xml", "<a>\xff</a>"}})).error(),
              NOT_A_DOCX);
    const auto broken =
        import_docx(test::package({{"word/document.xml", "<w:body><w:p></w:body>"}}));
    ASSERT_FALSE(broken.has_value());
    EXPECT_NE(broken.error(), NOT_A_DOCX);
}

TEST(ImportDocx, OverSizePartsAreRefusedWithoutReadingThemWhole) {
    // Deflate packs 65 MiB of one letter into a few tens of kilobytes.
    const std::string huge(MAX_ENTRY_BYTES + 1, 'a');
    EXPECT_EQ(import_docx(test::package({{"word/document.xml", huge}})).error(), DOCX_PART_TOO_BIG);
    // An over-size optional part is absent.
    const Document d = read(docx(w_p("", w_r("Hello")), "", {{"word/styles.xml", huge}}));
    EXPECT_EQ(dump(d), "0:Hello\n");
}

TEST(ImportDocx, RunTextAndProperties) {
    struct Case {
        std::string body;
        std::string expected;
    };
    const std::string bold_style = w_style("Strong", "Strong Para", "<w:rPr><w:b/></w:rPr>");
    const Case cases[] = {
        {w_p("", w_r("Tom &amp; Jerry")), "0:Tom & Jerry\n"},
        {w_p("", w_r("Tom &amp; Jerry", "<w:caps/>")), "0:TOM & JERRY\n"},
        {w_p("", w_r("&#x41;&#66;&bogus;&#xD800;&#1114112;")), "0:AB\n"},
        {w_p("Strong", w_r("not bold ", "<w:b w:val=\"0\"/>") + w_r("bold")),
         "0:not bold *bold*\n"},
        {w_p("", w_r("a", "<w:u w:val=\"single\"/>") + w_r("b", "<w:u w:val=\"none\"/>")),
         "0:~a~b\n"},
        {w_p("", w_r("kept ") + "<w:del><w:r><w:delText>gone</w:delText></w:r></w:del>" +
                     "<w:ins><w:r><w:t>inserted</w:t></w:r></w:ins>"),
         "0:kept inserted\n"},
        {w_p("",
             "<w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t><w:noBreakHyphen/>"
             "<w:t>d</w:t></w:r>"),
         "0:a b c-d\n"},
        {"<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs></w:pPr>" + w_r("x") +
             "</w:p>",
         "0:x\n"},
        {w_p("", "<w:r><w:instrText> PAGE </w:instrText></w:r>" + w_r("page")), "0:page\n"},
        {w_p("", w_r("<![CDATA[hidden]]>seen")), "0:seen\n"},
        {w_p("", w_r("two") + w_r(" ") + w_r("words")), "0:two words\n"},
        {"<w:p/>" + w_p("", w_r("after")), "0:after\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dump(read(docx(c.body, bold_style))), c.expected) << c.body;
}

TEST(ImportDocx, TrackedChangesHiddenTextAndFieldsComeInAsWordShowsThem) {
    const std::string moved = "<w:r><w:t>Rain fell all night.</w:t></w:r>";
    const std::string deleted_mark =
        "<w:pPr><w:rPr><w:del w:id=\"3\" w:author=\"A\" w:date=\"2024-01-01T00:00:00Z\"/>"
        "</w:rPr></w:pPr>";
    const std::string field_begin = "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>";
    const std::string field_separate = "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
    const std::string field_end = "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
    const auto instruction = [](const std::string& text) {
        return "<w:r><w:instrText xml:space=\"preserve\">" + text + "</w:instrText></w:r>";
    };
    const struct {
        std::string body;
        std::string expected;
    } cases[] = {
        // A move stands once, where it went.
        {"<w:p><w:moveFromRangeStart w:id=\"1\" w:name=\"move1\"/><w:moveFrom w:id=\"2\">" + moved +
             "</w:moveFrom><w:moveFromRangeEnd w:id=\"1\"/>" + w_r("Morning.") + "</w:p>" +
             w_p("", w_r("Then ") + "<w:moveTo w:id=\"4\">" + moved + "</w:moveTo>"),
         "0:Morning.\n0:Then Rain fell all night.\n"},
        // Between the marks of a move's source nothing is read, across paragraphs too.
        {"<w:p>" + w_r("Kept. ") + "<w:moveFromRangeStart w:id=\"7\"/>" + w_r("gone") + "</w:p>" +
             w_p("", w_r("also gone") + "<w:moveFromRangeEnd w:id=\"7\"/>" + w_r("Back.")),
         "0:Kept. \n0:Back.\n"},
        // A deleted or moved paragraph mark joins the paragraph to the next.
        {"<w:p>" + deleted_mark + w_r("The sentence was ") + "</w:p>" + w_p("", w_r("split.")),
         "0:The sentence was split.\n"},
        {"<w:p><w:pPr><w:rPr><w:moveFrom w:id=\"5\"/></w:rPr></w:pPr>" + w_r("One ") +
             "</w:p><w:p>" + deleted_mark + w_r("two ") + "</w:p>" + w_p("", w_r("three.")),
         "0:One two three.\n"},
        {"<w:p>" + deleted_mark + w_r("Last words.") + "</w:p>", "0:Last words.\n"},
        // Hidden text is left out, its own or its style's; shown again it is kept.
        {w_p("",
             w_r("secret ", "<w:vanish/>") + w_r("shown") + w_r(" too", "<w:vanish w:val=\"0\"/>")),
         "0:shown too\n"},
        {w_p("", w_r("note ", "<w:rStyle w:val=\"Hidden\"/>") + w_r("text")), "0:text\n"},
        {w_p("", "<w:r><w:rPr><w:vanish/></w:rPr><w:t>a</w:t><w:tab/><w:br/></w:r>" + w_r("b")),
         "0:b\n"},
        // A field keeps only the result of the outermost: one inside another's instructions
        // shows nothing.
        {w_p("", field_begin + instruction(" IF ") + field_begin + instruction(" PAGE ") +
                     field_separate + w_r("1") + field_end +
                     instruction(" = 1 \"First page\" \"Later page\" ") + field_separate +
                     w_r("First page") + field_end),
         "0:First page\n"},
        {w_p("", w_r("Page ") + field_begin + instruction(" PAGE ") + field_separate + w_r("3") +
                     field_end + w_r(" of the book")),
         "0:Page 3 of the book\n"},
    };
    const std::string hidden_style =
        "<w:style w:type=\"character\" w:styleId=\"Hidden\"><w:name w:val=\"Hidden\"/>"
        "<w:rPr><w:vanish/></w:rPr></w:style>";
    for (const auto& c : cases)
        EXPECT_EQ(dump(read(docx(c.body, hidden_style))), c.expected) << c.body;
}

constexpr std::string_view NS_W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

std::string utf16le_with_mark(std::string_view utf8) {
    std::string out = "\xFF\xFE";
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = uni::next_char(utf8, i);
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>((c >> 8) & 0xFF);
    }
    return out;
}

TEST(ImportDocx, PackagesAsOtherWritersMakeThem) {
    // Another prefix, or none, for the same namespace.
    const std::string other_prefix =
        "<?xml version=\"1.0\"?><ns0:document xmlns:ns0=\"" + std::string(NS_W) +
        "\"><ns0:body><ns0:p><ns0:pPr><ns0:pStyle ns0:val=\"Heading1\"/></ns0:pPr><ns0:r>"
        "<ns0:t>The Start</ns0:t></ns0:r></ns0:p><ns0:p><ns0:r><ns0:rPr><ns0:b/></ns0:rPr>"
        "<ns0:t>Bold</ns0:t></ns0:r><ns0:r><ns0:t> words.</ns0:t></ns0:r></ns0:p></ns0:body>"
        "</ns0:document>";
    const std::string default_namespace =
        "<?xml version=\"1.0\"?><document xmlns=\"" + std::string(NS_W) + "\" xmlns:x=\"" +
        std::string(NS_W) +
        "\"><body><p><pPr><pStyle x:val=\"Heading1\"/></pPr><r><t>The Start</t></r></p><p><r>"
        "<rPr><b/></rPr><t>Bold</t></r><r><t> words.</t></r></p></body></document>";
    const std::string styles = test::w_styles(w_style("Heading1", "heading 1"));
    for (const std::string& xml : {other_prefix, default_namespace}) {
        EXPECT_EQ(
            dump(read(test::package({{"word/document.xml", xml}, {"word/styles.xml", styles}}))),
            "2:The Start\n0:*Bold* words.\n")
            << xml;
    }

    // The main part named elsewhere by the package's relationships, and its styles by its own.
    const std::string rels =
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/"
        "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas."
        "openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"/text/main.xml\"/></Relationships>";
    const std::string main_rels =
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/"
        "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas."
        "openxmlformats.org/officeDocument/2006/relationships/styles\" "
        "Target=\"../look/sheet.xml\"/></Relationships>";
    const std::string body = w_p("Heading1", w_r("The Start")) + w_p("", w_r("Words."));
    EXPECT_EQ(dump(read(test::package({{"_rels/.rels", rels},
                                       {"text/main.xml", test::w_document(body)},
                                       {"text/_rels/main.xml.rels", main_rels},
                                       {"look/sheet.xml", styles}}))),
              "2:The Start\n0:Words.\n");

    // Parts in UTF-16 with a byte-order mark.
    std::string utf16_document = test::w_document(w_p("", w_r("Caf\u00E9 au lait.")));
    utf16_document.replace(utf16_document.find("UTF-8"), 5, "UTF-16");
    EXPECT_EQ(dump(read(test::package({{"word/document.xml", utf16le_with_mark(utf16_document)},
                                       {"word/styles.xml", utf16le_with_mark(styles)}}))),
              "0:Caf\u00E9 au lait.\n");
}

TEST(ImportDocx, PartsOfTooManyElementsAreRefusedBeforeTheirTreeIsBuilt) {
    std::string many;
    many.reserve(7'000'000);
    for (int i = 0; i < 1'000'001; ++i) many += "<w:b/>";
    const std::string bolds = w_p("", "<w:r><w:rPr>" + many + "</w:rPr><w:t>Hi</w:t></w:r>");
    EXPECT_EQ(import_docx(docx(bolds)).error(), too_many_paragraphs);
    const std::string styles = "<w:style w:styleId=\"a\"><w:rPr>" + many + "</w:rPr></w:style>";
    EXPECT_EQ(import_docx(docx(w_p("", w_r("Hello")), styles)).error(), too_many_paragraphs);
}

TEST(ImportDocx, FootnotesAndEndnotes) {
    const std::string notes =
        "<w:footnotes xmlns:w=\"w\"><w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:t>sep"
        "</w:t></w:r></w:p></w:footnote><w:footnote w:id=\"1\"><w:p><w:r><w:footnoteRef/></w:r>"
        "<w:r><w:t>See</w:t></w:r></w:p><w:p><w:r><w:t>above.</w:t></w:r><w:r><w:rPr><w:del "
        "w:id=\"9\"/>"
        "</w:rPr><w:t> Still here.</w:t></w:r></w:p></w:footnote><w:footnote w:id=\"2\"><w:p><w:r>"
        "<w:t>  </w:t></w:r></w:p></w:footnote></w:footnotes>";
    const std::string endnotes =
        "<w:endnotes xmlns:w=\"w\"><w:endnote w:id=\"1\"><w:p><w:r><w:t>An &amp; end.</w:t></w:r>"
        "</w:p></w:endnote></w:endnotes>";
    const std::string body =
        w_p("", w_r("Bold", "<w:b/>") +
                    "<w:r><w:rPr><w:b/></w:rPr><w:footnoteReference w:id=\"1\"/></w:r>" +
                    "<w:r><w:footnoteReference w:id=\"2\"/></w:r>" +
                    "<w:r><w:footnoteReference w:id=\"7\"/></w:r>" +
                    "<w:r><w:endnoteReference w:id=\"1\"/></w:r>");
    const Document d =
        read(docx(body, "", {{"word/footnotes.xml", notes}, {"word/endnotes.xml", endnotes}}));
    EXPECT_EQ(dump(d), "0:*Bold* [Footnote: See above. Still here.] [Endnote: An & end.]\n");
}

TEST(ImportDocx, DropCapitalsJoinTheirParagraph) {
    const std::string frame = "<w:p><w:pPr><w:framePr w:dropCap=\"drop\" w:lines=\"3\"/></w:pPr>";
    // The frame's capital loses its styling and joins the plain rest of its word.
    EXPECT_EQ(
        dump(read(docx(frame + w_r("O", "<w:b/>") + "</w:p>" + w_p("", w_r("nce upon a time."))))),
        "0:Once upon a time.\n");
    // A second frame, and a frame at the end, keep their text as paragraphs of their own.
    EXPECT_EQ(dump(read(docx(frame + w_r("A") + "</w:p>" + frame + w_r("B") + "</w:p>" +
                             w_p("", w_r("ll")) + frame + w_r("Z") + "</w:p>"))),
              "0:A\n0:Bll\n0:Z\n");
    const std::string none = "<w:p><w:pPr><w:framePr w:dropCap=\"none\"/></w:pPr>";
    EXPECT_EQ(dump(read(docx(none + w_r("Framed") + "</w:p>"))), "0:Framed\n");
}

TEST(ImportDocx, HeadingsBodyAndBreaks) {
    struct Case {
        std::string body;
        std::string expected;
    };
    const Case cases[] = {
        {w_p("Heading1", w_r("One")) + w_p("Heading1", w_r("Two")), "2:One\n2:Two\n"},
        {w_p("Heading1", w_r("Part")) + w_p("Heading2", w_r("Chap")) + w_p("Heading4", w_r("Low")),
         "1:Part\n2:Chap\n0:Low\n"},
        // Without a style sheet entry the name is the id, which is no heading name.
        {w_p("HeadingX1", w_r("x")), "0:x\n"},
        {"<w:p><w:pPr><w:outlineLvl w:val=\"1\"/></w:pPr>" + w_r("By level") + "</w:p>",
         "2:By level\n"},
        {w_p("Normal", w_r("The Beginning", "<w:b/>")), "2:The Beginning\n"},
        {w_p("Normal", w_r("The Beginning.", "<w:b/>")), "0:*The Beginning.*\n"},
        {w_p("Normal", w_r("one two three four five six seven eight nine ten eleven", "<w:b/>")),
         "0:*one two three four five six seven eight nine ten eleven*\n"},
        {w_p("Normal", w_r("* * *")) + w_p("", w_r("❦")), "3:\n3:\n"},
        {w_p("Normal", w_r("* * *", "<w:b/>")), "2:* * *\n"},
        {w_p("", w_r("  ")) + w_p("", w_r("text")), "0:text\n"},
        {w_p("Title", w_r("First")) + w_p("Title", w_r("Second")), "2:Second\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(dump(read(docx(c.body, HEADINGS))), c.expected) << c.body;
    const Document titled =
        read(docx(w_p("Title", w_r("  Harbour   Lights ")) + w_p("", w_r("x")), HEADINGS));
    EXPECT_EQ(titled.metadata.at("title"), "Harbour Lights");
}

TEST(ImportDocx, ScenesBreaksDrawnAsHorizontalLines) {
    // The shape pandoc writes for a horizontal line; without its mark it is a drawn box.
    const auto shape = [](const std::string& mark) {
        return "<w:r><w:pict><v:rect style=\"width:0;height:1.5pt\" o:hralign=\"center\" "
               "o:hrstd=\"t\"" +
               mark + "/></w:pict></w:r>";
    };
    const std::string rule = shape(" o:hr=\"t\"");
    const std::string styles = HEADINGS + w_style("HorizontalLine", "Horizontal Line") +
                               w_style("Character", "Character") + w_style("Dialogue", "Dialogue");
    const struct {
        std::string middle;
        std::string kinds;
    } cases[] = {
        {"<w:p>" + rule + "</w:p>", "0:One.\n3:\n0:Two.\n"},
        {"<w:p>" + shape(" o:hr=\"true\"") + "</w:p>", "0:One.\n3:\n0:Two.\n"},
        {w_p("HorizontalLine", "<w:r><w:t></w:t></w:r>"), "0:One.\n3:\n0:Two.\n"},
        {"<w:p>" + shape("") + "</w:p>", "0:One.\n0:Two.\n"},
        {"<w:p><w:del w:id=\"1\" w:author=\"A\">" + rule + "</w:del></w:p>", "0:One.\n0:Two.\n"},
        {w_p("Normal", ""), "0:One.\n0:Two.\n"},
    };
    for (const auto& c : cases) {
        const std::string body = w_p("Normal", w_r("One.")) + c.middle + w_p("Normal", w_r("Two."));
        EXPECT_EQ(dump(read(docx(body, styles))), c.kinds) << c.middle;
    }
    // A screenplay keeps its empty paragraphs, and a rule in it is still a break.
    const std::string script = w_p("Character", w_r("ANNA")) + "<w:p>" + rule + "</w:p>" +
                               w_p("HorizontalLine", "") + w_p("Dialogue", w_r("Hi."));
    EXPECT_EQ(dump(read(docx(script, styles))), "8:ANNA\n3:\n3:\n10:Hi.\n");
}

// A text box as Word writes it: the drawing, then the same box again for older readers.
std::string text_box(const std::string& paragraphs) {
    return "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wp:anchor>"
           "<wp:docPr id=\"1\" name=\"Text Box 1\" descr=\"not text\"/><a:graphic><a:graphicData>"
           "<wps:wsp><wps:txbx><w:txbxContent>" +
           paragraphs +
           "</w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor>"
           "</w:drawing></mc:Choice><mc:Fallback><w:pict><v:rect><v:textbox><w:txbxContent>" +
           paragraphs +
           "</w:txbxContent></v:textbox></v:rect></w:pict></mc:Fallback></mc:AlternateContent>"
           "</w:r>";
}

TEST(ImportDocx, TextBoxesComeInOnceAfterTheirParagraph) {
    const std::string one = w_p("", w_r("Boxed words."));
    const std::string two = w_p("", w_r("First box line.")) + w_p("Heading1", w_r("Second"));
    const std::string drawing_only =
        "<w:r><w:drawing><wp:inline><wp:docPr id=\"2\" name=\"Picture\"/></wp:inline>"
        "</w:drawing></w:r>";
    const std::string fallback_only =
        "<w:r><mc:AlternateContent><mc:Fallback><w:pict><v:shape><v:textbox><w:txbxContent>" + one +
        "</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback>"
        "</mc:AlternateContent></w:r>";
    const std::string framed = "<w:r><w:pict><v:shape><v:textbox><w:txbxContent>" + one +
                               "</w:txbxContent></v:textbox></v:shape></w:pict></w:r>";
    const struct {
        std::string paragraph;
        std::string expected;
    } cases[] = {
        {w_p("", w_r("One two three.") + text_box(one)), "0:One two three.\n0:Boxed words.\n"},
        {w_p("", w_r("One ", "<w:i/>") + text_box(one) + w_r("two.")),
         "0:_One _two.\n0:Boxed words.\n"},
        {w_p("Heading1", text_box(one) + w_r("Title words")), "2:Title words\n0:Boxed words.\n"},
        {w_p("", w_r("Holds two.") + text_box(two)), "0:Holds two.\n0:First box line.\n2:Second\n"},
        {w_p("", w_r("A picture") + drawing_only + w_r(" only.")), "0:A picture only.\n"},
        {w_p("", w_r("Old form.") + fallback_only), "0:Old form.\n0:Boxed words.\n"},
        {w_p("", w_r("Framed.") + framed), "0:Framed.\n0:Boxed words.\n"},
        // A horizontal line kept only in the older form is still a scene break.
        {w_p("Normal", w_r("One.")) +
             "<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing/>"
             "</mc:Choice><mc:Fallback><w:pict><v:rect o:hr=\"t\"/></w:pict></mc:Fallback>"
             "</mc:AlternateContent></w:r></w:p>",
         "0:One.\n3:\n"},
    };
    for (const auto& c : cases) {
        const std::string body = c.paragraph + w_p("", w_r("After."));
        EXPECT_EQ(dump(read(docx(body, HEADINGS))), c.expected + "0:After.\n") << c.paragraph;
    }
}

// Made by LibreOffice from text-boxes.fodt beside it: a framed note at one paragraph's end, and a
// frame of two paragraphs in the middle of the next.
TEST(ImportDocx, FramesFromLibreOfficeComeInAfterTheirParagraph) {
    const Document d = read(read_file(QW_CONVERT_TEST_DATA "/text-boxes.docx"));
    EXPECT_EQ(dump(d),
              "0:The harbour lights came on one by one at dusk.\n"
              "0:A framed note.\n"
              "0:Before the box _six words_ stood here and the paragraph goes on after it.\n"
              "0:First line of the aside.\n"
              "0:Second line of the aside.\n"
              "0:A plain paragraph ends the piece.\n");
}

TEST(ImportDocx, ArticlesScreenplaysAndPoetry) {
    std::string styles = HEADINGS;
    for (const auto& row : KIND_STYLES) {
        if (row.style_id != "Title" && row.style_id != "Subtitle") {
            styles += w_style(std::string(row.style_id), std::string(row.style_name));
        }
    }
    const Document article = read(
        docx(w_p("Title", w_r("Headline")) + w_p("Subtitle", w_r("plain ") + w_r("it", "<w:i/>")) +
                 w_p("IntenseQuote", w_r("pull")) + w_p("Crosshead", w_r("Cross", "<w:b/>")),
             styles));
    EXPECT_EQ(dump(article), "18:Headline\n19:_plain _it\n22:_pull_\n21:Cross\n");
    EXPECT_EQ(article.metadata.at("preset"), "article");

    const Document script = read(
        docx(w_p("Character", w_r("JOHN")) + w_p("", "") + w_p("Dialogue", w_r("Hi", "<w:u/>")),
             styles));
    EXPECT_EQ(dump(script), "8:JOHN\n0:\n10:_Hi_\n");
    EXPECT_EQ(script.metadata.at("preset"), "bbc-screenplay");

    const Document action = read(docx(w_p("Action", w_r("Rain", "<w:u/>")) + w_p("", ""), styles));
    EXPECT_EQ(dump(action), "7:_Rain_\n");
    EXPECT_FALSE(action.metadata.contains("preset"));

    const std::string core =
        "<cp:coreProperties><dc:title>Tom &amp; Jerry</dc:title><cp:category> poetry </cp:category>"
        "</cp:coreProperties>";
    const Document poem =
        read(docx(w_p("", "") + w_p("VerseCentred", w_r("Line")) + w_p("IntenseQuote", w_r("q")),
                  styles, {{"docProps/core.xml", core}}));
    EXPECT_EQ(dump(poem), "0:\n23:Line\n5:q\n");
    EXPECT_EQ(poem.metadata.at("title"), "Tom & Jerry");
    EXPECT_EQ(poem.metadata.at("preset"), "poetry");
}

TEST(ImportDocx, DocumentProperties) {
    const std::string core =
        "<cp:coreProperties><dc:title>  </dc:title><dc:creator>Ann &amp;lt; Smith</dc:creator>"
        "<cp:category>novel-ish</cp:category></cp:coreProperties>";
    const std::string custom =
        "<Properties><property pid=\"2\" name=\"Contact\"><vt:lpwstr> ann@example.org </vt:lpwstr>"
        "</property><property pid=\"3\" name=\"Draft\"><vt:lpwstr>   "
        "</vt:lpwstr></property></Properties>";
    const Document d = read(docx(w_p("", w_r("x")), "",
                                 {{"docProps/core.xml", core}, {"docProps/custom.xml", custom}}));
    EXPECT_EQ(d.metadata,
              (Metadata{{"author", "Ann &lt; Smith"}, {"contact", " ann@example.org "}}));
}

TEST(DocxReaderSteps, StylesResolveThroughTheirChain) {
    const WordStyles styles = read_styles(test::w_styles(
        w_style("A", "Alpha", "<w:basedOn w:val=\"B\"/><w:rPr><w:i/></w:rPr>") +
        w_style("B", "",
                "<w:basedOn w:val=\"A\"/><w:pPr><w:outlineLvl "
                "w:val=\"+2\"/></w:pPr><w:rPr><w:b/></w:rPr>") +
        w_style(
            "C", "Ünderline",
            "<w:rPr><w:u w:val=\"single\"/></w:rPr><w:pPr><w:outlineLvl w:val=\"300\"/></w:pPr>")));
    const ResolvedStyle a = resolve_style(styles, "A");
    EXPECT_EQ(a.name, "alpha");
    EXPECT_EQ(a.outline_level, 2);
    EXPECT_TRUE(a.bold && a.italic && !a.underline);
    const ResolvedStyle c = resolve_style(styles, "C");
    EXPECT_EQ(c.name, "ünderline");
    EXPECT_FALSE(c.outline_level.has_value());
    EXPECT_TRUE(c.underline);
    EXPECT_EQ(resolve_style(styles, "missing").name, "");
    // A broken sheet keeps what came before the fault.
    EXPECT_EQ(read_styles("<w:styles>" + w_style("K", "Kept") + "<w:style></w:styles>").size(), 1u);
}

TEST(DocxReaderSteps, HeadingLevels) {
    EXPECT_EQ(heading_level(false, false, std::nullopt, "heading 1"), 0);
    EXPECT_EQ(heading_level(false, false, std::nullopt, "heading 0"), 0);
    EXPECT_EQ(heading_level(false, false, std::nullopt, "heading 3"), 2);
    EXPECT_EQ(heading_level(false, false, std::nullopt, "heading 4"), std::nullopt);
    EXPECT_EQ(heading_level(false, false, std::nullopt, "heading 1 char"), std::nullopt);
    EXPECT_EQ(heading_level(false, false, 5, "heading 1"), std::nullopt);
    EXPECT_EQ(heading_level(false, false, std::nullopt, "title"), 0);
    EXPECT_EQ(heading_level(true, false, 0, "title"), std::nullopt);
    EXPECT_EQ(heading_level(false, true, 1, "scene heading"), std::nullopt);
}

TEST(XmlText, EscapingAndReferences) {
    EXPECT_EQ(escape_xml("<a & \"b\" 'c'>"), "&lt;a &amp; &quot;b&quot; 'c'&gt;");
    EXPECT_EQ(escape_xml("x\x01y\fz\vw\t\n\r"), "xy z w\t\n\r");
    EXPECT_EQ(escape_xml("\uFFFE\uFFFFok é"), "ok é");
    EXPECT_EQ(unescape_xml("&amp;lt; &lt;&gt;&quot;&apos;"), "&lt; <>\"'");
    EXPECT_EQ(resolve_entity("#x1F600"), "😀");
    EXPECT_EQ(resolve_entity("#65"), "A");
    EXPECT_EQ(resolve_entity("#xZZ"), "");
    EXPECT_EQ(resolve_entity("nbsp"), "");
}

}  // namespace
}  // namespace qw
