// Running one command on the editor state: the menus the start screen opens on.
#include "qw/app.hpp"
#include "qw/edit/clipboard.hpp"
#include "qw/edit/clips.hpp"

namespace qw {

void App::run_command(const Command& command) {
    switch (command.tag) {
        case Command::Tag::Submenu:
            if (command.submenu == Submenu::New) {
                menu = qw::Menu{"Start something new", {}, 0};
                screen = Screen::Menu{};
            }
            break;
        case Command::Tag::OpenMenu:
            menu = qw::Menu{"Your writing", {}, 0};
            screen = Screen::Menu{};
            break;
        // Copy, cut, paste and the clips list.
        case Command::Tag::Copy:
            copy_selection(*this, ScrapbookKind::Copied);
            break;
        case Command::Tag::Cut:
            cut_selection(*this);
            break;
        case Command::Tag::Paste:
            paste(*this);
            break;
        case Command::Tag::PasteScrap:
            paste_paragraphs(*this, command.index);
            break;
        case Command::Tag::ScrapMenu:
            show_scrapbook_clips_from_start(*this, std::nullopt);
            break;
        case Command::Tag::ScrapsHereAll:
            clips_scope = ClipsScope{ClipsScope::Kind::All, {}};
            show_scrapbook_clips(*this, std::nullopt);
            break;
        case Command::Tag::ScrapDocs:
            clips_scope = ClipsScope{ClipsScope::Kind::Sources, {}};
            show_scrapbook_clips(*this, std::nullopt);
            break;
        case Command::Tag::ScrapsFromDoc:
            clips_scope =
                ClipsScope{ClipsScope::Kind::OnePiece, command.index < scrap_sources.size()
                                                           ? scrap_sources[command.index]
                                                           : std::string()};
            show_scrapbook_clips(*this, std::nullopt);
            break;
        default:
            break;
    }
}

}  // namespace qw
