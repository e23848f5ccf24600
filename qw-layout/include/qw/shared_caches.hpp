#pragma once
// The shaping and hyphenation caches all threads share, behind each thread's own: what one
// layout thread shaped or hyphenated, the others find.
#include <cstddef>

namespace qw {

std::size_t shared_shape_cache_size();
std::size_t shared_hyphen_cache_size();

// Empty them, as a process starting afresh finds them.
void clear_shared_shape_cache();
void clear_shared_hyphen_cache();

}  // namespace qw
