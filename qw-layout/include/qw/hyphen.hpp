#pragma once
// British English hyphenation: Liang's patterns (libhyphen) behind a cache all threads share.
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace qw {

// Fewest characters (code points) a hyphen leaves on either side of a word segment.
inline constexpr std::size_t hyphen_min_chars = 3;

// Words the cache holds before a miss empties it.
inline constexpr std::size_t hyphen_cache_limit = 100000;

// The process-wide en-GB dictionary; opaque outside hyphen.cpp.
struct HyphenationPatterns;

// Loads the embedded patterns once per process (thread-safe); read-only afterwards.
const HyphenationPatterns& load_hyphenation_patterns();

// Byte offsets, increasing, at which `segment` may take a hyphen, each on a character boundary
// and at least `hyphen_min_chars` characters from either end. Asks the patterns every time.
std::vector<std::size_t> hyphenate_word(std::string_view segment);

// hyphenate_word through the cache (exact, case-sensitive text as the key).
std::vector<std::size_t> hyphenate_cached(std::string_view segment);
// The same without the copy: valid until this thread's next call of either.
std::span<const std::size_t> hyphenate_cached_view(std::string_view segment);

// Entries in the cache.
std::size_t hyphen_cache_size();

}  // namespace qw
