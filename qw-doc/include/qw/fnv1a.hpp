#pragma once
// 64-bit FNV-1a: the project's one stable, non-cryptographic hash (cache keys, change checks).
#include <cstdint>
#include <string_view>

namespace qw {

struct Fnv1a {
    std::uint64_t state = 0xcbf29ce484222325ULL;

    void byte(std::uint8_t b) {
        state ^= b;
        state *= 0x100000001b3ULL;
    }
    void bytes(std::string_view s) {
        for (char c : s) byte(static_cast<std::uint8_t>(c));
    }
    // Little-endian, so the value does not depend on the machine.
    void u64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    // A length first, so that neighbouring strings cannot run into each other.
    void text(std::string_view s) {
        u64(s.size());
        bytes(s);
    }
    std::uint64_t value() const { return state; }
};

}  // namespace qw
