// Choosing another writing folder from the editor: the folder dialog's answer or a typed folder.
#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include "qw/app.hpp"
#include "qw/storage/bring_in.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/open.hpp"
#include "qw/storage/settings.hpp"
#include "qw/storage/text.hpp"

namespace qw {

namespace fs = std::filesystem;

void App::use_writing_folder(const fs::path& folder) {
    // A folder whose name the settings file can't hold would be the writing folder for this run
    // only: refused like one that can't be written in. Nothing is made for it.
    if (!setting_reads_back(path_text(folder)) || !folder_is_writable(folder)) {
        status = fmt::format("Quenwick can't keep writing in {}: choose another folder",
                             folder_display_name(folder));
        return;
    }
    const fs::path previous = folder_of_piece();
    std::error_code ec;
    fs::create_directories(previous, ec);
    change_writing_folder(settings, folder, saves_settings);
    folder_chosen = true;

    if (menu && menu->title == "Settings") {
        std::vector<MenuEntry>& rows = menu->entries;
        const auto first = std::find_if(rows.begin(), rows.end(),
                                        [](const MenuEntry& r) { return r.section == "Storage"; });
        const std::size_t at = static_cast<std::size_t>(first - rows.begin());
        std::erase_if(rows, [](const MenuEntry& r) { return r.section == "Storage"; });
        std::vector<MenuEntry> fresh = storage_page();
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(std::min(at, rows.size())),
                    std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
        if (!rows.empty()) menu->selected = std::min(menu->selected, rows.size() - 1);
        screen = Screen::Menu{};
    }

    if (!holds_piece_file(previous) || same_folder(previous, folder)) {
        status = fmt::format("Your writing is kept in {}", folder_display_name(folder));
    } else {
        status = fmt::format(
            "New pieces go in {}. What's in {} stays there, and Your writing still lists it",
            folder_display_name(folder), folder_display_name(previous));
    }
}

}  // namespace qw
