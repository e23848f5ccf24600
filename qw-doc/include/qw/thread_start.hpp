#pragma once
// The one way the program starts a background thread: detached, named where a name is given,
// and refusable by tests, as when the system has no thread to give.
#include <functional>
#include <string_view>

namespace qw {

// Starts a detached thread. A named one that cannot start is left out (false); any other ends
// the program with the internal fault "failed to spawn thread".
bool start_named_thread(const char* name, std::function<void()> body);
void start_thread(std::string_view what, std::function<void()> body);
// For tests: threads whose name (or, unnamed, whose `what`) the predicate answers true for fail
// to start. Cleared with an empty function.
void refuse_thread_starts_for_tests(std::function<bool(std::string_view)> refuse);

}  // namespace qw
