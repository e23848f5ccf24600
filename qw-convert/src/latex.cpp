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

// The foot's depth, two lines where the bottom margin holds them: fitting the type area to whole
// lines can take up to one line from the margin, and the class refuses a foot deeper than what is
// left.
std::string foot_skip(Length class_size, Length margin_bottom) {
    const Length line = class_size == 10 ? 12000 : class_size == 11 ? 13600 : 14500;
    if (3 * line <= margin_bottom) return R"(2\onelineskip)";
    if (2 * line <= margin_bottom) return R"(\onelineskip)";
    return points(std::max<Length>(0, margin_bottom - line));
}

bool is_greek_or_cyrillic(char32_t c) {
    return (c >= 0x0370 && c <= 0x03FF) || (c >= 0x1F00 && c <= 0x1FFF) ||
           (c >= 0x0400 && c <= 0x052F);
}

bool has_greek_or_cyrillic(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        if (is_greek_or_cyrillic(uni::next_char(text, i))) return true;
    }
    return false;
}

// Letters that EB Garamond's own faces lack: lualatex sets the others from them.
bool has_greek_or_cyrillic_beyond_eb_garamond(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = uni::next_char(text, i);
        const bool covered = (c >= 0x0384 && c <= 0x03CF) || (c >= 0x0400 && c <= 0x045F);
        if (is_greek_or_cyrillic(c) && !covered) return true;
    }
    return false;
}

