#include "qw/para_style.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "qw/fault.hpp"
#include "qw/ornament.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

using K = ParagraphKind;

// Full Unicode upper-casing in the root locale ("ß" becomes "SS").
bool is_empty(const Paragraph& p) {
    return p.runs.empty();
}
bool is_empty_body(const Paragraph& p) {
    return p.kind == K::Body && is_empty(p);
}

bool is_letter_line(K k) {
    return k == K::SenderAddress || k == K::LetterDate || k == K::InsideAddress ||
           k == K::Salutation || k == K::Closing || k == K::Signature;
}

// The nearest paragraph before `i` that `skip` does not pass over.
template <typename Skip>
const Paragraph* nearest_before(const std::vector<Paragraph>& ps, std::size_t i, Skip skip) {
    for (std::size_t j = i; j > 0; --j) {
        if (!skip(ps[j - 1])) return &ps[j - 1];
    }
    return nullptr;
}

bool later_has_runs(const std::vector<Paragraph>& ps, std::size_t i) {
    for (std::size_t j = i + 1; j < ps.size(); ++j) {
        if (!is_empty(ps[j])) return true;
    }
    return false;
}

const Paragraph* at(const std::vector<Paragraph>& ps, std::size_t i) {
    return i < ps.size() ? &ps[i] : nullptr;
}

bool kind_is(const Paragraph* p, K k) {
    return p != nullptr && p->kind == k;
}

std::string cue_name(const Paragraph& p) {
    return to_upper(strip_cue_extension(p.text()));
}

// What several rules would otherwise find by scanning the whole piece for every paragraph.
struct PieceFacts {
    std::span<const std::uint32_t> scene_numbers;  // per paragraph, 0 for none; empty when unknown
    std::optional<Length> widest_address;          // widest SenderAddress or LetterDate line
    std::optional<Length> widest_closing;          // widest Closing or Signature line
    std::span<const std::uint8_t> continued;       // per paragraph: a cue that continues its speech
};

// Where the address and date lines of a letter stand: right of the longest of them, kept
// between 55 % and 70 % of the measure.
Length widest_address(const Document& doc, const Preset& preset) {
    const ParagraphStyle f = preset.style(K::SenderAddress);
    Length widest = 0;
    for (const Paragraph& p : doc.paragraphs) {
        if (p.kind == K::SenderAddress || p.kind == K::LetterDate) {
            widest = std::max(widest, text_width(f.family, f.bold, f.italic, preset, p, f.size));
        }
    }
    return widest;
}

Length widest_closing(const Document& doc, const Preset& preset) {
    const auto& ps = doc.paragraphs;
    const ParagraphStyle f = preset.style(K::SenderAddress);
    Length closing = 0;
    for (std::size_t j = 0; j < ps.size(); ++j) {
        const Paragraph& p = ps[j];
        if (p.kind == K::Closing) {
            closing = std::max(closing, text_width(f.family, f.bold, f.italic, preset, p, f.size));
        } else if (p.kind == K::Signature) {
            const bool follows_signature = j > 0 && ps[j - 1].kind == K::Signature;
            const Length size = follows_signature ? f.size * 85 / 100 : f.size;
            closing = std::max(
                closing, text_width(f.family, f.bold, f.italic, preset, p, size) + 2 * f.size);
        }
    }
    return closing;
}

void place_letter_blocks(ParagraphStyle& s, const Document& doc, const Preset& preset,
                         std::size_t i, K k, const PieceFacts& facts) {
    const auto& ps = doc.paragraphs;
    const Length measure = preset.width - preset.margin_inner - preset.margin_outer;
    const Length widest =
        facts.widest_address ? *facts.widest_address : widest_address(doc, preset);
    const Length lo = measure * 55 / 100;
    const Length hi = measure * 70 / 100;
    const Length tab = std::clamp(measure - widest, lo, hi);

    if (k == K::SenderAddress || k == K::LetterDate) {
        s.left_indent = tab;
        return;
    }
    const Length closing =
        facts.widest_closing ? *facts.widest_closing : widest_closing(doc, preset);
    s.left_indent = std::max<Length>(std::min(measure - closing, tab), 0);

    if (k == K::Signature) {
        s.left_indent += 2 * s.size;
        if (i > 0 && ps[i - 1].kind == K::Signature) s.size = s.size * 85 / 100;
        if (const std::optional<double> v = signature_setting(doc)) {
            const double body_leading = static_cast<double>(line_spacing(preset.style(K::Body)));
            s.space_before = static_cast<Length>(std::llround((*v + 1.0) * body_leading));
        }
    }
}

