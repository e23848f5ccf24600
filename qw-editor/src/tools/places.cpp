#include "qw/tools/places.hpp"

#include <cstdlib>

#include "qw/storage/text.hpp"

namespace qw {

std::string tilde_path(const std::filesystem::path& path) {
    std::string text = path_text(path);
    const char* home = std::getenv("HOME");
    if (home == nullptr) home = std::getenv("USERPROFILE");
    if (home == nullptr || *home == '\0') return text;
    std::string_view folder = home;
    while (folder.size() > 1 && folder.ends_with('/')) folder.remove_suffix(1);
    // Only a whole folder name: "/home/ann" is not the start of "/home/anna".
    if (!text.starts_with(folder)) return text;
    if (text.size() > folder.size() && text[folder.size()] != '/') return text;
    return "~" + text.substr(folder.size());
}

}  // namespace qw
