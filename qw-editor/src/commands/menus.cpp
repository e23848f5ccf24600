// The main menu and the start screen's menu, how a menu is put on the screen and how the main
// menu is put under another; and the process-wide menu version.
#include <fmt/format.h>

#include <algorithm>
#include <atomic>

#include "qw/analytics/flags.hpp"
#include "qw/app.hpp"
#include "qw/commands/app_lock.hpp"
#include "qw/letters/correspondents.hpp"
#include "qw/tools/title_page.hpp"

namespace qw {

namespace {

using T = Command::Tag;

std::atomic<std::uint64_t>& menu_version_counter() {
    // Made on the first call and never deleted, so code that runs while the program is shutting
    // down can still use it. The language makes the first call safe between threads.
    static std::atomic<std::uint64_t>* counter = new std::atomic<std::uint64_t>(0);
    return *counter;
}

// One line of the table in main_menu_entries. An empty `keys` means the row shows no shortcut, and
// an empty `section` leaves it outside the named groups.
struct MainRow {
    const char* label;
    const char* keys;
    Command command;
    const char* section;
    const char* help;
};

constexpr Command plain(T tag) {
    return Command::plain(tag);
}

// Drops the rows that match and keeps `selected` a valid index: with 6 rows and the last one
// chosen, losing two moves it from 5 to 3. It holds a position, not a row, so losing an earlier
// row can leave it on a different one.
void remove_rows(Menu& menu, const auto& drop) {
    std::erase_if(menu.entries, drop);
    if (menu.selected >= menu.entries.size())
        menu.selected = menu.entries.empty() ? 0 : menu.entries.size() - 1;
}

// `at` must be the index of an existing row. Rows after it move down by one, so indexes beyond
// `at` that were found earlier are stale after the call.
void insert_after(std::vector<MenuEntry>& rows, std::size_t at, MenuEntry row) {
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at + 1), std::move(row));
}

}  // namespace

std::uint64_t menu_version_now() {
    return menu_version_counter().load();
}

void bump_menu_version() {
    // The addition is atomic, so two threads raising the version at once both count.
    menu_version_counter().fetch_add(1);
}

// Rows are found by their command and never by label, so a label can be reworded per kind of piece
// without breaking the lookups. Callers have to handle nullopt, since rows such as Outline are
// left out of some menus.
std::optional<std::size_t> row_of_command(const Menu& menu, const Command& command) {
    for (std::size_t i = 0; i < menu.entries.size(); ++i)
        if (menu.entries[i].command.eq(command)) return i;
    return std::nullopt;
}

