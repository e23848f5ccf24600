#pragma once
// The background threads' calls the shell makes before they are built.
#include <cstdint>
#include <optional>

#include "qw/user_event.hpp"

namespace qw {

// The lock's faked identity answer from "QW_LOCK_FAKE", when it gives one.
std::optional<std::uint8_t> fake_identity_answer();

// Checks the writer's identity; the answer comes back as UserEvent::UnlockAnswer.
void check_identity_for_unlock(const EventProxy& proxy);

}  // namespace qw
