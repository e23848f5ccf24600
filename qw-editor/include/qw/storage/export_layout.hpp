#pragma once
// An export layout kept per export format for the open piece.
#include <string>
#include <unordered_map>

namespace qw {

struct ExportLayout {
    std::string choice;
};

using ExportLayouts = std::unordered_map<std::string, ExportLayout>;

}  // namespace qw
