// Saving the piece from the editor, and what leaving asks of the storage.
#include "qw/app.hpp"
#include "qw/storage/files.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/versions.hpp"

namespace qw {

std::expected<void, std::string> App::save_piece(SaveOptions options) {
    if (!path) return std::unexpected("there's no file for it yet");
    const std::string text = doc.to_text();
    if (std::expected<void, std::string> written = write_atomically(*path, text); !written) {
        // Nothing the writer typed is lost: what couldn't be written is kept as a version.
        keep_version(*path, text);
        return written;
    }
    saved_depth = undo_stack.size();
    modified = false;
    always_modified = false;
    modified_since.reset();
    saved_text = text;
    if (options.keep_version) keep_save_version(*path, text, settings, options);
    return {};
}

void App::save_before_leaving() {
    if (!modified || is_home || !path) return;
    // save_piece keeps the text as a version of its own when the save fails.
    (void)save_piece(SaveOptions::all());
}

Screen App::rescue_unsaved_words() {
    save_before_leaving();
    // Words of an untitled piece have nowhere to go yet: the window stays open on them.
    if (modified && !path && !is_home) return Screen::Writing{};
    return Screen::Closing{};
}

void App::restore_list_place() {}

void App::use_writing_folder(const std::filesystem::path& folder) {
    change_writing_folder(settings, folder, saves_settings);
    folder_chosen = true;
}

}  // namespace qw
