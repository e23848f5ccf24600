#pragma once
// The program's icon, a 256 × 256 RGBA PNG stored in the program: the window shows it and an
// AppImage run hands the same bytes to the desktop.
#include <cstddef>
#include <string_view>

extern "C" const unsigned char qw_window_icon[];
extern "C" const unsigned char qw_window_icon_end[];

namespace qw {

inline std::string_view window_icon_png() {
    return {reinterpret_cast<const char*>(qw_window_icon),
            static_cast<std::size_t>(qw_window_icon_end - qw_window_icon)};
}

}  // namespace qw
