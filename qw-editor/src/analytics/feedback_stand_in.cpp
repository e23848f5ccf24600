// Stand-in until notes for the suggestions box have their outbox and sender: a note is not sent
// yet, no picture is taken for it, and giving a name records nothing.
#include <system_error>

#include "qw/analytics/feedback.hpp"
#include "qw/app.hpp"
#include "qw/storage/folders.hpp"

namespace qw {

std::optional<std::filesystem::path> feedback_picture_path() {
    const std::optional<std::filesystem::path> data = data_dir();
    if (!data) return std::nullopt;
    return *data / "feedback" / "picture.png";
}

bool feedback_picture_ready() {
    return false;
}

void record_named() {}

void App::queue_feedback_note(std::string_view) {}

}  // namespace qw
