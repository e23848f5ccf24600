#pragma once
// One build of the release list: its version, when it was tagged ("2026-11-05 20:35", UK time)
// and its mark ("beta", "approved", or empty on the older lines).
#include <string>
#include <vector>

namespace qw {

struct ReleaseEntry {
    std::string version;
    std::string date_time;
    std::string mark;

    bool operator==(const ReleaseEntry&) const = default;
};

// The records of the release list built into the program, oldest first.
const std::vector<ReleaseEntry>& release_list();

}  // namespace qw