// " (CONT’D)" on a cue whose speaker spoke last, with action between.
bool continues_speech(const Document& doc, std::size_t i) {
    const auto& ps = doc.paragraphs;
    const std::string name = cue_name(ps[i]);
    if (name.empty() || to_upper(ps[i].text()).find("(CONT") != std::string::npos) {
        return false;
    }
    bool action_between = false;
    for (std::size_t j = i; j > 0; --j) {
        const Paragraph& p = ps[j - 1];
        switch (p.kind) {
            case K::Body:
            case K::Action:
                action_between = true;
                break;
            case K::Part:
            case K::Chapter:
            case K::SceneHeading:
                return false;
            case K::Character:
                return action_between && cue_name(p) == name;
            default:
                break;
        }
    }
    return false;
}

// A cue's name and whether it already says it continues, from its own text.
void cue_facts(const Paragraph& p, std::string& name, std::uint8_t& marked) {
    name.clear();
    marked = 0;
    if (p.kind != K::Character) return;
    name = cue_name(p);
    marked = to_upper(p.text()).find("(CONT") != std::string::npos;
}

}  // namespace

namespace {

ParagraphStyle style_at(const Document& document, const Preset& preset, std::size_t i,
                        const PieceFacts& facts) {
    const auto& ps = document.paragraphs;
    const Paragraph& para = ps[i];
    const K k = para.kind;
    const bool poetry = preset.id == "poetry";

    // Base.
    const K built = (static_cast<std::uint8_t>(k) >= 23 && !poetry) ? K::Body : k;
    ParagraphStyle s = preset.style_builder(built);

    // Emphasis: screenplays underline what would be italic.
    s.emphasis_underlined = preset.screenplay;

    const Paragraph* before = at(ps, i - 1);
    if (i == 0) before = nullptr;
    const Paragraph* after = at(ps, i + 1);

    // Opening paragraphs lose their indent.
    if (k == K::Body) {
        const Paragraph* p = nearest_before(ps, i, is_empty_body);
        if (p == nullptr || p->kind == K::Part || p->kind == K::Chapter ||
            p->kind == K::SceneBreak || p->kind == K::Epigraph || p->kind == K::Dedication) {
            s.first_indent = 0;
        }
    }

    // Poetry.
    if (poetry) {
        if (k == K::Chapter && i > 0) {
            const Paragraph* p = nearest_before(ps, i, is_empty);
            if (p != nullptr && p->kind != K::Part) s.page_break_before = true;
        }
        if (k == K::Chapter && kind_is(after, K::Dedication)) s.space_after = line_spacing(s) / 2;
        if (k == K::ProsePoem && kind_is(before, K::ProsePoem) && !is_empty(*before)) {
            s.first_indent = s.size;
        }
    }

    // Scene numbers.
    if (preset.screenplay) {
        const auto it = document.metadata.find("scenenumbers");
        if (it != document.metadata.end() && it->second == "on") {
            if (!facts.scene_numbers.empty()) {
                s.scene_number = facts.scene_numbers[i];
            } else if (const auto n = scene_number(ps, i)) {
                s.scene_number = *n;
            }
        }
    }

    const Paragraph* opener = nearest_before(
        ps, i, [](const Paragraph& p) { return p.kind == K::Epigraph || is_empty_body(p); });
    const bool after_chapter = i > 0 && opener != nullptr && opener->kind == K::Chapter;

    // Small-capital lead-in at a chapter's opening.
    if (k == K::Body && after_chapter &&
        ((preset.two_sided && !poetry) || preset.id == "journal")) {
        s.small_caps_lead_in = true;
        s.lead_in_words = preset.id == "journal";
    }

    const std::uint8_t depth = drop_cap_lines(document);

    // Drop capitals.
    if (k == K::Body && before != nullptr && preset.drop_caps) {
        switch (before->kind) {
            case K::Body:
            case K::Epigraph:
                if (after_chapter && !preset.letter) s.drop_cap_lines = depth;
                break;
            case K::Chapter:
                if (!preset.letter) s.drop_cap_lines = depth;
                break;
            case K::Salutation: {
                const auto it = document.metadata.find("dropcaps");
                if (preset.letter && it != document.metadata.end() && it->second == "on") {
                    s.drop_cap_lines = 2;
                }
                break;
            }
            default:
                break;
        }
    }

    // Articles.
    if (preset.article) {
        if (k == K::Body) {
            const bool first_body = nearest_before(ps, i, [](const Paragraph& p) {
                                        return p.kind != K::Body || is_empty(p);
                                    }) == nullptr;
            if (first_body && !is_empty(para)) {
                s.drop_cap_lines = depth;
                s.small_caps_lead_in = true;
                s.first_indent = 0;
            } else if (const Paragraph* p = nearest_before(ps, i, is_empty);
                       p != nullptr && p->kind >= K::Headline && p->kind <= K::PullQuote) {
                s.first_indent = 0;
            }
        }
        if ((k == K::Body || k == K::BlockQuote) && !is_empty(para) && !later_has_runs(ps, i)) {
            s.suffix = "\u2002\u25A0";
        }
    }

    // Room under a chapter heading for its ornament.
    if (k == K::Chapter && preset.two_sided && !preset.letter &&
        !ornament_setting(document, "chapter_ornament", "none").glyphs.empty()) {
        s.space_after += 2 * line_spacing(preset.style(K::Body));
    }

    // Letter blocks.
    if (preset.letter &&
        (k == K::SenderAddress || k == K::LetterDate || k == K::Closing || k == K::Signature)) {
        place_letter_blocks(s, document, preset, i, k, facts);
    }

    // The lines of one address block sit together.
    if (is_letter_line(k) && kind_is(before, k)) s.space_before = 0;

    // Epigraphs and quotations.
    if (k == K::Epigraph || k == K::BlockQuote) {
        if (kind_is(before, k)) s.space_before = 0;
        if (kind_is(after, k)) s.space_after = 0;
        const auto verse_neighbour = [](const Paragraph* p) {
            return kind_is(p, K::BlockQuote) && !is_attribution_line(*p);
        };
        if (k == K::BlockQuote && (verse_neighbour(before) || verse_neighbour(after))) {
            s.alignment = Alignment::Left;
            s.hyphenate = false;
            s.turnover_indent = s.size;
        }
        if (is_attribution_line(para)) {
            s.alignment = Alignment::Right;
            s.italic = false;
            s.all_small_caps = true;
            s.small_caps_tracking = 60;
            s.turnover_indent = 0;
        }
    }

    // Scene breaks.
    if (k == K::SceneBreak) {
        if (preset.article && !later_has_runs(ps, i)) {
            // A trailing break prints nothing.
            s.replacement = std::string();
            s.space_before = 0;
            s.space_after = 0;
        } else if (const auto ornament = scene_break_ornament(document, preset)) {
            s.replacement = std::string(*ornament);
            if (*ornament != "*   *   *") {
                // Larger, without moving the lines.
                s.line_spacing = LineSpacing::Exact(line_spacing(s));
                s.size = s.size * 13 / 10;
            }
        }
    }

    // Continued speech.
    if (preset.screenplay && k == K::Character &&
        (facts.continued.empty() ? continues_speech(document, i) : facts.continued[i] != 0)) {
        s.suffix = " (CONT\u2019D)";
    }
    return s;
}

}  // namespace

