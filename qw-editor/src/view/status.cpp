// The writing screen's status items and the facts behind their right side.
#include "qw/view/status.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "qw/app.hpp"
#include "qw/edit/kind_cycles.hpp"
#include "qw/edit/kind_names.hpp"
#include "qw/edit/utilities.hpp"
#include "qw/length.hpp"
#include "qw/ornament.hpp"
#include "qw/storage/labels.hpp"
#include "qw/storage/text.hpp"
#include "qw/tools/words.hpp"
#include "qw/unicode.hpp"
#include "qw/view/counts.hpp"
#include "qw/view/writing_helpers.hpp"

namespace qw {

namespace {

using K = ParagraphKind;

// A notice shows for this long after it was set.
constexpr auto kNoticeLife = std::chrono::seconds(4);

std::string_view shortcuts_key() {
    return desktop_mode() ? "Ctrl+H" : "Ctrl+?";
}

bool has_text(const Paragraph& p) {
    return p.len() > 0;
}

// Lets callers tell a zero word count in an empty document from a zero count while text is there;
// in the second case they leave the count out.
bool any_text(const App& app) {
    return std::any_of(app.doc.paragraphs.begin(), app.doc.paragraphs.end(), has_text);
}

bool read_only(const App& app) {
    return app.newer_format || app.unreadable || app.read_only_file;
}

// The ordered selection, when the anchor is set and differs from the cursor.
std::optional<std::pair<Position, Position>> selection_of(const App& app) {
    if (!app.anchor || *app.anchor == app.cursor) return std::nullopt;
    return std::minmax(*app.anchor, app.cursor);
}

// The stretch of paragraph `i` inside the selection.
std::string_view selected_part(const std::pair<Position, Position>& sel,
                               std::size_t i, const std::string& text) {
    // Offsets are clamped to the text, so substr can't start past its end. For a selection from
    // paragraph 2, offset 5, to paragraph 4, offset 3, this gives paragraph 2 from byte 5, all of
    // paragraph 3 and the first 3 bytes of paragraph 4. The result views into text, which must
    // outlive it.
    const std::size_t from = i == sel.first.paragraph ? std::min(sel.first.offset, text.size()) : 0;
    const std::size_t to =
        i == sel.second.paragraph ? std::min(sel.second.offset, text.size()) : text.size();
    return std::string_view(text).substr(from, to > from ? to - from : 0);
}

// Null when the cursor's row is out of range or isn't a line of text. Callers then leave out the
// page and the word counts that go with it.
const LayoutRow* line_row(const App& app, std::size_t cursor_row) {
    if (cursor_row >= app.rows.size()) return nullptr;
    const LayoutRow& row = app.rows[cursor_row];
    return row.kind == LayoutRow::LaidLine ? &row : nullptr;
}

// The first number is the one the page itself carries, the second is how many pages the layout
// holds. Both are 0 when there are no pages or the row's page is out of range.
std::pair<std::uint64_t, std::uint64_t> page_of(const App& app, const LayoutRow& row) {
    if (!app.layout || !app.layout->pages || row.page >= app.layout->pages->size()) return {0, 0};
    const auto& pages = *app.layout->pages;
    return {pages[row.page].number, pages.size()};
}

std::string page_item_text(const App& app, const LayoutRow& row) {
    const auto [number, total] = page_of(app, row);
    return fmt::format("Page {} of {}", number, total);
}

// The kinds a preset leaves out of its word counts.
bool counts_words(const Preset& preset, ParagraphKind kind) {
    // The article test names the kinds that count, while the tests below name the single kind that
    // doesn't. An article is settled here, before the other tests are reached.
    if (preset.article) return kind == K::Body || kind == K::BlockQuote;
    if (preset.letter || preset.id == "poetry") return kind != K::LetterDate;
    if (preset.id == "journal") return kind != K::Chapter;
    return true;
}

// Nothing comes back both when the entry is absent and when its text doesn't parse as a number, so
// the two cases look alike to callers that don't check the metadata themselves.
std::optional<std::uint64_t> commissioned_length(const App& app) {
    const auto it = app.doc.metadata.find("length");
    if (it == app.doc.metadata.end()) return std::nullopt;
    return parse_unsigned(it->second);
}

// The empty paragraph's hint in place of its kind's name, when it has one.
std::optional<std::string> empty_kind_hint(const App& app, ParagraphKind kind) {
    const Preset& preset = app.preset();
    const bool poetry = preset.id == "poetry";
    const std::string_view fresh = preset.style(kind).page_break_before ? ", on a fresh page" : "";
    // Offers a key only when it leads straight to body text: Tab if the next kind in the cycle is
    // Body, Shift+Tab if the previous one is, otherwise no hint.
    const auto tab_hint = [&]() -> std::string {
        const std::string body = body_kind_name(preset);
        if (kind_next_in_cycle(app, false) == K::Body) return fmt::format("  \u00B7  {} (⇥)", body);
        if (kind_next_in_cycle(app, true) == K::Body)
            return fmt::format("  \u00B7  {} (Shift+⇥)", body);
        return "";
    };
    if (kind == K::Part && poetry) return fmt::format("A section{}: type its title{}", fresh, tab_hint());
    if (kind == K::Chapter) {
        if (poetry) return "Poem title: type it  \u00B7  Its first line (↵)";
        // Presets excluded here fall through to the end, and kind_item then shows the plain kind
        // name.
        if (preset.id != "journal" && !preset.screenplay && !preset.article && !preset.letter)
            return fmt::format("A new chapter{}: type its title{}", fresh, tab_hint());
    }
    if (kind == K::LetterDate && poetry) return fmt::format("The poem's date: type it{}", tab_hint());
    if (kind == K::Dedication && poetry) return "Dedication: type it  \u00B7  The poem (↵)";
    return std::nullopt;
}

// Indexes by the cursor without a check, so the document must have paragraphs and the cursor must
// lie inside them. writing_status_items returns early for an empty document.
StatusItem kind_item(const App& app) {
    const Paragraph& p = app.doc.paragraphs[app.cursor.paragraph];
    const std::string name(kind_display_name(app, p.kind));
    if (!has_text(p)) {
        if (auto hint = empty_kind_hint(app, p.kind))
            return StatusItem::left(std::move(*hint)).shorter(5, name);
    }
    if (app.preset().letter && letter_may_sign(app))
        return StatusItem::left("More of the letter, or Signature (⇥)").shorter(5, name);
    return StatusItem::left(name);
}

// The shortcuts list is tested before the help beside the page, so when both are showing, the item
// speaks of the shortcuts.
StatusItem menu_item(const App& app) {
    if (app.shortcuts_shown)
        return StatusItem::left("Put away (Esc)").shorter(2, "Put away (Esc)").shorter(7, "");
    if (app.help_beside)
        return StatusItem::left(fmt::format("Put away (Esc)  \u00B7  Shortcuts ({})", shortcuts_key()))
            .shorter(2, "Put away (Esc)")
            .shorter(7, "");
    return StatusItem::left(fmt::format("Menu (Esc)  \u00B7  Shortcuts ({})", shortcuts_key()))
        .shorter(2, "Menu (Esc)")
        .shorter(7, "");
}

std::size_t waiting_count(const App& app) {
    const PieceIdentity piece = app.piece_name_and_path();
    return static_cast<std::size_t>(std::count_if(
        app.scrapbook.entries.begin(), app.scrapbook.entries.end(),
        [&](const ScrapbookEntry& e) { return e.waits_in(piece); }));
}

void left_items(const App& app, std::vector<StatusItem>& items) {
    if (app.earlier_version) {
        items.push_back(
            StatusItem::left(fmt::format("As it was {}  \u00B7  Copy (Ctrl+C)  \u00B7  Back (Esc)",
                                         *app.earlier_version))
                .shorter(2, ""));
    } else {
        // Marks changes that autosave won't pick up: it is switched off, the piece has no path
        // yet, or this is the home piece. With autosave on and a path set, a modified ordinary
        // piece shows no mark.
        const bool unsaved =
            app.modified && (!app.settings.autosave || !app.path || app.is_home);
        items.push_back(
            StatusItem::left(app.file_stem() + (unsaved ? " (unsaved)" : "")).shorter(2, ""));
    }
    items.push_back(kind_item(app));
    if (auto styles = app.active_style_names()) items.push_back(StatusItem::left(*styles));
    const Paragraph& p = app.doc.paragraphs[app.cursor.paragraph];
    if ((p.kind == K::Epigraph || p.kind == K::BlockQuote) && !is_attribution_line(p))
        items.push_back(StatusItem::left("A line starting - names its source").shorter(1, ""));
    if (app.recording)
        items.push_back(StatusItem::left("\u25CF Recording macro  \u00B7  Stop (Ctrl+K)")
                            .shorter(4, "\u25CF Recording (Ctrl+K)"));
    const auto selection = selection_of(app);
    // Waiting snippets give way to the selection's items while text is selected.
    if (const std::size_t n = waiting_count(app); n > 0 && !selection) {
        const std::string s = n == 1 ? std::string("1 snippet") : fmt::format("{} snippets", n);
        items.push_back(
            StatusItem::left(fmt::format("{} waiting (Ctrl+Shift+V)", s)).shorter(3, s));
    }
    if (selection) {
        const std::string w = count_with_noun(selection_words(app), "word", "words");
        // Built first because it serves twice: as the shorter form when there is a summary, and as
        // the whole item when there is none.
        std::string t = fmt::format("{} selected", w);
        if (auto summary = selection_summary(app))
            items.push_back(StatusItem::left(fmt::format("{}, {}  \u00B7  Move (Alt+↑ ↓)",
                                                         summary->first, w))
                                .shorter(5, std::move(t)));
        else
            items.push_back(StatusItem::left(std::move(t)));
    }
    items.push_back(menu_item(app));
}

// Takes one of three routes: a screenplay shows running times, an article shows its count against
// a commissioned length, and the rest show the chapter and the total. The first two return early.
// Needs a document with at least one paragraph, as the screenplay route takes size() - 1.
void words_items(const App& app, std::vector<StatusItem>& items) {
    const Preset& preset = app.preset();
    if (preset.screenplay) {
        // Entry i is the running time before paragraph i, and the list holds at least the opening
        // 0, so back() is valid even without a layout.
        const std::vector<std::uint64_t> times = script_times(app);
        const auto& paragraphs = app.doc.paragraphs;
        const std::size_t at = std::min(app.cursor.paragraph, paragraphs.size() - 1);
        // A scene heading with no text yet isn't taken as a scene, neither for finding the current
        // one nor for numbering.
        const auto is_scene = [&](std::size_t i) {
            return paragraphs[i].kind == K::SceneHeading && has_text(paragraphs[i]);
        };
        std::optional<std::size_t> scene;
        // Starts at the cursor's own paragraph and goes up, so a cursor on a heading belongs to
        // that heading's scene. Above the first scene nothing is found and only the script's total
        // is shown.
        for (std::size_t i = at + 1; i-- > 0;)
            if (is_scene(i)) {
                scene = i;
                break;
            }
        if (scene) {
            std::size_t end = paragraphs.size();
            for (std::size_t i = at + 1; i < paragraphs.size(); ++i)
                if (is_scene(i)) {
                    end = i;
                    break;
                }
            // Scenes are numbered from 1 by counting the headings above: two earlier scenes make
            // this one Scene 3.
            std::size_t n = 1;
            for (std::size_t i = 0; i < *scene; ++i) n += is_scene(i) ? 1 : 0;
            // The layout may hold fewer paragraphs than the document, so an index past its times
            // falls back to the last known one.
            const auto time_at = [&](std::size_t i) {
                return i < times.size() ? times[i] : times.back();
            };
            // The scene's length is the difference of two running times: a start at 60 and an end
            // at 95 give 35 seconds, shown as 0:35.
            const std::string length = running_time_text(saturating_sub(time_at(end), time_at(*scene)));
            items.push_back(StatusItem::right(fmt::format("Scene {}: {}", n, length))
                                .shorter(3, fmt::format("Sc. {} {}", n, length))
                                .shorter(6, ""));
        }
        items.push_back(
            StatusItem::right(fmt::format("Script: {}", running_time_text(times.back())))
                .shorter(8, ""));
        return;
    }
    if (preset.article) {
        const std::uint64_t c = app.word_count();
        const bool has_length = app.doc.metadata.contains("length");
        // A zero count while text is present would mislead, so it is left out. With a length set
        // the item still shows, since progress towards it is wanted even from 0.
        if (c == 0 && any_text(app) && !has_length) return;
        if (const auto length = commissioned_length(app)) {
            const std::uint64_t l = *length;
            // With 950 words for a length of 800 this reads "950 words: 150 over 800". Meeting the
            // length exactly takes the other branch and reads "800 of 800 words".
            if (l < c)
                items.push_back(StatusItem::right(fmt::format("{} words: {} over {}", format_count(c),
                                                              format_count(c - l), format_count(l)))
                                    .shorter(3, fmt::format("{} (+{})", format_count(c),
                                                            format_count(c - l)))
                                    .shorter(8, ""));
            else
                items.push_back(StatusItem::right(fmt::format("{} of {} words", format_count(c),
                                                              format_count(l)))
                                    .shorter(3, fmt::format("{}/{}", format_count(c), format_count(l)))
                                    .shorter(8, ""));
        } else {
            // Also reached when a length is set but can't be read as a number.
            items.push_back(StatusItem::right(count_with_noun(c, "word", "words"))
                                .shorter(3, format_count(c))
                                .shorter(8, ""));
        }
        return;
    }
    const std::uint64_t c = app.word_total;
    if (c == 0 && any_text(app)) return;
    StatusItem total = StatusItem::right(fmt::format("Total: {}", format_count(c))).shorter(8, "");
    // A journal shows only its total. In other presets the chapter item is missing too when no
    // chapter heading stands at or above the cursor.
    if (preset.id != "journal") {
        if (const auto chapter = chapter_at(app, app.cursor.paragraph))
            items.push_back(StatusItem::right(fmt::format("{}: {}",
                                                          preset.id == "poetry" ? "Poem" : "Chapter",
                                                          format_count(chapter->second)))
                                .shorter(6, ""));
    }
    items.push_back(std::move(total));
}

// Pushes the items in display order: update, save state, word counts, page. The last two depend on
// a laid line under the cursor, so the first two can appear without them.
void right_items(const App& app, std::size_t cursor_row, std::vector<StatusItem>& items) {
    // An offered update hides the progress percentage, which shows only while nothing is offered.
    if (app.offered_update) {
        const std::string v = version_label(*app.offered_update);
        if (app.update_ready)
            items.push_back(StatusItem::right(fmt::format("{} ready: install (Ctrl+Shift+R)", v))
                                .shorter(5, fmt::format("Install {} (Ctrl+Shift+R)", v))
                                .shorter(8, ""));
        else
            items.push_back(StatusItem::right("Restart to update (Ctrl+Shift+R)")
                                .shorter(5, "Restart to update")
                                .shorter(8, ""));
    } else if (app.update_progress) {
        // Rounded first: a plain cast would truncate 0.53 × 100 to 52.
        const auto percent = saturating_cast<std::uint64_t>(std::round(*app.update_progress * 100.0f));
        items.push_back(StatusItem::right(fmt::format("Updating\u2026 {}%", percent)).shorter(8, ""));
    }
    if (app.saved_at && !app.earlier_version) {
        const std::int64_t now = wall_seconds_now();
        const std::int64_t offset = local_utc_offset();
        // The order matters: a read-only piece says so even if a save has failed. A failed
        // autosave counts only while there are unsaved changes, whereas save_failed counts
        // regardless.
        if (read_only(app))
            items.push_back(StatusItem::right("Read only").shorter(9, ""));
        else if (app.save_failed || (app.autosave_failed_at && app.modified))
            items.push_back(StatusItem::right(fmt::format("Not saved since {}",
                                                          when_label(*app.saved_at, now, offset)))
                                .shorter(9, "Not saved"));
        else {
            std::string age = age_label(*app.saved_at, now, offset);
            // Words typed since were not saved "just now", whenever the file was written.
            if (app.modified && age == "just now") age = when_label(*app.saved_at, now, offset);
            items.push_back(StatusItem::right(fmt::format("Saved {}", age)).shorter(9, ""));
        }
    }
    const LayoutRow* row = line_row(app, cursor_row);
    if (!row) return;
    const auto [number, total] = page_of(app, *row);
    // Made before the word counts but pushed after them, so the page stays the last item on the
    // right.
    StatusItem page = StatusItem::right(fmt::format("Page {} of {}", number, total))
                          .shorter(4, fmt::format("Page {}/{}", number, total))
                          .shorter(9, "");
    words_items(app, items);
    items.push_back(std::move(page));
}

}  // namespace

// One paragraph with no runs counts as empty, unless it is a chapter heading: an empty heading
// gets the ordinary items, including its own hint.
bool is_empty_piece(const App& app) {
    const auto& ps = app.doc.paragraphs;
    return ps.size() == 1 && ps[0].runs.empty() && ps[0].kind != K::Chapter;
}

// True when the cursor is on an empty body paragraph, the nearest text above is body too, and no
// text follows. It decides whether the status offers the signature.
bool letter_may_sign(const App& app) {
    const auto& ps = app.doc.paragraphs;
    const std::size_t at = app.cursor.paragraph;
    if (at == 0 || at >= ps.size() || ps[at].kind != K::Body || has_text(ps[at])) return false;
    // Steps back over blank paragraphs. With body text in paragraph 1 and the cursor on 3, both 2
    // and 3 being empty, before ends at 2 and paragraph 1 is the one tested. Reaching 0 means
    // there is no text above at all.
    std::size_t before = at;
    while (before > 0 && !has_text(ps[before - 1])) --before;
    if (before == 0 || ps[before - 1].kind != K::Body) return false;
    return std::none_of(ps.begin() + static_cast<std::ptrdiff_t>(at) + 1, ps.end(), has_text);
}

// Chooses among four outcomes, in this order: nothing for certain screens or a document without
// paragraphs, a message with the right side kept, the opening hints of an empty piece, and the
// full left and right items.
std::vector<StatusItem> writing_status_items(const App& app, std::size_t cursor_row) {
    std::vector<StatusItem> items;
    if (app.screen.is<Screen::Closing>() || app.screen.is<Screen::Field>() ||
        app.screen.is<Screen::ReplacingOneByOne>() || app.doc.paragraphs.empty())
        return items;
    // Measured on the monotonic clock, so a change of the wall clock neither prolongs nor cuts
    // short a notice.
    const bool notice =
        app.timed_message && monotonic_now() - app.timed_message->at < kNoticeLife;
    if (app.status || notice) {
        // A status wins over a timed notice. Without a status, notice must be true to get here, so
        // timed_message is known to be set.
        items.push_back(StatusItem::left(app.status ? *app.status : app.timed_message->text));
        right_items(app, cursor_row, items);
        return items;
    }
    // An empty piece gets hints only; right_items isn't called, so no save state, word count or
    // page appears.
    if (is_empty_piece(app)) {
        const Preset& preset = app.preset();
        if (preset.letter) {
            items.push_back(
                StatusItem::left("Your address: a line at a time  \u00B7  The date (empty line)")
                    .shorter(2, "Your address: a line at a time"));
            items.push_back(StatusItem::left(app.can_post_letter() ? "Preview (Ctrl+L)"
                                                                   : "The printed page (Ctrl+L)")
                                .shorter(1, ""));
        } else {
            items.push_back(StatusItem::left("Just start typing."));
            const std::string_view word = preset.screenplay       ? "New scene"
                                          : preset.id == "poetry"  ? "New poem"
                                          : preset.id == "journal" ? "A break"
                                                                   : "New chapter";
            items.push_back(
                StatusItem::left(fmt::format("{} ({})", word,
                                             desktop_mode() ? "Ctrl+Enter" : "Alt+N"))
                    .shorter(2, ""));
            items.push_back(StatusItem::left("The printed page (Ctrl+L)").shorter(1, ""));
        }
        items.push_back(StatusItem::left(menu_hint(app)));
        return items;
    }
    left_items(app, items);
    right_items(app, cursor_row, items);
    return items;
}

// Gives the page and counts as one line of text, or an empty string when the cursor's row isn't a
// laid line.
std::string page_word_summary(const App& app, std::size_t cursor_row) {
    const LayoutRow* row = line_row(app, cursor_row);
    if (!row) return "";
    const std::string page = page_item_text(app, *row);
    const Preset& preset = app.preset();
    if (preset.screenplay)
        return fmt::format("Script: {}  \u00B7  {}", running_time_text(script_times(app).back()),
                           page);
    // An article asks word_count() while the other presets use the stored word_total, the same
    // choice words_items makes.
    const std::uint64_t c = preset.article ? app.word_count() : app.word_total;
    if (c == 0 && any_text(app)) return page;
    if (preset.article) return fmt::format("Total: {}  \u00B7  {}", format_count(c), page);
    if (const auto chapter = chapter_at(app, app.cursor.paragraph)) {
        std::string heading = "Poem";
        if (preset.id != "poetry") {
            heading = chapter->first;
            // Keeps at most the first 28 characters of the heading. Stepping from boundary to
            // boundary avoids cutting a multi-byte character in half, and a shorter heading ends
            // the loop early and stays whole.
            std::size_t at = 0;
            for (std::size_t n = 0; n < 28 && at < heading.size(); ++n)
                at = next_char_boundary(heading, at);
            heading.resize(at);
        }
        return fmt::format("{}: {}  \u00B7  Total: {}  \u00B7  {}", heading,
                           format_count(chapter->second), format_count(c), page);
    }
    return fmt::format("Total: {}  \u00B7  {}", format_count(c), page);
}

// Returns running times in seconds, one more than the laid paragraphs: entry i is the time before
// paragraph i, and the last is the whole script. Without a layout it holds just the 0, so callers
// may use back() freely.
std::vector<std::uint64_t> script_times(const App& app) {
    std::vector<std::uint64_t> times{0};
    const Preset& preset = app.preset();
    const Length body = preset.height - preset.margin_top - preset.margin_bottom;
    const Length spacing = line_spacing(preset.style(K::Action));
    // The number of action lines that fit on a page: a body height of 648 with a spacing of 12
    // gives 54. It is at least 1, because rounded divides by it.
    const std::uint64_t g =
        std::max<std::uint64_t>(spacing > 0 && body > 0 ? static_cast<std::uint64_t>(body / spacing) : 1, 1);
    // One page is a minute, counted in five-second steps, halves up.
    const auto rounded = [g](std::uint64_t f) { return ((f * 12 + g / 2) / g) * 5; };
    if (!app.layout) return times;
    const auto& laid = app.layout->paragraphs;
    // Lines since the current scene began. base holds the seconds of the scenes already closed.
    std::uint64_t f = 0;
    std::uint64_t base = 0;
    for (std::size_t j = 0; j < laid.size(); ++j) {
        // A heading on the very first paragraph closes nothing, so it is left out. The second test
        // guards against a layout with more paragraphs than the document.
        const bool scene = j > 0 && j < app.doc.paragraphs.size() &&
                           app.doc.paragraphs[j].kind == K::SceneHeading;
        if (scene) {
            // Rounding happens per scene and the rounded values are added up, so scene lengths
            // shown one by one agree with the script's total. With 54 lines to a page, a scene of
            // 30 lines gives (360 + 27) / 54 = 7 steps, or 35 seconds.
            base += rounded(f);
            f = 0;
        }
        // The extra 1 stands for the blank line after the paragraph.
        f += laid[j]->lines.size() + 1;
        times.push_back(base + rounded(f));
    }
    return times;
}

// Returns the heading's text and the words under it for the chapter holding the paragraph, or
// nothing when no chapter heading stands at or above it. The heading's own words aren't counted.
std::optional<std::pair<std::string, std::uint64_t>> chapter_at(const App& app,
                                                                std::size_t paragraph) {
    const auto& ps = app.doc.paragraphs;
    if (ps.empty()) return std::nullopt;
    std::optional<std::size_t> heading;
    // The paragraph is clamped to the last one, and the loop starts one above because i drops
    // before the body runs. A heading on the paragraph itself therefore counts as its chapter.
    for (std::size_t i = std::min(paragraph, ps.size() - 1) + 1; i-- > 0;)
        if (ps[i].kind == K::Chapter) {
            heading = i;
            break;
        }
    if (!heading) return std::nullopt;
    std::size_t end = ps.size();
    for (std::size_t i = paragraph + 1; i < ps.size(); ++i)
        if (ps[i].kind == K::Chapter) {
            end = i;
            break;
        }
    const Preset& preset = app.preset();
    // The layout's stored counts are used only if it has as many paragraphs as the document.
    // Otherwise index i might name another paragraph or none, so the words are counted from the
    // text.
    const bool laid = app.layout && app.layout->paragraphs.size() == ps.size();
    std::uint64_t words = 0;
    for (std::size_t i = *heading + 1; i < end; ++i) {
        if (!counts_words(preset, ps[i].kind)) continue;
        words += laid ? app.layout->paragraphs[i]->word_count : ps[i].word_count();
    }
    std::string text = ps[*heading].text();
    if (text.empty()) text = "Untitled chapter";
    return std::pair{std::move(text), words};
}

// Shortens a version for display: "1.2.0" becomes "1.2", and "1.2.0-beta.3" becomes "1.2 beta 3".
std::string version_label(std::string_view v) {
    const std::size_t dash = v.find('-');
    // When there is no dash, find gives npos and substr takes the whole text.
    std::string version(v.substr(0, dash));
    const std::string_view pre = dash == std::string_view::npos ? "" : v.substr(dash + 1);
    // Drops a final ".0" only if exactly one dot stands before it, so "1.0.0" becomes "1.0" while
    // "1.0" stays as it is.
    if (version.ends_with(".0") &&
        std::count(version.begin(), version.end() - 2, '.') == 1)
        version.resize(version.size() - 2);
    // Splits the part after the dash at its first dot; without a dot, as in "1.2.0-beta", it is
    // added whole.
    if (const std::size_t dot = pre.find('.'); dot != std::string_view::npos)
        return fmt::format("{} {} {}", version, pre.substr(0, dot), pre.substr(dot + 1));
    if (!pre.empty()) return fmt::format("{} {}", version, pre);
    return version;
}

// Counts paragraph by paragraph, so a word can't run across a paragraph break. A word cut by the
// selection's edge is counted from the part that is selected.
std::uint64_t selection_words(const App& app) {
    const auto sel = selection_of(app);
    if (!sel) return 0;
    std::uint64_t words = 0;
    // The bound on the document's size covers a selection whose end lies past the last paragraph.
    for (std::size_t i = sel->first.paragraph;
         i <= sel->second.paragraph && i < app.doc.paragraphs.size(); ++i) {
        const std::string text = app.doc.paragraphs[i].text();
        words += count_words(selected_part(*sel, i, text));
    }
    return words;
}

// Walks the selection as selection_words does, but takes the pieces between white space as words
// instead of asking count_words, so the two totals may differ.
std::uint64_t selection_space_words(const App& app) {
    const auto sel = selection_of(app);
    if (!sel) return 0;
    std::uint64_t words = 0;
    for (std::size_t i = sel->first.paragraph;
         i <= sel->second.paragraph && i < app.doc.paragraphs.size(); ++i) {
        const std::string text = app.doc.paragraphs[i].text();
        words += split_white_space(selected_part(*sel, i, text)).size();
    }
    return words;
}

// Hours appear only from 3600 seconds on: 95 gives "1:35" and 3725 gives "1:02:05". The leading
// part isn't padded, the others have two digits.
std::string running_time_text(std::uint64_t seconds) {
    if (seconds < 3600) return fmt::format("{}:{:02}", seconds / 60, seconds % 60);
    return fmt::format("{}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

}  // namespace qw
