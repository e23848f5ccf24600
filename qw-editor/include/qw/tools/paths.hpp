#pragma once
// The places and names a writer types: whether a folder can take the writer's files and the
// sentence that says why not, folders as the messages name them, paths with "~", the folder a
// typed text means, a word made safe for the shell, and the file name a title gives.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qw {

// The writing folder's own name for the one writability test (folder_is_writable).
bool writing_folder_is_writable(const std::filesystem::path& folder);

// Why the folder can't take the writer's `what` (a word: "copy", "novel", ...), ending in
// `closing`; none when it can (it then exists). Nothing is made where a file stands.
std::optional<std::string> folder_check_message(const std::filesystem::path& folder,
                                                std::string_view what, std::string_view closing);

// The folder's last name ("Writing" for "~/Writing/"), or its display name when the path ends in
// none (the root, "." or "..").
std::string folder_name(const std::filesystem::path& folder);

// The path as text with the home folder written as "~": "~" alone for the home folder itself,
// "~/rest" for what lies in it, compared by whole path components.
std::string tilde_path(const std::filesystem::path& path);

// The folder a typed text (already trimmed) means: quotes at both ends dropped, "~" and relative
// texts under the home folder.
std::filesystem::path resolve_typed_folder(std::string_view typed);

// The text as one word of a shell command: unchanged when it is letters, digits and - _ . : /
// only, else in single quotes.
std::string quote_for_shell(std::string_view text);

// The file name (without ".qw") that a title gives; never empty.
std::string file_stem_for_title(std::string_view title);

// Each character a file name can't hold (the nine, and control characters) as "-".
std::string replace_forbidden_characters(std::string_view text);

// The characters among the nine a file name can't hold, in order, repeats kept.
std::vector<char32_t> forbidden_characters_in(std::string_view text);

// "Writing" in the folder.
std::filesystem::path writing_folder_in(const std::filesystem::path& folder);

}  // namespace qw
