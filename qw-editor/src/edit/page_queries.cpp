// What the views, the painters and the cursor ask of the typeset piece.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "qw/app.hpp"
#include "qw/edit/clock.hpp"
#include "qw/fault.hpp"
#include "qw/fnv1a.hpp"
#include "qw/ornament.hpp"
#include "qw/storage/text.hpp"
#include "qw/view/measure.hpp"

namespace qw {

namespace {

using K = ParagraphKind;

Length body_line_spacing(const Preset& preset) {
    return line_spacing(preset.style(ParagraphKind::Body));
}

// The list may be missing; the static empty one lets callers loop and take sizes without a test,
// and the reference stays valid.
const PageList& pages_of(const PageLayout& layout) {
    static const PageList none;
    return layout.pages ? *layout.pages : none;
}

// An index past the end reads as Body, so rows can still be built from a layout that has more
// paragraphs than the document.
ParagraphKind kind_at(const Document& doc, std::size_t paragraph) {
    return paragraph < doc.paragraphs.size() ? doc.paragraphs[paragraph].kind : K::Body;
}

// "+1f", "FF": an optional plus, then one or more hexadecimal digits that fit 64 bits.
std::optional<std::uint64_t> parse_hex_seed(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
        // A value with any of its top four bits set has no room for another digit. Sixteen digits
        // fit and a seventeenth is refused, though leading zeros cost nothing.
        if (value >> 60 != 0) return std::nullopt;
        value = value << 4 | digit;
    }
    return value;
}

}  // namespace

// Flattens the pages into one list of rows: laid lines, blanks, marks and page breaks. `line_rows`
// maps each paragraph's line back to its row, which `row_of_position` relies on, so both must be
// rebuilt together when the layout changes.
void App::build_rows() {
    rows.clear();
    line_rows.assign(layout->paragraphs.size(), {});
    for (std::size_t p = 0; p < layout->paragraphs.size(); ++p)
        line_rows[p].assign(layout->paragraphs[p]->lines.size(), 0);

    const Length spacing = body_line_spacing(preset());
    // The spacing divides the gaps below, so zero cannot be let through.
    if (spacing == 0) internal_fault("the body style has no line spacing");
    const bool poetry = preset().id == "poetry";
    const PageList& pages = pages_of(*layout);

    for (std::size_t pi = 0; pi < pages.size(); ++pi) {
        const Page& page = pages[pi];
        // The lower edge of the last row laid on this page; the space from here to the next line
        // decides how many blanks go between.
        Length bottom = preset().margin_top;
        // Kept across the calls of `marks_before`, so each mark is passed once; this relies on the
        // marks being ordered by `before_line`.
        std::size_t next_mark = 0;
        // Ornaments are drawn only on the page pictures; continuations show among the rows.
        auto marks_before = [&](std::size_t line_number) {
            for (;
                 next_mark < page.marks.size() && page.marks[next_mark].before_line <= line_number;
                 ++next_mark) {
                const MarkLine& mark = page.marks[next_mark];
                if (mark.decoration != 0) continue;
                rows.push_back({LayoutRow::Mark, pi, next_mark});
                bottom = mark.y - mark.line.ascent + mark.line.leading;
            }
        };
        for (std::size_t i = 0; i < page.lines.size(); ++i) {
            marks_before(i);
            const PlacedLine& placed = page.lines[i];
            const Line& line = layout->paragraphs[placed.paragraph]->lines[placed.line];
            // The free space above the line in line spacings, with half a spacing added to round
            // to the nearest. With a spacing of 24, free space of 40 gives (40 + 12) / 24 = 2 and
            // free space of 10 gives 0.
            const Length gap = (placed.y + spacing / 2 - bottom - line.ascent) / spacing;
            // Lines that touch or overlap give no blank, and a large gap shows as four at most.
            Length blanks = std::clamp<Length>(gap, 0, 4);
            const ParagraphKind kind = kind_at(doc, placed.paragraph);
            // A poem heading that opens a later page gets a blank above it even when the layout
            // leaves no gap there.
            if (poetry && i == 0 && pi != 0 && kind == K::Chapter && gap < 1) ++blanks;
            // The signature picture fills the space between a closing and its signature.
            if (preset().letter && !letter_doc && kind == K::Signature && placed.line == 0 &&
                i != 0 && kind_at(doc, page.lines[i - 1].paragraph) == K::Closing)
                blanks = 0;
            for (Length b = 0; b < blanks; ++b) rows.push_back({LayoutRow::Blank, pi, 0});
            rows.push_back({LayoutRow::LaidLine, pi, i});
            line_rows[placed.paragraph][placed.line] = rows.size() - 1;
            bottom = placed.y - line.ascent + line.leading;
        }
        // Places the marks that come after the last line, and all of them on a page without lines.
        marks_before(SIZE_MAX);
        // A break row carries the page's own number, while the other rows carry its index in the
        // list. None follows the last page.
        if (pi + 1 < pages.size()) rows.push_back({LayoutRow::PageBreak, page.number, 0});
    }
}

