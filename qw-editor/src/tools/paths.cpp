// Folders as the messages name them.
#include "qw/tools/paths.hpp"

#include "qw/storage/folders.hpp"
#include "qw/storage/text.hpp"

namespace qw {

namespace fs = std::filesystem;

std::string folder_name(const fs::path& folder) {
    // The last element that names something: a trailing separator gives an empty element and
    // "a/b/." ends in "b" as well.
    fs::path last;
    for (const fs::path& element : folder) {
        if (element.empty() || (element == "." && !last.empty())) continue;
        last = element;
    }
    if (last.empty() || last == "." || last == ".." || last == folder.root_path() ||
        last == folder.root_directory())
        return folder_display_name(folder);
    return path_text(last);
}

}  // namespace qw
