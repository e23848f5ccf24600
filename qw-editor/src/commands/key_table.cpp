// The key table, key labels and the width beside the writing.
#include "qw/commands/key_table.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "qw/unicode.hpp"

namespace qw {

namespace {

using T = Command::Tag;

constexpr KeyMeaning run(T tag) {
    return KeyMeaning::run(Command::plain(tag));
}
constexpr KeyMeaning style(ParagraphKind kind) {
    return KeyMeaning::run(Command::with_kind(T::Style, kind));
}
constexpr KeyMeaning submenu(Submenu which) {
    return KeyMeaning::run(Command::open_submenu(which));
}
// Shows a hint, unlike KeyMeaning::nothing(), which key_command gives for keys that have no entry
// here, such as plain typing.
constexpr KeyMeaning not_used = KeyMeaning::show(not_used_hint);

// One column for each single modifier. Combinations have no column; function_key settles them
// before it picks one.
struct FunctionRow {
    KeyMeaning plain, shift, ctrl, alt;
};

// F1 to F12, alone and with one modifier; every other combination is unused, but for F5.
constexpr std::array<FunctionRow, 12> function_keys = {{
    {run(T::Help), not_used, not_used, not_used},
    {run(T::Find), run(T::FindPrev), KeyMeaning::show(spell_check_hint), run(T::Replace)},
    {run(T::Help), not_used, not_used, run(T::RevealCodes)},
    {KeyMeaning::show(indents_hint), not_used, run(T::Cut), run(T::Quit)},
    {run(T::TrueView), KeyMeaning::show(one_document_hint), KeyMeaning::show(one_document_hint),
     KeyMeaning::show(one_document_hint)},
    {run(T::Bold), KeyMeaning::show(centring_hint), not_used, not_used},
    {KeyMeaning::show(spell_check_hint), run(T::ExportPdf), KeyMeaning::show(spell_check_hint),
     not_used},
    {run(T::Underline), run(T::LayoutMenu), KeyMeaning::show(fonts_hint), not_used},
    {run(T::MainMenu), not_used, not_used, not_used},
    {run(T::SaveWp), run(T::OpenMenu), run(T::MacroMenu), run(T::MacroMenu)},
    {run(T::RevealCodes), not_used, not_used, not_used},
    {run(T::SaveCopy), not_used, not_used, not_used},
}};

// Finds the row by number and the column by modifier: Alt+F2 reads the second row's last column
// and gives Replace, while Ctrl+Shift+F2 is unused.
KeyMeaning function_key(const KeyEvent& e) {
    const std::uint8_t n = e.key.number;
    // Keeps the index inside the table: 0 and anything above 12 end here, before 1 is taken off
    // the number.
    if (n < 1 || n > function_keys.size()) return not_used;
    // Must come before the test for combined modifiers, or Ctrl+Shift+F5 would show the general
    // hint in place of this one.
    if (n == 5 && (e.ctrl || e.alt || e.shift)) return KeyMeaning::show(one_document_hint);
    const FunctionRow& row = function_keys[n - 1];
    if (!e.ctrl && !e.alt) return e.shift ? row.shift : row.plain;
    // Ctrl or Alt is held by now, so Shift or the other of the two makes it a combination.
    if (e.shift || (e.ctrl && e.alt)) return not_used;
    return e.ctrl ? row.ctrl : row.alt;
}

// Ctrl without Alt; Shift counts for B, F, O, P, R, S and V only.
KeyMeaning ctrl_character(Key key, bool shift) {
    // Letters are tried first, without regard to case, so Shift has to be passed in separately.
    // What matches no letter here goes on to the second switch, which looks at the exact
    // character.
    switch (key.letter()) {
        case 'a':
            return run(T::SelectAll);
        case 'b':
            return run(shift ? T::Scrapbook : T::Bold);
        case 'c':
            return run(T::Copy);
        case 'd':
            return run(T::Dialogue);
        case 'e':
        case 'i':
        case 't':
            return run(T::Italic);
        case 'f':
            return run(shift ? T::Feedback : T::Find);
        case 'g':
            return run(T::FindNext);
        case 'h':
            return run(T::ToggleShortcuts);
        case 'j':
            return run(T::ToggleSlips);
        case 'k':
            return run(T::MacroMenu);
        case 'l':
            return run(T::TrueView);
        case 'm':
            return not_used;
        case 'n':
            return submenu(Submenu::New);
        case 'o':
            return run(shift ? T::Outline : T::OpenMenu);
        case 'p':
            return shift ? run(T::MainMenu) : submenu(Submenu::Export);
        case 'q':
            return run(T::Quit);
        case 'r':
            return run(shift ? T::RestartIntoUpdate : T::Replace);
        case 's':
            return run(shift ? T::SaveCopy : T::Save);
        case 'u':
            return run(T::Underline);
        case 'v':
            return run(shift ? T::QuickPaste : T::Paste);
        case 'w':
            return run(T::Close);
        case 'x':
            return run(T::Cut);
        case 'y':
            return run(T::Redo);
        case 'z':
            return run(T::Undo);
        default:
            break;
    }
    switch (key.character) {
        case U' ':
        case U'@':
            return run(T::GrowSelection);
        // Both characters enlarge the text, so the command works with or without Shift on
        // keyboards where they share a key.
        case U'+':
        case U'=':
            return run(T::BiggerText);
        case U'-':
            return run(T::SmallerText);
        case U'/':
        case U'?':
        case U'_':
        case U'7':
            return run(T::ToggleShortcuts);
        default:
            return not_used;
    }
}

// Alt, with or without Ctrl and Shift.
KeyMeaning alt_character(Key key) {
    // Ctrl and Shift are not passed in, so Ctrl+Alt+B means the same as Alt+B.
    switch (key.letter()) {
        case 'b':
            return run(T::Bold);
        case 'c':
            return style(ParagraphKind::Chapter);
        case 'e':
            return style(ParagraphKind::Epigraph);
        case 'i':
            return run(T::Italic);
        case 'l':
            return run(T::LayoutMenu);
        case 'm':
            return run(T::MainMenu);
        case 'n':
            return run(T::NewChapter);
        case 'o':
            return run(T::Outline);
        case 'q':
            return style(ParagraphKind::BlockQuote);
        case 'r':
            return run(T::RestoreBackup);
        case 's':
            return run(T::SceneBreak);
        case 'u':
            return run(T::Underline);
        case 'x':
            return run(T::ExportPdf);
        default:
            return not_used;
    }
}

}  // namespace

// Answers with a command, a hint to show, or nothing. Nothing leaves the key to the caller, as
// with a character typed without Ctrl or Alt.
KeyMeaning key_command(const KeyEvent& e) {
    using K = Key::Tag;
    const K key = e.key.tag;
    if (key == K::F) return function_key(e);
    if (key == K::Char) {
        // Alt is asked about before Ctrl, which is why a character with both goes to the Alt
        // table.
        if (e.alt) return alt_character(e.key);
        if (e.ctrl) return ctrl_character(e.key, e.shift);
        return KeyMeaning::nothing();
    }
    // Of the remaining keys without Ctrl or Alt, Esc alone has a meaning here, and Shift+Esc has
    // none.
    if (!e.ctrl && !e.alt) {
        return key == K::Esc && !e.shift ? run(T::MainMenu) : KeyMeaning::nothing();
    }
    switch (key) {
        case K::Enter:
            // Ctrl+Enter starts a chapter, with or without Shift; adding Alt takes the meaning
            // away.
            return e.alt ? KeyMeaning::nothing() : run(T::NewChapter);
        case K::Backspace:
            // Alt+Backspace deletes a word just as Ctrl+Backspace does, since either modifier
            // leads here.
            return run(T::DeleteWordBack);
        case K::Delete:
            return run(T::DeleteWordForward);
        // With Ctrl alone, the key handling moves by paragraph.
        case K::Up:
        case K::Down:
            return e.alt ? KeyMeaning::run(Command::move_paragraphs(key == K::Up))
                         : KeyMeaning::nothing();
        default:
            return KeyMeaning::nothing();
    }
}

// Modifiers come out in a fixed order, whatever order they were pressed in: Ctrl, Shift and b give
// "Ctrl+Shift+B".
std::string key_label(const KeyEvent& e) {
    std::string out;
    if (e.ctrl) out += "Ctrl+";
    if (e.alt) out += "Alt+";
    if (e.shift) out += "Shift+";
    switch (e.key.tag) {
        case Key::Tag::F:
            out += fmt::format("F{}", e.key.number);
            break;
        case Key::Tag::Char:
            // A space is spelled out because it would be invisible at the end of a label.
            if (e.key.character == U' ') {
                out += "Space";
            } else {
                std::string typed;
                append_utf8(typed, e.key.character);
                out += to_upper(typed);
            }
            break;
        default:
            out += e.key.name();
            break;
    }
    return out;
}

std::size_t beside_panel_width(std::size_t total, std::size_t writing, bool panel) {
    // The first test guards the subtraction, which is unsigned and would wrap to a huge number if
    // the writing were wider than the total. Less than 12 to spare leaves no room beside it.
    if (total < writing || total - writing < 12) return 0;
    const std::size_t spare = total - writing;
    const std::size_t half = spare / 2;
    if (total < 30 || !panel) return half;
    // The panel takes up to 44 of the spare width, but no less than half of it. With 60 for the
    // writing, a total of 100 gives 40, 120 gives 44, and 200 gives 70, the half.
    return std::max(std::min({total + 2, std::size_t{44}, spare}), half);
}

std::size_t beside_column_width(std::size_t total) {
    // Takes the whole width up to 42 and stays at 42 beyond it: 29 gives 29, 30 gives 28 + 2 = 30,
    // and 100 gives 40 + 2 = 42.
    return total < 30 ? total : std::min(total - 2, std::size_t{40}) + 2;
}

}  // namespace qw
