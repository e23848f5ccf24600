#pragma once
// SipHash-1-3: names the lock files and keys the typesetting's caches. It must stay bit-exact:
// its values are written to disk. (FNV-1a lives in fnv1a.hpp.)
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qw {

// SipHash-1-3 (one compression round per block, three finalisation rounds) fed as one stream.
struct SipHasher13 {
    SipHasher13(std::uint64_t k0 = 0, std::uint64_t k1 = 0);

    void write(std::string_view bytes);
    void write_u64_le(std::uint64_t value);
    std::uint64_t finish() const;

  private:
    std::uint64_t v0_, v1_, v2_, v3_;
    std::uint64_t tail_ = 0;  // bytes not yet making a full block, least significant first
    std::size_t tail_len_ = 0;
    std::uint64_t total_len_ = 0;
};

std::uint64_t siphash13(std::string_view bytes, std::uint64_t k0 = 0, std::uint64_t k1 = 0);

}  // namespace qw
