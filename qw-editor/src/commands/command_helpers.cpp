// Three helpers that run commands for the key handling: closing a screen shown over another,
// the keys of an earlier version being read, and Settings over the main menu.
#include "kept_menus.hpp"
#include "qw/app.hpp"

namespace qw {

namespace {

// Puts the writer's own App, kept aside while an earlier version is read, back in this one's
// place, with every clip gathered meanwhile.
void put_writing_back(App& app) {
    std::unique_ptr<App> kept = std::move(app.writing_app);
    App writing = std::move(*kept);
    writing.scrapbook = std::move(app.scrapbook);
    writing.carry_lock_from(app);
    app = std::move(writing);
}

}  // namespace

void App::return_to_saved_screen() {
    screen = restore_saved_screen(std::move(saved_screen), Screen::Writing{});
    reader_top = 0;
    reader_document.clear();
    if (!screen.is<Screen::Writing>() || !is_home) return;
    // The start screen has no writing to show: the menu the screen was opened from comes
    // back, else the writing list.
    if (menu_kept_aside)
        bring_back_kept_menus(*this);
    else
        (void)run_command(Command::plain(Command::Tag::OpenMenu));
}

void bring_back_kept_menus(App& app) {
    if (!app.menu_kept_aside) return;
    KeptMenus kept = std::move(*app.menu_kept_aside);
    app.menu_kept_aside.reset();
    app.menu = std::move(kept.menu);
    app.menu_stack = std::move(kept.stack);
    app.screen = Screen::Menu{};
    app.status.reset();
}

std::optional<DesktopAction> App::reading_version_key(const KeyEvent& key) {
    const Key::Tag tag = key.key.tag;
    if (tag == Key::Tag::Esc) {
        if ((anchor && *anchor != cursor) || last_match) {
            anchor.reset();
            last_match.reset();
            return DesktopAction::none();
        }
        if (!writing_app) return std::nullopt;
        put_writing_back(*this);
        status =
            "Back to your writing  ·  Paste what you copied (Ctrl+V)  ·  Anything earlier "
            "(Ctrl+Shift+B)";
        return DesktopAction::none();
    }
    const char letter = key.key.letter();
    if (key.ctrl && letter == 'q') {
        if (writing_app) put_writing_back(*this);
        return run_command(Command::plain(Command::Tag::Quit));
    }
    const char32_t c = key.key.character;
    if (key.ctrl && tag == Key::Tag::Char &&
        (letter == 'a' || letter == 'c' || letter == 'f' || letter == 'g' || c == U'@' ||
         c == U' '))
        return std::nullopt;
    switch (tag) {
        case Key::Tag::Left:
        case Key::Tag::Right:
        case Key::Tag::Up:
        case Key::Tag::Down:
        case Key::Tag::Home:
        case Key::Tag::End:
        case Key::Tag::PageUp:
        case Key::Tag::PageDown:
            return std::nullopt;
        case Key::Tag::F:
            if (key.key.number == 12) return std::nullopt;
            break;
        default:
            break;
    }
    status = "This is how it was " + earlier_version.value_or("") +
             ", just for reading  ·  Keep a passage (select, then Ctrl+C)  ·  Back (Esc)";
    return DesktopAction::none();
}

DesktopAction App::open_more_menu() {
    menu.reset();
    screen = Screen::Writing{};
    (void)run_command(Command::plain(Command::Tag::MainMenu));
    if (menu) {
        menu_stack.clear();
        menu_stack.push_back(std::move(*menu));
        menu.reset();
    }
    running_menu_command = true;
    DesktopAction result = run_command(Command::open_submenu(Submenu::More));
    running_menu_command = false;
    return result;
}

}  // namespace qw
