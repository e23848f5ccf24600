// Stand-ins until the app lock is built: the lock never closes at start and an identity answer
// of 0 opens it.
#include "qw/app.hpp"

namespace qw {

void App::lock_at_start() {}

void App::unlock_answer(std::uint8_t answer) {
    last_unlock_answer = answer;
    lock_state.stage = answer == 0 ? LockState::Stage::Open : LockState::Stage::Locked;
}

bool App::focus_changed(bool) {
    return false;
}

}  // namespace qw
