// Stand-ins until the background threads are built: the lock's identity answer comes from
// "QW_LOCK_FAKE" ("yes" opens, "no" didn't open, "cancel" still locked) 1.2 s after it is asked
// for; with any other value the App has no lock, and a requested check answers at once that the
// app stays locked.
#include "threads_stand_in.hpp"

#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>

namespace qw {

std::optional<std::uint8_t> fake_identity_answer() {
    const char* value = std::getenv("QW_LOCK_FAKE");
    if (value == nullptr) return std::nullopt;
    const std::string_view v(value);
    if (v == "yes") return 0;
    if (v == "no") return 1;
    if (v == "cancel") return 2;
    return std::nullopt;
}

void check_identity_for_unlock(const EventProxy& proxy) {
    const std::optional<std::uint8_t> answer = fake_identity_answer();
    if (!answer) {
        proxy.post(UserEvent{UserEvent::UnlockAnswer{2}});
        return;
    }
    std::thread([proxy, a = *answer] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        proxy.post(UserEvent{UserEvent::UnlockAnswer{a}});
    }).detach();
}

}  // namespace qw
