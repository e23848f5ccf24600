/*
 * Reads the version text kept in the data folder and tells whether it differs from the running
 * one, compared as plain text and not by which is newer.
 */
#include "qw/view/last_version.hpp"

#include "qw/storage/folders.hpp"
#include "qw/text_format.hpp"
#include "qw/unicode.hpp"

namespace qw {

std::optional<std::string> last_version_text() {
    const std::optional<std::filesystem::path> data = data_dir();
    if (!data) return std::nullopt;
    // A tiny file: anything larger is not a version text.
    const std::expected<std::string, int> bytes = read_file_bytes(*data / "last-version", 4096);
    if (!bytes) return std::nullopt;
    const std::string_view version = trim_white_space(*bytes);
    if (version.empty()) return std::nullopt;
    return std::string(version);
}

bool read_last_version(std::string_view running) {
    const std::optional<std::string> last = last_version_text();
    // No folder, a failed read or a blank file gives false, just as an equal version does.
    return last && *last != running;
}

}  // namespace qw
