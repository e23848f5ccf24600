// The routing of a key by the screen on show: the accent chooser, the snippets bar, the help and
// reader screens, the menus, the outline, the printed page and the other screens' handlers, and
// on the writing screen its own keys before the key table.
#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <string>

#include "key_helpers.hpp"
#include "qw/analytics/usage_switch.hpp"
#include "qw/app.hpp"
#include "qw/commands/key_table.hpp"
#include "qw/edit/clipboard.hpp"
#include "qw/edit/deleting.hpp"
#include "qw/edit/enter.hpp"
#include "qw/edit/kind_change.hpp"
#include "qw/edit/protocol.hpp"
#include "qw/edit/selection.hpp"
#include "qw/edit/typing.hpp"
#include "qw/edit/utilities.hpp"
#include "qw/storage/bring_in.hpp"
#include "qw/tools/accents.hpp"
#include "qw/tools/scrapbook.hpp"
#include "qw/unicode.hpp"
#include "qw/view/screens.hpp"

namespace qw {

namespace {

using Tag = Key::Tag;
using T = Command::Tag;
using std::chrono::milliseconds;

// Used for two guards in dispatch_key. The comparison is strict, so a key at exactly 500 ms is no
// longer held back.
constexpr milliseconds kEscGuard{500};
// A letter up to and including 1200 ms after the last one joins the word being typed; a later one
// starts a new word.
constexpr milliseconds kTypeToFind{1200};
// How long a first press of Delete stays armed. At exactly five seconds the next press arms again
// and throws nothing.
constexpr std::chrono::seconds kThrowArmed{5};

// Declared early because hand_on calls route while the handlers that route calls use hand_on.
DesktopAction route(App& app, const KeyEvent& key);

// A screen that does not take the key closes and hands it on, once, to the screen beneath.
DesktopAction hand_on(App& app, const KeyEvent& key) {
    // The caller must have put another screen in place first, or route would bring the key back to
    // the same handler. The flag stops a second passing on within one key, so two screens cannot
    // send a key to and fro for ever.
    if (app.key_handed_on) return DesktopAction::none();
    app.key_handed_on = true;
    DesktopAction result = route(app, key);
    app.key_handed_on = false;
    return result;
}

// Assigning the screen destroys the old one, so pointers got from app.screen are dead after this
// call.
void close_to_writing(App& app) {
    app.screen = Screen::Writing{};
}

// ---- The accent chooser and the snippets bar ----

void take_accent(App& app, char32_t base, const std::string& form) {
    // Swaps the base letter just before the cursor for the chosen form, keeping its styles. Each
    // check up to begin_edit leaves the text unchanged when it fails.
    if (refuse_read_only(app)) return;
    const std::size_t p = app.cursor.paragraph;
    if (p >= app.doc.paragraphs.size()) return;
    const std::string text = app.paragraph_text(p);
    const std::size_t end = std::min(app.cursor.offset, text.size());
    if (end == 0) return;
    // Offsets count bytes, so the start of the letter is looked up, not taken as end - 1; a letter
    // may take several bytes.
    const std::size_t start = prev_char_boundary(text, end);
    // The chooser holds only the base letter, not its place, so the text is checked again before
    // anything is replaced.
    if (decode_utf8_at(text, start).code_point != base) return;
    // The styles of the text there: the run holding the base letter.
    bool bold = false, italic = false, underline = false;
    // Counts the bytes of the runs passed so far. With runs "ab" and "cde" and start 3, the first
    // fails (3 < 2), at becomes 2, and the second holds the letter (3 < 5).
    std::size_t at = 0;
    for (const Run& run : app.doc.paragraphs[p].runs) {
        if (start < at + run.text.size()) {
            bold = run.bold;
            italic = run.italic;
            underline = run.underline;
            break;
        }
        at += run.text.size();
    }
    // Comes before the first change to the paragraph; when it refuses, nothing has been touched.
    // finish_edit closes the edit once the runs are in order again.
    if (!begin_edit(app, EditStart{p, 1})) return;
    Paragraph& para = app.doc.paragraphs[p];
    para.delete_range(start, end);
    para.insert_text(start, form, bold, italic, underline);
    para.normalize_runs();
    // The cursor goes after the new bytes. In "cafe" with the cursor at 4, the e at 3 becomes a
    // two-byte é and the cursor lands on 5.
    finish_edit(app, 1, Position{p, start + form.size()});
}

// An empty result means the chooser is not showing and route should look further. While it is
// showing, this function answers the key itself.
std::optional<DesktopAction> accent_key(App& app, const KeyEvent& key) {
    Screen::Accents* chooser = app.screen.get<Screen::Accents>();
    if (!chooser) return std::nullopt;
    const char32_t base = chooser->character;
    const std::vector<std::string> forms = accent_choices(base);
    const std::size_t n = forms.size();
    const bool bare = !key.ctrl && !key.alt;
    const char32_t c = keys::is_char(key) ? key.key.character : 0;
    // Digits count from 1, so 1 takes forms[0]. A 0 or a number past the last form closes the
    // chooser and changes nothing.
    if (bare && c >= U'0' && c <= U'9') {
        const std::size_t number = static_cast<std::size_t>(c - U'0');
        close_to_writing(app);
        if (number >= 1 && number <= n) take_accent(app, base, forms[number - 1]);
        return DesktopAction::none();
    }
    switch (key.key.tag) {
        case Tag::Enter: {
            // Read before closing, since chooser points into the screen that close_to_writing
            // replaces.
            const std::size_t index = chooser->index;
            close_to_writing(app);
            if (index < n) take_accent(app, base, forms[index]);
            return DesktopAction::none();
        }
        case Tag::Left:
        case Tag::Right:
            // Wraps round at both ends: with five forms, Left from 0 gives (0 + 5 - 1) % 5 = 4.
            // The test for n keeps the remainder from dividing by zero.
            if (n > 0)
                chooser->index = keys::is(key, Tag::Left) ? (chooser->index + n - 1) % n
                                                          : (chooser->index + 1) % n;
            return DesktopAction::none();
        case Tag::Esc:
            close_to_writing(app);
            return DesktopAction::none();
        default:
            // Typing on is not lost: the chooser closes and the key reaches the writing screen.
            close_to_writing(app);
            return hand_on(app, key);
    }
}

// Built like accent_key, with an empty result when the bar is not showing.
std::optional<DesktopAction> snippets_key(App& app, const KeyEvent& key) {
    Screen::QuickPaste* bar = app.screen.get<Screen::QuickPaste>();
    if (!bar) return std::nullopt;
    // Worked out afresh for each key. It holds places in the scrapbook, while bar->index is a
    // place in this list, so one must be looked up through the other.
    std::vector<std::size_t> waiting =
        waiting_snippets(app.scrapbook, 0, app.scrapbook.entries.size(), app.piece_name_and_path());
    const std::size_t n = waiting.size();
    switch (key.key.tag) {
        case Tag::Enter: {
            // Taken before the bar closes, because bar points into the screen being replaced.
            const std::size_t index = bar->index;
            close_to_writing(app);
            if (index < n) {
                paste_paragraphs(app, waiting[index]);
                app.tick_tour_item("PastedSnippet");
            }
            return DesktopAction::none();
        }
        case Tag::Backspace:
        case Tag::Delete: {
            // waiting was made before the snippet was set aside, so the new count is kept by hand.
            // With three waiting and the last chosen, left becomes 2 and index 2 returns to 0;
            // from the middle, the index stays and so falls on the next snippet.
            std::size_t left = n;
            if (bar->index < n) {
                (void)app.scrapbook.set_aside(waiting[bar->index]);
                --left;
            }
            // An empty bar closes itself, and the status says where the snippets can still be
            // found.
            if (left == 0) {
                close_to_writing(app);
                app.status =
                    "The snippets bar is empty: the scrapbook (Ctrl+Shift+B) keeps them all";
            } else if (bar->index >= left) {
                bar->index = 0;
            }
            return DesktopAction::none();
        }
        case Tag::Up:
        case Tag::Down:
            if (n > 0)
                bar->index =
                    keys::is(key, Tag::Up) ? (bar->index + n - 1) % n : (bar->index + 1) % n;
            return DesktopAction::none();
        case Tag::Esc:
            close_to_writing(app);
            app.status = "Nothing pasted";
            return DesktopAction::none();
        default:
            close_to_writing(app);
            return hand_on(app, key);
    }
}

// ---- Help and the reader ----

DesktopAction reader_key(App& app, const KeyEvent& key) {
    // Help and the reader share their scrolling and closing; this flag marks the two keys, F1 and
    // Tab, that act in help alone.
    const bool help = app.screen.is<Screen::Help>();
    const bool bare = !key.ctrl && !key.alt;
    std::size_t& top = app.reader_top;
    // Stops at the largest value instead of wrapping. End sets top to that value, so a Down after
    // it would otherwise jump to the first row. The length of the text is not looked at here.
    const auto add = [&](std::size_t rows) {
        top = top > std::numeric_limits<std::size_t>::max() - rows
                  ? std::numeric_limits<std::size_t>::max()
                  : top + rows;
    };
    const auto take = [&](std::size_t rows) { top = top > rows ? top - rows : 0; };
    // Shortcuts and function keys other than F1 leave the reader and go to the screen beneath.
    if (key.ctrl || key.alt || (keys::is(key, Tag::F) && key.key.number != 1)) {
        // Restores the screen directly, not through return_to_saved_screen, which on the start
        // screen would also bring menus back or open the writing list before the key was handed
        // on.
        app.screen = restore_saved_screen(std::move(app.saved_screen), Screen::Writing{});
        app.reader_top = 0;
        app.reader_document.clear();
        return hand_on(app, key);
    }
    switch (key.key.tag) {
        case Tag::PageDown:
            if (bare) add(10);
            break;
        case Tag::Char:
            if (bare && keys::space(key)) add(10);
            break;
        case Tag::PageUp:
            take(10);
            break;
        case Tag::Down:
            add(1);
            break;
        case Tag::Up:
            take(1);
            break;
        case Tag::Home:
            top = 0;
            break;
        case Tag::End:
            top = std::numeric_limits<std::size_t>::max();
            break;
        case Tag::F:  // F1
            if (help) app.return_to_saved_screen();
            break;
        case Tag::Enter:
        case Tag::Esc:
            app.return_to_saved_screen();
            break;
        case Tag::Tab:
            // Tab moves help from its own screen to beside the writing, so it does nothing on the
            // start screen, where there is no writing. The shortcuts are hidden as the help page
            // takes over, and reading starts at its top.
            if (help && !app.is_home) {
                app.screen = Screen::Writing{};
                app.shortcuts_shown = false;
                app.help_beside = true;
                switch_help_page(app);
                app.reader_top = 0;
            }
            break;
        default:
            break;
    }
    return DesktopAction::none();
}

// ---- The menus ----

std::string upper_char(char32_t c) {
    // The result may be several bytes long, which is why type_to_find steps through its text by
    // this string's size and not by one.
    std::string one;
    append_utf8(one, c);
    return to_upper(one);
}

// Takes space, the ASCII characters from ! to ~, and letters and digits beyond ASCII. Control
// characters are refused, so they do not enter the search text.
bool printable(char32_t c) {
    if (c == U' ') return true;
    if (c < 0x80) return c > 0x20 && c < 0x7f;
    return is_alphanumeric(c);
}

// The list is built again after a throw or a take-back, on the same row (the last when the list
// got shorter), the status line kept.
void rebuild_writing_list(App& app) {
    const std::size_t kept = app.menu ? app.menu->selected : 0;
    // Stack and status are kept aside and put back after the call, so that a throw neither changes
    // the way back nor hides its own message.
    std::vector<qw::Menu> kept_stack = app.menu_stack;
    std::optional<std::string> kept_status = std::move(app.status);
    app.status.reset();
    (void)app.writing_list();
    app.menu_stack = std::move(kept_stack);
    app.status = std::move(kept_status);
    if (app.menu) {
        const std::size_t rows = app.menu->entries.size();
        // With row 4 chosen and three rows left, the selection becomes 2; an empty list gives 0.
        app.menu->selected = rows == 0 ? 0 : std::min(kept, rows - 1);
    }
}

// The pointer looks into app.menu, so it must not be kept across anything that rebuilds the list.
const MenuEntry* chosen_row(const App& app) {
    if (!app.menu || app.menu->selected >= app.menu->entries.size()) return nullptr;
    return &app.menu->entries[app.menu->selected];
}

// A row's command carries a place in list_paths. Rows with another command, and places past the
// end of the list, give no piece.
std::optional<std::filesystem::path> chosen_piece(const App& app) {
    const MenuEntry* row = chosen_row(app);
    if (!row || row->command.tag != T::OpenFile || row->command.index >= app.list_paths.size())
        return std::nullopt;
    return std::filesystem::path(app.list_paths[row->command.index]);
}

// Handles throwing away and taking back in the writing list. An empty result leaves the key to the
// later steps of menu_keys, as for Delete on a row that is no piece.
std::optional<DesktopAction> throw_protocol(App& app, const KeyEvent& key) {
    const bool del = keys::is(key, Tag::Backspace) || keys::is(key, Tag::Delete);
    const bool ctrl_z = key.ctrl && !key.alt && keys::letter(key, 'z');
    if (del && key.ctrl) {
        app.take_back_out();
        rebuild_writing_list(app);
        return DesktopAction::none();
    }
    if (ctrl_z) {
        // Tested first so that Ctrl+Z with nothing to take back gets an answer and leaves the list
        // alone.
        if (!app.last_thrown) {
            app.status = "Nothing thrown away to take back";
            return DesktopAction::none();
        }
        app.take_back_out();
        rebuild_writing_list(app);
        return DesktopAction::none();
    }
    if (!del) return std::nullopt;
    const std::optional<std::filesystem::path> piece = chosen_piece(app);
    if (!piece) return std::nullopt;
    const SteadyTime now = monotonic_now();
    // The first press only notes the piece and the time. A second press on the same piece after 4
    // seconds throws it away; one on another piece, or after 6 seconds, starts over with a new
    // note.
    if (!app.pending_throw || app.pending_throw->piece != *piece ||
        now - app.pending_throw->at >= kThrowArmed) {
        app.pending_throw = PendingThrow{*piece, now};
        return DesktopAction::none();
    }
    app.pending_throw.reset();
    // chosen_row cannot be null here, as chosen_piece has just found its piece through the same
    // row.
    app.throw_away_piece(chosen_row(app)->command.index);
    // The list is built again first, so the piece the window moves on to is one still there.
    rebuild_writing_list(app);
    // The flag is cleared as it is read, so leaving the open piece is acted on once. The row
    // passed on is the one in the rebuilt list.
    if (app.left_piece) {
        app.left_piece = false;
        return app.remember_list_place(app.menu ? app.menu->selected : 0);
    }
    return DesktopAction::none();
}

void type_to_find(App& app, char32_t c) {
    // Uses app.menu without a test, so it may be called only while a menu is open, as menu_keys
    // makes sure.
    const SteadyTime now = monotonic_now();
    const std::string typed = upper_char(c);
    // Each letter that joins also renews the time, so the limit runs between letters and not over
    // the whole word.
    if (app.list_search && now - app.list_search->at <= kTypeToFind) {
        app.list_search->text += typed;
        app.list_search->at = now;
    } else {
        app.list_search = TimedText{typed, now};
    }
    const std::string& text = app.list_search->text;
    const std::vector<MenuEntry>& rows = app.menu->entries;
    const std::size_t from = app.menu->selected;
    // True while the text is one letter repeated. Then S, S, S steps on from one title in S to the
    // next, starting past the current row. S, O looks for "SO" starting at the current row, so a
    // row that still fits keeps the selection.
    bool one_letter = is_alphabetic(c);
    for (std::size_t i = 0; one_letter && i < text.size(); i += typed.size())
        one_letter = text.compare(i, typed.size(), typed) == 0;
    one_letter = one_letter && text.size() % typed.size() == 0;
    const std::optional<std::size_t> found =
        one_letter ? next_in_cycle(rows, from, 1, rows.size() + 1, typed)
                   : next_in_cycle(rows, from, 0, rows.size(), text);
    // Without a match the selection stays, but the letters typed are kept and the next one is
    // added to them.
    if (found) app.menu->selected = *found;
}

DesktopAction menu_keys(App& app, const KeyEvent& key) {
    // Which keys a menu takes depends on its title, so changing the wording of one of these titles
    // changes its behaviour. The copy stays good after app.menu is reset below.
    const std::string title = app.menu ? app.menu->title : std::string();
    const bool writing_list = title == "Your writing";
    const bool chooser = title == "What is it?";
    const char32_t c = keys::is_char(key) ? key.key.character : 0;
    // 1.
    if (title.starts_with("Scrapbook") && key.ctrl && c == U'v')
        return app.menu_key(KeyEvent{Key::plain(Tag::Down)});
    // 2.
    if (writing_list && ((keys::ctrl_letter(key, 'r', false)) ||
                         (key.key == Key::function(2) && keys::plain(key)))) {
        // Renaming needs a row that stands for a piece; on other rows the status asks for one.
        if (chosen_piece(app)) {
            app.start_rename(app.menu->selected);
        } else {
            app.status = "Choose a piece of your writing to rename";
        }
        return DesktopAction::none();
    }
    // 3.
    if (keys::is(key, Tag::Esc) && app.pending_throw) {
        // The first Esc only calls off the armed throw and leaves the menu open.
        app.pending_throw.reset();
        app.status.reset();
        return DesktopAction::none();
    }
    // 4.
    if (writing_list)
        if (std::optional<DesktopAction> done = throw_protocol(app, key)) return *done;
    // 5.
    if (keys::is_char(key) && (key.ctrl || key.alt)) {
        // On the start screen there is no writing to hand a shortcut to, so only Ctrl with N, O or
        // Q does something and the rest are swallowed.
        if (app.is_home) {
            if (key.ctrl && !key.alt && keys::letter(key, 'n')) {
                app.menu.reset();
                app.menu_stack.clear();
                return app.run_command(Command::open_submenu(Submenu::New));
            }
            if (key.ctrl && !key.alt && keys::letter(key, 'o')) {
                app.menu.reset();
                app.menu_stack.clear();
                return app.run_command(Command::plain(T::OpenMenu));
            }
            // Through the command, so words typed on the start screen are kept first.
            if (key.ctrl && !key.alt && keys::letter(key, 'q'))
                return app.run_command(Command::plain(T::Quit));
            return DesktopAction::none();
        }
        // Elsewhere a shortcut closes the whole stack of menus and reaches the writing screen.
        // return_page is dropped as well, since the way back to the printed page ends here.
        app.screen = Screen::Writing{};
        app.menu.reset();
        app.menu_stack.clear();
        app.return_page.reset();
        return hand_on(app, key);
    }
    if (app.menu && keys::is_char(key) && !key.ctrl && !key.alt) {
        // 6.
        if (!writing_list && is_alphanumeric(c)) {
            // In menus other than the writing list, a letter or digit only moves the selection to
            // a row; Enter is still needed to choose it.
            const std::size_t n = app.menu->entries.size();
            std::optional<std::size_t> found;
            if (n > 0)
                found = find_in_range(app.menu->entries, app.menu->selected, 1, n, upper_char(c));
            if (found) {
                app.menu->selected = *found;
            } else if (chooser) {
                // In the chooser, a letter that fits no row brings up the hint instead of passing
                // without a word.
                app.status = std::string(kWhatItIsHint);
            }
            return DesktopAction::none();
        }
        // 7.
        if (writing_list && printable(c)) {
            // The writing list also takes spaces and punctuation, because titles contain them.
            type_to_find(app, c);
            return DesktopAction::none();
        }
    }
    // A writer typing on into the chooser after bringing a file in would close it with a key
    // that does nothing there, or see the key vanish: it stays, and says what it takes.
    if (chooser && (keys::is_char(key) || keys::is(key, Tag::Backspace) ||
                    keys::is(key, Tag::Delete) || keys::is(key, Tag::Tab))) {
        app.status = std::string(kWhatItIsHint);
        return DesktopAction::none();
    }
    // 8.
    return app.menu_key(key);
}

// ---- The outline ----

DesktopAction outline_keys(App& app, const KeyEvent& key) {
    const char32_t c = keys::is_char(key) ? key.key.character : 0;
    // Undo and redo work without leaving the outline, which is then rebuilt because its rows
    // described the text before the change.
    if (key.ctrl && (c == U'z' || c == U'y')) {
        app.status.reset();
        if (c == U'z') {
            undo(app);
        } else {
            redo(app);
        }
        // Moved out before the rebuild, so a message from undo or redo is not lost. It is put back
        // below only if the outline is still showing; without one the status says "Undone" or
        // "Redone".
        std::optional<std::string> said = std::move(app.status);
        app.rebuild_outline();
        if (app.screen.is<Screen::Outline>())
            app.status = said ? std::move(said)
                              : std::optional<std::string>(c == U'z' ? "Undone" : "Redone");
        return DesktopAction::none();
    }
    if (keys::ctrl_letter(key, 'o', true)) {
        app.screen = Screen::Writing{};
        return DesktopAction::none();
    }
    // Decides who gets the key. Plain characters and keys such as Ctrl+Up stay with the outline;
    // characters with Ctrl or Alt, and all function keys, close it and go to the writing.
    const bool function = keys::is(key, Tag::F);
    const bool to_outline =
        key.ctrl ? !keys::is_char(key) && !function : !(keys::is_char(key) && key.alt) && !function;
    if (to_outline) {
        // Shift with any key, or Alt with Up or Down, tells outline_key to move something and not
        // just the selection.
        const bool move =
            key.shift || (key.alt && (keys::is(key, Tag::Up) || keys::is(key, Tag::Down)));
        (void)app.outline_key(key.key, move);
        return DesktopAction::none();
    }
    app.outline.reset();
    app.screen = Screen::Writing{};
    return hand_on(app, key);
}

// ---- The printed page ----

std::size_t pair_start(std::size_t p) {
    // Page 0 stands alone and the rest pair up as 1-2, 3-4 and so on, so 3 and 4 both give 3.
    return p == 0 ? 0 : (p % 2 == 1 ? p : p - 1);
}

// The index counts from the first front matter page, and so does the count it is held against.
DesktopAction page_keys(App& app, const KeyEvent& key) {
    const std::size_t p = app.screen.get<Screen::Page>()->index;
    const std::size_t count = app.page_count();
    // With no pages last is 0, because count - 1 would wrap to a huge number.
    const std::size_t last = count == 0 ? 0 : count - 1;
    const bool two_page = app.layout->two_sided && app.pages_side_by_side;
    const std::size_t front = app.front_matter_page_count();
    // Blank front pages are passed over only when a two-sided layout is shown one page at a time;
    // side by side they are needed to keep the pairs in step.
    const bool skip_blank_front = app.layout->two_sided && !two_page && front >= 2;
    const auto blank_front = [&](std::size_t i) {
        return i < front && app.front_pages()[i].empty();
    };
    // Side by side, 0 leads to 1, and 3 or 4 leads to 5. The result may lie past the last page, so
    // callers compare it with last before showing it.
    const auto next = [&](std::size_t from) {
        if (two_page) return pair_start(from) + (from == 0 ? 1 : 2);
        std::size_t n = from + 1;
        while (skip_blank_front && blank_front(n)) ++n;
        return n;
    };
    // Side by side, 5 or 6 goes back to 3, and 1 or 2 to the single page 0. One at a time it stops
    // at 0 even if that page is blank.
    const auto previous = [&](std::size_t from) -> std::size_t {
        if (two_page) {
            const std::size_t first = pair_start(from);
            return first <= 1 ? 0 : first - 2;
        }
        if (from == 0) return 0;
        std::size_t n = from - 1;
        while (n > 0 && skip_blank_front && blank_front(n)) --n;
        return n;
    };
    // Setting the mode here means that showing any page also ends the step past the last pair.
    const auto show = [&](std::size_t page) {
        app.screen = Screen::Page{page};
        app.page_view_mode = 2;
    };
    const bool bare = !key.ctrl && !key.alt;
    switch (key.key.tag) {
        case Tag::Right:
        case Tag::Down:
        case Tag::PageDown:
            // Already past the last pair, so there is nowhere further to go.
            if (app.page_view_mode == 0) return DesktopAction::none();
            if (const std::size_t n = next(p); n <= last) {
                show(n);
            } else if (two_page && count >= 2 && last % 2 == 0) {
                app.page_view_mode = 0;
            }
            return DesktopAction::none();
        case Tag::Left:
        case Tag::Up:
        case Tag::PageUp:
            if (app.page_view_mode == 0) {
                // Back from the step past the end shows the last pair again, not the one before
                // it.
                show(pair_start(last));
            } else {
                show(previous(p));
            }
            return DesktopAction::none();
        case Tag::Home:
            show(0);
            return DesktopAction::none();
        case Tag::End:
            // last may be the second page of a pair; next and previous work from pair_start, so
            // either page of a pair will do as the index.
            show(last);
            return DesktopAction::none();
        case Tag::Enter:
            // The page is remembered before the screen is replaced, so the layout menu has a page
            // to return to.
            app.return_page = p;
            app.page_view_mode = 2;
            app.screen = Screen::Writing{};
            app.show_menu();
            app.install_menu(app.layout_touches());
            return DesktopAction::none();
        case Tag::Esc:
            app.page_view_mode = 2;
            app.screen = Screen::Writing{};
            // If the print menu opened this page, Esc goes back to that menu. When menus are kept
            // aside the flag is still cleared, but the Export menu is not opened over them.
            if (app.page_view_from_print_menu) {
                app.page_view_from_print_menu = false;
                if (!app.menu_kept_aside)
                    return app.run_command(Command::open_submenu(Submenu::Export));
            }
            return DesktopAction::none();
        default:
            break;
    }
    // Space goes forward like Page Down, with the same extra step after a full last pair.
    if (keys::space(key) && !key.ctrl) {
        if (app.page_view_mode != 0) {
            if (const std::size_t n = next(p); n <= last) {
                show(n);
            } else if (two_page && count >= 2 && last % 2 == 0) {
                app.page_view_mode = 0;
            }
        }
        return DesktopAction::none();
    }
    if (key.ctrl && !key.alt && keys::letter(key, 'l')) {
        app.page_view_mode = 2;
        app.screen = Screen::Writing{};
        // Clearing the flag makes Ctrl+L end in the writing even when the page was opened from the
        // print menu, unlike Esc.
        app.page_view_from_print_menu = false;
        return DesktopAction::none();
    }
    if (key.ctrl && !key.alt && keys::letter(key, 'p')) {
        // Noted before the screen changes, as with Enter, so the print menu can lead back to this
        // page.
        app.return_page = p;
        app.page_view_from_print_menu = false;
        app.page_view_mode = 2;
        app.screen = Screen::Writing{};
        return app.run_command(Command::open_submenu(Submenu::Export));
    }
    const bool quiet_key = keys::is(key, Tag::Backspace) || keys::is(key, Tag::Delete) ||
                           keys::is(key, Tag::Tab) || keys::is_char(key) ||
                           key.key == Key::function(5);
    // Typing on the printed page is swallowed, so no stray letter lands in text the writer cannot
    // see. Other keys close the page and go on to the writing.
    if (bare && quiet_key) return DesktopAction::none();
    app.page_view_mode = 2;
    app.screen = Screen::Writing{};
    return hand_on(app, key);
}

// ---- The writing screen ----

bool whole_paragraph_selected(const App& app) {
    // True only if the selection covers exactly the cursor's paragraph, from 0 to its full length.
    // One that reaches into a neighbouring paragraph does not count.
    const auto range = app.selection_range();
    if (!range) return false;
    const std::size_t p = app.cursor.paragraph;
    return range->first == Position{p, 0} && range->second == Position{p, app.paragraph_len(p)};
}

DesktopAction tab_key(App& app, const KeyEvent& key) {
    const std::size_t p = app.cursor.paragraph;
    // Straight after a new heading, Tab does what Enter does and moves on from it.
    if (app.fresh_heading == p && !key.shift) {
        press_enter(app);
        return DesktopAction::none();
    }
    // These cases must come before the Italic test below, as a fully selected paragraph is also a
    // selection. Outside them, even a whole selected paragraph turns italic.
    if (whole_paragraph_selected(app)) {
        const Preset& preset = app.preset();
        const ParagraphKind kind = app.doc.paragraphs[p].kind;
        // A selected journal heading is deleted first, so the new kind starts with an empty
        // paragraph.
        if (preset.id == "journal" && kind == ParagraphKind::Chapter) {
            (void)app.delete_selected_text(false);
            cycle_kind(app, key.shift);
            return DesktopAction::none();
        }
        // Here the selected words stay: dropping the anchor clears the selection, and only the
        // paragraph's kind changes.
        if ((preset.letter && kind == ParagraphKind::Closing) ||
            (preset.id == "poetry" && app.is_untouched_date_line(p))) {
            app.anchor.reset();
            cycle_kind(app, key.shift);
            return DesktopAction::none();
        }
    }
    if (app.selection_range()) return app.run_command(Command::plain(T::Italic));
    cycle_kind(app, key.shift);
    return DesktopAction::none();
}

DesktopAction cursor_keys(App& app, const KeyEvent& key, Key before, std::uint8_t home_before) {
    // The order of the tests matters: Shift with Ctrl or Alt is settled first, then Shift alone,
    // then clearing or starting a selection, and last the plain move.
    const Tag tag = key.key.tag;
    const bool left_right = tag == Tag::Left || tag == Tag::Right;
    // Ctrl+Shift extends by the step a bare arrow takes, since both pass false to move_cursor.
    // Shift alone takes a word or a paragraph at a time.
    if (key.shift && left_right && key.ctrl && !key.alt) {
        if (!app.anchor) app.anchor = app.cursor;
        app.move_cursor(key.key, false);
        return DesktopAction::none();
    }
    if (key.shift && left_right && key.alt && !key.ctrl) {
        extend_selection(
            app, tag == Tag::Left ? SelectionStep::SentenceLeft : SelectionStep::SentenceRight);
        return DesktopAction::none();
    }
    if (key.shift && keys::arrow(key) && !key.ctrl && !key.alt) {
        // Right needs no test of its own, as the step starts as WordRight and the other three
        // arrows replace it.
        SelectionStep step = SelectionStep::WordRight;
        if (tag == Tag::Left) step = SelectionStep::WordLeft;
        if (tag == Tag::Up) step = SelectionStep::ParagraphUp;
        if (tag == Tag::Down) step = SelectionStep::ParagraphDown;
        extend_selection(app, step);
        return DesktopAction::none();
    }
    if (!key.shift) {
        if (const auto range = app.selection_range()) {
            // A bare Left or Right goes to an end of the selection instead of moving a step. With
            // offsets 3 to 8 selected, Left lands on 3 and Right on 8.
            if (left_right && !key.ctrl && !key.alt) {
                const Position to = tag == Tag::Left ? range->first : range->second;
                app.anchor.reset();
                app.set_cursor(to.paragraph, to.offset);
                return DesktopAction::none();
            }
        }
        // Other moves without Shift drop the selection and go on from the cursor. With Shift, the
        // anchor must be set before the cursor moves, or the selection would start at the new
        // place.
        app.anchor.reset();
    } else if (!app.anchor) {
        app.anchor = app.cursor;
    }
    // before and home_before describe the key ahead of this one, so Home, Home, Up goes to the
    // start of the piece and Home, Home, Down to its end.
    const bool home_twice = before == Key::plain(Tag::Home) && home_before == 2;
    if (home_twice && tag == Tag::Up) {
        app.set_cursor(0, 0);
        return DesktopAction::none();
    }
    if (home_twice && tag == Tag::Down) {
        const Position end = app.end_of_piece();
        app.set_cursor(end.paragraph, end.offset);
        return DesktopAction::none();
    }
    // Only a bare Up on the first row leaves the text for the title page, and only when there is a
    // title page line to go to.
    if (tag == Tag::Up && !key.shift && !key.ctrl && !key.alt && app.cursor_on_first_row() &&
        title_page_line(app)) {
        app.up_to_title_page();
        return DesktopAction::none();
    }
    // The flag is set by Ctrl with any cursor key, but by Alt only with Left and Right.
    app.move_cursor(key.key, key.ctrl || (key.alt && left_right));
    return DesktopAction::none();
}

DesktopAction writing_keys(App& app, const KeyEvent& key) {
    // The numbered steps run in order and the first to take the key ends it. Moving one changes
    // which meaning wins, above all for Esc, which several of them use.
    const Tag tag = key.key.tag;
    const bool bare = keys::plain(key);
    // 1.
    if (app.writing_app)
        if (std::optional<DesktopAction> done = app.reading_version_key(key)) return *done;
    // 2.
    if (tag == Tag::Esc && bare && app.shortcuts_shown) {
        // Esc closes one thing at a time, so the shortcuts go first and a selection survives this
        // press.
        app.shortcuts_shown = false;
        return DesktopAction::none();
    }
    // 3.
    if ((tag == Tag::PageUp || tag == Tag::PageDown) && key.alt && !key.ctrl && !key.shift &&
        (app.shortcuts_shown || app.help_beside)) {
        handle_help_page_key(app, key.key);
        return DesktopAction::none();
    }
    // 4.
    if (app.help_beside && bare) {
        if (tag == Tag::Esc) {
            app.help_beside = false;
            return DesktopAction::none();
        }
        // There is no return here: F1 hides the help at the side and then goes on to the later
        // steps.
        if (key.key == Key::function(1)) app.help_beside = false;
    }
    // 5.
    if (tag == Tag::Esc) {
        // A suggestion at the cursor is put away before the selection is cleared. An Esc that
        // finds none of these goes on to the key table.
        if (!app.suggestion_dismissed && app.suggestion_at_cursor()) {
            app.suggestion_dismissed = true;
            return DesktopAction::none();
        }
        if (bare && app.anchor) {
            app.anchor.reset();
            app.status = "Selection cleared  ·  Menu (Esc)";
            return DesktopAction::none();
        }
        if (bare && app.last_match) {
            app.status = "Menu (Esc)";
            return DesktopAction::none();
        }
    }
    // 6.
    const Key before = app.last_key;
    // Both old values are saved before being overwritten, since cursor_keys needs the previous
    // key. Keys taken by steps 1 to 5 do not get here and so are not remembered.
    const std::uint8_t home_before = app.home_presses;
    app.last_key = key.key;
    app.home_presses =
        tag == Tag::Home && !key.ctrl ? (before == Key::plain(Tag::Home) ? 2 : 1) : 0;
    // 7.
    if (app.swallow_save_answers != 0) {
        // Takes in that many y or Enter presses, so late answers to a save question do not end up
        // in the text. With a count of 2, y and Enter vanish and a third Enter acts; any other key
        // sets the count to 0 and works as usual.
        const bool yes = (keys::letter(key, 'y') && !key.ctrl && !key.alt) || tag == Tag::Enter;
        if (yes) {
            --app.swallow_save_answers;
            return DesktopAction::none();
        }
        app.swallow_save_answers = 0;
    }
    // 8.
    const bool no_selection = !app.selection_range();
    // A found match counts like a selection though none is set: Left goes to its start and Right
    // to its end.
    if (no_selection && app.last_match) {
        const auto [start, end] = *app.last_match;
        if ((tag == Tag::Left || tag == Tag::Right) && !key.shift && !key.ctrl) {
            const Position to = tag == Tag::Left ? start : end;
            app.set_cursor(to.paragraph, to.offset);
            return DesktopAction::none();
        }
        if ((tag == Tag::Backspace || tag == Tag::Delete) && !key.ctrl && !key.alt &&
            !app.writing_app) {
            // Deleted as it stands, spaces beside it kept, so the new word goes in its place.
            app.anchor = start;
            // Anchor and cursor are put round the match so that the ordinary deletion can remove
            // it.
            app.cursor = end;
            (void)app.delete_selected_text(false);
            return DesktopAction::none();
        }
    }
    // 9.
    if (tag == Tag::Tab && !key.ctrl && !key.alt) return tab_key(app, key);
    // 10.
    const KeyMeaning meaning = key_command(key);
    // The use is counted and the tour item ticked before the command runs, because running it may
    // change the screen or end in leaving.
    if (meaning.tag == KeyMeaning::Tag::Command) {
        count_feature_use(meaning.command);
        app.tick_tour_item(meaning.command.name());
        return app.run_command(meaning.command);
    }
    if (meaning.tag == KeyMeaning::Tag::Hint) {
        if (meaning.hint == not_used_hint) {
            // The first 19 bytes of the hint are replaced by the key's own label and "isn't used".
            // If the wording of not_used_hint changes, this number must change with it; a hint
            // shorter than 19 bytes would make substr throw.
            app.status = fmt::format("{} isn't used{}", key_label(key), meaning.hint.substr(19));
        } else {
            app.status = std::string(meaning.hint);
        }
        return DesktopAction::none();
    }
    // 11.
    if (keys::cursor_key(key)) return cursor_keys(app, key, before, home_before);
    switch (tag) {
        case Tag::Enter:
            press_enter(app);
            break;
        case Tag::Char:
            // A Ctrl character that the key table gave no meaning types nothing.
            if (!key.ctrl) type_character(app, key.key.character);
            break;
        case Tag::Backspace:
            // While a fresh heading still ends in ": " it has no title yet, so one press removes
            // the label as a whole and not just its last space.
            if (app.fresh_heading == app.cursor.paragraph &&
                app.paragraph_text(app.cursor.paragraph).ends_with(": ")) {
                drop_title_label(app);
            } else {
                backspace(app);
            }
            break;
        case Tag::Delete:
            delete_forward(app);
            break;
        default:
            break;
    }
    return DesktopAction::none();
}

// Step 9: the screen on show takes the key.
DesktopAction route(App& app, const KeyEvent& key) {
    // These two come before the switch and answer only when their own screen is showing; an empty
    // result lets the key go on.
    if (std::optional<DesktopAction> done = accent_key(app, key)) return *done;
    if (std::optional<DesktopAction> done = snippets_key(app, key)) return *done;
    // The cases are the values of Screen::number(), so a change in the order of the screens has to
    // be made here too. Screens without a case go to writing_keys.
    switch (app.screen.number()) {
        case 1:  // Closing
            return app.answer_leave_question(key) ? DesktopAction::quit() : DesktopAction::none();
        case 2:  // Help
        case 3:  // Reader
            return reader_key(app, key);
        case 4:  // Menu
            return menu_keys(app, key);
        case 5:  // Outline
            return outline_keys(app, key);
        case 6:  // Scrapbook
            return handle_scrapbook_key(app, key);
        case 7:  // Field
            return app.prompt_key(key);
        case 8:  // ReplaceCard
            return app.replace_card_key(key);
        case 9:  // MacroKey
            return app.macro_key(key);
        case 10:  // MacroName
            app.macro_name_key(key);
            return DesktopAction::none();
        case 11:  // Page
            return page_keys(app, key);
        case 14:  // ReplacingOneByOne
            return app.replace_step(key);
        case 15:  // BroughtInBefore
            return app.brought_in_before_key(key);
        case 16:  // LetterPreview
            // Only Enter posts the letter. Any other key closes the preview and is not passed on,
            // so it types nothing.
            if (keys::is(key, Tag::Enter)) return app.post_letter();
            app.screen = Screen::Writing{};
            return DesktopAction::none();
        default:
            return writing_keys(app, key);
    }
}

}  // namespace

DesktopAction App::dispatch_key(const KeyEvent& key) {
    // Read once, so both guards below measure from the same moment.
    const SteadyTime now = monotonic_now();
    const bool bare = !key.ctrl && !key.alt;
    // 1. A character or Enter just after Esc opened the menu is taken for a slip.
    if (menu_opened_by_esc_at) {
        // An x 300 ms after the menu opened is dropped and the guard stays on. The first key that
        // gets past this test ends the guard, so a quick arrow lets the next letter through. A
        // dropped key is neither recorded nor allowed to clear the status.
        if (screen.is<Screen::Menu>() && now - *menu_opened_by_esc_at < kEscGuard && bare &&
            (keys::is_char(key) || keys::is(key, Tag::Enter)))
            return DesktopAction::none();
        menu_opened_by_esc_at.reset();
    }
    if (menu_left_at) {
        const Tag t = key.key.tag;
        // The note that a menu was just left survives only a bare Esc, arrow or Enter on the
        // writing screen within the half second; any other key clears it.
        const bool kept_key =
            keys::plain(key) && (t == Tag::Esc || keys::arrow(key) || t == Tag::Enter);
        if (!(kept_key && screen.is<Screen::Writing>() && now - *menu_left_at < kEscGuard))
            menu_left_at.reset();
    }
    // 2.
    status.reset();
    // 3.
    const bool on_field = screen.is<Screen::Field>();
    // Opens the main menu from any screen but a text prompt, which keeps these keys for itself.
    // This runs before recording, so the key that opens the menu does not become part of a macro.
    if (!on_field &&
        (keys::ctrl_letter(key, 'p', true) || (key.alt && !key.ctrl && keys::letter(key, 'm')))) {
        menu_opened_by_esc_at.reset();
        // With a menu already open, the same key acts as Esc.
        if (screen.is<Screen::Menu>()) return menu_key(KeyEvent{Key::plain(Tag::Esc)});
        if (!is_home) {
            // Closes whatever is showing first, so the menu opens over the writing. On the start
            // screen the screen is left as it is.
            screen = Screen::Writing{};
            tick_tour_item("MainMenu");
        }
        return run_command(Command::plain(T::MainMenu));
    }
    // 4. The find match moved at the start of the key (handle_key).
    // 5.
    if (recording && !(key.ctrl && keys::is_char(key) && key.key.character == U'k'))
        recording->push_back(key);
    // 6.
    if (keys::ctrl_letter(key, 'f', true)) {
        const Screen::Field* field = screen.get<Screen::Field>();
        // Inside the feedback prompt the key goes on to the prompt itself; opening the field again
        // there would put a new one in place of what is being typed.
        if (!(field && field->kind == FieldKind::Feedback)) {
            open_feedback_field();
            return DesktopAction::none();
        }
    }
    // 7 to 9.
    return route(*this, key);
}

}  // namespace qw