// Lists all the rows the main menu can have, then leaves out those that don't suit the piece. The
// order of the table is the order on the screen, and menu_entries relies on it when it adds rows.
Menu main_menu_entries(bool screenplay, bool letter, bool article) {
    const MainRow rows[] = {
        {"New…", "Ctrl+N", Command::open_submenu(Submenu::New), "File",
         "A new journal, novel, screenplay, book of poems or article. This one is saved first."},
        {"Your writing…", "Ctrl+O", plain(T::OpenMenu), "File",
         "Every piece, most recent first: open one, start something new, bring in a file, "
         "rename or throw one away. This one is saved first."},
        {"Save a copy as…", "Ctrl+Shift+S", plain(T::SaveCopy), "File",
         "Keeps a copy under another name, before a big rewrite, say. You carry on writing in "
         "this one. (Your work saves itself whenever you pause.)"},
        {article ? "Print and export: PDF, Word ›" : "Print and export: PDF, Word, title page ›",
         "Ctrl+P", Command::open_submenu(Submenu::Export), "File",
         "A PDF to print or send, a Word copy for an editor, the title page, and the other "
         "formats. (From the printed page too: Ctrl+P there.)"},
        // Its help line is fitted to the piece by the App.
        {"Title and author…", "", plain(T::TitlePage), "File", ""},
        {"Length you were commissioned for…", "", plain(T::ArticleLength), "File",
         "The number of words you were asked for. The status line counts the piece against it, "
         "so you know when to stop."},
        {"See the printed page", "Ctrl+L", plain(T::TrueView), "File",
         "The page exactly as it will print, in its real fonts (in terminals that can show "
         "pictures). ← → turn the pages; Ctrl+L again comes back to the writing."},
        {"Page layout ›", "", plain(T::LayoutMenu), "File",
         "How your writing is laid out: a manuscript for agents, a printed paperback, a "
         "BBC-format screenplay, an article or a journal; and the layout's touches, such as a "
         "flourish under chapter headings. The words stay the same; the pages change."},
        {screenplay ? "Outline: scenes and their lengths"
         : article  ? "Outline: crossheads and sections"
                    : "Outline: chapters and scenes",
         "Ctrl+Shift+O", plain(T::Outline), "Tools",
         "Every part, chapter and scene with its page and length. Zoom in and out, jump straight "
         "there, or type a page number."},
        {"Scrapbook", "Ctrl+Shift+B", plain(T::Scrapbook), "Tools",
         "Whatever you've copied, or cut and left out, from every piece, kept for good: "
         "searchable, grouped by where it came from. Enter puts one back at the cursor."},
        {"History: look back, or go back…", "", plain(T::Versions), "Tools",
         "This piece as it was: copies kept as you work, every ten minutes today, then hourly, "
         "daily and weekly. Look through one and copy a passage out of it, or go back to it "
         "entirely (Ctrl+Z undoes that)."},
        {"Macros…", "Ctrl+K", plain(T::MacroMenu), "Tools",
         "Record a series of keys once and replay it with Ctrl+K and a letter: a phrase you type "
         "often, a character's full name…"},
        {"Element: action, character, dialogue… ›", "⇥", Command::open_submenu(Submenu::Styles),
         "Tools",
         "What this line is: scene heading, action, character, parenthetical, dialogue, "
         "transition, or an act heading (ACT TWO, on a fresh page). ⇥ and Shift+⇥ step through "
         "all but the act heading."},
        {"Help: the guide and every key", "F1", plain(T::Help), "Help",
         "What each part of your writing is for, what Quenwick does as you type, and every key."},
        {"Send feedback…", "Ctrl+Shift+F", plain(T::Feedback), "Help",
         "Something that went wrong, or something you'd like: a note straight to us, the people "
         "who make Quenwick. You choose whether a picture of the screen goes with it."},
        {"Settings ›", "", Command::open_submenu(Submenu::More), "",
         "Your name, where your writing is kept, the size of the writing, and new versions."},
        {"Exit", "Ctrl+Q", plain(T::Quit), "", "Saves and leaves Quenwick."},
    };
    Menu menu;
    menu.title = "Menu";
    for (const MainRow& row : rows) {
        const T tag = row.command.tag;
        // Letters have no title page row, the commissioned length is for articles, and the element
        // row is for screenplays.
        if (tag == T::TitlePage && letter) continue;
        if (tag == T::ArticleLength && !article) continue;
        if (row.command.eq(Command::open_submenu(Submenu::Styles)) && !screenplay) continue;
        menu.entries.push_back(
            MenuEntry(row.label, row.keys, row.command).with_help_and_extra(row.section, row.help));
    }
    // Run once the rows are in, because it works by removing them.
    if (letter) drop_rows_for_letters(menu);
    return menu;
}

