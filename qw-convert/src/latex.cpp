#include "qw/latex.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <optional>

#include "qw/docx_writer.hpp"
#include "qw/para_style.hpp"
#include "qw/preset.hpp"
#include "unicode.hpp"

namespace qw {

namespace {

using K = ParagraphKind;

// Lengths are thousandths of a point; fmt writes the same digits in every locale.
std::string millimetres(Length length) {
    return fmt::format("{:.1f}mm", static_cast<double>(length) * 25.4 / 72000.0);
}

std::string points(Length length) {
    return fmt::format("{:.1f}pt", static_cast<double>(length) / 1000.0);
}

Length baselineskip(const ParagraphStyle& body) {
    if (body.line_spacing.kind == LineSpacing::Kind::Exact) return body.line_spacing.exact;
    return static_cast<Length>(body.line_spacing.percent) * body.size * 115 / 10000;
}

std::string metadata_value(const Metadata& metadata, const char* key) {
    const auto it = metadata.find(key);
    return it == metadata.end() ? std::string() : it->second;
}

std::string_view font_line(FontFamily family) {
    switch (family) {
        case FontFamily::LiberationSerif:
            return R"(\usepackage{newtxtext})";
        case FontFamily::CourierPrime:
            // Courier Prime is no standard TeX package: the standard Courier stands in for it.
            return R"(\IfFileExists{courierprime.sty}{\usepackage{courierprime}}{\usepackage{courier}})"
                   R"(\renewcommand{\familydefault}{\ttdefault})";
        default:
            return R"(\usepackage[osf]{ebgaramond})";
    }
}

std::string page_style_line(const Document& document, const Preset& preset) {
    switch (preset.page_numbers) {
        case PageNumbers::Manuscript:
            // Escaping leaves the separators as they are, so the Word head's text serves.
            return fmt::format(R"(\makepagestyle{{ms}}\makeoddhead{{ms}}{{}}{{}}{{{}\thepage}})"
                               R"(\pagestyle{{ms}}\aliaspagestyle{{chapter}}{{ms}})",
                               escape_latex(manuscript_head_text(document.metadata)));
        case PageNumbers::Book:
            return R"(\pagestyle{plain}\aliaspagestyle{chapter}{empty})";
        case PageNumbers::Script:
            return R"(\makepagestyle{sp}\makeoddhead{sp}{}{}{\thepage.}\pagestyle{sp})"
                   R"(\aliaspagestyle{chapter}{sp})";
        case PageNumbers::Letter:
            return "\\makepagestyle{lt}\\makeoddhead{lt}{}{\u2013 \\thepage\\ \u2013}{}"
                   "\\pagestyle{lt}\\thispagestyle{empty}";
        default:
            return R"(\pagestyle{empty})";
    }
}

constexpr std::string_view CHAPTER_STYLES =
    R"(\makechapterstyle{quenwick}{%
  \renewcommand*{\chapterheadstart}{\vspace*{0.2\textheight}}
  \renewcommand*{\printchaptername}{}\renewcommand*{\chapternamenum}{}\renewcommand*{\printchapternum}{}
  \renewcommand*{\afterchapternum}{}
  \renewcommand*{\printchaptertitle}[1]{\centering\large\scshape ##1}
  \renewcommand*{\afterchaptertitle}{\par\nobreak\vskip 2\onelineskip}}
\chapterstyle{quenwick}
\renewcommand*{\printparttitle}[1]{\centering\Huge\scshape #1}
\renewcommand*{\partnamefont}{}\renewcommand*{\partnumfont}{}
)";

// The paragraph's text: its runs, then its suffix; or a lettrine that replaces both.
std::string paragraph_text(const Paragraph& p, const ParagraphStyle& style) {
    if (style.drop_cap_lines != 0) {
        const std::string plain = p.text();
        std::size_t i = 0;
        std::optional<std::size_t> initial_end;
        while (i < plain.size()) {
            if (is_alphanumeric(uni::next_char(plain, i))) {
                initial_end = i;
                break;
            }
        }
        if (initial_end) {
            std::size_t word_end = *initial_end;
            while (word_end < plain.size()) {
                std::size_t next = word_end;
                if (is_white_space(uni::next_char(plain, next))) break;
                word_end = next;
            }
            Paragraph remainder = p;
            remainder.delete_range(0, word_end);
            const std::string_view view = plain;
            return fmt::format(R"(\lettrine[lines={}]{{{}}}{{{}}}{})",
                               std::min<unsigned>(style.drop_cap_lines, 2),
                               escape_latex(view.substr(0, *initial_end)),
                               escape_latex(view.substr(*initial_end, word_end - *initial_end)),
                               latex_runs(remainder.runs));
        }
    }
    std::string text = latex_runs(p.runs);
    if (style.suffix) text += escape_latex(*style.suffix);
    return text;
}

bool body_follows_opening(std::optional<ParagraphKind> previous) {
    if (!previous) return true;
    switch (*previous) {
        case K::Part:
        case K::Chapter:
        case K::SceneBreak:
        case K::Epigraph:
        case K::Dedication:
            return true;
        default:
            return false;
    }
}

constexpr std::string_view AT_80MM = R"(\par\noindent\hspace*{80mm})";

// The paragraph as it is written, line feeds included; none for Body, which has its own rule.
std::optional<std::string> template_of(ParagraphKind kind, const std::string& text,
                                       const std::string& plain, const Preset& preset) {
    switch (kind) {
        case K::Part:
            return R"(\part*{)" + escape_latex(plain) + "}";
        case K::Chapter:
            return R"(\chapter*{)" + escape_latex(plain) + "}";
        case K::SceneBreak:
            return R"(\fancybreak{* \quad * \quad *})";
        case K::Epigraph:
            return R"(\begin{quote}\itshape )" + text + R"(\end{quote})";
        case K::BlockQuote:
            return R"(\begin{quote})" + text + R"(\end{quote})";
        case K::SceneHeading:
            return R"(\par\bigskip\noindent\textbf{\MakeUppercase{)" + text +
                   R"(}}\par\nopagebreak)";
        case K::Action:
            return R"(\par\medskip\noindent )" + text + R"(\par)";
        case K::Character:
            return R"(\par\medskip\noindent\hspace*{2.2in}\MakeUppercase{)" + text +
                   R"(}\par\nopagebreak)";
        case K::Parenthetical:
            return R"(\begin{list}{}{\leftmargin=1.6in\rightmargin=1.9in}\item[] )" + text +
                   R"(\end{list})";
        case K::Dialogue:
            return R"(\begin{list}{}{\leftmargin=1in\rightmargin=1.3in}\item[] )" + text +
                   R"(\end{list})";
        case K::Transition:
            return R"(\par\medskip\hfill\MakeUppercase{)" + text + R"(}\par)";
        case K::SenderAddress:
            return std::string(AT_80MM) + text + R"(\par)";
        case K::LetterDate:
            if (preset.id == "poetry") {
                return R"(\par\medskip\begin{flushright}\small )" + text + R"(\end{flushright})";
            }
            return R"(\medskip)" + std::string(AT_80MM) + text + R"(\par)";
        case K::InsideAddress:
            return R"(\par\noindent )" + text + R"(\par)";
        case K::Salutation:
            return R"(\bigskip\par\noindent )" + text + R"(\par\medskip)";
        case K::Closing:
            return R"(\medskip)" + std::string(AT_80MM) + text + R"(\par)";
        case K::Signature:
            return R"(\vspace{3\baselineskip})" + std::string(AT_80MM) + text + R"(\par)";
        case K::Headline:
            return R"(\par\noindent{\Huge\raggedright )" + text + R"(\par}\nopagebreak\medskip)";
        case K::Standfirst:
            return R"(\par\noindent{\Large\itshape\raggedright )" + text + R"(\par}\medskip)";
        case K::Byline:
            return R"(\par\noindent\textsc{)" + text + R"(}\par\bigskip)";
        case K::Crosshead:
            return R"(\par\medskip\noindent\textbf{)" + text + R"(}\par\nopagebreak)";
        case K::PullQuote:
            return R"(\begin{quote}\centering\large\itshape )" + text + R"(\end{quote})";
        case K::VerseCentred:
            return R"(\begin{center})" + text + R"(\end{center})";
        case K::VerseRight:
            return R"(\begin{flushright})" + text + R"(\end{flushright})";
        case K::VerseIndented:
            return R"(\par\noindent\hspace*{3em})" + text + R"(\par)";
        case K::ProsePoem:
            return R"(\par\noindent )" + text + R"(\par)";
        case K::Dedication:
            return R"(\begin{center}\small\itshape )" + text + R"(\end{center})";
        default:
            // Body, and kind bytes without a name, which are set as body text.
            return std::nullopt;
    }
}

}  // namespace

std::string escape_latex(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '#':
            case '$':
            case '%':
            case '&':
            case '_':
            case '{':
            case '}':
                out += '\\';
                out += c;
                break;
            case '\\':
                out += R"(\textbackslash{})";
                break;
            case '^':
                out += R"(\textasciicircum{})";
                break;
            case '~':
                out += R"(\textasciitilde{})";
                break;
            case '"':
                // Left as it is, lualatex's ligatures would make it a closing quotation mark.
                out += R"(\textquotedbl{})";
                break;
            default:
                out += c;  // bytes of other characters pass whole
                break;
        }
    }
    return out;
}

