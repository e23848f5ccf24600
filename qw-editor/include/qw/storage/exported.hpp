#pragma once
// The list of the program's own exports, "exported" in the data folder: one line per file,
// "{key}\t{path}", the key fingerprinting the bytes as written. A file is replaced by a new
// export only while it is still exactly such a copy; otherwise the copy takes a numbered name.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qw {

// The 64-bit FNV-1a of the bytes as 16 lower-case hex digits, then the length in hex.
std::string export_key(std::string_view bytes);
// The same for a file, read in blocks; none when it cannot be read.
std::optional<std::string> export_key_of_file(const std::filesystem::path& path);

// The path as a line of the list holds it: its absolute form, ill-formed bytes as U+FFFD.
std::string exported_line(const std::filesystem::path& path);

// Whether an export may be written at the path: nothing there, or an untouched copy of ours.
bool may_overwrite_export(const std::filesystem::path& path);

// Lists the file as the program's own export of these bytes (its earlier line replaced).
// Silent: without a data folder, or when the list can't be written, nothing is recorded.
void record_export_path(const std::filesystem::path& path, std::string_view bytes);

// Where an export wanted at `wanted` goes: the path itself, else "{stem} (n).{ext}" for n from
// 2 up, the first that may_overwrite_export allows. `number` is 1 for the wanted path; `free`
// tells that nothing was there when it was looked at (so the write must not replace whatever
// appears there meanwhile).
struct ExportPath {
    std::filesystem::path path;
    std::uint64_t number = 1;
    bool free = false;
};
ExportPath find_export_path(const std::filesystem::path& wanted, std::uint64_t from = 1);
std::filesystem::path export_path_for(const std::filesystem::path& wanted);

// For tests: called with a free path once it is chosen and before the copy is written there.
void set_export_write_hook(std::function<void(const std::filesystem::path&)> hook);
void run_export_write_hook(const std::filesystem::path& path);

}  // namespace qw
