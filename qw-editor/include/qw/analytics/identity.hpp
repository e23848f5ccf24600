#pragma once
// This copy's two lasting identities, the marks that decide whether usage statistics are
// recorded, and the usage switch read from the settings.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qw {

// The copy id from the data folder's "copy-id", made and saved (mode 0600) when missing or
// damaged; empty without a data folder. Safe from any thread.
std::string copy_id();
// The counts id from "counts-id", of the same form and never equal to the copy id; "flags-kept"
// is written first when a new one is made. Empty without a data folder.
std::string counts_id();
// The same, giving up (none) when another thread holds the ids' locks for longer than `limit`:
// for the crash hook, which must not hang.
std::optional<std::string> counts_id_within(std::chrono::milliseconds limit);

// A stored id is valid when, trimmed, it is 32 ASCII hexadecimal digits; none otherwise.
std::optional<std::string> valid_stored_id(std::string_view stored);

// One 64-bit random number: SipHash-1-3 of the time and the process id under a per-thread key.
std::uint64_t random_number();
// A new id: two random numbers as 16 lower-case hexadecimal digits each, never equal halves.
std::string new_id();
// For tests: the numbers new ids are made of; an empty function restores the real source.
void set_random_source(std::function<std::uint64_t()> source);

// Sets the usage switch from the "usage" setting.
void load_usage_switch();

// Polls `attempt` until it answers true or `limit` has passed; whether it did.
bool try_for(std::chrono::milliseconds limit, const std::function<bool()>& attempt);

}  // namespace qw
