#include "qw/desktop_integration.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "qw/background_threads.hpp"
#include "qw/process.hpp"
#include "qw/storage/files.hpp"
#include "qw/text_format.hpp"
#include "qw/update/own_program.hpp"
#include "window_icon.hpp"

namespace qw {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view package_text =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
    "  <mime-type type=\"application/x-quenwick\">\n"
    "    <sub-class-of type=\"text/plain\"/>\n"
    "    <comment>Quenwick document</comment>\n"
    "    <icon name=\"quen-wick\"/>\n"
    "    <glob pattern=\"*.qw\"/>\n"
    "  </mime-type>\n"
    "</mime-info>\n";

// The Exec line runs the AppImage with the piece the desktop hands over. Inside the double quotes
// the desktop takes `"`, `` ` ``, `$` and `\` literally only after a backslash and `%` only
// doubled; the key file then wants each backslash doubled again. Anything less lets an odd folder
// name change the command the desktop runs.
std::optional<std::string> exec_line(std::string_view path) {
    std::string quoted;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return std::nullopt;
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    std::string line = "Exec=\"";
    for (const char c : quoted) {
        if (c == '\\') line += '\\';
        line += c;
    }
    line += "\" %f";
    return line;
}

// A plain write, created or emptied; false when any of it failed.
bool write_whole_file(const fs::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = write_all(fd, bytes);
    if (::close(fd) != 0) ok = false;
    return ok;
}

}  // namespace

std::optional<fs::path> desktop_data_home() {
    if (const char* data = std::getenv("XDG_DATA_HOME");
        data != nullptr && fs::path(data).is_absolute())
        return fs::path(data);
    // An empty "HOME" would put the files beside wherever the program was started.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return fs::path(home) / ".local" / "share";
    return std::nullopt;
}

std::optional<std::string> desktop_entry(const fs::path& appimage) {
    std::optional<std::string> exec = exec_line(appimage.native());
    if (!exec) return std::nullopt;
    std::string entry =
        "[Desktop Entry]\n"
        "Name=Quenwick\n"
        "Comment=A quiet word processor for stories and scripts\n";
    entry += *exec;
    entry +=
        "\n"
        "Icon=quen-wick\n"
        "MimeType=application/x-quenwick;application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.document;text/plain;text/markdown;\n"
        "Terminal=false\n"
        "Type=Application\n"
        "Categories=Office;WordProcessor;\n";
    return entry;
}

std::string_view mime_package() {
    return package_text;
}

void write_desktop_files(const fs::path& data_home, const fs::path& appimage) {
    const std::optional<std::string> entry = desktop_entry(appimage);
    if (!entry) return;
    const bool entry_written =
        write_if_changed(data_home / "applications" / "quen-wick.desktop", *entry);
    const bool icon_written = write_if_changed(
        data_home / "icons" / "hicolor" / "256x256" / "apps" / "quen-wick.png", window_icon_png());
    const bool package_written =
        write_if_changed(data_home / "mime" / "packages" / "quen-wick.xml", mime_package());
    // Rebuilding the desktop's databases is slow; an unchanged start leaves them be.
    if (!entry_written && !icon_written && !package_written) return;
    run_quietly("update-mime-database", {(data_home / "mime").string()});
    run_quietly("update-desktop-database", {(data_home / "applications").string()});
    run_quietly("xdg-mime", {"default", "quen-wick.desktop", "application/x-quenwick"});
}

bool write_if_changed(const fs::path& path, std::string_view bytes) {
    // An old file longer than the new bytes differs and need not be read whole.
    if (const std::expected<std::string, int> old = read_file_bytes(path, bytes.size());
        old && *old == bytes)
        return false;
    const fs::path parent = path.parent_path();
    if (parent.empty()) return false;
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) return false;
    return write_whole_file(path, bytes);
}

void run_quietly(std::string_view program, const std::vector<std::string>& arguments) {
    ChildCommand command;
    command.argv.emplace_back(program);
    command.argv.insert(command.argv.end(), arguments.begin(), arguments.end());
    command.out = ChildStream{ChildOutput::Discard};
    command.err = ChildStream{ChildOutput::Discard};
    (void)run_child(command);
}

void integrate_with_desktop() {
    const std::optional<fs::path> appimage = appimage_path();
    if (!appimage) return;
    const std::optional<fs::path> data_home = desktop_data_home();
    if (!data_home) return;
    start_thread("desktop", [data_home = *data_home, appimage = *appimage] {
        write_desktop_files(data_home, appimage);
    });
}

}  // namespace qw
