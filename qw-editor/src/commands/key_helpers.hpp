#pragma once
// Small readings of a key press shared by the key handling and the routing by screen.
#include "qw/commands/keys.hpp"

namespace qw::keys {

inline bool is(const KeyEvent& e, Key::Tag tag) {
    return e.key.tag == tag;
}
inline bool plain(const KeyEvent& e) {
    return !e.ctrl && !e.alt && !e.shift;
}
inline bool is_char(const KeyEvent& e) {
    return e.key.tag == Key::Tag::Char;
}
// A letter key without regard to case.
inline bool letter(const KeyEvent& e, char lower) {
    return e.key.letter() == lower;
}
// Ctrl with the letter, without Alt; Shift as asked.
inline bool ctrl_letter(const KeyEvent& e, char lower, bool shift) {
    return e.ctrl && !e.alt && e.shift == shift && letter(e, lower);
}
inline bool space(const KeyEvent& e) {
    return e.key.tag == Key::Tag::Char && e.key.character == U' ';
}
inline bool arrow(const KeyEvent& e) {
    const Key::Tag t = e.key.tag;
    return t == Key::Tag::Left || t == Key::Tag::Right || t == Key::Tag::Up || t == Key::Tag::Down;
}
inline bool cursor_key(const KeyEvent& e) {
    const Key::Tag t = e.key.tag;
    return arrow(e) || t == Key::Tag::Home || t == Key::Tag::End || t == Key::Tag::PageUp ||
           t == Key::Tag::PageDown;
}
// The keys that turn the printed page.
inline bool page_key(const KeyEvent& e) {
    const Key::Tag t = e.key.tag;
    return arrow(e) || t == Key::Tag::PageUp || t == Key::Tag::PageDown || (space(e) && !e.ctrl);
}

}  // namespace qw::keys
