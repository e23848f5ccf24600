#include "qw/para_style.hpp"

#include <string>

#include "qw/fault.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

using K = ParagraphKind;

bool is_empty_body(const Paragraph& p) {
    return p.kind == K::Body && p.runs.empty();
}

bool is_letter_line(K k) {
    return k == K::SenderAddress || k == K::LetterDate || k == K::InsideAddress ||
           k == K::Salutation || k == K::Closing || k == K::Signature;
}

std::string metadata_value(const Document& d, const char* key) {
    const auto it = d.metadata.find(key);
    return it == d.metadata.end() ? std::string() : it->second;
}

std::uint8_t drop_cap_depth(const Document& d) {
    const std::string v = metadata_value(d, "dropcaps");
    if (v == "1") return 1;
    if (v == "3") return 3;
    return 2;
}

bool after_chapter(const Document& d, std::size_t i) {
    for (std::size_t j = i; j-- > 0;) {
        const Paragraph& p = d.paragraphs[j];
        if (p.kind == K::Epigraph || is_empty_body(p)) continue;
        return p.kind == K::Chapter;
    }
    return false;
}

bool is_attribution_line(const Paragraph& p) {
    if (p.kind != K::Epigraph && p.kind != K::BlockQuote) return false;
    const std::string text = p.text();
    std::string_view rest = text;
    while (!rest.empty()) {
        const Utf8Char c = decode_utf8_at(rest, 0);
        if (!is_white_space(c.code_point)) break;
        rest.remove_prefix(c.bytes);
    }
    return rest.starts_with("\u2013") || rest.starts_with("\u2014");
}

std::string cue_name(const Paragraph& p) {
    const std::string text = p.text();
    return std::string(trim_white_space(std::string_view(text).substr(0, text.find('('))));
}

// ASCII upper-casing is enough to compare cue names that screenplays write in capitals;
// other letters compare as written.
std::string upper_ascii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

}  // namespace

