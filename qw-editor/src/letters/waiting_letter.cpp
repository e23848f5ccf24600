// The letter just posted waits here while the window's App is replaced by the next piece or the
// start screen; the App that shows what it names takes it for the arrival.
#include "qw/app.hpp"
#include "qw/letters/letters.hpp"
#include "qw/storage/folders.hpp"

namespace qw {
namespace fs = std::filesystem;

namespace {

// Only the UI thread posts and opens pieces.
thread_local std::optional<WaitingLetter> waiting_slot;

}  // namespace

void keep_waiting_letter(WaitingLetter waiting) {
    waiting_slot = std::move(waiting);
}

std::optional<WaitingLetter> take_waiting_letter(const std::optional<fs::path>& path) {
    if (!waiting_slot) return std::nullopt;
    const std::optional<fs::path>& wanted = waiting_slot->path;
    const bool for_this = (!wanted && !path) || (wanted && path && paths_equal(*wanted, *path));
    if (!for_this) return std::nullopt;
    return std::exchange(waiting_slot, std::nullopt);
}

void App::pick_up_waiting_letter() {
    const std::optional<fs::path> asked = is_home ? std::nullopt : path;
    std::optional<WaitingLetter> taken = take_waiting_letter(asked);
    if (!taken) return;
    pending_letter = std::move(taken->letter);
    pending_letter_page = taken->page;
}

}  // namespace qw
