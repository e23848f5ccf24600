// The reply store.
#include "qw/letters/pending_reply.hpp"

#include "qw/storage/folders.hpp"

namespace qw {

namespace {

// Holds at most one reply in memory, from keep_pending_reply until take_pending_reply is called
// with the same piece.
std::optional<PendingReply>& reply_store() {
    static std::optional<PendingReply> store;
    return store;
}

// Paths that match as written need no file on disk. Otherwise both must exist, since canonical
// resolves links and fails on a missing file.
bool same_piece(const std::filesystem::path& a, const std::filesystem::path& b) {
    if (paths_equal(a, b)) return true;
    std::error_code ec;
    const std::filesystem::path canon_a = std::filesystem::canonical(a, ec);
    if (ec) return false;
    const std::filesystem::path canon_b = std::filesystem::canonical(b, ec);
    return !ec && paths_equal(canon_a, canon_b);
}

}  // namespace

void keep_pending_reply(PendingReply reply) {
    reply_store() = std::move(reply);
}

std::optional<PendingReply> take_pending_reply(const std::filesystem::path& piece) {
    std::optional<PendingReply>& store = reply_store();
    // Asking for another piece leaves the reply where it is.
    if (!store || !same_piece(store->piece, piece)) return std::nullopt;
    std::optional<PendingReply> taken = std::move(store);
    // Moving from an optional leaves it engaged, so without the reset a second call would find a
    // hollow reply.
    store.reset();
    return taken;
}

}  // namespace qw
