/*
 * Checks the LaTeX that export_latex writes, first as text and then as printed pages. The plain
 * tests build a Document in memory, export it under a preset and compare the source with strings.
 * The tests on the LatexCompiled fixture go further: compile runs an engine and pdftotext in a
 * temporary folder and hands back words with their pages and boxes, which helpers turn into line
 * pitches, line ends or comparable text. Two things are shared: test_body, which with_body sets
 * for the preset it returns, and the TeX cache folder, which run_in guards with a lock across test
 * processes.
 */
#include "qw/latex.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utf8proc.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <locale>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "qw/para_style.hpp"
#include "qw/preset.hpp"
#include "qw/text.hpp"
#include "test_files.hpp"
#include "unicode.hpp"

namespace qw {
namespace {

using K = ParagraphKind;

// The id must name an existing preset, since the result of the lookup is dereferenced without a
// test.
const Preset& preset(std::string_view id) {
    return *Preset::by_name(id);
}

bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

// The lines between "\begin{document}" and "\end{document}", less the body size set again first.
std::string body_of(const std::string& tex) {
    // 17 is the length of "\begin{document}" (16) and its newline, so start lands on the line
    // after it. The next step moves past that line, the body size.
    std::size_t start = tex.find("\\begin{document}\n") + 17;
    start = tex.find('\n', start) + 1;
    return tex.substr(start, tex.find("\\end{document}\n") - start);
}

// A preset whose Body style is the one a test sets.
ParagraphStyle test_body;
// Gives the same style for every paragraph kind. The style travels through test_body because the
// builder is handed nothing but the kind.
ParagraphStyle test_style(ParagraphKind) {
    return test_body;
}
// The returned preset holds no copy of the style: its builder reads test_body when it is called. A
// preset from an earlier call therefore changes with the next one, so export with each before
// making another.
Preset with_body(const ParagraphStyle& body) {
    test_body = body;
    Preset p = preset("a4-manuscript");
    p.style_builder = test_style;
    return p;
}

// Compares the whole output for an empty document, so a changed, moved or added preamble line
// fails here even when no narrower test looks at it. With no paragraphs, the body holds only the
// font size line.
TEST(ExportLatex, WholeScreenplayFrame) {
    EXPECT_EQ(export_latex(Document{}, preset("bbc-screenplay")),
              R"(% Exported from quenwick (bbc-screenplay). Compile with pdflatex or lualatex.
\documentclass[12pt,oneside,openany]{memoir}
\usepackage[T1]{fontenc}
\usepackage[utf8]{inputenc}
\IfFileExists{courierprime.sty}{\usepackage{courierprime}}{\usepackage{courier}}\renewcommand{\familydefault}{\ttdefault}
\usepackage[british]{babel}
\usepackage{microtype}
\usepackage[normalem]{ulem}
\usepackage{lettrine}
\setstocksize{297.0mm}{210.0mm}
\settrimmedsize{\stockheight}{\stockwidth}{*}
\setlrmarginsandblock{38.1mm}{25.4mm}{*}
\setulmarginsandblock{25.4mm}{25.4mm}{*}
\setheadfoot{\onelineskip}{2\onelineskip}
\checkandfixthelayout
\fontsize{12.0pt}{12.0pt}\selectfont
\setlength{\parindent}{0.0mm}
\setlength{\parskip}{0pt}
\raggedright\setlength{\parindent}{0.0mm}
\makechapterstyle{quenwick}{%
  \renewcommand*{\chapterheadstart}{\vspace*{0.2\textheight}}
  \renewcommand*{\printchaptername}{}\renewcommand*{\chapternamenum}{}\renewcommand*{\printchapternum}{}
  \renewcommand*{\afterchapternum}{}
  \renewcommand*{\printchaptertitle}[1]{\centering\large\scshape ##1}
  \renewcommand*{\afterchaptertitle}{\par\nobreak\vskip 2\onelineskip}}
\chapterstyle{quenwick}
\renewcommand*{\printparttitle}[1]{\centering\Huge\scshape #1}
\renewcommand*{\partnamefont}{}\renewcommand*{\partnumfont}{}
\makepagestyle{sp}\makeoddhead{sp}{}{}{\thepage.}\pagestyle{sp}\aliaspagestyle{chapter}{sp}
\title{}\author{}\date{}
\begin{document}
\fontsize{12.0pt}{12.0pt}\selectfont
\end{document}
)");
}

// Lengths are in thousandths of a point. The class option is the largest of 10, 11 and 12 pt that
// does not exceed the body size, with 10 as the floor: 11.5 gives 11pt, 13 gives 12pt and 9 gives
// 10pt. \fontsize then carries the true size. Exact spacing is written as it stands; a percentage
// is taken of 1.15 times the size, so 12 pt at 100% gives 13.8pt and 9 pt at 120% gives 12.42,
// written 12.4pt.
TEST(ExportLatex, ClassSizeAndBaselineskip) {
    const struct {
        Length size;
        LineSpacing spacing;
        std::string_view class_line, font_line;
    } cases[] = {
        {11500, LineSpacing::Exact(16000), "\\documentclass[11pt,", "\\fontsize{11.5pt}{16.0pt}"},
        {10500, LineSpacing::Exact(13300), "\\documentclass[10pt,", "\\fontsize{10.5pt}{13.3pt}"},
        {13000, LineSpacing::Exact(18000), "\\documentclass[12pt,", "\\fontsize{13.0pt}{18.0pt}"},
        {12000, LineSpacing::Percent(100), "\\documentclass[12pt,", "\\fontsize{12.0pt}{13.8pt}"},
        {9000, LineSpacing::Percent(120), "\\documentclass[10pt,", "\\fontsize{9.0pt}{12.4pt}"},
    };
    // The body has to be set up afresh for each case because with_body stores it in the shared
    // test_body, from where the export reads it.
    for (const auto& c : cases) {
        ParagraphStyle body;
        body.size = c.size;
        body.line_spacing = c.spacing;
        const std::string tex = export_latex(Document{}, with_body(body));
        EXPECT_TRUE(contains(tex, c.class_line)) << c.size;
        EXPECT_TRUE(contains(tex, c.font_line)) << c.size;
    }
    ParagraphStyle serif;
    serif.size = 12000;
    serif.family = FontFamily::LiberationSerif;
    EXPECT_TRUE(
        contains(export_latex(Document{}, with_body(serif)),
                 "\\setlength{\\parskip}{0pt}\n\\raggedright\\setlength{\\parindent}{12.7mm}\n"
                 "\\makechapterstyle"));
}

// A one-sided preset also asks for openany, while for the two-sided one the option list must end
// right after twoside, which the closing bracket in the pattern pins down.
TEST(ExportLatex, PageAndSides) {
    const std::string a4 = export_latex(Document{}, preset("a4-manuscript"));
    EXPECT_TRUE(contains(a4, "\\setstocksize{297.0mm}{210.0mm}\n"));
    EXPECT_TRUE(contains(a4, ",oneside,openany]{memoir}"));
    EXPECT_TRUE(contains(export_latex(Document{}, preset("demy")), "twoside]{memoir}"));
}

// The head takes the last word of the author, with doubled and trailing spaces ignored, and the
// title in capitals, escaped after the change of case. \title and \author keep the text as typed
// apart from the escaping, so "Ann  Smith " still has its spaces there.
TEST(ExportLatex, RunningHeads) {
    Document d;
    d.metadata = {{"author", "Ann  Smith "}, {"title", "Rock & roll"}};
    EXPECT_TRUE(contains(export_latex(d, preset("a4-manuscript")),
                         "\n\\makepagestyle{ms}\\makeoddhead{ms}{}{}{Smith / ROCK \\& ROLL / "
                         "\\thepage}\\pagestyle{ms}\\aliaspagestyle{chapter}{ms}\n"
                         "\\title{Rock \\& roll}\\author{Ann  Smith }\\date{}\n"));
    // With neither author nor title the head shrinks to the page number, without leftover slashes.
    EXPECT_TRUE(contains(export_latex(Document{}, preset("a4-manuscript")),
                         "\\makeoddhead{ms}{}{}{\\thepage}"));
    EXPECT_TRUE(contains(export_latex(d, preset("demy")),
                         "\n\\pagestyle{plain}\\aliaspagestyle{chapter}{empty}\n"));
    // The letter numbers its pages in the centre of the head, and \thispagestyle{empty} leaves the
    // number off the first page.
    EXPECT_TRUE(contains(export_latex(d, preset("letter")),
                         "\n\\makepagestyle{lt}\\makeoddhead{lt}{}{– \\thepage\\ "
                         "–}{}\\pagestyle{lt}\\thispagestyle{empty}\n"));
}

// Each row pairs one document and preset with a string the export must hold; the first field is
// only the label printed when the row fails. The head's parts are joined by slashes only where
// they exist, hence rows for no part, for each part alone and for both.
TEST(ExportLatex, WhatFilesMadeElsewhereNeed) {
    Document said;
    said.paragraphs = {Paragraph::make(K::Body, "\"Hello,\" she said.")};
    const struct {
        std::string_view what;
        Document document;
        std::string_view preset;
        std::string_view holds;
    } cases[] = {
        {"no author or title", Document{}, "a4-manuscript", "\\makeoddhead{ms}{}{}{\\thepage}"},
        {"an author alone", Document{{}, {{"author", "Ann Smith"}}}, "a4-manuscript",
         "\\makeoddhead{ms}{}{}{Smith / \\thepage}"},
        {"a title alone", Document{{}, {{"title", "Harbour"}}}, "a4-manuscript",
         "\\makeoddhead{ms}{}{}{HARBOUR / \\thepage}"},
        {"both", Document{{}, {{"author", "Ann  Smith "}, {"title", "Rock & roll"}}},
         "a4-manuscript", "{Smith / ROCK \\& ROLL / \\thepage}"},
        {"Courier where Courier Prime is missing", Document{}, "bbc-screenplay",
         "\n\\IfFileExists{courierprime.sty}{\\usepackage{courierprime}}{\\usepackage{courier}}"
         "\\renewcommand{\\familydefault}{\\ttdefault}\n"},
        {"straight double quotes", said, "demy",
         "\n\\noindent \\textquotedbl{}Hello,\\textquotedbl{} she said.\n"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(contains(export_latex(c.document, preset(c.preset)), c.holds)) << c.what;
    }
}

TEST(ExportLatex, EachFamilySetsItsBodyAsTheBookOrScriptWants) {
    const struct {
        FontFamily family;
        std::string_view after_parskip;
    } cases[] = {
        // A book's face is justified with its indent; a script's ragged right, with the indent
        // set again after \raggedright, which zeroes it.
        {FontFamily::EbGaramond,
         "\\setlength{\\parskip}{0pt}\n\\setlength{\\emergencystretch}{3em}\n\\makechapterstyle"},
        {FontFamily::CourierPrime,
         "\\setlength{\\parskip}{0pt}\n\\raggedright\\setlength{\\parindent}{6.3mm}\n"
         "\\makechapterstyle"},
        {FontFamily::LiberationSerif,
         "\\setlength{\\parskip}{0pt}\n\\raggedright\\setlength{\\parindent}{12.7mm}\n"
         "\\makechapterstyle"},
    };
    // The indent of 18000 is 18 pt, or 6.35 mm, which the Courier row shows as 6.3mm. The
    // Liberation Serif row expects 12.7mm, half an inch, from the same style, so that family does
    // not follow the style's own indent. The EB Garamond row has no \raggedright and gets
    // \emergencystretch instead, which lets justified lines stretch rather than run over.
    for (const auto& c : cases) {
        ParagraphStyle body;
        body.size = 12000;
        body.family = c.family;
        body.first_indent = 18000;
        EXPECT_TRUE(contains(export_latex(Document{}, with_body(body)), c.after_parskip))
            << static_cast<int>(c.family);
    }
    EXPECT_FALSE(contains(export_latex(Document{}, preset("demy")), "\\raggedright\n"));
}

TEST(ExportLatex, CharactersNoEngineSetsAreFramesAndNamed) {
    Document d;
    // The title is Hebrew so that characters outside the paragraphs count too: its four letters
    // become four frames in \title and come first in the list from latex_unprintable.
    d.metadata["title"] = "\u05E9\u05DC\u05D5\u05DD";
    d.paragraphs = {
        Paragraph::make(K::Body,
                        "Caf\u00E9 \u2014 \u0645\u0631\u062D\u0628\u0627, \u4E2D\u6587, "
                        "\U0001F600, \U0001F468\u200D\U0001F469 and \u2603\uFE0F."),
        Paragraph::make(K::Body, "\u4E2D again.")};
    const std::string tex = export_latex(d, preset("demy"));
    // The command is declared robust because it also stands in moving arguments such as titles and
    // headings, where a fragile one could break.
    EXPECT_TRUE(contains(tex, "\n\\DeclareRobustCommand{\\qwmissing}{"));
    EXPECT_TRUE(contains(tex, "\\title{\\qwmissing{}\\qwmissing{}\\qwmissing{}\\qwmissing{}}"));
    // One frame stands for each visible character: five for the Arabic word, two for the Chinese,
    // one for the first emoji. The joined pair gives two, as the joiner between them gets none,
    // and the snowman gives one, as its variation selector gets none.
    EXPECT_TRUE(contains(
        tex,
        "\\noindent Caf\u00E9 \u2014 \\qwmissing{}\\qwmissing{}\\qwmissing{}\\qwmissing{}"
        "\\qwmissing{}, \\qwmissing{}\\qwmissing{}, \\qwmissing{}, \\qwmissing{}\\qwmissing{} "
        "and \\qwmissing{}.\n"));
    // Each once, in the order they first stand; joiners and variation selectors show nothing.
    EXPECT_EQ(latex_unprintable(d),
              (std::vector<std::string>{"\u05E9", "\u05DC", "\u05D5", "\u05DD", "\u0645", "\u0631",
                                        "\u062D", "\u0628", "\u0627", "\u4E2D", "\u6587",
                                        "\U0001F600", "\U0001F468", "\U0001F469", "\u2603"}));
    // A piece that every engine sets whole has no frames to define.
    Document latin;
    latin.paragraphs = {
        Paragraph::make(K::Body, "Caf\u00E9, \u0141\u00F3d\u017A, \u201Cyes\u201D \u2026")};
    EXPECT_FALSE(contains(export_latex(latin, preset("demy")), "qwmissing"));
    EXPECT_TRUE(latex_unprintable(latin).empty());
}

// Inside \MakeUppercase the curly quotes have to be commands instead of UTF-8 characters. The
// second cue for Ruth, after an action, gains "(CONT'D)", whose apostrophe comes from the export
// and not from the typed text, so it is checked along with the typed quotes of the transition.
TEST(ExportLatex, CurlyQuotesInCapitalsAreTexsOwn) {
    Document d;
    d.metadata["preset"] = "bbc-screenplay";
    d.paragraphs = {Paragraph::make(K::Character, "Ruth"),
                    Paragraph::make(K::Dialogue, "Go."),
                    Paragraph::make(K::Action, "She goes."),
                    Paragraph::make(K::Character, "Ruth"),
                    Paragraph::make(K::Dialogue, "Back."),
                    Paragraph::make(K::Transition, "\u2018cut\u2019 to:")};
    const std::string tex = export_latex(d, preset("bbc-screenplay"));
    EXPECT_TRUE(contains(tex, "\\MakeUppercase{Ruth (CONT\\textquoteright{}D)}")) << tex;
    EXPECT_TRUE(contains(tex, "\\MakeUppercase{\\textquoteleft{}cut\\textquoteright{} to:}"));
}

// LaTeX goes back to \normalsize at \begin{document}, which would undo a size chosen in the
// preamble. The first \fontsize line found, the preamble's, must therefore stand again as the
// first line of the body, for every preset.
TEST(ExportLatex, BodySizeIsSetAgainOnceTheDocumentBegins) {
    for (const Preset& p : Preset::all()) {
        const std::string tex = export_latex(Document{}, p);
        const std::size_t at = tex.find("\\fontsize{");
        ASSERT_NE(at, std::string::npos) << p.id;
        // The length runs up to and including the newline, so the later search matches the
        // complete line and not merely its beginning.
        const std::string size_line = tex.substr(at, tex.find('\n', at) + 1 - at);
        EXPECT_TRUE(size_line.ends_with("}\\selectfont\n")) << p.id;
        EXPECT_TRUE(contains(tex, "\n\\begin{document}\n" + size_line)) << p.id;
    }
}

TEST(ExportLatex, ParagraphsByKind) {
    Document d;
    // The heading is made of two runs, one of them formatted, and comes out as plain "One \&
    // more": the runs are joined and their formatting is left out.
    Paragraph chapter;
    chapter.kind = K::Chapter;
    chapter.runs = {{"One ", false, false, false}, {"& more", false, true, false}};
    Paragraph styled;
    styled.runs = {{"a", true, true, true}, {" 50% of_x ~y", false, false, false}};
    d.paragraphs = {Paragraph::make(K::Body, "First."),
                    chapter,
                    Paragraph::make(K::Body, "After."),
                    styled,
                    Paragraph::make(K::Body, ""),
                    Paragraph::make(K::SceneBreak, "* * *"),
                    Paragraph::make(K::Body, "Again."),
                    Paragraph::make(K::SceneHeading, "int. hall"),
                    Paragraph::make(K::Character, "anna"),
                    Paragraph::make(K::Dialogue, "Hi."),
                    Paragraph::make(K::LetterDate, "May"),
                    Paragraph::make(K::Signature, "Ann"),
                    Paragraph::make(K::Dedication, "For Tom"),
                    Paragraph::make(K::Body, "x")};
    // Body text has \noindent where it opens the piece or follows another kind, as "First.",
    // "After.", "Again." and "x" do; the styled paragraph follows body text and keeps its indent.
    // An empty body paragraph turns into \bigskip, and the asterisks typed for the scene break
    // become a \fancybreak. Nested formatting goes bold, then emphasis, then underline.
    EXPECT_EQ(body_of(export_latex(d, preset("a4-manuscript"))),
              R"(\noindent First.

\chapter*{One \& more}
\noindent After.

\textbf{\emph{\uline{a}}} 50\% of\_x \textasciitilde{}y

\bigskip
\fancybreak{* \quad * \quad *}
\noindent Again.

\par\bigskip\noindent\textbf{\MakeUppercase{int. hall}}\par\nopagebreak
\par\medskip\noindent\hspace*{2.2in}\MakeUppercase{anna}\par\nopagebreak
\begin{list}{}{\leftmargin=1in\rightmargin=1.3in}\item[] Hi.\end{list}
\medskip\par\noindent\hspace*{80mm}May\par
\vspace{3\baselineskip}\par\noindent\hspace*{80mm}Ann\par
\begin{center}\small\itshape For Tom\end{center}
\noindent x

)");
    // The same kind is set differently by another preset: the date is flush right here, where the
    // manuscript put it at an 80mm tab.
    Document poem;
    poem.paragraphs = {Paragraph::make(K::LetterDate, "1901")};
    EXPECT_EQ(body_of(export_latex(poem, preset("poetry"))),
              "\\par\\medskip\\begin{flushright}\\small 1901\\end{flushright}\n");
}

// Under LuaTeX, where \directlua is defined, U+25A0 is taken from the current font if \iffontchar
// finds it there. Otherwise, and under pdfTeX, character 110 of Zapf Dingbats (pzd) is drawn, a
// filled square. The first \fi closes the font test and the second the engine test, so both
// branches need the fallback. The trailing {} keeps a following space from being swallowed.
constexpr std::string_view BLACK_SQUARE =
    R"(\ifdefined\directlua\iffontchar\font"25A0 \char"25A0 \else{\usefont{U}{pzd}{m}{n}\char110})"
    R"(\fi\else{\usefont{U}{pzd}{m}{n}\char110}\fi{})";

// An opening quote goes into the drop capital with the letter it precedes, the rest of that word
// fills the second argument, and the text after it follows unchanged: "“T", "hen", " she
// went\_on.". The run's formatting is not carried into the lettrine. The second chapter opens with
// a paragraph that has no letter at all, so it stays an ordinary one.
TEST(ExportLatex, Lettrines) {
    Document d;
    d.metadata["dropcaps"] = "3";
    Paragraph opening;
    opening.runs = {{"\u201CThen", false, true, false}, {" she went_on.", false, false, false}};
    d.paragraphs = {Paragraph::make(K::Chapter, "One"), opening, Paragraph::make(K::Chapter, "Two"),
                    Paragraph::make(K::Body, "\u2026 ?")};
    EXPECT_EQ(body_of(export_latex(d, preset("demy"))),
              "\\chapter*{One}\n"
              "\\noindent \\lettrine[lines=2]{\u201CT}{hen} she went\\_on.\n\n"
              "\\chapter*{Two}\n"
              "\\noindent \u2026 ?\n\n");
    // In an article the last paragraph's end mark gives way to the lettrine.
    Document article;
    // With two paragraphs the first takes the lettrine and the last takes the end mark, an
    // \enspace{} and the square.
    article.paragraphs = {Paragraph::make(K::Body, "Once upon"),
                          Paragraph::make(K::Body, "The end")};
    EXPECT_EQ(body_of(export_latex(article, preset("article"))),
              "\\noindent \\lettrine[lines=2]{O}{nce} upon\n\nThe end\\enspace{}" +
                  std::string(BLACK_SQUARE) + "\n\n");
}

// Backslash, caret and tilde have no one-character escape that prints them, since \^ and \~ are
// accents, so they become named commands. The {} after each ends the name and saves a following
// space, as the one before é shows.
TEST(EscapeLatex, SpecialCharacters) {
    EXPECT_EQ(escape_latex("#$%&_{}\\^~ é"),
              "\\#\\$\\%\\&\\_\\{\\}\\textbackslash{}\\textasciicircum{}\\textasciitilde{} é");
}

// TeX fonts join "--", "---", "<<", ">>" and ",," into other characters, and turn quote pairs and
// "!`" or "?`" into curly or inverted marks. A \kern0pt between neighbours stops the joining
// without adding width, and the space after "pt" is read as part of the dimension, so it prints
// nothing. Three hyphens need two kerns, while a lone "<" or a comma before a space needs none.
// Quotes and backticks become commands instead.
TEST(EscapeLatex, WhatTeXWouldJoinOrTurnStaysAsTyped) {
    const struct {
        std::string_view typed;
        std::string written;
    } cases[] = {
        {"a-b", "a-b"},
        {"a--b", R"(a-\kern0pt -b)"},
        {"---", R"(-\kern0pt -\kern0pt -)"},
        {"it's", R"(it\textquotesingle{}s)"},
        {"``q''", R"(\textasciigrave{}\textasciigrave{}q\textquotesingle{}\textquotesingle{})"},
        {"!`?`", R"(!\textasciigrave{}?\textasciigrave{})"},
        {"<<g>> <a>", R"(<\kern0pt <g>\kern0pt > <a>)"},
        {",,low, x", R"(,\kern0pt ,low, x)"},
        {"end\u2002\u25A0", R"(end\enspace{})" + std::string(BLACK_SQUARE)},
        {"\u201Ccurly\u201D \u2013", "\u201Ccurly\u201D \u2013"},
    };
    for (const auto& c : cases) EXPECT_EQ(escape_latex(c.typed), c.written) << c.typed;
}

// The preamble's lines up to "\begin{document}".
std::vector<std::string> preamble_lines(const std::string& tex) {
    std::vector<std::string> lines;
    std::istringstream in(tex);
    // The newline is stripped by getline, so the marker is compared without it. The marker itself
    // is not kept, and a source without one would give all its lines.
    for (std::string l; std::getline(in, l) && l != "\\begin{document}";) lines.push_back(l);
    return lines;
}

// Exports a plain piece and the same piece with Greek or Cyrillic in its text or title, then
// compares the preambles line by line. The second may differ only by a longer encoding list, one
// line of script support and, where the last field of the row says so, one luainputenc line.
TEST(ExportLatex, GreekAndCyrillicBringTheirEncodingsAndNothingElseDoes) {
    const std::string greek = "\u03B8\u03AC\u03BB\u03B1\u03C3\u03C3\u03B1";
    const std::string cyrillic = "\u041C\u043E\u0440\u0435";
    const std::string old_cyrillic = "\u0463";  // a yat, which EB Garamond's faces lack
    const struct {
        std::string_view preset;
        std::string text, title;
        // True where the preamble must load luainputenc, which makes LuaTeX read the text through
        // the 8-bit encodings as pdfTeX does. The demy rows need it only for the yat; Greek and
        // the common Cyrillic letters do without it there.
        bool utf8_read_as_pdflatex_does;
    } cases[] = {
        {"a4-manuscript", greek, "", true},  {"a4-manuscript", "", cyrillic, true},
        {"bbc-screenplay", greek, "", true}, {"bbc-screenplay", "", cyrillic, true},
        {"demy", greek, "", false},          {"demy", cyrillic, "", false},
        {"demy", old_cyrillic, "", true},
    };
    for (const auto& c : cases) {
        Document plain;
        plain.paragraphs = {Paragraph::make(K::Body, "The sea, the sea.")};
        Document other = plain;
        if (!c.text.empty()) other.paragraphs.push_back(Paragraph::make(K::Body, c.text));
        if (!c.title.empty()) other.metadata["title"] = c.title;
        const std::vector<std::string> base = preamble_lines(export_latex(plain, preset(c.preset)));
        std::vector<std::string> lines = preamble_lines(export_latex(other, preset(c.preset)));
        const std::size_t extra = c.utf8_read_as_pdflatex_does ? 2 : 1;
        ASSERT_EQ(lines.size(), base.size() + extra) << c.preset << " " << c.text;
        EXPECT_EQ(lines[2], "\\usepackage[LGR,T2A,T1]{fontenc}");
        if (c.utf8_read_as_pdflatex_does) {
            EXPECT_EQ(lines[4], R"(\ifdefined\directlua\usepackage[lutf8]{luainputenc}\fi)");
        }
        // The script support stands right after the font line: at 6 when luainputenc is present (4
        // + 2), at 5 when it is not (4 + 1).
        const std::size_t fonts = 4 + extra;
        EXPECT_TRUE(lines[fonts].starts_with(R"(\usepackage{textalpha})")) << lines[fonts];
        EXPECT_TRUE(contains(lines[fonts], R"(\DeclareTextSymbolDefault{#1}{T2A})"));
        EXPECT_TRUE(contains(lines[fonts], R"(\CYRM\cyrm)"));
        // Everything else stands as without them; the title differs only in its text.
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(fonts));
        if (c.utf8_read_as_pdflatex_does) lines.erase(lines.begin() + 4);
        lines[2] = base[2];
        for (std::size_t i = 0; i < base.size(); ++i) {
            // These two lines can hold the title, which a row may have changed: \title itself and
            // the running head, where the title also appears.
            if (!base[i].starts_with("\\title") && !base[i].starts_with("\\makepagestyle")) {
                EXPECT_EQ(lines[i], base[i]) << c.preset;
            }
        }
        EXPECT_FALSE(contains(export_latex(plain, preset(c.preset)), "T2A")) << c.preset;
    }
}

// The luainputenc line appears for Courier as soon as a curly quote is in the piece, but not for
// plain ASCII. The demy preset does without it for the same text.
TEST(ExportLatex, CourierReadsUtf8UnderBothEnginesWhenThePieceHasMoreThanAscii) {
    Document ascii;
    ascii.paragraphs = {Paragraph::make(K::Action, "Rain.")};
    Document curly = ascii;
    curly.paragraphs.push_back(Paragraph::make(K::Action, "\u201CRain.\u201D"));
    const std::string lutf8 = R"(\ifdefined\directlua\usepackage[lutf8]{luainputenc}\fi)";
    EXPECT_FALSE(contains(export_latex(ascii, preset("bbc-screenplay")), lutf8));
    EXPECT_TRUE(contains(export_latex(curly, preset("bbc-screenplay")), lutf8 + "\n"));
    EXPECT_FALSE(contains(export_latex(curly, preset("demy")), lutf8));
}

// A sender's address is enough here because it is set at the tab. The small pocketletter gets one
// line of foot instead of two and a tab of 39 mm instead of 80. For b-format only the start of the
// command is matched, so that row does not pin the width.
TEST(ExportLatex, FootAndTabFitTheNarrowPage) {
    Document letter;
    letter.paragraphs = {Paragraph::make(K::SenderAddress, "12 Harbour Row")};
    const struct {
        std::string_view preset, foot, tab;
    } cases[] = {
        {"pocketletter", R"(\setheadfoot{\onelineskip}{\onelineskip})", R"(\hspace*{39.0mm})"},
        {"loveletter", R"(\setheadfoot{\onelineskip}{2\onelineskip})", R"(\hspace*{80mm})"},
        {"letter", R"(\setheadfoot{\onelineskip}{2\onelineskip})", R"(\hspace*{80mm})"},
        {"b-format", R"(\setheadfoot{\onelineskip}{2\onelineskip})", R"(\hspace*{)"},
    };
    for (const auto& c : cases) {
        const std::string tex = export_latex(letter, preset(c.preset));
        EXPECT_TRUE(contains(tex, std::string(c.foot) + "\n")) << c.preset;
        EXPECT_TRUE(contains(body_of(tex), c.tab)) << c.preset;
    }
}

// Numbers are written by fmt, so neither the C nor the C++ locale changes a decimal point.
struct CommaDecimal : std::numpunct<char> {
    // Only the decimal point is overridden; grouping and the thousands separator keep the defaults
    // of numpunct.
    char do_decimal_point() const override { return ','; }
};

TEST(ExportLatex, NumbersAreTheSameUnderACommaDecimalLocale) {
    Document d;
    d.paragraphs = {Paragraph::make(K::Body, "1.5")};
    const std::string before = export_latex(d, preset("b-format"));
    // The locale takes ownership of the facet made with new and deletes it with the last locale
    // that uses it. The combined locale has no name, so the C locale is switched separately below.
    const std::locale old_global =
        std::locale::global(std::locale(std::locale(), new CommaDecimal));
    // Copied into a string because a later setlocale call may overwrite the buffer the pointer
    // refers to.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // Tries several names because systems differ in what they have installed. If none is there,
    // the C locale stays as it was and the C++ locale alone is tested.
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) break;
    }
    const std::string after = export_latex(d, preset("b-format"));
    // Both locales are put back before the first check, so a failing expectation cannot leave a
    // comma locale behind for later tests in this process.
    std::setlocale(LC_NUMERIC, saved.c_str());
    std::locale::global(old_global);
    EXPECT_EQ(after, before);
    // Shows that the output holds millimetre lengths at all; without them the check for a comma in
    // the next line would pass emptily.
    EXPECT_TRUE(contains(before, "mm}{"));
    EXPECT_FALSE(contains(before, ",0mm"));
}

// ---------------------------------------------------------------- compiled with TeX

namespace fs = std::filesystem;

// Walks PATH as a shell does and asks whether the file may be executed. Empty entries are skipped,
// and an unset PATH counts as an empty one, giving false.
bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path == nullptr ? "" : path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (!dir.empty() && ::access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

// Runs the program in `dir` under an alarm, its output into "output" there; true when it ends
// with 0. TeX keeps its caches in the build folder, never in the real home folder. It fills that
// cache as it runs (fonts are made on first use), so the test processes run one program at a
// time: none reads a font another is still making. The lock is held until the program ends.
bool run_in(const fs::path& dir, const std::vector<std::string>& args) {
    // The child prepares its folder, streams, environment and lock and then becomes the program;
    // the parent only waits. Each failed step leaves through _exit(127), which skips the exit
    // handlers and buffers copied from the test process, and any status other than 0 reaches the
    // caller as false.
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(127);
        // Standard input is /dev/null so that a program asking a question reads the end of file
        // instead of waiting for a terminal.
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open("output", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0) ::_exit(127);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::setenv("HOME", dir.c_str(), 1);
        ::setenv("TEXMFVAR", QW_TEX_CACHE_DIR, 1);
        // The lock file lies beside the cache folder, its name built by joining string literals.
        // It is opened without O_CLOEXEC on purpose of the locking scheme: the descriptor survives
        // execvp, so the lock lasts as long as the program does. The alarm is set only after the
        // lock is won, so time spent waiting for other processes is not counted in its 300
        // seconds, and it too survives execvp.
        const int lock = ::open(QW_TEX_CACHE_DIR ".lock", O_RDWR | O_CREAT, 0600);
        if (lock < 0 || ::flock(lock, LOCK_EX) != 0) ::_exit(127);
        ::alarm(300);
        std::vector<char*> argv;
        // The pointers refer to the strings in args, which stay alive in the child until execvp
        // replaces it. The cast is needed because execvp takes pointers to non-const characters,
        // though it does not write to them. The null after them ends the list.
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return false;
    // A program killed by a signal, as when the alarm runs out, has not exited normally and so
    // counts as failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Positions are in points from the top left of the page, y growing downwards. The order of the
// fields matters: compile fills them by position as page, yMax, text, yMin, xMin, xMax.
struct Word {
    int page = 0;
    double y_max = 0;  // the bottom of its box, a fixed distance below its baseline
    std::string text;
    double y_min = 0;
    double x_min = 0;
    double x_max = 0;
};

// Reads the value between the quotes after name="; the 2 steps over the equals sign and the
// opening quote. A missing attribute gives an empty string, which std::stod in compile would
// answer with an exception.
std::string attribute(const std::string& line, const std::string& name) {
    const std::size_t at = line.find(name + "=\"");
    if (at == std::string::npos) return {};
    const std::size_t start = at + name.size() + 2;
    return line.substr(start, line.find('"', start) - start);
}

// The ampersand has to come last. In "&amp;lt;" the page shows the text "&lt;"; undoing &amp;
// first would make that an entity and turn it into "<". Each replacement shortens the text, so the
// inner loop ends.
std::string unescape_html(std::string text) {
    const std::pair<std::string_view, std::string_view> entities[] = {
        {"&quot;", "\""}, {"&apos;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}};
    for (const auto& [entity, c] : entities) {
        for (std::size_t at; (at = text.find(entity)) != std::string::npos;) {
            text.replace(at, entity.size(), c);
        }
    }
    return text;
}

// The words of a compiled source with their pages and boxes, or why it did not compile.
struct Compiled {
    std::vector<Word> words;
    // Empty exactly when both the engine and pdftotext succeeded, so tests check it before they
    // trust words. log is filled from piece.log in either case, and is what the overfull and
    // missing character checks read.
    std::string failure;
    std::string log;
};

// Writes the source to a fresh folder, runs the engine once and reads the log. If that went well,
// it has pdftotext list each word with its box, and parses that list. A failure is returned as
// text instead of thrown, so the caller can assert on it with the engine's own words.
Compiled compile(const std::string& tex, const std::string& engine) {
    // mkdtemp replaces the six X characters in place, so it needs a writable string, and dir may
    // be taken from it only after the call.
    std::string tmpl = (fs::temp_directory_path() / "qw-latex-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) return {{}, "no temporary folder"};
    const fs::path dir = tmpl;
    // The stream is a temporary that is destroyed at the end of the statement, which flushes and
    // closes the file before the engine opens it.
    std::ofstream(dir / "piece.tex", std::ios::binary) << tex;
    Compiled out;
    const bool compiled =
        run_in(dir, {engine, "-interaction=nonstopmode", "-halt-on-error", "piece.tex"});
    out.log = test::read_file(dir / "piece.log");
    if (!compiled) {
        // Keeps the last 3000 characters, as -halt-on-error stops at the error and so leaves it
        // near the end. A log of 5000 is cut at 2000, a shorter one is given whole.
        out.failure = engine + " failed: " +
                      out.log.substr(out.log.size() > 3000 ? out.log.size() - 3000 : 0);
    } else if (!run_in(dir, {"pdftotext", "-raw", "-bbox", "piece.pdf", "piece.html"})) {
        out.failure = "pdftotext failed";
    } else {
        std::istringstream lines(test::read_file(dir / "piece.html"));
        std::string line;
        int page = 0;
        while (std::getline(lines, line)) {
            // Words carry no page number of their own, so the pages are counted as their opening
            // tags go by. The first page is 1.
            if (line.find("<page ") != std::string::npos) ++page;
            const std::size_t open = line.find("<word ");
            if (open == std::string::npos) continue;
            const std::size_t text_start = line.find('>', open) + 1;
            out.words.push_back(
                {page, std::stod(attribute(line, "yMax")),
                 unescape_html(line.substr(text_start, line.find("</word>") - text_start)),
                 std::stod(attribute(line, "yMin")), std::stod(attribute(line, "xMin")),
                 std::stod(attribute(line, "xMax"))});
        }
    }
    // The error code form does not throw, so a folder that cannot be removed does not hide the
    // result of the compilation.
    std::error_code ec;
    fs::remove_all(dir, ec);
    return out;
}

// Checks the tools before each test built on it. A failed assertion in SetUp keeps the test body
// from running, so a missing tool is reported once by name and not as a string of compile errors.
class LatexCompiled : public ::testing::Test {
  protected:
    void SetUp() override {
        // scripts/install-deps installs TeX: without it these checks fail rather than pass unseen.
        for (const char* tool : {"pdflatex", "lualatex", "pdftotext", "kpsewhich"}) {
            ASSERT_TRUE(on_path(tool)) << tool << " is not installed: run scripts/install-deps";
        }
        ASSERT_TRUE(tex_has_the_packages())
            << "TeX lacks a package the exports load: run scripts/install-deps";
    }

    // Those the exports load, Courier Prime aside, which they can do without.
    static bool tex_has_the_packages() {
        // A static initialised by a lambda is computed once per process, so the search runs for
        // the first test only and later ones reuse its answer.
        static const bool found = [] {
            std::string tmpl = (fs::temp_directory_path() / "qw-kpse-XXXXXX").string();
            if (::mkdtemp(tmpl.data()) == nullptr) return false;
            // A folder is made even for this search because run_in changes into it, writes
            // "output" there and uses it as the home folder.
            const bool all = run_in(
                tmpl, {"kpsewhich", "memoir.cls", "microtype.sty", "ulem.sty", "lettrine.sty",
                       "british.ldf", "courier.sty", "ebgaramond.sty", "newtxtext.sty"});
            std::error_code ec;
            fs::remove_all(tmpl, ec);
            return all;
        }();
        return found;
    }
};

// Compiles one source with both engines. The cue is typed "Ruth" and looked for as "RUTH", so a
// hit shows that the change to capitals happened in the printed page.
TEST_F(LatexCompiled, ScreenplayUnderBothEngines) {
    Document d;
    d.paragraphs = {Paragraph::make(K::SceneHeading, "INT. ATTIC - NIGHT"),
                    Paragraph::make(K::Action, "Dust everywhere."),
                    Paragraph::make(K::Character, "Ruth"),
                    Paragraph::make(K::Parenthetical, "(quietly)"),
                    Paragraph::make(K::Dialogue, "I kept it."),
                    Paragraph::make(K::Transition, "CUT TO:")};
    const std::string tex = export_latex(d, preset("bbc-screenplay"));
    for (const char* engine : {"pdflatex", "lualatex"}) {
        const Compiled c = compile(tex, engine);
        ASSERT_TRUE(c.failure.empty()) << c.failure;
        EXPECT_TRUE(std::any_of(c.words.begin(), c.words.end(), [](const Word& w) {
            return w.text == "RUTH";
        })) << engine;
    }
}

// Two chapters of body text: "alpha" words in the first, "omega" words in the second.
Document two_chapters() {
    Document d;
    d.metadata = {{"author", "Ann Smith"}, {"title", "Harbour"}};
    for (const char* word : {"alpha", "omega"}) {
        d.paragraphs.push_back(Paragraph::make(K::Chapter, word[0] == 'a' ? "First" : "Second"));
        std::string text;
        // One repeat is 30 characters and holds the marker word once, so on a page with lines
        // longer than that nearly every line shows it. Four paragraphs of 40 repeats give each
        // chapter enough lines to measure, and the headings hold neither word.
        for (int i = 0; i < 40; ++i) text += std::string(word) + " keeper walks the stair, ";
        for (int i = 0; i < 4; ++i) d.paragraphs.push_back(Paragraph::make(K::Body, text));
    }
    return d;
}

// For each page where `word` stands on three lines or more, the median distance between them.
std::vector<double> line_pitches(const std::vector<Word>& words, const std::string& word) {
    std::vector<double> pitches;
    const int pages = words.empty() ? 0 : words.back().page;
    for (int page = 1; page <= pages; ++page) {
        std::vector<double> lines;
        for (const Word& w : words) {
            // The word is searched for inside the page's word, since punctuation may be attached
            // to it.
            if (w.page != page || w.text.find(word) == std::string::npos) continue;
            // Boxes whose bottoms lie within half a point belong to one line, which is counted
            // once however many times the word stands on it.
            if (lines.empty() || std::none_of(lines.begin(), lines.end(), [&w](double y) {
                    return std::abs(y - w.y_max) < 0.5;
                })) {
                lines.push_back(w.y_max);
            }
        }
        // Two lines would give a single gap and no useful median, so such pages are left out. The
        // result may then be empty, which the caller checks.
        if (lines.size() < 3) continue;
        std::sort(lines.begin(), lines.end());
        std::vector<double> gaps;
        for (std::size_t i = 1; i < lines.size(); ++i) gaps.push_back(lines[i] - lines[i - 1]);
        // The median ignores a stray gap: of 16, 16 and 32 it takes 16, where a mean would give
        // 21.3. With an even number of gaps the upper of the middle two is taken.
        std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
        pitches.push_back(gaps[gaps.size() / 2]);
    }
    return pitches;
}

// Measures the distance between baselines in print, before and after a second chapter heading. The
// "omega" lines would show it if the heading's larger type or spacing stayed in force for the text
// after it.
TEST_F(LatexCompiled, BodyKeepsItsSizeAndSpacing) {
    const struct {
        std::string_view preset;
        double pitch;
    } cases[] = {{"a4-manuscript", 27.6}, {"demy", 16.0}};
    for (const auto& c : cases) {
        const Compiled compiled =
            compile(export_latex(two_chapters(), preset(c.preset)), "lualatex");
        ASSERT_TRUE(compiled.failure.empty()) << compiled.failure;
        for (const char* word : {"alpha", "omega"}) {
            const std::vector<double> pitches = line_pitches(compiled.words, word);
            ASSERT_FALSE(pitches.empty()) << c.preset << " " << word;
            for (double pitch : pitches)
                EXPECT_NEAR(pitch, c.pitch, 0.2) << c.preset << " " << word;
        }
    }
}

// Reads the printed words back, as a source with the right command could still print a curly mark
// in some font. The closing curly quote is looked for as well, because that is what TeX makes of a
// plain double quote.
TEST_F(LatexCompiled, StraightQuotesStayStraight) {
    Document d;
    d.paragraphs = {Paragraph::make(K::Body, "\"Hello,\" she said.")};
    const std::string tex = export_latex(d, preset("demy"));
    for (const char* engine : {"pdflatex", "lualatex"}) {
        const Compiled c = compile(tex, engine);
        ASSERT_TRUE(c.failure.empty()) << c.failure;
        std::string text;
        for (const Word& w : c.words) text += w.text + " ";
        EXPECT_TRUE(contains(text, "\"Hello,\" she said.")) << engine << ": " << text;
        EXPECT_FALSE(contains(text, "\u201D")) << engine << ": " << text;
    }
}

// The widths of the overfull lines in a TeX log, in points.
std::vector<double> overfull_widths(const std::string& log) {
    std::vector<double> widths;
    constexpr std::string_view mark = "Overfull \\hbox (";
    // The log gives the width right after the bracket, as in "Overfull \hbox (12.3pt too wide)".
    // std::stod reads 12.3 and stops at the "p". Searching again from at + 1 moves past the match
    // just read.
    for (std::size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
        widths.push_back(std::stod(log.substr(at + mark.size())));
    }
    return widths;
}

// A novel's paragraphs in its book face: justified, each after the first of a chapter indented.
TEST_F(LatexCompiled, NovelIsJustifiedWithItsIndents) {
    Document d;
    std::string text;
    for (int i = 0; i < 30; ++i) text += "keeper walks the stair and counts the lamps, ";
    d.paragraphs = {Paragraph::make(K::Chapter, "One"), Paragraph::make(K::Body, "Opening " + text),
                    Paragraph::make(K::Body, "Second " + text),
                    Paragraph::make(K::Body, "Third " + text)};
    const Preset& p = preset("demy");
    // Styles count in thousandths of a point and pdftotext in points, so 18000 would become 18.
    const double indent = static_cast<double>(p.style(K::Body).first_indent) / 1000;
    for (const char* engine : {"pdflatex", "lualatex"}) {
        const Compiled c = compile(export_latex(d, p), engine);
        ASSERT_TRUE(c.failure.empty()) << c.failure;
        // Finds the first word equal to w, punctuation included, so the test needs openings that
        // occur once and stand free of marks.
        const auto word = [&c](const std::string& w) {
            return std::find_if(c.words.begin(), c.words.end(),
                                [&w](const Word& x) { return x.text == w; });
        };
        // The first paragraph opens with a drop capital: its first word is cut in two.
        const auto opening = word("pening"), second = word("Second"), third = word("Third");
        ASSERT_TRUE(opening != c.words.end() && second != c.words.end() && third != c.words.end());
        // The leftmost edge of any word serves as the margin, so the page's own measures are not
        // needed. The indent is then how far the paragraph's first word starts to the right of it.
        double margin = second->x_min;
        for (const Word& w : c.words) margin = std::min(margin, w.x_min);
        EXPECT_NEAR(second->x_min - margin, indent, 0.6) << engine;
        EXPECT_NEAR(third->x_min - margin, indent, 0.6) << engine;
        // The lines of the first paragraph but its last end at the same place, give or take the
        // punctuation that hangs into the margin; ragged right they would part by whole words.
        std::vector<double> ends;
        for (auto w = opening; w + 1 != second; ++w) {
            // A word ends a line when the next one lies more than a point lower or on another
            // page. The loop stops before the word just ahead of "Second", so the paragraph's last
            // line, which need not be full, is never recorded.
            if ((w + 1)->y_max > w->y_max + 1 || (w + 1)->page != w->page) ends.push_back(w->x_max);
        }
        ASSERT_GE(ends.size(), 3u) << engine;
        const auto [shortest, longest] = std::minmax_element(ends.begin(), ends.end());
        EXPECT_LT(*longest - *shortest, 2.5) << engine;
    }
}

// Words in scripts no face of the export has: each character is a frame, every word around them
// prints, and neither engine stops or leaves a character out unseen.
TEST_F(LatexCompiled, CharactersNoFaceHasPrintAsFrames) {
    Document d;
    d.metadata = {{"title", "\u05E9\u05DC\u05D5\u05DD"}, {"author", "Ann Smith"}};
    std::string chinese;
    // 120 characters in a row without a space. They must be able to break between frames, or this
    // would be one line far wider than the page and show up as overfull.
    for (int i = 0; i < 60; ++i) chinese += "\u4E2D\u6587";
    d.paragraphs = {
        Paragraph::make(K::Chapter, "Far \u4E2D"),
        Paragraph::make(K::Body,
                        "Arabic \u0645\u0631\u062D\u0628\u0627 and Hebrew \u05E9\u05DC\u05D5\u05DD "
                        "and \U0001F600 then " +
                            chinese + " end."),
        Paragraph::make(K::Character, "\u4E2D Ruth"), Paragraph::make(K::Dialogue, "Yes \u2603.")};
    for (const char* id : {"demy", "a4-manuscript", "bbc-screenplay"}) {
        for (const char* engine : {"pdflatex", "lualatex"}) {
            const Compiled c = compile(export_latex(d, preset(id)), engine);
            ASSERT_TRUE(c.failure.empty()) << id << " " << engine << ": " << c.failure;
            // TeX does not stop for a glyph its font lacks; it leaves the character out and notes
            // it in the log. A successful compilation alone therefore proves nothing here.
            EXPECT_FALSE(contains(c.log, "Missing character")) << id << " " << engine;
            const std::vector<double> widths = overfull_widths(c.log);
            EXPECT_EQ(std::count_if(widths.begin(), widths.end(), [](double w) { return w > 1.0; }),
                      0)
                << id << " " << engine;
            std::string text;
            for (const Word& w : c.words) text += w.text + " ";
            // "rabic" is searched for because a drop capital may split the A from the rest of
            // "Arabic"; where the word is whole it still matches.
            for (const char* expected : {"rabic", "Hebrew", "then", "end.", "Yes"}) {
                EXPECT_TRUE(contains(text, expected)) << id << " " << engine << ": " << text;
            }
        }
    }
}

// ---------------------------------------------------------------- every preset, both engines

// The novel's paragraphs from its first chapter heading on.
std::vector<Paragraph> novel_paragraphs() {
    Document novel = import_text(test::read_file(QW_BENCH_DATA_DIR "/pride-and-prejudice.txt"));
    // What precedes the first chapter is left out. Without any chapter heading the result would be
    // empty.
    auto first = std::find_if(novel.paragraphs.begin(), novel.paragraphs.end(),
                              [](const Paragraph& p) { return p.kind == K::Chapter; });
    return {first, novel.paragraphs.end()};
}

// The novel's opening chapters, then (for a script's page, whose measures it was made for) a
// screenplay made of the chapters after them, a poem and a letter: the kinds every family sets,
// in long enough runs to show a line that will not fit.
Document long_piece(bool with_screenplay) {
    const std::vector<Paragraph> novel = novel_paragraphs();
    Document d;
    d.metadata = {{"author", "Jane Austen"}, {"title", "Pride and Prejudice"}};
    std::size_t i = 0;
    // i is declared outside the loop so that the screenplay goes on where the chapters stop. The
    // break falls on the fourth heading before it is added, leaving i on it with exactly three
    // chapters copied.
    for (int chapters = 0; i < novel.size(); ++i) {
        if (novel[i].kind == K::Chapter && ++chapters > 3) break;
        d.paragraphs.push_back(novel[i]);
    }
    const char* names[] = {"Mrs. Bennet", "Elizabeth", "Mr. Darcy", "Jane"};
    const char* places[] = {"INT. LONGBOURN HOUSE - DRAWING ROOM - DAY",
                            "EXT. NETHERFIELD PARK - THE SHRUBBERY - NIGHT"};
    int speeches = 0;
    // Counts speeches, not paragraphs: the loop ends after 200 of them or at the novel's end.
    // Without with_screenplay it does not run at all.
    for (int scene = 0; with_screenplay && i < novel.size() && speeches < 200; ++i) {
        const Paragraph& p = novel[i];
        if (p.kind != K::Body || p.runs.empty()) continue;
        // speeches moves only when someone speaks, so while it stands at a multiple of 6 each
        // narrative paragraph brings its own scene heading, and so does the speech that follows.
        // The two places take turns through scene.
        if (speeches % 6 == 0) {
            d.paragraphs.push_back(Paragraph::make(K::SceneHeading, places[scene++ % 2]));
        }
        const std::string text = p.text();
        // Novel paragraphs that open with a straight quote become dialogue under a cue, the others
        // action. The four names go round by the count, so speeches 0 and 4 both belong to Mrs.
        // Bennet, and every third speech gets a parenthetical.
        if (text.starts_with('"')) {
            d.paragraphs.push_back(Paragraph::make(K::Character, names[speeches % 4]));
            if (speeches % 3 == 0) {
                d.paragraphs.push_back(Paragraph::make(K::Parenthetical, "(smash-and-grab)"));
            }
            // Copies the paragraph and changes only its kind, so the runs and their formatting
            // come along.
            Paragraph line = p;
            line.kind = K::Dialogue;
            d.paragraphs.push_back(std::move(line));
            // The count goes up here, after the cue and parenthetical have used the old value. The
            // sixth speech makes it 6 and closes the scene with a transition.
            if (++speeches % 6 == 0)
                d.paragraphs.push_back(Paragraph::make(K::Transition, "CUT TO:"));
        } else {
            Paragraph action = p;
            action.kind = K::Action;
            d.paragraphs.push_back(std::move(action));
        }
    }
    if (with_screenplay) {
        // The same speaker again after action: the cue is continued.
        for (const auto& [kind, text] :
             std::initializer_list<std::pair<K, const char*>>{{K::Character, "Jane"},
                                                              {K::Dialogue, "I shall not go."},
                                                              {K::Action, "She sits."},
                                                              {K::Character, "Jane"},
                                                              {K::Dialogue, "Not today."}}) {
            d.paragraphs.push_back(Paragraph::make(kind, text));
        }
    }
    // Kinds that neither the chapters nor the script contain, one or two of each. The long verse
    // line has to turn over on a small page, and the scene break is empty, so its mark must come
    // from the export.
    const std::pair<K, const char*> rest[] = {
        {K::Chapter, "The Harbour Wall"},
        {K::Epigraph, "The sea is not a thing to be taken lightly."},
        {K::VerseCentred, "The tide comes in, the tide goes out,"},
        {K::VerseCentred, "and every gull has something to shout."},
        {K::VerseIndented,
         "A line that runs on longer than the measure of the page allows, and "
         "turns over, as long lines of verse will do when the page is small."},
        {K::VerseRight, "after the storm"},
        {K::Body, "Now and then a plain line."},
        {K::ProsePoem,
         "A prose poem goes on as prose does, through the harbour and the town, "
         "past the chandlery and the lifeboat station, and out along the pier."},
        {K::BlockQuote, "What the harbourmaster said, word for word."},
        {K::Dedication, "For the keepers of the light"},
        {K::SceneBreak, ""},
        {K::SenderAddress, "12 Harbour Row, Whitby"},
        {K::LetterDate, "3 May 2024"},
        {K::InsideAddress, "Mr. J. Brown, The Old Chandlery, Staithes"},
        {K::Salutation, "Dear John,"},
        {K::Body,
         "Thank you for the charts, which came on Tuesday with the morning post; the "
         "soundings off the north pier are just as you said they would be."},
        {K::Body, "I will bring them back when the weather turns."},
        {K::Closing, "Yours sincerely,"},
        {K::Signature, "Ann Smith"},
    };
    for (const auto& [kind, text] : rest) d.paragraphs.push_back(Paragraph::make(kind, text));
    return d;
}

// Every character TeX would join or change, an article's kinds, and Greek and Cyrillic words.
constexpr std::string_view TYPED =
    "Dashes -- and --- and a-b; it's ``quoted'' and 'single'; <<guillemets>> and ,,low'' "
    "marks; !`inverted ?`too; # $ % & _ { } ^ ~ \\ and \"straight\"; \u201Ccurly\u201D, "
    "\u2018too\u2019, caf\u00E9.";

Document typed_piece(bool with_other_scripts) {
    Document d;
    d.paragraphs = {Paragraph::make(K::Headline, "Harbour -- lights"),
                    Paragraph::make(K::Standfirst, "A town's ``boats'' and <<nets>>"),
                    Paragraph::make(K::Byline, "By Ann Smith"),
                    Paragraph::make(K::Body, std::string(TYPED)),
                    Paragraph::make(K::Crosshead, "At ,,sea,,"),
                    Paragraph::make(K::PullQuote, "It's --- well --- the sea."),
                    Paragraph::make(K::Body, "The last word -- and then the mark.")};
    if (with_other_scripts) {
        // Index 4 is just before the crosshead. The other scripts thus stand in the middle and the
        // same paragraph stays last, where an article's end mark goes.
        d.paragraphs.insert(
            d.paragraphs.begin() + 4,
            Paragraph::make(K::Body,
                            "The Greek for the sea is \u03B8\u03AC\u03BB\u03B1\u03C3"
                            "\u03C3\u03B1 (\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1"
                            "), the Russian \u043C\u043E\u0440\u0435 (\u0414\u043E\u0431"
                            "\u0440\u044B\u0439 \u0432\u0435\u0447\u0435\u0440, \u0401\u0436)."));
    }
    return d;
}

// Text as a page gives it back, to compare: composed, lower-cased, without white space, a hyphen
// between two letters dropped (a word broken at the line's end looks like one written with a
// hyphen), ligature glyphs spelt out and the micro sign read as the Greek mu it is drawn as.
std::string comparable(std::string_view text) {
    // utf8proc_NFC reads up to a null byte, which a string_view need not have. It returns null for
    // text it cannot compose, and then the text is used as it came. Its result is allocated with
    // malloc, hence the free once lower has been made; freeing null does nothing.
    const std::string owned(text);
    utf8proc_uint8_t* composed =
        utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t*>(owned.c_str()));
    std::string lower =
        uni::to_lower(composed == nullptr ? owned : reinterpret_cast<const char*>(composed));
    std::free(composed);
    // Both characters take two bytes in UTF-8, so the replacement length of 2 fits, and none is
    // left to be found again.
    for (std::size_t at; (at = lower.find("\u00B5")) != std::string::npos;)
        lower.replace(at, 2, "\u03BC");
    std::string joined;
    // White space goes before hyphens are looked at. A word broken as "har-" and "bour" first
    // becomes "har-bour" and only then loses its hyphen, as a typed "a-b" does in the expected
    // text.
    for (std::string_view word : uni::split_white_space(lower)) joined.append(word);
    const std::pair<std::string_view, std::string_view> ligatures[] = {
        {"\uFB00", "ff"}, {"\uFB01", "fi"}, {"\uFB02", "fl"}, {"\uFB03", "ffi"}, {"\uFB04", "ffl"}};
    for (const auto& [glyph, letters] : ligatures) {
        for (std::size_t at; (at = joined.find(glyph)) != std::string::npos;) {
            joined.replace(at, glyph.size(), letters);
        }
    }
    const auto letter = [](char c) {
        // Any byte of a character beyond ASCII: a letter of another script ends in one.
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               static_cast<unsigned char>(c) >= 0x80;
    };
    std::string out;
    for (std::size_t i = 0; i < joined.size(); ++i) {
        // Looks at the neighbours in joined, not in out, so a hyphen beside another is kept: "a-b"
        // gives "ab" but "a--b" stays whole. A lost or merged dash therefore still shows as a
        // difference.
        if (joined[i] == '-' && i > 0 && i + 1 < joined.size() && letter(joined[i - 1]) &&
            letter(joined[i + 1])) {
            continue;
        }
        out += joined[i];
    }
    return out;
}

// Builds what the page should say from the document and the preset's styles alone, without reading
// the LaTeX. Both sides go through comparable, so spaces added here do not matter.
std::string expected_text(const Document& d, const Preset& p) {
    std::string text;
    for (std::size_t i = 0; i < d.paragraphs.size(); ++i) {
        const Paragraph& paragraph = d.paragraphs[i];
        // A scene break prints as three asterisks whatever was typed, even when its text is empty.
        if (paragraph.kind == K::SceneBreak) {
            text += "***";
            continue;
        }
        text += paragraph.text() + " ";
        const ParagraphStyle style = paragraph_style_at(d, p, i);
        // The text a style adds after a paragraph is expected only where no drop capital is set,
        // since the suffix gives way to the lettrine.
        if (style.suffix && style.drop_cap_lines == 0) text += *style.suffix;
        text += " ";
    }
    return comparable(text);
}

// The words inside the type area, leaving the running heads and folios out.
std::string text_in_type_area(const std::vector<Word>& words, const Preset& p) {
    // Margins are in thousandths of a point and y runs down from the top of the page. With a
    // height of 600000 and a bottom margin of 60000 the area ends at 540, and the 12 added makes
    // 552. The slack keeps first and last lines whose boxes reach past the area, and a word is
    // judged by its middle.
    const double top = static_cast<double>(p.margin_top) / 1000 - 2;
    const double bottom = static_cast<double>(p.height - p.margin_bottom) / 1000 + 12;
    std::string text;
    for (const Word& w : words) {
        const double middle = (w.y_min + w.y_max) / 2;
        if (middle >= top && middle <= bottom) text += w.text + " ";
    }
    return comparable(text);
}

// Where the two texts first part, with some of each around it.
std::string first_difference(const std::string& expected, const std::string& actual) {
    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    // Starts up to 60 bytes before the first difference and shows 120: a difference at 200 prints
    // 140 to 259. If one text is the beginning of the other, at is the shorter one's length, so
    // substr stays in range.
    const std::size_t from = at > 60 ? at - 60 : 0;
    return "expected ..." + expected.substr(from, 120) + "...\n  but got ..." +
           actual.substr(from, 120) + "...";
}

// Joins the tool checks of LatexCompiled with a parameter of preset id and engine, so each pair is
// reported as a test of its own.
class LatexEveryPreset
    : public LatexCompiled,
      public ::testing::WithParamInterface<std::tuple<std::string, std::string>> {};

// Compiles three pieces and asks three things of each: no line more than 1 pt too wide, no
// character left out, and a type area that reads exactly as the document does. The comparison is
// of the whole text, so a word lost, doubled or out of order fails it.
TEST_P(LatexEveryPreset, SetsEveryWordAsTypedInsideTheMeasure) {
    const auto& [id, engine] = GetParam();
    const Preset& p = preset(id);
    std::vector<Word> long_words;
    for (const Document& d : {long_piece(p.screenplay), typed_piece(false), typed_piece(true)}) {
        const Compiled c = compile(export_latex(d, p), engine);
        // Only the first piece with words is kept, so long_piece has to stay first in the list for
        // the page count below.
        if (long_words.empty()) long_words = c.words;
        ASSERT_TRUE(c.failure.empty()) << c.failure;
        const std::vector<double> widths = overfull_widths(c.log);
        EXPECT_EQ(std::count_if(widths.begin(), widths.end(), [](double w) { return w > 1.0; }), 0)
            << "lines past the measure, the widest by "
            << (widths.empty() ? 0.0 : *std::max_element(widths.begin(), widths.end())) << "pt";
        EXPECT_FALSE(contains(c.log, "Missing character")) << "a character was left out";
        const std::string expected = expected_text(d, p);
        const std::string actual = text_in_type_area(c.words, p);
        EXPECT_EQ(actual, expected) << first_difference(expected, actual);
    }
    if (p.screenplay) {
        // The script runs long enough for its measures to be tried on many pages.
        const auto first = std::find_if(long_words.begin(), long_words.end(),
                                        [](const Word& w) { return w.text == "INT."; });
        const auto last = std::find_if(long_words.rbegin(), long_words.rend(),
                                       [](const Word& w) { return w.text == "TO:"; });
        ASSERT_TRUE(first != long_words.end() && last != long_words.rend());
        EXPECT_GE(last->page - first->page + 1, 40);
    }
}

std::vector<std::string> preset_ids() {
    std::vector<std::string> ids;
    for (const Preset& p : Preset::all()) ids.emplace_back(p.id);
    return ids;
}

INSTANTIATE_TEST_SUITE_P(Presets, LatexEveryPreset,
                         ::testing::Combine(::testing::ValuesIn(preset_ids()),
                                            ::testing::Values(std::string("pdflatex"),
                                                              std::string("lualatex"))),
                         [](const auto& param_info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // hyphens of the ids are replaced: "a4-manuscript" with "pdflatex"
                             // becomes "a4_manuscript_pdflatex".
                             std::string name = std::get<0>(param_info.param) + "_" +
                                                std::get<1>(param_info.param);
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
}  // namespace qw
