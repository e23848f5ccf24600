#pragma once
// The guided tour's record of ticked steps.
#include <string>
#include <vector>

namespace qw {

// Brings step ids ticked by older versions up to date ("snippet" became three steps, "elements"
// two, and "paste" gained "pasted").
std::vector<std::string> migrate_tour_ticks(std::vector<std::string> ticked);

}  // namespace qw