// The main menu for when no piece is open. Rows that need one stay in view but are disabled, so
// the menu keeps its shape.
Menu home_menu_entries() {
    Menu menu = main_menu_entries(false, false, false);
    static constexpr std::string_view saved_first = " This one is saved first.";
    for (MenuEntry& row : menu.entries) {
        const Command& c = row.command;
        // A list of what is allowed, so a row added to the main menu starts out disabled here
        // until its command is named.
        row.disabled = !(c.eq(plain(T::Feedback)) || c.eq(plain(T::OpenMenu)) ||
                         c.eq(Command::open_submenu(Submenu::More)) ||
                         c.eq(Command::open_submenu(Submenu::New)) || c.eq(plain(T::Help)) ||
                         c.eq(plain(T::Quit)));
        // With no piece open there is nothing to save first. The phrase is cut with its leading
        // space, so "…or article. This one is saved first." ends cleanly at "article." The search
        // resumes where the cut was made, which catches a repeat.
        for (std::size_t at = row.help.find(saved_first); at != std::string::npos;
             at = row.help.find(saved_first, at))
            row.help.erase(at, saved_first.size());
    }
    return menu;
}

// Takes the outline and the export menu away from letters. A menu without those rows comes through
// unchanged.
void drop_rows_for_letters(Menu& menu) {
    remove_rows(menu, [](const MenuEntry& row) {
        return row.command.eq(plain(T::Outline)) ||
               row.command.eq(Command::open_submenu(Submenu::Export));
    });
}

// Used both when the main menu is built and when any menu is installed, so the row is gone by
// either way while the "macros" flag is off.
void drop_macros_rows(Menu& menu) {
    remove_rows(menu, [](const MenuEntry& row) { return row.command.eq(plain(T::MacroMenu)); });
}

// Starts from the plain rows for the start screen or the kind of piece, then rewords and adds rows
// for that piece and its writer. The order of these steps matters, since inserting a row shifts
// the ones after it.
Menu App::menu_entries() const {
    Menu menu;
    if (is_home) {
        menu = home_menu_entries();
    } else {
        const Preset& p = preset();
        menu = main_menu_entries(p.screenplay, p.letter, p.article);
        std::vector<MenuEntry>& rows = menu.entries;
        const bool correspondent = copy_is_correspondent(settings.author);
        if (correspondent) {
            // Just the help text changes, to mention letters; the command behind the row is the
            // same.
            if (auto at = row_of_command(menu, Command::open_submenu(Submenu::New)))
                rows[*at].help =
                    "A new journal, novel, screenplay, book of poems or article, or a letter. "
                    "This one is saved first.";
            if (p.letter) {
                // Keeps the last match. Letters have already lost their export row, so this finds
                // "Save a copy as…" and the posting rows go beneath it.
                std::optional<std::size_t> found;
                for (std::size_t i = 0; i < rows.size(); ++i)
                    if (rows[i].command.eq(Command::open_submenu(Submenu::Export)) ||
                        rows[i].command.eq(plain(T::SaveCopy)))
                        found = i;
                if (found) {
                    const std::string other = other_correspondent_name(settings.author);
                    // Copied, not referred to: the insertions below can move the rows in memory.
                    const std::string section = rows[*found].section;
                    insert_after(
                        rows, *found,
                        MenuEntry(fmt::format("Post it to {}…", other), "", plain(T::PostLetter))
                            .with_help_and_extra(
                                section,
                                fmt::format("Folds it in three, seals it and sends it off to {}, "
                                            "who reads it just as you wrote it. You keep it, in "
                                            "Posted letters, in Your writing.",
                                            other)));
                    // Looked up after the insertion above, which may have moved this row down.
                    // Inserting the preview at the same place puts it above the posting row: save
                    // a copy, preview, post.
                    if (auto view = row_of_command(menu, plain(T::TrueView))) {
                        // A clone, so "See the printed page" keeps its own row, and what isn't
                        // overwritten here, such as the keys shown, carries over to the preview.
                        MenuEntry preview = rows[*view].clone();
                        preview.label = "Preview the letter";
                        preview.command = plain(T::PreviewLetter);
                        preview.section = section;
                        preview.help = fmt::format(
                            "Your letter just as {} will open it: the room darkens and it "
                            "unfolds in thirds. Post it from there (↵), or go back to writing "
                            "(Esc).",
                            other);
                        insert_after(rows, *found, std::move(preview));
                    }
                }
            }
        }
        title_page_help(*this, rows);
        // Looked up once the letter rows are in. The index is used again for poems after the tour
        // row is added, which works because Help comes below Outline in the table and so nothing
        // above it shifts. Letters have no such row, hence the tests before each use.
        const auto outline = row_of_command(menu, plain(T::Outline));
        if (p.id == "journal" && outline) {
            rows[*outline].label = "Outline: your entries, month by month";
            rows[*outline].help =
                "Every entry by its day, with its first words and length, gathered by month. "
                "Jump straight to one.";
        }
        // Prose here means simply none of the three flags. A letter qualifies for the tour through
        // the correspondent test, and articles are refused by the condition below.
        const bool prose = !p.screenplay && !p.letter && !p.article;
        const bool tour_kind = p.screenplay || p.id == "poetry" || p.id == "journal" || prose ||
                               (p.letter && correspondent);
        if (tour_kind && !p.article && tours_allowed()) {
            if (auto help = row_of_command(menu, plain(T::Help))) {
                const std::string section = rows[*help].section;
                // One place in the menu with two faces: while a tour is under way the row puts it
                // away, otherwise it starts one.
                MenuEntry row =
                    tour ? MenuEntry("Put the tour away", "", plain(T::TourAway))
                               .with_help_and_extra(section,
                                                    "The things to try, in the corner, put away. "
                                                    "A tour of Quenwick, here, brings them back.")
                         : MenuEntry("A tour of Quenwick", "", plain(T::Tour))
                               .with_help_and_extra(
                                   section,
                                   "A few things to try, in the corner as you write: each ticked "
                                   "when you do it, in any order. Every key keeps its usual "
                                   "meaning.");
                insert_after(rows, *help, std::move(row));
            }
        }
        if (p.id == "poetry" && outline) {
            rows[*outline].label = "Outline: your poems";
            rows[*outline].help =
                "Every poem by its title, with its page and length. Jump straight to one, or "
                "move it with everything in it.";
        }
    }
    // From here on the start screen's menu is treated as well, after the rows that belong to a
    // piece.
    your_letters_entry(menu);
    add_lock_menu_entry(lock_available, menu.entries);
    if (!flag_enabled("macros")) drop_macros_rows(menu);
    return menu;
}

