// Opening a piece file into an editor state: the lock first, then the text.
#include "qw/app.hpp"
#include "qw/storage/folders.hpp"
#include "qw/text_format.hpp"

namespace qw {

std::expected<void, std::string> App::open_piece(const std::filesystem::path& piece,
                                                 bool /*at_start*/) {
    const std::filesystem::path target = absolute_path(piece);
    std::expected<std::uint64_t, std::string> token = claim_open_lock(target);
    if (!token) return std::unexpected(token.error());
    std::expected<std::string, std::string> text = read_text_file(target);
    if (!text) {
        if (*token != 0) release_open_lock(target, *token);
        return std::unexpected(text.error());
    }
    Document document = Document::parse(*text);
    const bool newer = document.format_version() >= 3;

    App opened(std::move(document), target);
    opened.piece_lock = PieceLock{target, *token};
    opened.newer_format = newer;
    opened.saved_text = std::move(*text);
    opened.is_home = false;
    *this = std::move(opened);
    return {};
}

}  // namespace qw
