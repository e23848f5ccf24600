// The outline's entries, read off the paragraph kinds, their labels, and zooming and folding.
#include "qw/tools/outline.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "qw/app.hpp"
#include "qw/ornament.hpp"
#include "qw/tools/heading_numbers.hpp"
#include "qw/tools/journal.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

using K = ParagraphKind;

// Turns the document's paragraphs into a flat list of outline entries, where nesting is expressed
// only by each entry's level, and decides which of them show. A Builder walks the paragraphs to
// add entries, then month and lead entries are put in, and the ranges are worked out last, when
// the list is final. The finished Outline keeps one open flag per entry; the visible rows follow
// from those flags and the levels, and a change of depth moves a hidden choice to a visible row.
constexpr std::size_t kLabelChars = 48;
constexpr std::string_view kOpeningPages = "Opening pages";

bool is_heading_like(K kind) {
    return kind == K::Part || kind == K::Chapter || kind == K::SceneBreak || kind == K::Crosshead;
}

// The headings that end a chapter's range.
bool is_division(K kind) {
    return kind == K::Part || kind == K::Chapter || kind == K::Crosshead;
}

bool is_speech_kind(K kind) {
    return kind == K::Character || kind == K::Parenthetical || kind == K::Dialogue;
}

bool is_roman_letter(char c) {
    return std::string_view("IVXLCDMivxlcdm").find(c) != std::string_view::npos;
}

// For each paragraph, the first later paragraph that passes a test (the count of paragraphs
// when none does).
template <class Test>
std::vector<std::size_t> next_where(const std::vector<Paragraph>& paragraphs, Test test) {
    // Filled from the end, storing found before testing i, so a paragraph never counts as its own
    // next. With five paragraphs and matches at 0 and 3 the result is 3, 3, 3, 5, 5.
    const std::size_t n = paragraphs.size();
    std::vector<std::size_t> next(n);
    std::size_t found = n;
    for (std::size_t i = n; i-- > 0;) {
        next[i] = found;
        if (test(paragraphs[i])) found = i;
    }
    return next;
}

struct Builder {
    // Must stay ahead of the tables: members are initialised in declared order, and the tables are
    // built from this one. It refers to the app's own vector, so the paragraphs must not change
    // while a Builder is in use.
    const std::vector<Paragraph>& paragraphs;
    bool screenplay = false;
    bool journal = false;
    std::vector<std::size_t> next_body;      // body-like
    std::vector<std::size_t> next_division;  // Part, Chapter, Crosshead
    std::vector<std::size_t> next_break;     // scene breaks
    std::vector<std::size_t> next_chapter;
    std::vector<OutlineEntry> entries;

    explicit Builder(const App& app)
        : paragraphs(app.doc.paragraphs),
          screenplay(app.preset().screenplay),
          journal(app.preset().id == "journal"),
          next_body(
              next_where(paragraphs, [](const Paragraph& p) { return !is_heading_like(p.kind); })),
          next_division(
              next_where(paragraphs, [](const Paragraph& p) { return is_division(p.kind); })),
          next_break(
              next_where(paragraphs, [](const Paragraph& p) { return p.kind == K::SceneBreak; })),
          next_chapter(
              next_where(paragraphs, [](const Paragraph& p) { return p.kind == K::Chapter; })) {}

    std::size_t count() const { return paragraphs.size(); }

    // Levels run from 0 for parts and months, through 1 for chapters and crossheads, 2 for scenes
    // and 3 for a script's action and exchanges, to 4 for the speeches within an exchange and
    // other paragraphs. The range's end stays 0 until set_ends fills it in.
    void add(std::string label, std::size_t paragraph, std::size_t target, std::uint8_t level) {
        entries.push_back({std::move(label), paragraph, 0, target, level});
    }

    void heading(std::size_t i, std::uint8_t level) {
        const std::string text = paragraphs[i].text();
        const std::size_t body = next_body[i];
        std::string label;
        if (const std::optional<EntryDate> date =
                journal ? entry_heading_date(text) : std::nullopt) {
            std::string title;
            const std::optional<std::size_t> colon = heading_title_colon(text);
            if (colon) title = trim_white_space(std::string_view(text).substr(*colon + 1));
            if (title.empty() && body < count() && next_chapter[i] > body)
                title = clip_label(paragraphs[body].text());
            label =
                std::string(trim_end(fmt::format("{} {}  {}", date->weekday, date->day, title)));
        } else {
            label = text.empty() ? "(untitled)" : outline_heading_label(text);
        }
        add(std::move(label), i, body < count() ? body : i, level);
        // A chapter split by scene breaks opens with a section of its own, when text stands
        // before its first break.
        if (paragraphs[i].kind == K::Chapter && next_break[i] < next_division[i] &&
            body < next_division[i] && body < next_break[i]) {
            // With a chapter at 0, text at 1 and a scene break at 2, this adds a section at 1, so
            // the text before the break has a level 2 entry just as the text after it does.
            add(fmt::format("⁂ {}", clip_label(paragraphs[body].text())), body, body, 2);
        }
    }

