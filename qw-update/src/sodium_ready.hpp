#pragma once
// libsodium's one set-up, done on whichever thread needs it first.
#include <sodium.h>

namespace qw {

inline bool sodium_ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace qw
