#pragma once
// One release of the release list shown by What's new.
#include <string>
#include <vector>

namespace qw {

struct ReleaseEntry {
    std::string version;
    std::string date_time;
    std::string mark;
};

// The releases the program knows of.
const std::vector<ReleaseEntry>& release_list();

}  // namespace qw
