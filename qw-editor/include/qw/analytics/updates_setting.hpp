#pragma once
// The writer's "updates" setting chosen the first time: "betas" for whoever runs or last ran a
// pre-release; "on" for everyone else, once a stable list has been read.
#include <optional>
#include <string>
#include <string_view>

#include "qw/update/update_list.hpp"

namespace qw {

// The highest update list version seen on each channel, kept in the data folder's
// "update-list-stable" and "update-list-beta".
ListVersionStore list_versions_in_data_folder();

// "betas" or "on"; none while the choice can't be made yet (the running version doesn't parse,
// or the newest stable one is unknown or doesn't parse).
std::optional<std::string> choose_updates_setting(std::string_view running,
                                                  std::string_view last_run,
                                                  std::optional<std::string_view> newest);

// True when the "updates" setting is settled: it already had a value, or one was chosen and
// saved. Reading, choosing and writing are one step across threads.
bool settle_updates_setting(std::string_view running, std::optional<std::string_view> newest);

}  // namespace qw