std::size_t App::row_of_position(std::size_t paragraph, std::size_t offset) const {
    if (paragraph >= layout->paragraphs.size() || paragraph >= line_rows.size()) return 0;
    const std::vector<Line>& lines = layout->paragraphs[paragraph]->lines;
    if (lines.empty() || line_rows[paragraph].empty()) return 0;
    // Takes the last line that starts at or before the offset. With lines starting at 0, 40 and
    // 80, offset 40 belongs to the second line and an offset past the end to the third.
    std::size_t found = 0;
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (lines[k].start <= offset) found = k;
    return line_rows[paragraph][found];
}

// Blanks, marks and page breaks above the cursor do not count; only a laid line does.
bool App::cursor_on_first_row() const {
    const std::size_t r = row_of_position(cursor.paragraph, cursor.offset);
    for (std::size_t i = 0; i < r && i < rows.size(); ++i)
        if (rows[i].kind == LayoutRow::LaidLine) return false;
    return true;
}

// Lays the front matter out again only when something it depends on has changed. Whatever
// `layout_front_matter` comes to read must be added to the comparison, or stale pages will be
// returned. The reference holds only until the next rebuild.
const std::vector<FrontPage>& App::front_pages() const {
    std::vector<std::string> headings;
    if (preset().id == "poetry")
        for (const Paragraph& p : doc.paragraphs)
            if (p.kind == K::Part || p.kind == K::Chapter) headings.push_back(p.text());
    std::optional<std::string> title = piece_title();

    // `layout->pages` is compared as a pointer, so a fresh pagination misses the cache even if its
    // pages look the same.
    if (const auto& c = front_matter_cache;
        c && c->pages_identity == layout->pages && c->preset_id == preset().id &&
        c->title == title && c->metadata == doc.metadata && c->poetry_headings == headings)
        return c->pages;

    std::vector<FrontPage> pages = layout_front_matter(doc, preset(), *layout, title);
    front_matter_cache = FrontMatterCache{layout->pages, doc.metadata,        std::move(title),
                                          preset().id,   std::move(headings), std::move(pages)};
    return front_matter_cache->pages;
}

std::vector<FrontPage> App::front_matter() const {
    return front_pages();
}

std::size_t App::front_matter_page_count() const {
    return front_pages().size();
}

std::size_t App::page_count() const {
    return front_matter_page_count() + pages_of(*layout).size();
}

// Indices run through the front matter first and then the body. A front page is copied into an
// otherwise blank page, and an index past the end gives a blank page, not null.
std::shared_ptr<const Page> App::page_at(std::size_t index) const {
    const std::vector<FrontPage>& front = front_pages();
    if (index < front.size()) {
        auto page = std::make_shared<Page>();
        page->extras = front[index];
        return page;
    }
    const std::size_t body = index - front.size();
    // The returned pointer shares ownership of the whole list, so the page stays alive even after
    // a new layout replaces it.
    if (layout->pages && body < layout->pages->size())
        return std::shared_ptr<const Page>(layout->pages, &(*layout->pages)[body]);
    return std::make_shared<const Page>();
}

// Without an app, or away from an open page view, the index is 0. The count is at least 1 even
// when there are no pages.
std::pair<std::size_t, std::size_t> App::page_position(const App* app) {
    if (!app) return {0, 1};
    std::size_t index = 0;
    if (const Screen::Page* shown = app->screen.get<Screen::Page>();
        shown && app->lock_state.is_open())
        index = shown->index;
    return {index, std::max<std::size_t>(app->page_count(), 1)};
}

App::PageArrows App::page_arrow_state() const {
    const Screen::Page* shown = screen.get<Screen::Page>();
    if (!lock_state.is_open() || !shown || preview_doc || letter_app) return {};
    const SteadyTime now = monotonic_now();
    // The first call after the view opens sets the starting time, although the method is const.
    if (!page_shown_at) page_shown_at = now;
    // One clock for the corner lift and the tick's wake: from a second after the last page key
    // (or a later stuck key), else from when the view showed.
    SteadyTime from = *page_shown_at;
    if (page_key_at) {
        // The time handed on is negative during the first second after a key: with a key at 10 s,
        // the clock starts at 11 s and reads -0.5 at 10.5 s. A stuck key pressed later starts it
        // at once.
        from = *page_key_at + std::chrono::seconds(1);
        if (stuck_key_at && *stuck_key_at > *page_key_at) from = *stuck_key_at;
    }
    PageArrows arrows{2, std::chrono::duration<float>(now - from).count()};

    const std::size_t count = page_count();
    const bool follows = shown->index + 1 < count;
    // In this mode a first page with no page after it has nowhere to turn, so the state stays 2.
    if (page_view_mode == 2 && shown->index == 0 && !follows) return arrows;
    // The arrows wait a moment after the view opens, unless a key was already pressed in it.
    const bool key_since = page_key_at && *page_key_at >= *page_shown_at;
    if (now - *page_shown_at < std::chrono::seconds(1) && !key_since) return arrows;
    arrows.state = page_view_mode != 2 ? 0 : follows ? 1 : 0;
    return arrows;
}

