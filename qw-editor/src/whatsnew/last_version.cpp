#include "qw/view/last_version.hpp"

#include "qw/storage/folders.hpp"
#include "qw/text_format.hpp"
#include "qw/unicode.hpp"

namespace qw {

bool read_last_version(std::string_view running) {
    const std::optional<std::filesystem::path> data = data_dir();
    if (!data) return false;
    // A tiny file: anything larger is not a version text.
    const std::expected<std::string, int> bytes = read_file_bytes(*data / "last-version", 4096);
    if (!bytes) return false;
    const std::string_view version = trim_white_space(*bytes);
    return !version.empty() && version != running;
}

}  // namespace qw
