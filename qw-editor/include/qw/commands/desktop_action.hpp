#pragma once
// What the key handling asks of the desktop shell after every key.
#include <cstdint>
#include <filesystem>
#include <utility>

namespace qw {

struct DesktopAction {
    // Quit: the closing screen, then leave the loop. Open: the shell opens `path` in a fresh
    // editor state. Home: a fresh start-screen state. Restart: into the version on offer.
    enum class Tag : std::uint8_t { None, Quit, Open, Home, Restart };

    Tag tag = Tag::None;
    std::filesystem::path path;  // Open only

    static DesktopAction none() { return {}; }
    static DesktopAction quit() { return {Tag::Quit, {}}; }
    static DesktopAction open(std::filesystem::path path) { return {Tag::Open, std::move(path)}; }
    static DesktopAction home() { return {Tag::Home, {}}; }
    static DesktopAction restart() { return {Tag::Restart, {}}; }

    bool is(Tag t) const { return tag == t; }
    bool operator==(const DesktopAction& other) const {
        return tag == other.tag && (tag != Tag::Open || path == other.path);
    }
};

}  // namespace qw