// A mode other than 2 holds only in the page view, with pages side by side and a two-sided layout;
// otherwise the answer is 2, whatever is stored.
std::uint8_t App::shown_page_view_mode() const {
    if (page_view_mode != 2 && screen.is<Screen::Page>() && pages_side_by_side && layout->two_sided)
        return page_view_mode;
    return 2;
}

// Finds the first signature line on the page and the last closing above it, then places the box
// between them. `y` grows down the page. There is no box without a signature owner, on front
// matter, or on a page that has no signature line.
std::optional<App::SignatureBox> App::signature_box(std::size_t page_index) const {
    if (signature_owner.kind == SignatureOwner::Kind::None) return std::nullopt;
    const std::size_t front = front_matter_page_count();
    const PageList& pages = pages_of(*layout);
    // The first test must come first: the subtraction is unsigned and would wrap on a front page.
    if (page_index < front || page_index - front >= pages.size()) return std::nullopt;
    const Page& page = pages[page_index - front];

    auto line_of = [&](const PlacedLine& placed) -> const Line& {
        return layout->paragraphs[placed.paragraph]->lines[placed.line];
    };
    auto text_x = [&](const PlacedLine& placed) {
        const Line& line = line_of(placed);
        return placed.x + line.x + (line.runs.empty() ? 0 : line.runs.front().x);
    };

    const PlacedLine* signature = nullptr;
    for (const PlacedLine& placed : page.lines)
        if (kind_at(doc, placed.paragraph) == K::Signature) {
            signature = &placed;
            break;
        }
    if (!signature) return std::nullopt;
    const Line& signature_line = line_of(*signature);
    const Length size = signature_line.runs.empty() ? 12000 : signature_line.runs.front().size;

    const PlacedLine* closing = nullptr;
    // No break here, so the closing nearest the signature in line order wins.
    for (const PlacedLine& placed : page.lines)
        if (placed.y < signature->y && kind_at(doc, placed.paragraph) == K::Closing)
            closing = &placed;

    SignatureBox box;
    // The box lines up with the closing's text; without a closing it starts two text sizes left of
    // the signature.
    box.x = closing ? text_x(*closing) : text_x(*signature) - 2 * size;
    const Length spacing = body_line_spacing(preset());
    // A height set in the piece is counted in body lines. The box hangs one line below the
    // closing, or without one ends a line above the signature.
    if (std::optional<double> lines = signature_setting(doc)) {
        const Length height =
            saturating_cast<Length>(std::round(*lines * static_cast<double>(spacing)));
        if (closing) {
            box.top = closing->y + spacing;
            box.bottom = box.top + height;
        } else {
            box.bottom = signature->y - spacing;
            box.top = box.bottom - height;
        }
    } else if (closing) {
        // With no set height the box fills the gap. For size 12000, a closing at 100000 and a
        // signature at 160000, it runs from 104000 to 148000.
        box.top = closing->y + size / 3;
        box.bottom = signature->y - size;
    } else {
        box.top = signature->y - 4 * size;
        box.bottom = signature->y - size;
    }
    return box;
}

// A readable seed already in the metadata wins; one that cannot be parsed is replaced. Writing it
// alters the metadata that `front_pages` compares, so the front matter is laid out again after
// that.
std::optional<std::uint64_t> App::marbling_seed() {
    if (!layout->two_sided) return std::nullopt;
    if (auto it = doc.metadata.find("marbling"); it != doc.metadata.end())
        if (std::optional<std::uint64_t> seed = parse_hex_seed(it->second)) return seed;
    const auto title = doc.metadata.find("title");
    Fnv1a hash;
    hash.bytes(fmt::format("{}\n{}", title == doc.metadata.end() ? "" : title->second,
                           path ? path_text(*path) : ""));
    // Written as sixteen hexadecimal digits, which `parse_hex_seed` reads back to the same value.
    const std::uint64_t seed = hash.value();
    // Kept in the piece so the cover stays the same when the title or the file changes later;
    // not an edit: no undo record, not modified.
    doc.metadata["marbling"] = fmt::format("{:016x}", seed);
    return seed;
}

