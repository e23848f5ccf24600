#pragma once
// The usage outbox: appended to line by line by every thread, cut by the sender, each under an
// exclusive lock on the file itself so that no line of another thread or window is lost.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

namespace qw {

// The data folder's "counts-outbox.jsonl"; none without a data folder.
std::optional<std::filesystem::path> outbox_path();

// Locks the open descriptor exclusively: waiting without limit, or for at most `limit`.
bool lock_outbox(int fd, std::optional<std::chrono::milliseconds> limit);

// Appends the whole line under the lock, creating the folders and the file when missing.
// Failures are silent: the event is lost.
void append_to_outbox(std::string_view line, std::optional<std::chrono::milliseconds> limit);

}  // namespace qw
