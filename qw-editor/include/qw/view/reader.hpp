#pragma once
// The text of the reader screen, and the per-layout cache of the views.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace qw {

struct ReaderLine {
    std::string text;
    bool heading = false;
};

// What the views keep per layout; emptied whenever the piece is laid out again.
using LayoutCache = std::unordered_map<std::uint64_t, std::shared_ptr<const void>>;

}  // namespace qw