std::uint64_t App::counted_words(std::size_t i) const {
    const Preset& p = preset();
    const K kind = doc.paragraphs[i].kind;
    const bool counts = p.article                      ? kind == K::Body || kind == K::BlockQuote
                        : p.letter || p.id == "poetry" ? kind != K::LetterDate
                        : p.id == "journal"            ? kind != K::Chapter
                                                       : true;
    if (!counts) return 0;
    // The layout's counts are used only when it has as many paragraphs as the document. Nothing
    // else is compared, so after an edit that keeps the number, the layout must be renewed before
    // this is asked.
    const bool laid = layout && layout->paragraphs.size() == doc.paragraphs.size();
    return laid ? layout->paragraphs[i]->word_count : doc.paragraphs[i].word_count();
}

std::size_t App::word_count() const {
    std::size_t total = 0;
    for (std::size_t i = 0; i < doc.paragraphs.size(); ++i) total += counted_words(i);
    return total;
}

// Adjusts the total by the changed middle alone. If paragraph 4 of 10 became two, with prefix 4
// and suffix 5, old count 4 is taken off and new counts 4 and 5 are added. A call that misses a
// pagination finds the numbers out of step and counts everything again.
void App::update_word_total() {
    const UnchangedEnds ends = typesetter.last_ends;
    const std::size_t count = doc.paragraphs.size();
    // The counts kept follow the pagination before this one, of this very typesetter (a new
    // preset makes a new one, whose first pagination lays out every paragraph).
    const bool follows = words_counted_at && *words_counted_at + 1 == typesetter.paginations &&
                         paragraph_words.size() == ends.old_count &&
                         ends.prefix + ends.suffix <= std::min(count, ends.old_count) && layout &&
                         layout->paragraphs.size() == count;
    words_counted_at = typesetter.paginations;
    if (!follows) {
        paragraph_words.resize(count);
        for (std::size_t i = 0; i < count; ++i) paragraph_words[i] = counted_words(i);
        word_total = word_count();
        return;
    }
    // The old counts must come off the total before the splice below changes the list they are
    // read from.
    for (std::size_t i = ends.prefix; i < ends.old_count - ends.suffix; ++i)
        word_total -= paragraph_words[i];
    splice_middle(paragraph_words, ends, count);
    for (std::size_t i = ends.prefix; i < count - ends.suffix; ++i) {
        paragraph_words[i] = counted_words(i);
        word_total += paragraph_words[i];
    }
}

void App::apply_preset() {
    const Preset* wanted = nullptr;
    if (auto it = doc.metadata.find("preset"); it != doc.metadata.end())
        wanted = Preset::by_name(it->second);
    if (!wanted) wanted = &default_preset();
    // Leaves the typesetter as it is when the preset has not changed, so `update_word_total` can
    // go on from its earlier paginations.
    if (wanted->id == preset().id) return;
    typesetter = Typesetter(*wanted);
    chars_per_line = qw::chars_per_line(*wanted);
}

std::optional<TypingStyle> App::cursor_styles() const {
    if (!screen.is<Screen::Writing>() || selection_range()) return std::nullopt;
    TypingStyle shown = typing_style;
    // In a screenplay italics are shown as underlining. Only the copy is changed; `typing_style`
    // keeps what was set.
    if (preset().screenplay && shown.italic) {
        shown.italic = false;
        shown.underline = true;
    }
    return shown;
}

std::optional<std::string> App::active_style_names() const {
    const bool screenplay = preset().screenplay;
    std::vector<std::string_view> names;
    if (typing_style.bold) names.push_back("Bold");
    // Italic and underline share one name in a screenplay, so having both on still gives a single
    // "Emphasis".
    if (typing_style.italic || (screenplay && typing_style.underline)) names.push_back("Emphasis");
    if (!screenplay && typing_style.underline) names.push_back("Underline");
    if (names.empty()) return std::nullopt;
    return fmt::format("{}", fmt::join(names, " "));
}

bool App::in_writing_view() const {
    return screen.is<Screen::Writing>() && !is_home;
}

Position App::end_of_previous_paragraph(std::size_t paragraph) const {
    // An index equal to the number of paragraphs is allowed and gives the end of the piece; zero
    // has nothing before it.
    if (paragraph == 0 || paragraph > doc.paragraphs.size())
        internal_fault("no paragraph before the one asked for");
    return {paragraph - 1, doc.paragraphs[paragraph - 1].len()};
}

Position App::end_of_piece() const {
    // The document must hold at least one paragraph, or the subtraction wraps.
    const std::size_t last = doc.paragraphs.size() - 1;
    return {last, doc.paragraphs[last].len()};
}

bool App::tour_waits_for_page_turn() const {
    return screen.is<Screen::Page>() && lock_state.is_open() && tour && tour->turn_lesson_due();
}

}  // namespace qw
