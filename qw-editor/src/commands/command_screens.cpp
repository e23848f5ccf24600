// The screens and prompts the dispatcher opens itself: prompts, names for new pieces and copies,
// the printed page, a piece chosen in Your writing, and the submenus with their App's rows.
#include <fmt/format.h>

#include <system_error>

#include "dispatch_steps.hpp"
#include "qw/analytics/flags.hpp"
#include "qw/commands/app_lock.hpp"
#include "qw/commands/settings_rows.hpp"
#include "qw/commands/submenus.hpp"
#include "qw/edit/kind_names.hpp"
#include "qw/edit/todays_date.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/open_lock.hpp"
#include "qw/storage/text.hpp"
#include "qw/tools/title_page.hpp"
#include "qw/unicode.hpp"

namespace qw::dispatch {

namespace fs = std::filesystem;
using T = Command::Tag;

// Replaces the screen on show without keeping it. Callers that need a folder or a purpose set
// those fields on the app themselves, before or after this call.
void open_prompt(App& app, FieldKind kind, std::string text) {
    app.screen = Screen::Field{Field::with_text(std::move(text)), kind, 0};
}

// Without a preset the prompt opens empty. With one it opens on a suggested title that has been
// through free_piece_name. preset_place indexes new_piece_presets unchecked, so it must be a place
// in that list.
void name_new_piece(App& app, std::optional<std::size_t> preset_place) {
    app.chosen_folder.reset();
    app.folder_purpose = FieldKind::NewDocument;
    app.new_piece_preset = preset_place;
    if (!preset_place) {
        open_prompt(app, FieldKind::NewDocument);
        return;
    }
    // The list holds names, and by_name can answer null; in that case no prompt opens.
    const Preset* preset = Preset::by_name(new_piece_presets[*preset_place]);
    if (preset == nullptr) return;
    // The first match wins, so the order matters for a preset with more than one flag set. Poetry
    // is told by its id, and whatever is left counts as a novel.
    const std::string_view kind = preset->screenplay       ? "screenplay"
                                  : preset->letter         ? "letter"
                                  : preset->article        ? "article"
                                  : preset->id == "poetry" ? "book of poems"
                                                           : "novel";
    std::string title;
    // The journal is tested by id first, since by its flags it could come out as an "Untitled
    // novel". A letter takes today's date, and the others give titles such as "Untitled
    // screenplay".
    if (preset->id == "journal") {
        title = "Journal";
    } else if (preset->letter) {
        title = fmt::format("Letter {}", todays_date_text());
    } else {
        title = fmt::format("Untitled {}", kind);
    }
    open_prompt(app, FieldKind::NewDocument, app.free_piece_name(title));
}

// Suggests a name for the copy from the title, else the file's name, else "Untitled", and adds
// today's date. A piece titled "Harbour" gives "Harbour, " and then the date.
void save_copy_prompt(App& app) {
    app.chosen_folder.reset();
    app.folder_purpose = FieldKind::SaveCopy;
    std::string name;
    if (const auto it = app.doc.metadata.find("title"); it != app.doc.metadata.end())
        name = std::string(trim_white_space(it->second));
    // A title of nothing but spaces has been trimmed to empty by now, so it falls through to here
    // too. stem() drops the extension: notes.txt gives "notes".
    if (name.empty() && app.path) name = path_text(app.path->stem());
    if (name.empty()) name = "Untitled";
    open_prompt(app, FieldKind::SaveCopy, fmt::format("{}, {}", name, todays_date_text()));
}

// Works as a switch: on the printed page it goes back to the writing. Otherwise a letter that can
// be posted gets its own preview, and the rest get the printed page.
void true_view(App& app) {
    if (app.screen.is<Screen::Page>()) {
        app.screen = Screen::Writing{};
        app.page_view_from_print_menu = false;
        return;
    }
    if (app.can_post_letter()) {
        app.preview_letter();
        return;
    }
    std::size_t page = 0;
    const bool at_end = app.cursor == app.end_of_piece();
    // With the cursor at the very end and nothing edited this session, the view starts at the
    // first page. In any other case it opens on the page the cursor is on.
    if (!(at_end && !app.edited_this_session)) {
        const std::size_t row = app.row_of_position(app.cursor.paragraph, app.cursor.offset);
        // Rows count their pages from the start of the text, while Screen::Page counts the front
        // matter too. A row on page 3 behind two front pages is shown as page 5.
        if (row < app.rows.size()) page = app.rows[row].page + app.front_matter_page_count();
    }
    app.screen = Screen::Page{page};
    // page_keys takes mode 0 to mean a step past the last pair, so a 0 left from before would make
    // the forward keys do nothing.
    app.page_view_mode = 2;
}

// Each check that fails ends the call with the open piece untouched; only a listed file that
// exists and is not open elsewhere reaches save_before_switching.
void open_listed_piece(App& app, std::size_t index) {
    if (index >= app.list_paths.size()) return;
    // Copied, not referred to, because writing_list below works on the list while the path is
    // still needed for the message.
    const fs::path listed = app.list_paths[index];
    // Choosing the piece already open does nothing, except on the start screen, where the choice
    // goes on to open it.
    if (!app.is_home && app.path && paths_equal(*app.path, listed)) return;
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target has gone still counts as
    // there. Passing ec keeps a failed look from throwing.
    if (!fs::exists(fs::symlink_status(listed, ec))) {
        (void)app.writing_list();
        // A stacked "Your writing" would still show the missing piece when the writer steps back
        // to it. Menus are told apart by title, so this text must match the list's own.
        std::erase_if(app.menu_stack, [](const Menu& m) { return m.title == "Your writing"; });
        app.status = fmt::format("{} isn't there any more (moved, or thrown away elsewhere)",
                                 path_text(listed.filename()));
        return;
    }
    if (is_open_elsewhere(listed)) {
        app.status = "That one's open in another Quenwick window";
        return;
    }
    app.save_before_switching(listed);
}

namespace {

// The rows of Settings that depend on the App, after the two every piece kind has.
void complete_settings(App& app, Menu& menu) {
    std::vector<MenuEntry>& rows = menu.entries;
    // A sync setting of only spaces counts as off, and the cloud row is then taken out.
    const bool backing_up = app.settings.sync && !trim_white_space(*app.settings.sync).empty();
    if (!backing_up)
        std::erase_if(rows, [](const MenuEntry& r) { return r.command.tag == T::CloudMenu; });
    MenuEntry name = MenuEntry("Your name", "", Command::plain(T::ChangeName))
                         .with_help_and_extra("Settings",
                                              "Your name goes on the title page of everything you "
                                              "start. Change it here.");
    name.value = app.settings.author.value_or("not given");
    rows.push_back(std::move(name));
    if (app.zoomable) rows.push_back(text_size_entry(app.text_size()));
    // The row needs both the app's support and the flag. lock_settings_row has the last word, and
    // the one in app_lock_rows.cpp gives no row.
    const bool lock_active = app.lock_available && flag_enabled("lock");
    if (std::optional<MenuEntry> lock = lock_settings_row(lock_active, app.settings.lock))
        rows.push_back(std::move(*lock));
    if (app.updates_available) {
        rows.push_back(
            MenuEntry(fmt::format("Usage statistics:  ‹ {} ›", app.settings.usage ? "on" : "off"),
                      "", Command::plain(T::ToggleUsage))
                .with_help_and_extra("Settings",
                                     "Which parts of Quenwick are used. Never your writing, how "
                                     "much you write, or your name. ← → choose."));
        const std::string updates = app.updates_setting();
        rows.push_back(update_channel_entry(updates));
        // With updates off, a notice that is already waiting adds no row.
        if (updates != "off" && app.update_notice)
            rows.push_back(update_action_entry(*app.update_notice, app.offered_update,
                                                 app.update_ready));
    }
    for (MenuEntry& row : app.storage_page()) rows.push_back(std::move(row));
    if (app.version)
        rows.push_back(MenuEntry("Release notes ›", "", Command::plain(T::VersionHistory))
                           .with_help_and_extra("About",
                                                "What each version of Quenwick brought, newest "
                                                "first, with when it came out."));
    rows.push_back(MenuEntry("Licences ›", "", Command::plain(T::Licences))
                       .with_help_and_extra("About",
                                            "The fonts and open-source libraries Quenwick is "
                                            "built with, and their licences."));
    // Rows have been taken out and added since the menu was built, so the selection starts again
    // at the top.
    menu.selected = 0;
}

}  // namespace

// Builds the menu, adjusts its rows for this app and then installs it. Rows must be complete
// before install_menu, which takes the menu by move.
void open_submenu(App& app, Submenu submenu) {
    // These two return before anything is built, leaving the screen and menus as they are.
    if (submenu == Submenu::Find || submenu == Submenu::Edit) return;
    const Preset& preset = app.preset();
    const auto scene_numbers = app.doc.metadata.find("scenenumbers");
    Menu menu = submenu == Submenu::Styles
                    ? style_help_entries(app)
                    : submenu_entries(
                          submenu, preset.screenplay, preset.letter, preset.article,
                          scene_numbers != app.doc.metadata.end() && scene_numbers->second == "on");
    // On the start screen the row for restoring a backup is left out.
    if (app.is_home)
        std::erase_if(menu.entries,
                      [](const MenuEntry& r) { return r.command.tag == T::RestoreBackup; });
    title_page_help(app, menu.entries);
    switch (submenu) {
        case Submenu::Export:
            if (flag_enabled("export-layouts")) app.export_layout_hint(menu);
            // Export and New call show_menu before installing; More and Styles install their menu
            // only.
            app.show_menu();
            app.install_menu(std::move(menu));
            break;
        case Submenu::More:
            complete_settings(app, menu);
            app.install_menu(std::move(menu));
            break;
        case Submenu::New:
            app.new_piece_choices(menu.entries);
            app.show_menu();
            app.install_menu(std::move(menu));
            // Unsaved changes are saved as the choices appear, before the writer can pick one and
            // leave the open piece.
            if (app.modified) app.save_now();
            break;
        case Submenu::Styles:
        case Submenu::Find:
        case Submenu::Edit:
            app.install_menu(std::move(menu));
            break;
    }
}

}  // namespace qw::dispatch
