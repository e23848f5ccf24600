#pragma once
// After a save: a version, then git and the writer's sync command in one background `sh` whose
// output is appended to "sync.log" in the data folder.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "qw/storage/settings.hpp"
#include "qw/storage/versions.hpp"

namespace qw {

// One word for `sh`: it's becomes 'it'\''s'.
std::string shell_quote(std::string_view text);

// The sync template with each "{file}" replaced by the first positional parameter, written to
// suit the quoting around it: "$1" outside quotes, $1 inside double quotes, '"$1"' inside
// single quotes. The path itself never becomes shell text.
std::string sync_command_text(std::string_view sync_template);

// The git part of the shell text for the piece's file name and word count.
std::string git_commit_text(std::string_view file_name, std::size_t words);

// Whether git's top-level answer makes the piece's folder one to commit in.
bool commits_in(const std::filesystem::path& top, const std::filesystem::path& piece_folder,
                const std::filesystem::path& writing_folder);

// The version step, then git and sync; the words of what was done ("version kept, committed to
// git, syncing"). A version that was due and could not be written leaves why in
// `version_failure`.
std::string keep_version_and_sync(const std::filesystem::path& piece, std::string_view text,
                                  const Settings& settings, bool wait, SaveOptions options,
                                  std::string* version_failure = nullptr);

// The remotes `rclone listremotes` gives ("QW_RCLONE" names another program); none on failure.
std::vector<std::string> rclone_remotes();

// "rclone copy {file} {destination}", the destination quoted unless it is plain.
std::string rclone_sync_command(std::string_view destination);

}  // namespace qw
