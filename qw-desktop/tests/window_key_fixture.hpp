#pragma once
// Window keys as the window loop hands them on, for the shell's tests.
#include <cstdint>
#include <string>
#include <utility>

#include "qw/window_keys.hpp"

namespace qw::test {

inline WindowKey character(std::string text, char32_t unmodified, std::uint32_t physical = 22) {
    WindowKey key;
    key.text = std::move(text);
    key.unmodified = unmodified;
    key.physical = physical;
    return key;
}

inline WindowKey named(WindowKey::Named which, std::uint8_t number = 0) {
    WindowKey key;
    key.named = which;
    key.number = number;
    return key;
}

}  // namespace qw::test
