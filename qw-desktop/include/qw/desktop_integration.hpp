#pragma once
// The program's place on the desktop when it runs as an AppImage: its menu entry, its icon and
// the file type of its pieces, made the default handler for that type. Every failure is silent:
// the program runs the same with or without them.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qw {

// Called once at start-up, before the window loop exists; does anything only in an AppImage run,
// and then on a thread of its own so that start-up does not wait for the desktop's tools.
void integrate_with_desktop();

// "XDG_DATA_HOME" when it is set and absolute, else "HOME" followed by ".local/share"; none when
// neither is available.
std::optional<std::filesystem::path> desktop_data_home();

// The menu entry that opens pieces with the AppImage at `appimage`. None when the path holds a
// control character, which no line of a key file can carry.
std::optional<std::string> desktop_entry(const std::filesystem::path& appimage);
// The shared-mime-info package that names ".qw" files.
std::string_view mime_package();

// Writes the entry, the icon and the package under `data_home` where they changed, and only then
// has the desktop read them again.
void write_desktop_files(const std::filesystem::path& data_home,
                         const std::filesystem::path& appimage);

// Writes `bytes` to `path` (its folders made as needed) unless the file already holds exactly
// them; true when it wrote.
bool write_if_changed(const std::filesystem::path& path, std::string_view bytes);

// Runs the program (found through PATH) to its end with its output and errors discarded; whether
// it started, and how it ended, are of no interest.
void run_quietly(std::string_view program, const std::vector<std::string>& arguments);

}  // namespace qw
