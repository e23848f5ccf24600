#pragma once
// Folding values into a 64-bit hash one field at a time (the layout's caches key on the result).
#include <cstdint>

namespace qw {

// The splitmix64 finaliser over seed and value: cheap, and every input bit reaches every output
// bit.
constexpr std::uint64_t hash_mix(std::uint64_t seed, std::uint64_t value) {
    std::uint64_t z = seed + 0x9e3779b97f4a7c15ULL + value;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

}  // namespace qw