ParagraphStyle paragraph_style_at(const Document& d, const Preset& preset, std::size_t i) {
    if (i >= d.paragraphs.size()) internal_fault("paragraph_style_at: index out of range");
    const Paragraph& para = d.paragraphs[i];
    const K k = para.kind;
    const std::size_t n = d.paragraphs.size();
    ParagraphStyle s = preset.style(k);
    s.emphasis_underlined = preset.screenplay;

    if (k == K::Body) {
        bool opening = true;
        for (std::size_t j = i; j-- > 0;) {
            const Paragraph& p = d.paragraphs[j];
            if (is_empty_body(p)) continue;
            opening = p.kind == K::Part || p.kind == K::Chapter || p.kind == K::SceneBreak ||
                      p.kind == K::Epigraph || p.kind == K::Dedication;
            break;
        }
        if (opening) s.first_indent = 0;
    }

    if (preset.id == "poetry") {
        if (k == K::Chapter && i > 0) {
            for (std::size_t j = i; j-- > 0;) {
                if (d.paragraphs[j].runs.empty()) continue;
                if (d.paragraphs[j].kind != K::Part) s.page_break_before = true;
                break;
            }
        }
        if (k == K::Chapter && i + 1 < n && d.paragraphs[i + 1].kind == K::Dedication) {
            s.space_after = line_spacing(s) / 2;
        }
        if (k == K::ProsePoem && i > 0 && d.paragraphs[i - 1].kind == K::ProsePoem &&
            !d.paragraphs[i - 1].runs.empty()) {
            s.first_indent = s.size;
        }
    }

    if (preset.screenplay && metadata_value(d, "scenenumbers") == "on" && k == K::SceneHeading &&
        !trim_white_space(para.text()).empty()) {
        std::uint32_t number = 0;
        for (std::size_t j = 0; j <= i; ++j) {
            const Paragraph& p = d.paragraphs[j];
            if (p.kind == K::SceneHeading && !trim_white_space(p.text()).empty()) ++number;
        }
        s.scene_number = number;
    }

    if (k == K::Body && after_chapter(d, i) &&
        ((preset.two_sided && preset.id != "poetry") || preset.id == "journal")) {
        s.small_caps_lead_in = true;
        s.lead_in_words = preset.id == "journal";
    }

    if (k == K::Body && i > 0 && preset.drop_caps) {
        const K before = d.paragraphs[i - 1].kind;
        if ((before == K::Body || before == K::Epigraph) && after_chapter(d, i) && !preset.letter) {
            s.drop_cap_lines = drop_cap_depth(d);
        } else if (before == K::Chapter && !preset.letter) {
            s.drop_cap_lines = drop_cap_depth(d);
        } else if (before == K::Salutation && preset.letter &&
                   metadata_value(d, "dropcaps") == "on") {
            s.drop_cap_lines = 2;
        }
    }

    if (preset.article) {
        if (k == K::Body) {
            bool earlier_body = false;
            for (std::size_t j = 0; j < i; ++j) {
                if (d.paragraphs[j].kind == K::Body && !d.paragraphs[j].runs.empty())
                    earlier_body = true;
            }
            if (!earlier_body && !para.runs.empty()) {
                s.drop_cap_lines = drop_cap_depth(d);
                s.small_caps_lead_in = true;
                s.first_indent = 0;
            } else {
                for (std::size_t j = i; j-- > 0;) {
                    const Paragraph& p = d.paragraphs[j];
                    if (p.runs.empty()) continue;
                    if (p.kind == K::Headline || p.kind == K::Standfirst || p.kind == K::Byline ||
                        p.kind == K::Crosshead || p.kind == K::PullQuote) {
                        s.first_indent = 0;
                    }
                    break;
                }
            }
        }
        bool later_runs = false;
        for (std::size_t j = i + 1; j < n; ++j)
            later_runs = later_runs || !d.paragraphs[j].runs.empty();
        if ((k == K::Body || k == K::BlockQuote) && !para.runs.empty() && !later_runs) {
            s.suffix = "\u2002\u25A0";
        }
        if (k == K::SceneBreak && !later_runs) {
            s.replacement = std::string();
            s.space_before = 0;
            s.space_after = 0;
        }
    }

    if (is_letter_line(k) && i > 0 && d.paragraphs[i - 1].kind == k) s.space_before = 0;

    if (k == K::Epigraph || k == K::BlockQuote) {
        if (i > 0 && d.paragraphs[i - 1].kind == k) s.space_before = 0;
        if (i + 1 < n && d.paragraphs[i + 1].kind == k) s.space_after = 0;
        if (k == K::BlockQuote) {
            const bool verse = (i > 0 && d.paragraphs[i - 1].kind == K::BlockQuote &&
                                !is_attribution_line(d.paragraphs[i - 1])) ||
                               (i + 1 < n && d.paragraphs[i + 1].kind == K::BlockQuote &&
                                !is_attribution_line(d.paragraphs[i + 1]));
            if (verse) {
                s.alignment = Alignment::Left;
                s.hyphenate = false;
                s.turnover_indent = s.size;
            }
        }
        if (is_attribution_line(para)) {
            s.alignment = Alignment::Right;
            s.italic = false;
            s.all_small_caps = true;
            s.small_caps_tracking = 60;
            s.turnover_indent = 0;
        }
    }

    if (preset.screenplay && k == K::Character) {
        const std::string name = upper_ascii(cue_name(para));
        if (!name.empty() && upper_ascii(para.text()).find("(CONT") == std::string::npos) {
            bool action = false;
            for (std::size_t j = i; j-- > 0;) {
                const K pk = d.paragraphs[j].kind;
                if (pk == K::Body || pk == K::Action) {
                    action = true;
                } else if (pk == K::Part || pk == K::Chapter || pk == K::SceneHeading) {
                    break;
                } else if (pk == K::Character) {
                    if (action && upper_ascii(cue_name(d.paragraphs[j])) == name) {
                        s.suffix = " (CONT\u2019D)";
                    }
                    break;
                }
            }
        }
    }
    return s;
}

}  // namespace qw