    void scene_break(std::size_t i) {
        const std::size_t body = next_body[i];
        const std::size_t shown = body < count() ? body : i;
        add(fmt::format("⁂ {}", clip_label(paragraphs[shown].text())), i, shown, 2);
    }

    void scene_heading(std::size_t i, std::uint32_t& scenes, std::size_t last_written) {
        const std::string text = paragraphs[i].text();
        const std::string_view trimmed = trim_white_space(text);
        if (trimmed.empty()) {
            // Trailing empty scene headings are left out. An empty one with text somewhere after
            // it, or one holding only white space, is listed but takes no number, so the count
            // follows titled scenes alone.
            if (paragraphs[i].runs.empty() && i >= last_written) return;
            add("(untitled scene)", i, i, 2);
            return;
        }
        ++scenes;
        add(fmt::format("{}. {}", scenes, to_upper(trimmed)), i, i, 2);
    }

    // The first Dialogue after a cue, across Parentheticals and Dialogue only.
    std::string line_of(std::size_t cue) const {
        for (std::size_t k = cue + 1; k < count(); ++k) {
            const K kind = paragraphs[k].kind;
            if (kind == K::Dialogue) return clip_label(paragraphs[k].text());
            if (kind != K::Parenthetical) break;
        }
        return {};
    }

    void exchange(std::size_t i) {
        // The walk calls this for each cue. In a run that opens with a cue, the first call lists
        // the whole run and the later cues stop here.
        if (i > 0 && is_speech_kind(paragraphs[i - 1].kind)) return;
        std::vector<std::size_t> cues;
        for (std::size_t k = i; k < count() && is_speech_kind(paragraphs[k].kind); ++k)
            if (paragraphs[k].kind == K::Character) cues.push_back(k);
        auto name_of = [&](std::size_t cue) {
            return to_upper(strip_cue_extension(paragraphs[cue].text()));
        };
        if (cues.size() == 1) {
            add(fmt::format("{}: {}", name_of(i), line_of(i)), i, i, 3);
            return;
        }
        std::vector<std::string> names;
        for (std::size_t cue : cues) {
            std::string name = name_of(cue);
            if (std::ranges::find(names, name) == names.end()) names.push_back(std::move(name));
        }
        // Cues for Anna, Ben and Anna again become "ANNA, BEN · 3 speeches" with three entries
        // below it: a name is listed once, but each cue is counted.
        add(fmt::format("{} · {} speeches", fmt::join(names, ", "), cues.size()), i, i, 3);
        for (std::size_t cue : cues)
            add(fmt::format("{}: {}", name_of(cue), line_of(cue)), cue, cue, 4);
    }

    void walk() {
        // An empty scene heading counts only when something is written after it.
        std::size_t last_written = 0;
        for (std::size_t i = count(); i-- > 0;) {
            if (!paragraphs[i].runs.empty()) {
                last_written = i;
                break;
            }
        }
        std::uint32_t scenes = 0;
        for (std::size_t i = 0; i < count(); ++i) {
            const Paragraph& p = paragraphs[i];
            switch (p.kind) {
                case K::Part:
                    heading(i, 0);
                    continue;
                case K::Chapter:
                case K::Crosshead:
                    heading(i, 1);
                    continue;
                case K::SceneBreak:
                    scene_break(i);
                    continue;
                case K::SceneHeading:
                    scene_heading(i, scenes, last_written);
                    continue;
                default:
                    break;
            }
            if (screenplay) {
                if (p.kind == K::Body || p.kind == K::Action) {
                    if (!p.runs.empty()) add(clip_label(p.text()), i, i, 3);
                    continue;
                }
                if (p.kind == K::Character) {
                    exchange(i);
                    continue;
                }
                if (p.kind == K::Parenthetical || p.kind == K::Dialogue ||
                    p.kind == K::Transition) {
                    continue;
                }
            }
            if (!p.runs.empty()) add(fmt::format("¶ {}", clip_label(p.text())), i, i, 4);
        }
    }

