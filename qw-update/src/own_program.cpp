/*
 * Works out which file on disk this process runs from and starts a program that goes on after this
 * one ends.
 */
#include "qw/update/own_program.hpp"

#include <cstdlib>

#include "qw/process.hpp"

namespace fs = std::filesystem;

namespace qw {

std::optional<fs::path> appimage_path() {
    const char* value = std::getenv("APPIMAGE");
    if (value == nullptr || *value == '\0') return std::nullopt;
    std::error_code ec;
    // The variable may be stale or inherited, so it counts only while it names a regular file.
    if (!fs::is_regular_file(value, ec)) return std::nullopt;
    return fs::path(value);
}

std::optional<fs::path> exe_location() {
    // Inside an AppImage, `/proc/self/exe` leads into the mounted image, so the image file has to
    // be asked for first.
    if (std::optional<fs::path> image = appimage_path()) return image;
    std::error_code ec;
    fs::path self = fs::canonical("/proc/self/exe", ec);
    // The link no longer resolves once the running file was deleted or replaced, which ends here.
    if (ec || self.empty()) return std::nullopt;
    return self;
}

std::expected<void, std::string> spawn_program(const fs::path& program,
                                               const std::vector<std::string>& arguments) {
    ChildCommand command;
    command.argv.push_back(program.string());
    command.argv.insert(command.argv.end(), arguments.begin(), arguments.end());
    command.out = ChildStream{ChildOutput::Inherit};
    command.err = ChildStream{ChildOutput::Inherit};
    // The new version takes over from this one, which leaves at once.
    command.life = ChildLife::OutlivesProgram;
    std::expected<pid_t, std::string> started = start_child(command);
    if (!started) return std::unexpected(started.error());
    return {};
}

}  // namespace qw
