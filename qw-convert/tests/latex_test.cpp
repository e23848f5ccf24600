#include "qw/latex.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <string>

#include "qw/preset.hpp"

namespace qw {
namespace {

using K = ParagraphKind;

const Preset& preset(std::string_view id) {
    return *Preset::by_name(id);
}

bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

// The lines between "\begin{document}" and "\end{document}", less the body size set again first.
std::string body_of(const std::string& tex) {
    std::size_t start = tex.find("\\begin{document}\n") + 17;
    start = tex.find('\n', start) + 1;
    return tex.substr(start, tex.find("\\end{document}\n") - start);
}

// A preset whose Body style is the one a test sets.
ParagraphStyle test_body;
ParagraphStyle test_style(ParagraphKind) {
    return test_body;
}
Preset with_body(const ParagraphStyle& body) {
    test_body = body;
    Preset p = preset("a4-manuscript");
    p.style_builder = test_style;
    return p;
}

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

TEST(ExportLatex, PageAndSides) {
    const std::string a4 = export_latex(Document{}, preset("a4-manuscript"));
    EXPECT_TRUE(contains(a4, "\\setstocksize{297.0mm}{210.0mm}\n"));
    EXPECT_TRUE(contains(a4, ",oneside,openany]{memoir}"));
    EXPECT_TRUE(contains(export_latex(Document{}, preset("demy")), "twoside]{memoir}"));
}

TEST(ExportLatex, RunningHeads) {
    Document d;
    d.metadata = {{"author", "Ann  Smith "}, {"title", "Rock & roll"}};
    EXPECT_TRUE(contains(export_latex(d, preset("a4-manuscript")),
                         "\n\\makepagestyle{ms}\\makeoddhead{ms}{}{}{Smith / ROCK \\& ROLL / "
                         "\\thepage}\\pagestyle{ms}\\aliaspagestyle{chapter}{ms}\n"
                         "\\title{Rock \\& roll}\\author{Ann  Smith }\\date{}\n"));
    EXPECT_TRUE(contains(export_latex(Document{}, preset("a4-manuscript")),
                         "\\makeoddhead{ms}{}{}{\\thepage}"));
    EXPECT_TRUE(contains(export_latex(d, preset("demy")),
                         "\n\\pagestyle{plain}\\aliaspagestyle{chapter}{empty}\n"));
    EXPECT_TRUE(contains(export_latex(d, preset("letter")),
                         "\n\\makepagestyle{lt}\\makeoddhead{lt}{}{– \\thepage\\ "
                         "–}{}\\pagestyle{lt}\\thispagestyle{empty}\n"));
}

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

TEST(ExportLatex, BodySizeIsSetAgainOnceTheDocumentBegins) {
    for (const Preset& p : Preset::all()) {
        const std::string tex = export_latex(Document{}, p);
        const std::size_t at = tex.find("\\fontsize{");
        ASSERT_NE(at, std::string::npos) << p.id;
        const std::string size_line = tex.substr(at, tex.find('\n', at) + 1 - at);
        EXPECT_TRUE(size_line.ends_with("}\\selectfont\n")) << p.id;
        EXPECT_TRUE(contains(tex, "\n\\begin{document}\n" + size_line)) << p.id;
    }
}

TEST(ExportLatex, ParagraphsByKind) {
    Document d;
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
    Document poem;
    poem.paragraphs = {Paragraph::make(K::LetterDate, "1901")};
    EXPECT_EQ(body_of(export_latex(poem, preset("poetry"))),
              "\\par\\medskip\\begin{flushright}\\small 1901\\end{flushright}\n");
}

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
    article.paragraphs = {Paragraph::make(K::Body, "Once upon"),
                          Paragraph::make(K::Body, "The end")};
    EXPECT_EQ(body_of(export_latex(article, preset("article"))),
              "\\noindent \\lettrine[lines=2]{O}{nce} upon\n\nThe end\u2002\u25A0\n\n");
}

TEST(EscapeLatex, SpecialCharacters) {
    EXPECT_EQ(escape_latex("#$%&_{}\\^~ é"),
              "\\#\\$\\%\\&\\_\\{\\}\\textbackslash{}\\textasciicircum{}\\textasciitilde{} é");
}

// Numbers are written by fmt, so neither the C nor the C++ locale changes a decimal point.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST(ExportLatex, NumbersAreTheSameUnderACommaDecimalLocale) {
    Document d;
    d.paragraphs = {Paragraph::make(K::Body, "1.5")};
    const std::string before = export_latex(d, preset("b-format"));
    const std::locale old_global =
        std::locale::global(std::locale(std::locale(), new CommaDecimal));
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) break;
    }
    const std::string after = export_latex(d, preset("b-format"));
    std::setlocale(LC_NUMERIC, saved.c_str());
    std::locale::global(old_global);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(contains(before, "mm}{"));
    EXPECT_FALSE(contains(before, ",0mm"));
}

}  // namespace
}  // namespace qw
