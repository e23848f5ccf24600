// Stand-in until the letters keep replies: nothing ever waits.
#include "qw/letters/pending_reply.hpp"

namespace qw {

std::optional<AnsweredLetter> take_pending_reply(const std::filesystem::path& /*piece*/) {
    return std::nullopt;
}

}  // namespace qw