ParagraphStyle paragraph_style_at(const Document& document, const Preset& preset, std::size_t i) {
    if (i >= document.paragraphs.size()) internal_fault("paragraph_style_at: index out of range");
    return style_at(document, preset, i, PieceFacts{});
}

namespace {

// A paragraph that the rules looking back for an opening pass over: an empty Body paragraph, an
// epigraph, and in poems any empty paragraph.
bool looked_through(const Paragraph& p, bool poetry) {
    return is_empty_body(p) || p.kind == K::Epigraph || (poetry && is_empty(p));
}

// The state of the walk forward over cues just before paragraph `i`: the nearest earlier cue's
// name (none after a heading, or with no cue before), and whether action came since that cue.
struct CueWalk {
    const std::string* last_name = nullptr;
    bool action_between = false;
};

CueWalk cue_walk_before(const Document& doc, const PieceStyles& kept, std::size_t i) {
    CueWalk walk;
    for (std::size_t j = i; j > 0; --j) {
        switch (doc.paragraphs[j - 1].kind) {
            case K::Body:
            case K::Action:
                walk.action_between = true;
                break;
            case K::Part:
            case K::Chapter:
            case K::SceneHeading:
                return walk;
            case K::Character:
                walk.last_name = &kept.cue_names[j - 1];
                return walk;
            default:
                break;
        }
    }
    return walk;
}

// Takes paragraph j into the walk; answers whether it ends what came before it (a cue or a
// heading), after which the walk no longer depends on anything earlier.
bool step_cue_walk(const Document& doc, const PieceStyles& kept, std::size_t j, CueWalk& walk,
                   std::vector<std::uint8_t>& continued) {
    switch (doc.paragraphs[j].kind) {
        case K::Body:
        case K::Action:
            walk.action_between = true;
            return false;
        case K::Part:
        case K::Chapter:
        case K::SceneHeading:
            walk.last_name = nullptr;
            return true;
        case K::Character: {
            const std::string& name = kept.cue_names[j];
            continued[j] = !name.empty() && kept.cue_marked[j] == 0 && walk.last_name != nullptr &&
                           walk.action_between && *walk.last_name == name;
            walk.last_name = &name;
            walk.action_between = false;
            return true;
        }
        default:
            return false;
    }
}

// The whole-piece facts of a screenplay from the paragraphs' own (kept) facts. Kept from the
// last call (`reuse`), only the edit's own paragraphs are read again, and the facts beyond them
// only as far as the edit can move them: a cue's continuation up to the next cue or heading, the
// scene numbers up to the next heading that keeps its number. Answers, in increasing order, the
// paragraphs after the edit's whose facts moved.
std::vector<std::size_t> screenplay_facts(const Document& document, PieceStyles& kept,
                                          UnchangedEnds ends, bool reuse) {
    const auto& ps = document.paragraphs;
    const std::size_t count = ps.size();
    if (reuse) {
        for (auto* facts : {&kept.cue_marked, &kept.numbered, &kept.continued})
            splice_middle(*facts, ends, count);
        splice_middle(kept.cue_names, ends, count);
        splice_middle(kept.scene_numbers, ends, count);
    } else {
        kept.cue_names.assign(count, std::string());
        kept.cue_marked.assign(count, 0);
        kept.numbered.assign(count, 0);
        kept.continued.assign(count, 0);
        kept.scene_numbers.assign(count, 0);
    }
    const std::size_t middle_end = count - ends.suffix;
    for (std::size_t i = ends.prefix; i < middle_end; ++i) {
        cue_facts(ps[i], kept.cue_names[i], kept.cue_marked[i]);
        // Alone in a span of one, a heading that takes a number is number 1.
        kept.numbered[i] = scene_number(std::span<const Paragraph>(&ps[i], 1), 0).has_value();
    }

    std::vector<std::size_t> moved;
    CueWalk walk = cue_walk_before(document, kept, ends.prefix);
    for (std::size_t j = ends.prefix; j < count; ++j) {
        const std::uint8_t before = kept.continued[j];
        kept.continued[j] = 0;
        const bool ends_walk = step_cue_walk(document, kept, j, walk, kept.continued);
        if (j < middle_end) continue;
        if (kept.continued[j] != before) moved.push_back(j);
        if (ends_walk) break;
    }

    std::uint32_t scenes = 0;
    for (std::size_t j = ends.prefix; j > 0; --j)
        if (kept.numbered[j - 1]) {
            scenes = kept.scene_numbers[j - 1];
            break;
        }
    for (std::size_t i = ends.prefix; i < count; ++i) {
        if (!kept.numbered[i]) {
            kept.scene_numbers[i] = 0;
            continue;
        }
        ++scenes;
        if (i >= middle_end) {
            if (kept.scene_numbers[i] == scenes) break;
            moved.push_back(i);
        }
        kept.scene_numbers[i] = scenes;
    }
    std::sort(moved.begin(), moved.end());
    moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
    return moved;
}

PieceFacts facts_of(const Document& document, const Preset& preset, const PieceStyles& kept) {
    PieceFacts facts;
    if (preset.screenplay) {
        facts.scene_numbers = kept.scene_numbers;
        facts.continued = kept.continued;
    }
    if (preset.letter) {
        facts.widest_address = widest_address(document, preset);
        facts.widest_closing = widest_closing(document, preset);
    }
    return facts;
}

}  // namespace