    // A month entry before each entry that starts a new month.
    void add_months() {
        std::vector<OutlineEntry> with_months;
        with_months.reserve(entries.size());
        std::string last_month;
        for (OutlineEntry& entry : entries) {
            if (entry.level == 1) {
                const std::string text = paragraphs[entry.paragraph].text();
                if (const std::optional<EntryDate> date = entry_heading_date(text)) {
                    std::string month = fmt::format("{} {}", date->month, date->year);
                    // Compared only with the last month shown, which undated headings don't reset,
                    // so an undated entry between two of the same month brings no second month
                    // entry.
                    if (month != last_month) {
                        with_months.push_back({month, entry.paragraph, 0, entry.target, 0});
                        last_month = std::move(month);
                    }
                }
            }
            with_months.push_back(std::move(entry));
        }
        entries = std::move(with_months);
    }

    void add_lead_entry(const App& app) {
        // A first entry at level 2 or deeper would have no parent, so one is put above it at
        // paragraph 0. It takes level 0 if that level is in use, to stand beside the parts or
        // months, and otherwise level 1.
        if (entries.empty() || entries.front().level < 2) return;
        const bool any_top =
            std::ranges::any_of(entries, [](const OutlineEntry& e) { return e.level == 0; });
        const bool any_heading = any_top || std::ranges::any_of(entries, [](const OutlineEntry& e) {
                                     return e.level == 1;
                                 });
        std::string label;
        if (any_heading) {
            label = kOpeningPages;
        } else if (const auto title = app.doc.metadata.find("title");
                   title != app.doc.metadata.end() && !trim_white_space(title->second).empty()) {
            label = title->second;
        } else {
            label = screenplay ? "The whole script" : "The whole book";
        }
        entries.insert(entries.begin(), {std::move(label), 0, 0, 0, std::uint8_t(any_top ? 0 : 1)});
    }

    // Each entry's range ends at the next entry that is not below it.
    void set_ends() {
        std::vector<std::size_t> waiting;  // later entries, their levels rising towards the top
        for (std::size_t k = entries.size(); k-- > 0;) {
            // Dropping deeper entries is final, because an earlier entry they could end meets k
            // first. Levels 0, 1, 2, 1 at paragraphs 0, 1, 4, 7 of 10 get the ends 10, 7, 7, 10.
            while (!waiting.empty() && entries[waiting.back()].level > entries[k].level)
                waiting.pop_back();
            entries[k].end = waiting.empty() ? count() : entries[waiting.back()].paragraph;
            waiting.push_back(k);
        }
    }
};

}  // namespace

std::string clip_label(std::string_view text) {
    if (char_count(text) <= kLabelChars) return std::string(text);
    std::size_t bytes = 0;
    // Steps by whole characters, so a multi-byte one is never cut in two. The length test above
    // means there are more than enough characters to read.
    for (std::size_t chars = 0; chars < kLabelChars; ++chars)
        bytes += decode_utf8_at(text, bytes).bytes;
    return fmt::format("{}…", trim_end(text.substr(0, bytes)));
}

std::string outline_heading_label(std::string_view heading) {
    const std::optional<HeadingNumber> number = parse_heading_number(heading);
    if (!number) return std::string(heading);
    const std::string_view span = heading.substr(number->start, number->end - number->start);
    if (span.empty() || !std::ranges::all_of(span, is_roman_letter)) return std::string(heading);
    const std::string before = to_lower(trim_end(heading.substr(0, number->start)));
    // A single Roman letter may be a word or an initial, so it counts only after "chapter" or
    // "part": "Chapter V" becomes "Chapter V (5)", while a lone "V" stays as it is. Two letters or
    // more, as in "Chapter IV", pass without that test.
    if (span.size() < 2 && !before.ends_with("chapter") && !before.ends_with("part"))
        return std::string(heading);
    return fmt::format("{} ({})", heading, number->value);
}

std::size_t Outline::rank_of(std::size_t entry) const {
    // The search needs levels sorted. With levels 1 and 4 in use, a level 4 entry has rank 1, so
    // depth counts the levels present and not the gaps between them.
    const auto at = std::ranges::lower_bound(levels, entries[entry].level);
    return static_cast<std::size_t>(at - levels.begin());
}

