#pragma once
// The app lock's state as the editor keeps it.
#include <cstdint>

namespace qw {

struct LockState {
    enum class Stage : std::uint8_t { Locked = 0, Checking = 1, Open = 2 };
    Stage stage = Stage::Open;

    bool is_open() const { return stage == Stage::Open; }
};

}  // namespace qw