// Puts a menu on the screen in place of the one there, without touching the stack; keeping the old
// menu is up to the caller.
void App::install_menu(qw::Menu list) {
    if (!flag_enabled("macros")) drop_macros_rows(list);
    // menu_key indexes the rows with `selected` after testing just that there are some, so it must
    // be in range: 7 in a list of 5 becomes 4. This is needed even when no macros row was dropped,
    // as the caller may have set it.
    if (list.selected >= list.entries.size())
        list.selected = list.entries.empty() ? 0 : list.entries.size() - 1;
    menu = std::move(list);
    screen = Screen::Menu{};
}

// Puts the main menu on the stack, under whatever opens next, so that going back from there
// reaches it. It doesn't show the menu itself.
void App::show_menu() {
    if (running_menu_command) return;
    // The main menu is recognised by its title and goes under just once, so going back never meets
    // it twice.
    if (std::ranges::any_of(menu_stack, [](const qw::Menu& m) { return m.title == "Menu"; }))
        return;
    if (menu && menu->title == "Menu") {
        // The menu already on the screen is moved and not built again, which keeps the row the
        // writer had chosen for when they come back.
        menu_stack.push_back(std::move(*menu));
        menu.reset();
        return;
    }
    if (!is_home) shortcuts_shown = false;
    menu_stack.push_back(menu_entries());
    // Read by go_back: true means the writer came straight from the writing and hasn't seen this
    // main menu, so Esc may pass over it. Coming from the printed page or the start screen makes
    // it false.
    menu_from_writing = !return_page && !is_home;
}

}  // namespace qw