void Outline::set_depth(std::size_t d) {
    depth = std::clamp<std::size_t>(d, 1, std::max<std::size_t>(levels.size(), 1));
    // Depth 1 closes everything; depth 2 opens the top rank and so shows the rank below it, still
    // closed.
    for (std::size_t k = 0; k < entries.size(); ++k) open[k] = rank_of(k) + 1 < depth;
    if (has_lead_entry && !entries.empty() && entries.front().label == kOpeningPages)
        open[0] = false;
    keep_choice_visible();
}

std::vector<std::size_t> Outline::visible_rows() const {
    std::vector<std::size_t> rows;
    // The level of the closed entry whose children are hidden, or -1 while none is.
    int hiding = -1;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        // A closed entry hides what follows until an entry at its own level or a smaller one. With
        // levels 0, 1, 4, 1 and only the second entry closed, the rows are 0, 1 and 3.
        if (hiding >= 0 && entries[k].level > hiding) continue;
        rows.push_back(k);
        hiding = open[k] ? -1 : static_cast<int>(entries[k].level);
    }
    return rows;
}

void Outline::keep_choice_visible() {
    const std::vector<std::size_t> rows = visible_rows();
    if (std::ranges::binary_search(rows, chosen)) return;
    const auto after = std::ranges::lower_bound(rows, chosen);
    // A hidden choice moves to the nearest visible row before it, which is the closed entry that
    // hides it.
    chosen = after == rows.begin() ? 0 : *(after - 1);
}

std::optional<std::size_t> Outline::parent_of(std::size_t entry) const {
    for (std::size_t k = std::min(entry, entries.size()); k-- > 0;)
        if (entries[k].level < entries[entry].level) return k;
    return std::nullopt;
}

void Outline::open_ancestors_of(std::size_t entry) {
    for (std::optional<std::size_t> k = parent_of(entry); k; k = parent_of(*k)) open[*k] = true;
}

void App::build_outline() {
    Builder builder(*this);
    builder.walk();
    // Months go in before the lead entry, whose level depends on whether level 0 is in use. The
    // ends come last because they need the whole list.
    if (builder.journal) builder.add_months();
    builder.add_lead_entry(*this);
    builder.set_ends();
    if (builder.entries.empty()) {
        status = "Nothing to outline yet  ·  New chapter (Ctrl+Enter)";
        return;
    }

    Outline built;
    built.entries = std::move(builder.entries);
    const auto& entries = built.entries;
    for (const OutlineEntry& entry : entries) built.levels.push_back(entry.level);
    std::ranges::sort(built.levels);
    built.levels.erase(std::ranges::unique(built.levels).begin(), built.levels.end());
    // Apart from the lead entry, levels below 2 belong to heading paragraphs, so finding one on
    // ordinary text identifies the lead entry.
    const K first_kind = doc.paragraphs[entries.front().paragraph].kind;
    built.has_lead_entry =
        first_kind != K::SceneHeading && !is_heading_like(first_kind) && entries.front().level < 2;
    built.open.assign(entries.size(), false);
    built.return_to = cursor;
    built.set_depth(std::max<std::size_t>(
        std::ranges::count_if(built.levels, [](std::uint8_t level) { return level < 2; }), 1));

    // The cursor's entry and the headings above it open.
    std::size_t chosen = 0;
    for (std::size_t k = 0; k < entries.size() && entries[k].paragraph <= cursor.paragraph; ++k)
        chosen = k;
    for (std::optional<std::size_t> k = chosen; k; k = built.parent_of(*k)) {
        const bool opening_pages = *k == 0 && entries[0].label == kOpeningPages;
        // Scenes and deeper entries stay closed, so a choice inside one is moved up to it by
        // keep_choice_visible.
        if (entries[*k].level < 2 && !opening_pages) built.open[*k] = true;
    }
    built.chosen = chosen;
    built.keep_choice_visible();
    outline = std::move(built);
    screen = Screen::Outline{};
}

void App::rebuild_outline() {
    const std::size_t depth = outline ? outline->depth : 1;
    const std::size_t chosen = outline ? outline->chosen : 0;
    // Cleared first because build_outline leaves an existing outline in place when it finds no
    // entries, and the test below would then take the old one for a new one.
    outline.reset();
    build_outline();
    if (!outline) {
        // Nothing is left to outline: an outline of the old paragraphs must not stay on show.
        screen = Screen::Writing{};
        return;
    }
    // The depth comes before the choice, since set_depth closes entries and may move the choice.
    // The choice is kept by index, so after an edit it may fall on a different entry.
    outline->set_depth(depth);
    outline->chosen = std::min(chosen, outline->entries.size() - 1);
    outline->open_ancestors_of(outline->chosen);
}

}  // namespace qw
