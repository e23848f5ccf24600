#pragma once
// Emptying the shaping and hyphenation caches all threads share (what one layout thread shaped
// or hyphenated, the others find), as a process starting afresh finds them.
namespace qw {

void clear_shared_shape_cache();
void clear_shared_hyphen_cache();

}  // namespace qw