std::vector<ParagraphStyle> paragraph_styles(const Document& document, const Preset& preset) {
    PieceStyles kept;
    update_paragraph_styles(kept, document, preset, UnchangedEnds{});
    return std::move(kept.styles);
}

std::vector<std::size_t> update_paragraph_styles(PieceStyles& kept, const Document& document,
                                                 const Preset& preset, UnchangedEnds ends) {
    const auto& ps = document.paragraphs;
    const std::size_t count = ps.size();
    const bool reuse = kept.valid && kept.styles.size() == ends.old_count &&
                       ends.prefix + ends.suffix <= std::min(count, ends.old_count) &&
                       (!preset.screenplay || (kept.continued.size() == ends.old_count &&
                                               kept.scene_numbers.size() == ends.old_count));
    if (!reuse) ends = UnchangedEnds{ends.old_count, 0, 0};
    kept.valid = false;  // until every style is in place
    const auto old_index = [&](std::size_t i) {
        return i < ends.prefix ? i : i + ends.old_count - count;
    };

    // What the screenplay's rules read of each paragraph's text is kept with it.
    std::vector<std::size_t> facts_moved;
    if (preset.screenplay) facts_moved = screenplay_facts(document, kept, ends, reuse);
    const PieceFacts facts = facts_of(document, preset, kept);
    std::vector<std::size_t> restyled;

    // Letters and articles weigh the whole piece in several rules (the widest address, the last
    // paragraph with words); a change of metadata can reach every style. All are worked out again.
    if (!reuse || preset.letter || preset.article || kept.metadata != document.metadata) {
        std::vector<ParagraphStyle> styles;
        styles.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            styles.push_back(style_at(document, preset, i, facts));
        if (reuse) {
            for (std::size_t i = 0; i < count; ++i) {
                if (i >= ends.prefix && i < count - ends.suffix) continue;
                if (styles[i] != kept.styles[old_index(i)]) restyled.push_back(i);
            }
        } else {
            for (std::size_t i = 0; i < count; ++i)
                if (i < ends.prefix || i >= count - ends.suffix) restyled.push_back(i);
        }
        kept.styles = std::move(styles);
        if (kept.metadata != document.metadata) kept.metadata = document.metadata;
        kept.valid = true;
        return restyled;
    }

    // The edit's own paragraphs, the one before them (its next paragraph changed) and those after
    // them up to the first that the rules looking back for an opening stop at.
    splice_middle(kept.styles, ends, count);
    const bool poetry = preset.id == "poetry";
    const std::size_t middle_end = count - ends.suffix;
    const std::size_t from = ends.prefix > 0 ? ends.prefix - 1 : 0;
    std::size_t to = middle_end;
    while (to < count && looked_through(ps[to], poetry)) ++to;
    to = std::min(count, to + 1);
    const auto restyle = [&](std::size_t i) {
        ParagraphStyle style = style_at(document, preset, i, facts);
        const bool outside = i < ends.prefix || i >= middle_end;
        if (outside && style != kept.styles[i]) restyled.push_back(i);
        kept.styles[i] = std::move(style);
    };
    // Beyond them only a scene's number or a cue's continuation can have moved, and only after
    // the edit.
    for (std::size_t i = from; i < to; ++i) restyle(i);
    for (const std::size_t i : facts_moved)
        if (i >= to) restyle(i);
    kept.valid = true;
    return restyled;
}

}  // namespace qw
