#pragma once
// What moving text keeps between key presses.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qw {

// Two successive Character cues of a screenplay and their speeches ([first, end) paragraphs).
struct SpeechPair {
    bool same_character = false;
    std::pair<std::size_t, std::size_t> first;
    std::pair<std::size_t, std::size_t> second;
    // The two speeches' paragraphs hashed, so a pair is known again after moves shifted it.
    std::uint64_t key = 0;
};

// A screenplay move waiting to be settled: two speeches of one character that it brought side
// by side are joined once the writer pauses.
struct MoveState {
    std::vector<SpeechPair> pairs_before;  // as they were before the chain of moves began
    std::size_t block_first = 0;           // the moved block where it stands now, [first, end)
    std::size_t block_end = 0;
    bool up = false;
    std::string status;
    std::size_t depth = 0;  // the undo depth right after the move
};

// The moves continue one undo step while the undo stack keeps the depth the last move left.
struct MoveChain {
    bool on = false;
    std::size_t depth = 0;
};

// A speech held at the edge of its scene until the same key is pressed again.
struct SceneCrossing {
    std::size_t block_start = 0;
    std::uint8_t direction = 2;  // 0 down, 1 up, 2 none
};

}  // namespace qw
