#pragma once
// The app lock's state as the editor keeps it.
#include <cstdint>
#include <optional>
#include <string>

namespace qw {

struct LockState {
    enum class Stage : std::uint8_t { Locked = 0, Checking = 1, Open = 2 };
    Stage stage = Stage::Open;
    std::optional<std::string> why;
    std::optional<std::string> last_answer;

    bool is_open() const { return stage == Stage::Open; }
};

}  // namespace qw
