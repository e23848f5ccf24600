#pragma once
// Work that only saves time, done on threads of its own beside what waits for it: faces and
// hyphenation patterns are loaded once, by the first thread that needs them, and every other
// thread that needs them meanwhile waits.
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "qw/preset.hpp"

namespace qw {

// Runs `work` on a thread of its own, or not at all when no thread can be had.
template <class Work>
std::optional<std::jthread> beside(Work work) {
    try {
        return std::jthread(std::move(work));
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

// The four faces of the family (regular, italic, bold, bold italic), each on a thread of its own.
std::vector<std::jthread> load_faces_beside(FontFamily family);

// The hyphenation patterns.
std::optional<std::jthread> load_hyphenation_beside();

}  // namespace qw
