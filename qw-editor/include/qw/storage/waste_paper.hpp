#pragma once
// One row of the Deleted list: a piece thrown into the waste-paper folder.
#include <filesystem>
#include <string>

namespace qw {

struct WastePaperEntry {
    std::filesystem::path path;
    std::string label;
};

}  // namespace qw