std::string latex_runs(const std::vector<Run>& runs) {
    std::string out;
    for (const Run& run : runs) {
        std::string text = escape_latex(run.text);
        if (run.underline) text = R"(\uline{)" + text + "}";
        if (run.italic) text = R"(\emph{)" + text + "}";
        if (run.bold) text = R"(\textbf{)" + text + "}";
        out += text;
    }
    return out;
}

std::string export_latex(const Document& document, const Preset& preset) {
    const ParagraphStyle body = preset.style(K::Body);
    const Length class_size = std::clamp<Length>(body.size / 1000, 10, 12);
    std::string out;
    const auto line = [&out](std::string_view text) {
        out.append(text);
        out += '\n';
    };
    line(fmt::format("% Exported from quenwick ({}). Compile with pdflatex or lualatex.",
                     preset.id));
    line(fmt::format(R"(\documentclass[{}pt,{}]{{memoir}})", class_size,
                     preset.two_sided ? "twoside" : "oneside,openany"));
    line(R"(\usepackage[T1]{fontenc})");
    line(R"(\usepackage[utf8]{inputenc})");
    line(font_line(body.family));
    line(R"(\usepackage[british]{babel})");
    line(R"(\usepackage{microtype})");
    line(R"(\usepackage[normalem]{ulem})");
    line(R"(\usepackage{lettrine})");
    line(fmt::format(R"(\setstocksize{{{}}}{{{}}})", millimetres(preset.height),
                     millimetres(preset.width)));
    line(R"(\settrimmedsize{\stockheight}{\stockwidth}{*})");
    line(fmt::format(R"(\setlrmarginsandblock{{{}}}{{{}}}{{*}})", millimetres(preset.margin_inner),
                     millimetres(preset.margin_outer)));
    line(fmt::format(R"(\setulmarginsandblock{{{}}}{{{}}}{{*}})", millimetres(preset.margin_top),
                     millimetres(preset.margin_bottom)));
    line(R"(\setheadfoot{\onelineskip}{2\onelineskip})");
    line(R"(\checkandfixthelayout)");
    const std::string body_size = fmt::format(R"(\fontsize{{{}}}{{{}}}\selectfont)",
                                              points(body.size), points(baselineskip(body)));
    line(body_size);
    line(fmt::format(R"(\setlength{{\parindent}}{{{}}})", millimetres(body.first_indent)));
    line(R"(\setlength{\parskip}{0pt})");
    if (body.family == FontFamily::LiberationSerif) {
        line(R"(\raggedright\setlength{\parindent}{12.7mm})");
    }
    out += CHAPTER_STYLES;
    line(page_style_line(document, preset));
    line(fmt::format(R"(\title{{{}}}\author{{{}}}\date{{}})",
                     escape_latex(metadata_value(document.metadata, "title")),
                     escape_latex(metadata_value(document.metadata, "author"))));
    line(R"(\begin{document})");
    // The document begins in the class's own size: the body's size and spacing are set again.
    line(body_size);

    std::optional<ParagraphKind> previous;
    for (std::size_t i = 0; i < document.paragraphs.size(); ++i) {
        const Paragraph& p = document.paragraphs[i];
        const std::string text = paragraph_text(p, paragraph_style_at(document, preset, i));
        if (auto written = template_of(p.kind, text, p.text(), preset)) {
            line(*written);
        } else if (p.runs.empty()) {
            line(R"(\bigskip)");
        } else {
            if (body_follows_opening(previous)) out += R"(\noindent )";
            out += text;
            out += "\n\n";
        }
        previous = p.kind;
    }
    line(R"(\end{document})");
    return out;
}

}  // namespace qw
