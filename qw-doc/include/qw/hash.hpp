#pragma once
// The program's two small hashes. SipHash-1-3 names lock files and keys the typesetting's caches;
// FNV-1a names the versions folders. Both must stay bit-exact: their values are written to disk.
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

// 64-bit FNV-1a with the standard offset basis and prime.
std::uint64_t fnv1a64(std::string_view bytes);

}  // namespace qw
