// Stand-in until the screenplay completions are built: nothing is ever offered and no speaker
// is written back.
#include "qw/edit/suggestion.hpp"

namespace qw {

bool accept_suggestion(App&) {
    return false;
}

std::optional<std::string> resume_speaker(App&, std::size_t, std::size_t) {
    return std::nullopt;
}

}  // namespace qw