bool has_non_ascii(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Whether any of the piece's text passes the test.
bool any_text(const Document& document, bool (*test)(std::string_view)) {
    for (const char* key : {"title", "author"}) {
        if (test(metadata_value(document.metadata, key))) return true;
    }
    return std::any_of(document.paragraphs.begin(), document.paragraphs.end(),
                       [test](const Paragraph& p) {
                           return std::any_of(p.runs.begin(), p.runs.end(),
                                              [test](const Run& r) { return test(r.text); });
                       });
}

// Lualatex reads the UTF-8 as pdflatex does, so that 8-bit faces get every character.
constexpr std::string_view UTF8_AS_PDFLATEX_READS_IT =
    R"(\ifdefined\directlua\usepackage[lutf8]{luainputenc}\fi)";
// Greek and Cyrillic come from their own 8-bit encodings under both engines: each letter takes
// its encoding's face wherever it stands (Greek through textalpha, Cyrillic through these
// defaults).
constexpr std::string_view OTHER_SCRIPTS_FONTS =
    R"(\usepackage{textalpha}\makeatletter\def\qw@cyrillic#1{\ifx#1\relax\else)"
    R"(\DeclareTextSymbolDefault{#1}{T2A}\expandafter\qw@cyrillic\fi}\qw@cyrillic)"
    R"(\cyrdash\CYRpalochka\cyrlangle\cyrrangle\CYRA\cyra\CYRB\cyrb\CYRV\cyrv\CYRG\cyrg\CYRD)"
    R"(\cyrd\CYRE\cyre\CYRZH\cyrzh\CYRZ\cyrz\CYRI\cyri\CYRISHRT\cyrishrt\CYRK\cyrk\CYRL\cyrl)"
    R"(\CYRM\cyrm\CYRN\cyrn\CYRO\cyro\CYRP\cyrp\CYRR\cyrr\CYRS\cyrs\CYRT\cyrt\CYRU\cyru\CYRF)"
    R"(\cyrf\CYRH\cyrh\CYRC\cyrc\CYRCH\cyrch\CYRSH\cyrsh\CYRSHCH\cyrshch\CYRHRDSN\cyrhrdsn)"
    R"(\CYRERY\cyrery\CYRSFTSN\cyrsftsn\CYREREV\cyrerev\CYRYU\cyryu\CYRYA\cyrya\CYRGUP\cyrgup)"
    R"(\CYRGHCRS\cyrghcrs\CYRDJE\cyrdje\CYRTSHE\cyrtshe\CYRSHHA\cyrshha\CYRZHDSC\cyrzhdsc)"
    R"(\CYRZDSC\cyrzdsc\CYRLJE\cyrlje\CYRYI\cyryi\CYRKDSC\cyrkdsc\CYRKBEAK\cyrkbeak\CYRKVCRS)"
    R"(\cyrkvcrs\CYRAE\cyrae\CYRNDSC\cyrndsc\CYRNG\cyrng\CYRDZE\cyrdze\CYROTLD\cyrotld\CYRSDSC)"
    R"(\cyrsdsc\CYRUSHRT\cyrushrt\CYRY\cyry\CYRYHCRS\cyryhcrs\CYRHDSC\cyrhdsc\CYRDZHE\cyrdzhe)"
    R"(\CYRCHVCRS\cyrchvcrs\CYRCHRDSC\cyrchrdsc\CYRIE\cyrie\CYRSCHWA\cyrschwa\CYRNJE\cyrnje)"
    R"(\CYRYO\cyryo\CYRII\cyrii\CYRJE\cyrje\CYRQ\cyrq\CYRW\cyrw)"
    R"(\relax\makeatother)"
    // Copied text gives back the letters too.
    R"(\ifdefined\pdfgentounicode\input glyphtounicode \pdfgentounicode=1 \fi)";

std::string_view font_line(FontFamily family) {
    switch (family) {
        case FontFamily::LiberationSerif:
            return R"(\usepackage{newtxtext})";
        case FontFamily::CourierPrime:
            // Courier Prime is no standard TeX package: the standard Courier stands in for it.
            return R"(\IfFileExists{courierprime.sty}{\usepackage{courierprime}}{\usepackage{courier}})"
                   R"(\renewcommand{\familydefault}{\ttdefault})";
        default:
            // Debian's TeX lacks the initials face the package asks lualatex for: there the same
            // faces are set up without it.
            return R"(\ifdefined\directlua\usepackage{fontspec})"
                   R"(\IfFontExistsTF{EBGaramond-Initials.otf}{\usepackage[osf]{ebgaramond}}{)"
                   R"(\setmainfont{EBGaramond}[Extension=.otf,UprightFont=*-Regular,)"
                   R"(ItalicFont=*-Italic,BoldFont=*-Bold,BoldItalicFont=*-BoldItalic,)"
                   R"(Numbers={Proportional,OldStyle},Ligatures=TeX,)"
                   R"(SmallCapsFeatures={Renderer=Basic}]})"
                   R"(\else\usepackage[osf]{ebgaramond}\fi)";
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

// The tab that the sender's lines, the date, the closing and the signature start at: 80mm in, or
// half the measure where 80mm would leave too little room for them or run past the margin.
std::string at_tab(const Preset& preset) {
    constexpr Length tab = 226772;  // 80mm
    constexpr Length room = 56693;  // 20mm
    const Length measure = preset.width - preset.margin_inner - preset.margin_outer;
    if (tab + room <= measure) return R"(\par\noindent\hspace*{80mm})";
    return R"(\par\noindent\hspace*{)" + millimetres(measure / 2) + "}";
}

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
            return at_tab(preset) + text + R"(\par)";
        case K::LetterDate:
            if (preset.id == "poetry") {
                return R"(\par\medskip\begin{flushright}\small )" + text + R"(\end{flushright})";
            }
            return R"(\medskip)" + at_tab(preset) + text + R"(\par)";
        case K::InsideAddress:
            return R"(\par\noindent )" + text + R"(\par)";
        case K::Salutation:
            return R"(\bigskip\par\noindent )" + text + R"(\par\medskip)";
        case K::Closing:
            return R"(\medskip)" + at_tab(preset) + text + R"(\par)";
        case K::Signature:
            return R"(\vspace{3\baselineskip})" + at_tab(preset) + text + R"(\par)";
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
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        // Characters the writer typed print as typed: TeX would join these pairs into a dash,
        // guillemets or a low quotation mark, and a zero kern keeps them apart in both engines.
        const bool joins = (c == '-' || c == '<' || c == '>' || c == ',') && next == c;
        if (joins) {
            out += c;
            out += R"(\kern0pt )";
            continue;
        }
        if (text.substr(i).starts_with("\u2002")) {
            out += R"(\enspace{})";
            i += 2;
            continue;
        }
        if (text.substr(i).starts_with("\u25A0")) {
            // The face's own black square where lualatex has one, else the standard dingbats'.
            out +=
                R"(\ifdefined\directlua\iffontchar\font"25A0 \char"25A0 \else)"
                R"({\usefont{U}{pzd}{m}{n}\char110}\fi\else{\usefont{U}{pzd}{m}{n}\char110}\fi{})";
            i += 2;
            continue;
        }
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
            case '\'':
                // Straight, as typed: TeX's own would be a closing quotation mark.
                out += R"(\textquotesingle{})";
                break;
            case '`':
                out += R"(\textasciigrave{})";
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
    const bool other_scripts = any_text(document, has_greek_or_cyrillic);
    line(other_scripts ? R"(\usepackage[LGR,T2A,T1]{fontenc})" : R"(\usepackage[T1]{fontenc})");
    line(R"(\usepackage[utf8]{inputenc})");
    // Under lualatex the standard Courier is an 8-bit face, as the Greek and Cyrillic ones are:
    // those need the same reading. EB Garamond's own faces have most of the letters.
    const bool eb_garamond = body.family == FontFamily::EbGaramond;
    if ((other_scripts &&
         (!eb_garamond || any_text(document, has_greek_or_cyrillic_beyond_eb_garamond))) ||
        (body.family == FontFamily::CourierPrime && any_text(document, has_non_ascii))) {
        line(UTF8_AS_PDFLATEX_READS_IT);
    }
    line(font_line(body.family));
    if (other_scripts) line(OTHER_SCRIPTS_FONTS);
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
    line(R"(\setheadfoot{\onelineskip}{)" + foot_skip(class_size, preset.margin_bottom) + "}");
    line(R"(\checkandfixthelayout)");
    const std::string body_size = fmt::format(R"(\fontsize{{{}}}{{{}}}\selectfont)",
                                              points(body.size), points(baselineskip(body)));
    line(body_size);
    line(fmt::format(R"(\setlength{{\parindent}}{{{}}})", millimetres(body.first_indent)));
    line(R"(\setlength{\parskip}{0pt})");
    if (body.family == FontFamily::LiberationSerif) {
        line(R"(\raggedright\setlength{\parindent}{12.7mm})");
    } else {
        // Justified, TeX would rather run a line past the margin than leave it short: a
        // typewriter face is never hyphenated, and a script's columns are narrow in any face.
        line(R"(\raggedright)");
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
