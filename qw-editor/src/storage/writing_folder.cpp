// Choosing another writing folder from the editor.
#include "qw/app.hpp"
#include "qw/storage/folders.hpp"

namespace qw {

void App::use_writing_folder(const std::filesystem::path& folder) {
    change_writing_folder(settings, folder, saves_settings);
    folder_chosen = true;
}

}  // namespace qw
