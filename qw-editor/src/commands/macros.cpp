// The writer's recorded macros: the "macros" file, recording, playing and the summary.
#include "qw/commands/macros.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <system_error>

#include "qw/app.hpp"
#include "qw/commands/key_table.hpp"
#include "qw/storage/files.hpp"
#include "qw/storage/folders.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

namespace fs = std::filesystem;
using Tag = Key::Tag;

// The named keys of the file, in the key set's order after Char.
constexpr std::array<Tag, 13> named_keys = {
    Tag::Enter, Tag::Backspace, Tag::Delete, Tag::Tab,    Tag::Esc,      Tag::Left,     Tag::Right,
    Tag::Up,    Tag::Down,      Tag::Home,   Tag::End,    Tag::PageUp,   Tag::PageDown,
};

std::string utf8_of(char32_t c) {
    std::string out;
    append_utf8(out, c);
    return out;
}

// A name as the messages show it.
std::string shown_name(char32_t name) {
    return to_upper(utf8_of(name));
}

// The name the program gives a macro for this key: an ASCII letter in lower case or a digit.
std::optional<char32_t> name_of_key(const KeyEvent& key) {
    if (key.key.tag != Tag::Char) return std::nullopt;
    const char32_t c = key.key.character;
    if (c >= U'0' && c <= U'9') return c;
    // letter() gives 0 for a character that isn't an ASCII letter, so the condition fails and the
    // key names nothing. Because it folds case, Shift+A and a name the same macro.
    if (const char letter = key.key.letter()) return static_cast<char32_t>(letter);
    return std::nullopt;
}

// The whole text of a line's rest as one character, or none.
std::optional<char32_t> one_character(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const Utf8Char c = decode_utf8_at(text, 0);
    // The decoded character must take up all the bytes: "é" passes, while "ab" decodes to one byte
    // of two and gives none.
    if (c.bytes != text.size()) return std::nullopt;
    return c.code_point;
}

// Reads a number from 0 to 255, with one leading '+' allowed: "+12" gives 12, while "256", "0012"
// and "" give none. Three digits at most keep n under 1000, so the sum can't overflow before the
// range test.
std::optional<std::uint8_t> function_number(std::string_view digits) {
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty() || digits.size() > 3) return std::nullopt;
    unsigned n = 0;
    for (char d : digits) {
        if (d < '0' || d > '9') return std::nullopt;
        n = n * 10 + static_cast<unsigned>(d - '0');
    }
    if (n > 255) return std::nullopt;
    return static_cast<std::uint8_t>(n);
}

// Goes by what the key is bound to, not by the key itself. During playback these two bindings are
// passed over, so a recorded macro neither opens the macro screen by its key nor quits the
// program.
bool skipped_in_playback(const KeyEvent& key) {
    const KeyMeaning meaning = key_command(key);
    return meaning.tag == KeyMeaning::Tag::Command &&
           (meaning.command.tag == Command::Tag::MacroMenu ||
            meaning.command.tag == Command::Tag::Quit);
}

}  // namespace

// Writes a key as one line of the file: modifiers in the order C, A, S, then the key. Ctrl+Shift+a
// becomes "C-S-char:a" and a plain Enter becomes "Enter". parse_macro_key_line reads the same form
// back, so a change here needs one there too.
std::string macro_key_line(const KeyEvent& key) {
    std::string line;
    if (key.ctrl) line += "C-";
    if (key.alt) line += "A-";
    if (key.shift) line += "S-";
    switch (key.key.tag) {
        case Tag::Char:
            line += "char:";
            append_utf8(line, key.key.character);
            break;
        case Tag::F:
            line += fmt::format("F{}", key.key.number);
            break;
        default:
            line += key.key.name();
            break;
    }
    return line;
}

// Takes the modifiers off the front, then tries a typed character, a named key and a function key
// in turn. A line that fits none of them gives nullopt, which MacroStore::parse passes over.
std::optional<KeyEvent> parse_macro_key_line(std::string_view line) {
    if (line.size() < 2) return std::nullopt;
    KeyEvent key;
    // Each round takes one two-byte modifier, so they may come in another order than
    // macro_key_line writes, or be repeated. The loop stops at "char:", so a typed character is
    // never mistaken for a modifier.
    for (;;) {
        if (line.starts_with("C-")) {
            key.ctrl = true;
        } else if (line.starts_with("A-")) {
            key.alt = true;
        } else if (line.starts_with("S-")) {
            key.shift = true;
        } else {
            break;
        }
        line.remove_prefix(2);
    }
    if (line.starts_with("char:")) {
        const std::optional<char32_t> c = one_character(line.substr(5));
        if (!c) return std::nullopt;
        key.key = Key::typed(*c);
        return key;
    }
    for (Tag tag : named_keys) {
        if (line == Key::plain(tag).name()) {
            key.key = Key::plain(tag);
            return key;
        }
    }
    // A bare "F" leaves no digits, so function_number refuses it.
    if (line.starts_with('F')) {
        const std::optional<std::uint8_t> n = function_number(line.substr(1));
        if (!n) return std::nullopt;
        key.key = Key::function(*n);
        return key;
    }
    return std::nullopt;
}

