#pragma once
// The writer's "updates" setting chosen the first time: "betas" for whoever runs or last ran a
// pre-release, or a version newer than the newest stable one; "on" for everyone else.
#include <optional>
#include <string>
#include <string_view>

namespace qw {

// "betas" or "on"; none while the choice can't be made yet (the running version doesn't parse,
// or the newest stable one is unknown or doesn't parse).
std::optional<std::string> choose_updates_setting(std::string_view running,
                                                  std::string_view last_run,
                                                  std::optional<std::string_view> newest);

// True when the "updates" setting is settled: it already had a value, or one was chosen and
// saved. Reading, choosing and writing are one step across threads.
bool settle_updates_setting(std::string_view running, std::optional<std::string_view> newest);

}  // namespace qw
