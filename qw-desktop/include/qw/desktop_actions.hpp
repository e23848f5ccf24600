#pragma once
// The editor's desktop requests carried out after every key: the update check, the feedback
// picture, clipboard copies, the identity check, the action itself, at most one file dialog and
// opening a folder.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "qw/commands/desktop_action.hpp"
#include "qw/shell.hpp"

namespace qw {

struct App;

// A dialog as finish_file_dialog receives it.
struct DialogRequest {
    enum class Kind : std::uint8_t { Folder, BringIn, Export };
    Kind kind = Kind::Folder;
    std::filesystem::path folder;  // Folder: the writing folder; Export: where to start
    std::string format;            // Export: the format's name, also its extension
    std::string file_name;         // Export: the name proposed
    std::string label;             // Export: the format's label
};

void perform_desktop_action(Shell& shell, const DesktopAction& action);
void finish_file_dialog(Shell& shell, const DialogRequest& request,
                        const std::optional<std::filesystem::path>& answer, bool unavailable);
void open_path_or_report(Shell& shell, const std::filesystem::path& path);
void open_exports_folder(const std::filesystem::path& folder);

// The arguments a restart hands the new program.
std::vector<std::string> restart_arguments(const App& app);

// Prepares a fresh App for the windowed program.
void enable_desktop_features(App& app);

}  // namespace qw