// A "macro x" line opens a macro and the lines after it are its keys, up to the next such line.
// Key lines before the first heading are ignored, and so are lines that can't be read, so one bad
// line costs one key and not the whole file.
MacroTable MacroStore::parse(std::string_view text) {
    MacroTable table;
    std::vector<KeyEvent>* current = nullptr;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Lets a file with "\r\n" line endings read the same; otherwise "Enter\r" would match no
        // key name.
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);

        if (line.starts_with("macro ")) {
            const std::string_view rest = line.substr(6);
            // A heading without a name closes the macro above it, so the keys that follow are
            // dropped instead of being added to that macro.
            if (rest.empty()) {
                current = nullptr;
                continue;
            }
            // Just the first character after "macro " counts: "macro ab" opens the macro a.
            const char32_t name = decode_utf8_at(rest, 0).code_point;
            // Points into the table, but the next heading replaces the pointer as soon as it adds
            // its own entry, so it isn't used after an insertion that could move things.
            current = &table[name];
            // When a name comes twice in the file, the later list of keys wins.
            current->clear();
            continue;
        }
        if (!current) continue;
        if (std::optional<KeyEvent> key = parse_macro_key_line(line)) current->push_back(*key);
    }
    return table;
}

// Without a config folder the store has no path, and save() then writes nothing. With a folder but
// no readable file, the path is set and the table stays empty, so the first save can create the
// file.
MacroStore MacroStore::load() {
    MacroStore store;
    const std::optional<fs::path> dir = config_dir();
    if (!dir) return store;
    store.path = *dir / "macros";
    if (auto bytes = read_file_bytes(*store.path)) store.macros = parse(*bytes);
    return store;
}

// Writes the form parse() reads: a heading for each macro, then one line for each key.
std::string MacroStore::text() const {
    std::string out;
    for (const auto& [name, keys] : macros) {
        out += "macro ";
        append_utf8(out, name);
        out += '\n';
        for (const KeyEvent& key : keys) {
            out += macro_key_line(key);
            out += '\n';
        }
    }
    return out;
}

std::expected<void, std::string> MacroStore::save() const {
    // No path means there is nowhere to write. That counts as success, so the macro stays in
    // memory and no error is shown.
    if (!path) return {};
    std::error_code ec;
    fs::create_directories(path->parent_path(), ec);
    if (ec) return std::unexpected(ec.message());
    // Replaced whole, so a failed write leaves every earlier macro in the file.
    return write_atomically(*path, text());
}

// Shows up to 40 typed characters, with ↵ for Enter, and the count of all the keys. Keys with Ctrl
// or Alt and keys such as Left are counted but not shown: h, i, Enter, Left gives “hi↵” (4 keys).
// With nothing to show, the count stands alone.
std::string macro_summary(const std::vector<KeyEvent>& keys) {
    std::string typed;
    std::size_t characters = 0;
    for (const KeyEvent& key : keys) {
        if (characters == 40) break;
        if (key.ctrl || key.alt) continue;
        if (key.key.tag == Tag::Char) {
            append_utf8(typed, key.key.character);
        } else if (key.key.tag == Tag::Enter) {
            typed += "↵";
        } else {
            continue;
        }
        ++characters;
    }
    if (typed.empty()) return fmt::format("{} keys", keys.size());
    return fmt::format("“{}” ({} keys)", typed, keys.size());
}

