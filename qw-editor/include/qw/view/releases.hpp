#pragma once
// One release of the release list shown by What's new.
#include <string>

namespace qw {

struct ReleaseEntry {
    std::string version;
    std::string date_time;
    std::string mark;
};

}  // namespace qw
