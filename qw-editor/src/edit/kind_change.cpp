// Changing a paragraph's kind with Tab, Shift+Tab, the style commands and the kind chooser.
#include "qw/edit/kind_change.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "qw/app.hpp"
#include "qw/edit/clock.hpp"
#include "qw/edit/completions.hpp"
#include "qw/edit/kind_cycles.hpp"
#include "qw/edit/kind_names.hpp"
#include "qw/edit/protocol.hpp"
#include "qw/edit/todays_date.hpp"
#include "qw/edit/utilities.hpp"

namespace qw {

namespace {

using K = ParagraphKind;

// The closing a letter's empty closing line is filled in with, selected to be typed over.
constexpr std::string_view filled_closing = "With love,";
// The kind chooser never steps further than this looking for a kind.
constexpr int most_cycling_steps = 12;

// The index is not checked; callers pass the cursor's paragraph or have compared with the size
// first.
K kind_at(const App& app, std::size_t i) {
    return app.doc.paragraphs[i].kind;
}

// Empty means no characters at all: a line of spaces or a parenthetical holding "()" is not empty.
bool is_empty(const App& app, std::size_t i) {
    return app.doc.paragraphs[i].len() == 0;
}

// No undo record was pushed since the paragraph's kind was changed here.
bool untouched(const App& app, std::size_t i) {
    return app.last_kind_change && app.last_kind_change->paragraph == i &&
           app.last_kind_change->pushes == app.undo_pushes;
}

// Call it after finish_edit, so that the undo record of the change itself is already counted.
// Marked earlier, the line would look touched at once.
void mark_change(App& app, std::size_t i) {
    app.last_kind_change = KindChangeMark{i, app.undo_pushes};
}

void flash(App& app, std::size_t i) {
    app.kind_flash = KindFlash{i, monotonic_now()};
}

K step(const KindCycle& cycle, bool backward) {
    const std::size_t n = cycle.kinds.size();
    const std::size_t p = cycle.position;
    // The + n keeps the unsigned sum from going below zero: with three kinds, backward from
    // position 0 gives (0 + 3 - 1) % 3 = 2. The cycle must hold at least one kind.
    return cycle.kinds[backward ? (p + n - 1) % n : (p + 1) % n];
}

// One edit giving every paragraph of [first, end) the kind; the cursor stays.
bool set_kinds(App& app, std::size_t first, std::size_t end, K kind) {
    // Recorded as one edit, so a whole stanza or run comes back with one undo. A false return
    // means the edit was refused and no kind was changed.
    const Position cursor = app.cursor;
    if (!begin_edit(app, {.first = first, .touched = end - first})) return false;
    for (std::size_t j = first; j < end; ++j) app.doc.paragraphs[j].kind = kind;
    finish_edit(app, end - first, cursor);
    return true;
}

bool followed_by_signature(const App& app, std::size_t i) {
    return i + 1 < app.doc.paragraphs.size() && kind_at(app, i + 1) == K::Signature;
}

// Call it between begin_edit and finish_edit, and count the added line in the number given to
// finish_edit.
void insert_empty_signature(App& app, std::size_t i) {
    const auto at = app.doc.paragraphs.begin() + static_cast<std::ptrdiff_t>(i + 1);
    app.doc.paragraphs.insert(at, Paragraph::make(K::Signature, ""));
}

void cycle_in_poem(App& app, bool backward) {
    const std::size_t i = app.cursor.paragraph;
    const K k = kind_at(app, i);
    const K m = step(poetry_kind_cycle(app, i), backward);
    const bool stanza_change = is_stanza_kind(k) && is_stanza_kind(m);

    // The date is filled in only on an empty line, since set_date_line replaces the paragraph. A
    // line with words becomes a date with its words kept.
    if (m == K::LetterDate && is_empty(app, i)) {
        set_date_line(app, i, K::LetterDate, true);
        return;
    }
    if (k == K::LetterDate && app.is_untouched_date_line(i)) {
        // Stepping on at once takes the program's date away again.
        set_date_line(app, i, m, false);
        return;
    }

    // Half-open and one line long at first. An epigraph changes as a whole run, and a stanza as a
    // whole when both the old and the new kind are stanza kinds.
    std::pair<std::size_t, std::size_t> stretch{i, i + 1};
    if (k == K::Epigraph) {
        stretch = same_kind_run(app, i);
    } else if (stanza_change) {
        stretch = stanza_bounds(app, i);
    }
    // Read before the change; the first line of the stretch stands for the stanza.
    const bool stanza_has_text = stanza_change && !is_empty(app, stretch.first);
    if (!set_kinds(app, stretch.first, stretch.second, m)) return;
    if (m == K::Dedication) app.tick_tour_item("Dedication");
    if (stanza_has_text) app.tick_tour_item("StanzaTab");
    mark_change(app, i);
    flash(app, i);
    app.status.reset();
}

// A letter's closing made on an empty line: "With love," selected, with a line for the name.
void fill_in_closing(App& app, std::size_t i) {
    // Whether a name line is missing is settled before the edit, because it decides how many
    // paragraphs finish_edit is told of: one recorded, then one or two standing there.
    const bool add_signature = !followed_by_signature(app, i);
    if (!begin_edit(app, {.first = i, .touched = 1})) return;
    app.doc.paragraphs[i] = Paragraph::make(K::Closing, filled_closing);
    if (add_signature) insert_empty_signature(app, i);
    finish_edit(app, add_signature ? 2 : 1, {i, filled_closing.size()});
    // The cursor is behind the comma at 10 and the anchor at 0, so typing replaces the words.
    // press_enter recognises this full-line selection and keeps them.
    app.anchor = Position{i, 0};
    app.status = "The closing: type over it  ·  Your name (↵)";
    app.tick_tour_item("LetterClosing");
    mark_change(app, i);
}

void quiet_change_done(App& app, std::size_t i) {
    mark_change(app, i);
    flash(app, i);
    app.status.reset();
}

// For a line that already has words: they stay, the cursor stays, and a name line is added unless
// one follows.
void make_closing(App& app, std::size_t i) {
    const bool add_signature = !followed_by_signature(app, i);
    const Position cursor = app.cursor;
    if (!begin_edit(app, {.first = i, .touched = 1})) return;
    app.doc.paragraphs[i].kind = K::Closing;
    if (add_signature) insert_empty_signature(app, i);
    finish_edit(app, add_signature ? 2 : 1, cursor);
    quiet_change_done(app, i);
}

// A closing turned into something else: a closing the editor filled in and the empty name line
// after it go again; a closing the writer wrote keeps its words.
void unmake_closing(App& app, std::size_t i, K m, bool was_untouched) {
    // Only an empty name line directly below goes; a signature with text stays. `was_untouched`
    // comes from the caller, who reads it before the edit adds an undo record.
    const bool drop_signature = followed_by_signature(app, i) && is_empty(app, i + 1);
    const bool filled = was_untouched && app.paragraph_text(i) == filled_closing;
    Position cursor = app.cursor;
    // The name line must be recorded along with the closing if it is to be erased. One paragraph
    // stands there afterwards in either case, hence the 1 given to finish_edit.
    if (!begin_edit(app, {.first = i, .touched = drop_signature ? 2u : 1u})) return;
    auto& ps = app.doc.paragraphs;
    if (filled) {
        ps[i] = Paragraph::make(m, "");
        cursor = {i, 0};
    } else {
        ps[i].kind = m;
    }
    if (drop_signature) ps.erase(ps.begin() + static_cast<std::ptrdiff_t>(i + 1));
    finish_edit(app, 1, cursor);
    quiet_change_done(app, i);
}

// Tab outside a poem. Quote runs, lines without a cycle and the closing of a letter are dealt with
// first and return; the rest is one edit of a single paragraph, followed by the cue, the marks and
// the status.
void cycle_elsewhere(App& app, bool backward) {
    const std::size_t i = app.cursor.paragraph;
    const K k = kind_at(app, i);
    if (const auto q = quote_run_step(app, i, backward)) {
        if (set_run_kind(app, i, *q)) {
            app.status = fmt::format("These lines are now: {}  ·  Change them (⇥, Shift+⇥)",
                                     kind_display_name(app, *q));
        }
        return;
    }
    const auto cycle = kind_cycle(app, i);
    if (!cycle) {
        app.status =
            fmt::format("{} — ⇥ changes ordinary paragraphs and headings", plain_kind_name(k));
        return;
    }
    const Preset& preset = app.preset();
    // A cycle of one kind would step back to the same kind, so a letter explains this in the
    // status line instead of making an edit.
    if (cycle->kinds.size() == 1 && preset.letter) {
        app.status = std::string(letter_only_message(k));
        return;
    }
    // The kind, text, cursor and mark are read here because the edit changes them, and the choices
    // below depend on how the line was before.
    const K m = step(*cycle, backward);
    const bool was_empty = is_empty(app, i);
    const std::string text = app.paragraph_text(i);
    const bool was_untouched = untouched(app, i);
    const Position cursor = app.cursor;

    if (preset.letter && m == K::Closing) {
        if (was_empty) {
            fill_in_closing(app, i);
        } else {
            make_closing(app, i);
        }
        return;
    }
    if (preset.letter && k == K::Closing) {
        unmake_closing(app, i, m, was_untouched);
        return;
    }

    const bool screenplay = preset.screenplay;
    // A bracket at either end stops the wrapping: "softly" becomes "(softly)", while "(softly"
    // stays as typed.
    const bool wrap = screenplay && m == K::Parenthetical && k != K::Parenthetical && !was_empty &&
                      !text.starts_with('(') && !text.ends_with(')');
    // Brackets come off only if Tab put them on this line and nothing was recorded since, so those
    // the writer typed stay.
    const bool strip = screenplay && k == K::Parenthetical && m != K::Parenthetical &&
                       was_untouched && app.wrapped_parenthetical == i && text.size() >= 2 &&
                       text.starts_with('(') && text.ends_with(')');

    if (!begin_edit(app, {.first = i, .touched = 1})) return;
    Paragraph& paragraph = app.doc.paragraphs[i];
    paragraph.kind = m;
    Position to = cursor;
    // The cursor goes between the brackets. screenplay_enter treats a parenthetical still holding
    // just "()" as empty.
    if (m == K::Parenthetical && was_empty) {
        paragraph.insert_text(0, "()", false, false, false);
        to = {i, 1};
    } else if (k == K::Parenthetical && text == "()") {
        paragraph.delete_range(0, 2);
        to = {i, 0};
    } else if (wrap) {
        // The closing bracket goes in first, while text.size() still marks the end of the line;
        // the opening one would shift it by one.
        paragraph.insert_text(text.size(), ")", false, false, false);
        paragraph.insert_text(0, "(", false, false, false);
        to.offset = cursor.offset + 1;  // still on the same character
    } else if (strip) {
        // The end goes first here as well, so its offset still holds. For "(softly)" with the
        // cursor at 8, the cursor moves to 7 and is then limited to 6, the length of what is left.
        paragraph.delete_range(text.size() - 1, text.size());
        paragraph.delete_range(0, 1);
        to.offset = std::min(text.size() - 2, cursor.offset > 0 ? cursor.offset - 1 : 0);
    }
    finish_edit(app, 1, to);

    if (screenplay && k == K::Character && was_untouched) {
        // The cue written back after this one goes with it when this cue becomes something else.
        const auto change = std::exchange(app.cue_change, std::nullopt);
        // The line below is removed only if it is still a cue with exactly the recorded speaker.
        if (change && change->paragraph == i && i + 1 < app.doc.paragraphs.size() &&
            is_cue_with_text(change->speaker, app.doc.paragraphs[i + 1])) {
            // The count from before the removal is what join_to_previous_edit needs to tie the
            // removal to the kind change.
            const std::uint64_t pushes = app.undo_pushes;
            if (remove_paragraph_after(app, i, cursor)) join_to_previous_edit(app, pushes);
        }
    }
    std::optional<std::string> speaker;
    if (m == K::Character && k != K::Parenthetical && k != K::Dialogue) {
        speaker = resume_speaker(app, i, i);
    }
    // Marked after the cue removal and resume_speaker, so that undo records made there don't make
    // the line look touched at the next Tab.
    mark_change(app, i);
    // A change made here without wrapping forgets the old mark, so a later Tab can't strip
    // brackets on the strength of it.
    if (wrap) {
        app.wrapped_parenthetical = i;
    } else {
        app.wrapped_parenthetical.reset();
    }
    // An empty journal heading leaves here, before the flash and the status below.
    if (m == K::Chapter && preset.id == "journal" && was_empty) {
        app.fill_entry_date(i);
        return;
    }
    flash(app, i);
    if (speaker) {
        app.status = fmt::format(
            "Character: who speaks  ·  The lines after go back to {}  ·  Their dialogue (↵)",
            *speaker);
    } else if (screenplay) {
        app.status = std::string(screenplay_hint(app));
    } else if (preset.article) {
        const std::string_view hint = article_hint(m);
        // A hint that already names Tab gets just the way back added, so the key is not mentioned
        // twice.
        app.status = hint.find("(⇥)") != std::string_view::npos
                         ? fmt::format("{}  ·  Back (Shift+⇥)", hint)
                         : fmt::format("{}  ·  Change it (⇥, Shift+⇥)", hint);
    } else {
        app.status.reset();
    }
}

}  // namespace

bool App::is_untouched_date_line(std::size_t paragraph) const {
    // The kind is not tested here: callers check for a date line first. A date the writer changed
    // fails on the undo count or on the text.
    return paragraph < doc.paragraphs.size() && untouched(*this, paragraph) &&
           paragraph_text(paragraph) == todays_date_text();
}

void cycle_kind(App& app, bool backward) {
    // A piece that can't be changed gets the refusal and no tour tick.
    if (refuse_read_only(app)) return;
    app.tick_tour_item("Tab");
    // Poems have a path of their own because a step there can change a whole stanza or epigraph
    // and fill in the date.
    if (piece_kind(app.preset()) == PieceKind::Poetry) {
        cycle_in_poem(app, backward);
    } else {
        cycle_elsewhere(app, backward);
    }
}

// Outside poems the whole run of the same kind changes. In a poem the date is filled in or taken
// away as with Tab; other lines change by stanza, epigraph run or single line. Changes made
// through set_kinds leave no mark, so a later Tab doesn't take them for its own.
void set_kind(App& app, ParagraphKind kind) {
    const std::size_t i = app.cursor.paragraph;
    const K k = kind_at(app, i);
    // Choosing a paragraph's own kind turns it back into ordinary text.
    const K c = kind == k ? K::Body : kind;
    if (piece_kind(app.preset()) != PieceKind::Poetry) {
        set_run_kind(app, i, c);
        return;
    }
    if (c == K::LetterDate && is_empty(app, i)) {
        set_date_line(app, i, K::LetterDate, true);
        return;
    }
    if (k == K::LetterDate && app.is_untouched_date_line(i)) {
        set_date_line(app, i, K::Body, false);
        return;
    }
    std::pair<std::size_t, std::size_t> stretch{i, i + 1};
    // A dedication changes as a single line, even where its kind would count as part of a stanza.
    if (k != K::Dedication) {
        if (is_stanza_kind(k) && is_stanza_kind(c)) {
            stretch = stanza_bounds(app, i);
        } else if (k == K::Epigraph) {
            stretch = same_kind_run(app, i);
        }
    }
    set_kinds(app, stretch.first, stretch.second, c);
}

bool set_run_kind(App& app, std::size_t paragraph, ParagraphKind kind) {
    // The paragraph named may be anywhere in the run: its neighbours of the same kind change with
    // it, in one edit.
    const auto [first, end] = same_kind_run(app, paragraph);
    return set_kinds(app, first, end, kind);
}

// Reaches the kind through forward Tab steps, so closings, brackets and dates are filled in and
// cleared on the way as they are by hand. It stops when the kind is reached, the cursor leaves the
// paragraph, a step changes nothing or the limit is used up.
void set_kind_by_cycling(App& app, ParagraphKind kind) {
    const std::size_t start = app.cursor.paragraph;
    for (int n = 0; n < most_cycling_steps; ++n) {
        if (app.cursor.paragraph != start || kind_at(app, start) == kind) return;
        const K before = kind_at(app, start);
        cycle_kind(app, false);
        // The size is compared again after the step, since a step can remove paragraphs.
        if (start >= app.doc.paragraphs.size() || kind_at(app, start) == before) return;
    }
}

// Replaces the whole paragraph, words included, so its callers use it only on an empty line or a
// date still as the program filled it in.
void set_date_line(App& app, std::size_t paragraph, ParagraphKind kind, bool fill) {
    const std::string text = fill ? todays_date_text() : std::string();
    if (!begin_edit(app, {.first = paragraph, .touched = 1})) return;
    app.doc.paragraphs[paragraph] = Paragraph::make(kind, text);
    finish_edit(app, 1, {paragraph, text.size()});
    if (fill) {
        // Selects the date from its start to the cursor, so typing replaces it; Enter in a poem
        // keeps it.
        app.anchor = Position{paragraph, 0};
    } else {
        app.anchor.reset();
    }
    // This mark is what is_untouched_date_line looks for when the next Tab comes.
    mark_change(app, paragraph);
    flash(app, paragraph);
    if (fill) {
        app.status = "The poem's date: today's, to keep (↵) or type over";
    } else {
        app.status.reset();
    }
}

// A paragraph must follow the one given; the caller checks this. finish_edit gets 0 because
// nothing stands in the place of the removed line.
bool remove_paragraph_after(App& app, std::size_t paragraph, Position cursor) {
    if (!begin_edit(app, {.first = paragraph + 1, .touched = 1})) return false;
    auto& ps = app.doc.paragraphs;
    ps.erase(ps.begin() + static_cast<std::ptrdiff_t>(paragraph + 1));
    finish_edit(app, 0, cursor);
    return true;
}

bool is_cue_with_text(std::string_view text, const Paragraph& paragraph) {
    return paragraph.kind == K::Character && paragraph.text() == text;
}

// Lists the kinds Tab would go through at the cursor, so chooser and key agree. A line without a
// cycle is offered body text alone.
std::vector<MenuEntry> kind_menu_entries(const App& app) {
    const std::size_t i = app.cursor.paragraph;
    const PieceKind piece = piece_kind(app.preset());
    std::vector<K> kinds;
    if (piece == PieceKind::Poetry) {
        kinds = poetry_kind_cycle(app, i).kinds;
    } else if (auto cycle = kind_cycle(app, i)) {
        kinds = std::move(cycle->kinds);
    } else {
        kinds = {K::Body};
    }
    const std::vector<MenuEntry> help = style_help_entries(app).entries;
    const auto help_for = [&](K kind) -> std::string {
        if (piece == PieceKind::Poetry && kind == K::LetterDate) {
            return "The date at the poem's foot, small and to the right: today's, to keep or "
                   "type over.";
        }
        // The help list is keyed by style commands while the entries here carry TabTo, so the
        // match goes through a Style command of the same kind. A kind missing from the list gets
        // empty help.
        const Command style = Command::with_kind(Command::Tag::Style, kind);
        for (const MenuEntry& entry : help) {
            if (entry.command.eq(style)) return entry.help;
        }
        return "";
    };

    std::vector<MenuEntry> entries;
    for (const K kind : kinds) {
        std::string keys;
        if (kind == K::Chapter && !app.preset().letter) {
            keys = desktop_mode() ? "Ctrl+Enter" : "Alt+N";
        }
        entries.push_back(MenuEntry(std::string(kind_display_name(app, kind)), std::move(keys),
                                    Command::with_kind(Command::Tag::TabTo, kind))
                              .with_help(help_for(kind)));
    }
    // Plain pieces also get the scene break, which is a command and not part of the cycle. It goes
    // right after the part entry, or at the end if there is none, and is left out when the help
    // list lacks it.
    if (piece == PieceKind::Plain) {
        const Command scene_break = Command::plain(Command::Tag::SceneBreak);
        const auto found = std::find_if(help.begin(), help.end(), [&](const MenuEntry& e) {
            return e.command.eq(scene_break);
        });
        if (found != help.end()) {
            const Command part = Command::with_kind(Command::Tag::TabTo, K::Part);
            auto at = std::find_if(entries.begin(), entries.end(),
                                   [&](const MenuEntry& e) { return e.command.eq(part); });
            if (at != entries.end()) ++at;
            entries.insert(at, found->clone());
        }
    }
    return entries;
}

}  // namespace qw
