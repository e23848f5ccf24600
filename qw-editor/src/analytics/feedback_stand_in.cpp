// Stand-in until notes for the suggestions box have their outbox and sender: a note is not sent
// yet.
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

bool feedback_picture_ready(bool can_take_picture) {
    if (!can_take_picture) return false;
    const std::optional<std::filesystem::path> picture = feedback_picture_path();
    std::error_code ec;
    return picture && std::filesystem::exists(*picture, ec);
}

void App::queue_feedback_note(std::string_view) {}

}  // namespace qw
