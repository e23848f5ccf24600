#pragma once
// The writing, data and config folders, computed afresh on every call from the settings and the
// environment, and the path helpers every storage file shares.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qw/storage/settings.hpp"

namespace qw {

// "HOME", else "USERPROFILE" (set but empty still counts); none without either.
std::optional<std::filesystem::path> home_dir();

std::filesystem::path writing_dir(const Settings& settings);
std::optional<std::filesystem::path> data_dir();
std::optional<std::filesystem::path> config_dir();

// "~/rest" becomes the home folder joined with rest; anything else (and "~" alone) stays.
std::filesystem::path expand_tilde(std::string_view text);

// A typed text that begins with "~": "~" and "~/…" start at the home folder, "~name/…" at that
// user's; `rest` is what follows, its leading slashes dropped. A name that is nobody's leaves
// `home` empty and names the user.
struct TypedHome {
    std::optional<std::filesystem::path> home;
    std::string user;
    std::string_view rest;
};
std::optional<TypedHome> typed_home_start(std::string_view text);

// The path cut at "/", empty components and "." after a "/" dropped (".." kept).
struct PathComponents {
    bool absolute = false;
    std::vector<std::string_view> names;
};
PathComponents path_components(std::string_view path);

// Equal by components: /a//b/ equals /a/b.
bool paths_equal(const std::filesystem::path& a, const std::filesystem::path& b);
// Whether `path` lies in `folder` or is it, by components.
bool path_is_inside(const std::filesystem::path& path, const std::filesystem::path& folder);

// The form under which the program recognises a file: canonical when it exists, else the nearest
// canonical parent with the missing names joined back; ".." is never resolved by hand.
std::filesystem::path absolute_path(const std::filesystem::path& path);
// Canonical when it exists, else the path exactly as given.
std::filesystem::path canonical_path(const std::filesystem::path& path);

bool is_app_storage_path(std::string_view text);
std::string folder_display_name(const std::filesystem::path& folder);
// Where a file is, for messages: "Writing, in your home folder", "Documents › Writing", "usb".
std::string display_path(const std::filesystem::path& file);

// Removable volumes offered as writing folders: /media/{user} then /run/media/{user}.
std::vector<std::filesystem::path> folder_suggestions();
// The same, over the given volume folders (each already naming the user's folder).
std::vector<std::filesystem::path> folder_suggestions_in(
    const std::vector<std::filesystem::path>& volume_folders);

// Whether the folder holds a piece directly (its "Waste paper" is not looked in).
bool holds_piece_file(const std::filesystem::path& folder);
// Makes `folder` the writing folder, remembering the old one in `earlier` when it holds pieces.
void change_writing_folder(Settings& settings, const std::filesystem::path& folder, bool save);
// Remembers a folder where a piece was just made outside the writing folder.
void remember_earlier_folder(Settings& settings, const std::filesystem::path& folder, bool save);

}  // namespace qw
