// Until the feedback note keeps its own picture: a picture is ready when the window can take one
// and the feedback folder holds it.
#include <filesystem>
#include <system_error>

#include "qw/analytics/feedback.hpp"
#include "qw/storage/folders.hpp"

namespace qw {

bool feedback_picture_ready(bool can_take_picture) {
    if (!can_take_picture) return false;
    const std::optional<std::filesystem::path> data = data_dir();
    if (!data) return false;
    std::error_code ec;
    return std::filesystem::exists(*data / "feedback" / "picture.png", ec);
}

}  // namespace qw
