#pragma once
// The desktop's file chooser: the portal over the session bus, else zenity. The window waits
// for the answer, which may take the writer minutes.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qw {

struct FileDialog {
    enum class Kind : std::uint8_t { OpenFolder, OpenFile, SaveFile };
    Kind kind = Kind::OpenFile;
    std::string title;
    std::filesystem::path folder;  // where it starts; empty for the chooser's own choice
    std::string file_name;         // SaveFile: the name proposed
    std::string filter_name;       // empty: no filter
    std::vector<std::string> extensions;
};

struct DialogAnswer {
    std::optional<std::filesystem::path> path;
    bool unavailable = false;  // no chooser could ask the writer
};

// Shows the dialog and waits. Unavailable: no session bus or portal that answers (a failed call,
// response 2) and zenity missing or ending other than with 0 or 1; a cancel (response 1, zenity's
// 1) however quick is a cancel; an empty answer within 0.25 s without either counts as
// unavailable too.
DialogAnswer show_file_dialog(const FileDialog& dialog);

// The portal's answer alone; none when the portal is unavailable.
std::optional<DialogAnswer> portal_file_dialog(const FileDialog& dialog);
// zenity's answer alone; none when it is unavailable.
std::optional<DialogAnswer> zenity_file_dialog(const FileDialog& dialog);

// The path of a "file://" URI, percent-decoded; none for any other URI.
std::optional<std::filesystem::path> path_of_file_uri(std::string_view uri);

// zenity's arguments for the dialog.
std::vector<std::string> zenity_arguments(const FileDialog& dialog);

}  // namespace qw
