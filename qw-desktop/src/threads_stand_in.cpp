// Stand-ins until the background threads are built: no lock's identity answer is faked, so no
// App has a lock, and a requested identity check answers at once that the app stays locked.
#include "threads_stand_in.hpp"

namespace qw {

std::optional<std::uint8_t> fake_identity_answer() {
    return std::nullopt;
}

void check_identity_for_unlock(const EventProxy& proxy) {
    proxy.post(UserEvent{UserEvent::UnlockAnswer{2}});
}

}  // namespace qw
