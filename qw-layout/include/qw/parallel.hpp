#pragma once
// Independent pieces of work shared out over a few threads for the length of one call.
#include <cstddef>
#include <functional>

namespace qw {

// One thread per core, at most eight: more rarely pays for a piece's paragraphs.
std::size_t default_layout_threads();

// Calls work(0) … work(count − 1), each exactly once, on up to `threads` threads of which the
// calling thread is one; returns when all are done, with no thread left running. Items are
// handed out one by one, so a thread that is slower (cold caches, a busy core) simply takes
// fewer. An exception from `work` stops the rest and is rethrown here.
void parallel_for(std::size_t count, std::size_t threads,
                  const std::function<void(std::size_t)>& work);

}  // namespace qw