// One command both starts and stops: with no recording under way it opens the screen that asks for
// a macro, otherwise it ends the recording and stores it under the name chosen at the start.
void App::macro_key_start() {
    if (!recording) {
        screen = Screen::MacroKey{};
        return;
    }
    std::vector<KeyEvent> keys = std::move(*recording);
    // Moving the keys out leaves the optional holding an emptied list, so it has to be reset for
    // the recording to count as over. This comes before the save, so a failed save doesn't leave
    // the recording running.
    recording.reset();
    const std::size_t count = keys.size();
    const char32_t name = recording_macro_name;
    // The table changes before the file is written. If the save fails, the macro can still be
    // played for as long as the program runs.
    macro_table.macros[name] = std::move(keys);
    if (auto saved = macro_table.save(); !saved) {
        status = fmt::format("Macro kept for now, but couldn't be saved: {}", saved.error());
        return;
    }
    status = fmt::format("Saved macro {} ({} keys)  ·  Play it (Ctrl+K, then {})", shown_name(name),
                         count, utf8_of(name));
}

DesktopAction App::macro_key(const KeyEvent& key) {
    // Set first, so that each early return below leaves the macro screen; only + and Enter then
    // move on to the naming screen.
    screen = Screen::Writing{};
    if (key.key == Key::typed(U'+') || key.key.tag == Tag::Enter) {
        screen = Screen::MacroName{};
        return DesktopAction::none();
    }
    const std::optional<char32_t> name = name_of_key(key);
    if (!name) return DesktopAction::none();
    // A macro's keys may reach this screen again: it never plays itself or another inside it.
    if (playing_macro) return DesktopAction::none();
    // play_macro looks the name up with at(), which throws when it is absent, so the name has to
    // be tested here.
    if (!macro_table.macros.contains(*name)) {
        status = fmt::format("No macro {}  ·  Record one (Ctrl+K, then +)", shown_name(*name));
        return DesktopAction::none();
    }
    return play_macro(*name);
}

// A key that can't name a macro cancels: the screen is already back on the writing and no
// recording begins.
void App::macro_name_key(const KeyEvent& key) {
    screen = Screen::Writing{};
    const std::optional<char32_t> name = name_of_key(key);
    if (!name) return;
    // Starts from an empty list. The name is kept apart from the keys until macro_key_start files
    // them under it.
    recording.emplace();
    recording_macro_name = *name;
    status = fmt::format("Recording macro {}: do what you want it to repeat, then Ctrl+K to stop",
                         shown_name(*name));
}

// Sends the keys through handle_key as if typed, then folds the undo records they added into one,
// so that the whole playback is undone in a single step.
DesktopAction App::play_macro(char32_t name) {
    // Copied: the keys may change the table (or this App) while they run.
    const std::vector<KeyEvent> keys = macro_table.macros.at(name);
    std::vector<Paragraph> before = doc.paragraphs;
    const std::size_t noted_length = undo_stack.size();
    const Position noted_cursor = cursor;

    DesktopAction answer;
    playing_macro = true;
    for (const KeyEvent& key : keys) {
        if (skipped_in_playback(key)) continue;
        // The first key that asks the shell for something ends the playback: the App may be
        // about to be replaced, and what it asked for is carried out, not lost.
        answer = handle_key(key);
        if (!answer.is(DesktopAction::Tag::None)) break;
    }
    playing_macro = false;

    // With one new record or none there is nothing to fold. If the stack held 5 records and now
    // holds 8, the last three are erased and one is pushed, leaving 6.
    if (undo_stack.size() > noted_length + 1) {
        UndoRecord record;
        const auto added = undo_stack.begin() + static_cast<std::ptrdiff_t>(noted_length);
        // A metadata change among the keys goes back with the rest: the earliest copy is the
        // metadata as it stood before them.
        for (auto it = added; it != undo_stack.end(); ++it) {
            if (it->metadata) {
                record.metadata = std::move(it->metadata);
                break;
            }
        }
        undo_stack.erase(added, undo_stack.end());
        record.paragraphs = std::move(before);
        record.first = 0;
        // The record spans the whole document: the paragraphs from before the playback, against
        // the number there are now. Where the keys made their changes doesn't matter.
        record.count = doc.paragraphs.size();
        record.cursor = noted_cursor;
        undo_stack.push_back(std::move(record));
        ++undo_pushes;
        // A saved depth beyond the noted length refers to a state in the middle of the playback,
        // which no longer exists on the stack. Depths up to that length still hold.
        if (saved_depth && *saved_depth > noted_length) saved_depth.reset();
        // Clips cut by the playback now come back with the one record.
        for (ScrapbookEntry& entry : scrapbook.entries) {
            for (std::optional<std::size_t>* depth : {&entry.cut_depth, &entry.placed_depth}) {
                // With 5 records noted, depths of 6, 7 and 8 all become 6, the depth of the folded
                // record.
                if (*depth && **depth > noted_length) *depth = noted_length + 1;
            }
        }
        mark_modified();
    }
    return answer;
}

}  // namespace qw
