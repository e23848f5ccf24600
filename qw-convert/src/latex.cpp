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

// What both engines set in every family besides ASCII, Greek and Cyrillic: the Latin letters,
// punctuation and symbols the 8-bit encodings hold, less those a family's own faces lack.
constexpr std::pair<char32_t, char32_t> SETTABLE[] = {
    {0x00A0, 0x0125}, {0x0128, 0x0137}, {0x0139, 0x013E}, {0x0141, 0x0148}, {0x014A, 0x0165},
    {0x0168, 0x017E}, {0x0192, 0x0192}, {0x01CD, 0x01D4}, {0x01E6, 0x01E7}, {0x01EA, 0x01EB},
    {0x01F0, 0x01F0}, {0x01F4, 0x01F5}, {0x0218, 0x021B}, {0x0237, 0x0237}, {0x02C6, 0x02C7},
    {0x02D8, 0x02D9}, {0x02DB, 0x02DC}, {0x1E0D, 0x1E0D}, {0x1E25, 0x1E25}, {0x1E37, 0x1E37},
    {0x1E43, 0x1E43}, {0x1E45, 0x1E45}, {0x1E47, 0x1E47}, {0x1E5B, 0x1E5B}, {0x1E63, 0x1E63},
    {0x1E6D, 0x1E6D}, {0x1E9E, 0x1E9E}, {0x1EF2, 0x1EF3}, {0x2002, 0x2002}, {0x200C, 0x200C},
    {0x2010, 0x2011}, {0x2013, 0x2014}, {0x2016, 0x2016}, {0x2018, 0x201A}, {0x201C, 0x201E},
    {0x2020, 0x2022}, {0x2026, 0x2026}, {0x2030, 0x2030}, {0x2039, 0x203A}, {0x203D, 0x203D},
    {0x2044, 0x2044}, {0x20A1, 0x20A1}, {0x20A4, 0x20A4}, {0x20A6, 0x20A6}, {0x20A9, 0x20A9},
    {0x20AB, 0x20AC}, {0x20B1, 0x20B1}, {0x2103, 0x2103}, {0x2116, 0x2116}, {0x211E, 0x211E},
    {0x2120, 0x2120}, {0x2122, 0x2122}, {0x2126, 0x2127}, {0x212E, 0x212E}, {0x2190, 0x2193},
    {0x25A0, 0x25A0}, {0x25E6, 0x25E6}, {0xFB00, 0xFB04},
};

bool settable(char32_t c) {
    if (c < 0x80 || is_greek_or_cyrillic(c)) return true;
    return std::any_of(std::begin(SETTABLE), std::end(SETTABLE),
                       [c](const auto& range) { return c >= range.first && c <= range.second; });
}

// Joiners and variation selectors only shape their neighbours: there is nothing of them to show.
bool shows_nothing(char32_t c) {
    return c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F);
}

bool unsettable(char32_t c) {
    return !settable(c) && !shows_nothing(c);
}

bool has_unsettable(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        if (unsettable(uni::next_char(text, i))) return true;
    }
    return false;
}

// A character neither engine can set prints as an empty frame where it stands, rather than as
// nothing or a failed compile. A run of them may be a line of Chinese: a break is allowed after
// each, with a little stretch so that a justified line of them still fills its measure.
constexpr std::string_view MISSING_MARK_DEFINITION =
    R"(\DeclareRobustCommand{\qwmissing}{{\setlength{\fboxsep}{0pt}\fbox{\phantom{M}}})"
    R"(\hspace{0pt plus 1pt}})";

// Inside \MakeUppercase the curly quotes are written as TeX's own, which every face has.
std::string uppercase_safe(std::string text) {
    for (const auto& [quote, tex] :
         {std::pair<std::string_view, std::string_view>{"\u2019", R"(\textquoteright{})"},
          {"\u2018", R"(\textquoteleft{})"}}) {
        for (std::size_t at = text.find(quote); at != std::string::npos;
             at = text.find(quote, at + tex.size())) {
            text.replace(at, quote.size(), tex);
        }
    }
    return text;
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
            return R"(\par\bigskip\noindent\textbf{\MakeUppercase{)" + uppercase_safe(text) +
                   R"(}}\par\nopagebreak)";
        case K::Action:
            return R"(\par\medskip\noindent )" + text + R"(\par)";
        case K::Character:
            return R"(\par\medskip\noindent\hspace*{2.2in}\MakeUppercase{)" + uppercase_safe(text) +
                   R"(}\par\nopagebreak)";
        case K::Parenthetical:
            return R"(\begin{list}{}{\leftmargin=1.6in\rightmargin=1.9in}\item[] )" + text +
                   R"(\end{list})";
        case K::Dialogue:
            return R"(\begin{list}{}{\leftmargin=1in\rightmargin=1.3in}\item[] )" + text +
                   R"(\end{list})";
        case K::Transition:
            return R"(\par\medskip\hfill\MakeUppercase{)" + uppercase_safe(text) + R"(}\par)";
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
        if (static_cast<unsigned char>(c) >= 0x80) {
            std::size_t next_at = i;
            const char32_t code = uni::next_char(text, next_at);
            if (unsettable(code)) {
                out += R"(\qwmissing{})";
            } else if (!shows_nothing(code)) {
                out.append(text.substr(i, next_at - i));
            }
            i = next_at - 1;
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

std::vector<std::string> latex_unprintable(const Document& document) {
    std::vector<std::string> out;
    const auto collect = [&out](std::string_view text) {
        for (std::size_t i = 0; i < text.size();) {
            const std::size_t start = i;
            if (!unsettable(uni::next_char(text, i))) continue;
            const std::string c(text.substr(start, i - start));
            if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
        }
    };
    for (const char* key : {"title", "author"}) collect(metadata_value(document.metadata, key));
    for (const Paragraph& p : document.paragraphs) {
        for (const Run& r : p.runs) collect(r.text);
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
    if (any_text(document, has_unsettable)) line(MISSING_MARK_DEFINITION);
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
    } else if (body.family == FontFamily::CourierPrime) {
        // Justified, TeX would rather run a line past the margin than leave it short: a
        // typewriter face is never hyphenated, and a script's columns are narrow. Ragged right
        // zeroes the indent, so the Body's is set again after it.
        line(R"(\raggedright\setlength{\parindent}{)" + millimetres(body.first_indent) + "}");
    } else {
        // Justified on a narrow page, a paragraph may find no breaks within the usual spacing:
        // TeX may then space a line more loosely rather than run it past the margin.
        line(R"(\setlength{\emergencystretch}{3em})");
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
