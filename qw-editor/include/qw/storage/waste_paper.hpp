#pragma once
// Waste paper: pieces thrown away are moved, never deleted, into a "Waste paper" folder beside
// the open piece, and come back out under a free name. The list the window showed when the open
// piece itself was thrown away waits in a slot of the UI thread for the App that comes next.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qw {

inline constexpr std::string_view kWastePaperFolder = "Waste paper";

// Moves the piece file, and its hidden ".{name}.backup" beside it when there is one, into
// `folder` (made with its parents) under the wanted file name (the file's own by default), or
// "{stem} ({n}).{ext}" from 2 up when that is taken. A file that appears under the chosen name
// while moving is never replaced: the move goes on to the next number. The new path, or the
// system's reason.
std::expected<std::filesystem::path, std::string> move_to_free_name(
    const std::filesystem::path& file, const std::filesystem::path& folder,
    const std::optional<std::filesystem::path>& wanted_name = std::nullopt);

// For tests: called with each candidate name after it was found free and before the move.
void set_free_name_hook(std::function<void(const std::filesystem::path&)> hook);

// The ".qw" files of the folder's own "Waste paper" whose modification time can be read, newest
// first (a stable order); none when it can't be listed.
std::vector<std::filesystem::path> waste_paper_of_folder(const std::filesystem::path& folder);

// "A novel, 1,234 words, last written today at 14:05. “Opening words…” Enter puts it back in
// your writing folder." at a moment (seconds since 1970) and UTC offset; the second form now.
std::string thrown_away_description(const std::filesystem::path& path, std::int64_t now,
                                    std::int64_t offset);
std::string thrown_away_description(const std::filesystem::path& path);

// What Your writing showed when the open piece was thrown away.
struct ListPlace {
    std::string status;  // empty when there was none
    std::filesystem::path thrown;
    std::filesystem::path before;
    std::optional<std::filesystem::path> next;  // the piece the window moves on to; none: home
    bool show_deleted = false;
};

// The slot, one per thread: a place replaces the one held; it is given up only to the App of
// the piece it names (or, for none, to the start screen's).
void store_list_place(ListPlace place);
std::optional<ListPlace> take_list_place(const std::optional<std::filesystem::path>& path);

}  // namespace qw
