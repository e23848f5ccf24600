#include "qw/commands/tour.hpp"

#include <algorithm>

namespace qw {

namespace {

bool holds(const std::vector<std::string>& list, std::string_view id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

void replace_with(std::vector<std::string>& list, std::string_view old_id,
                  std::initializer_list<const char*> new_ids) {
    if (!holds(list, old_id)) return;
    std::erase(list, old_id);
    for (const char* id : new_ids) list.emplace_back(id);
}

}  // namespace

std::vector<std::string> migrate_tour_ticks(std::vector<std::string> ticked) {
    replace_with(ticked, "snippet", {"select", "cut", "paste"});
    if (holds(ticked, "paste")) ticked.emplace_back("pasted");
    replace_with(ticked, "elements", {"cue", "dialogue"});
    return ticked;
}

}  // namespace qw
