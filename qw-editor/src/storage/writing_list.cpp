// Stand-in until Your writing is built whole: the pieces of the piece's own folder, newest first,
// one row each, with nothing above or below them and no letter row for new pieces.
#include "qw/app.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/open.hpp"
#include "qw/storage/text.hpp"

namespace qw {

std::optional<std::string> App::writing_list() {
    // Made afresh for whichever row is chosen next.
    preview.reset();
    std::vector<std::string> errors;
    const std::vector<TimedPath> found = list_pieces_in(folder_of_piece(), errors);
    list_paths.clear();
    qw::Menu list;
    list.title = "Your writing";
    list.empty_text = "No writing yet.";
    std::optional<std::size_t> chosen;
    for (const auto& [time, file] : found) {
        const std::size_t i = list_paths.size();
        list_paths.push_back(path_text(file));
        list.entries.emplace_back(path_text(file.stem()), "",
                                  Command::with_index(Command::Tag::OpenFile, i));
        const bool open = !is_home && path && paths_equal(*path, file);
        if (!chosen && !open) chosen = i;
    }
    list.selected = chosen.value_or(0);
    show_menu();
    install_menu(std::move(list));
    return std::nullopt;
}

}  // namespace qw
