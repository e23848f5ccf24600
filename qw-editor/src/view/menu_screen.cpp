// The Menu screen: the main menu's cascade of columns over the screen behind it, and the piece
// chosen in Your writing previewed behind the list.
#include <algorithm>

#include "qw/analytics/usage_switch.hpp"
#include "qw/app.hpp"
#include "qw/commands/menu.hpp"
#include "qw/storage/folders.hpp"
#include "qw/text_format.hpp"
#include "qw/view/compose.hpp"
#include "qw/view/menu_columns.hpp"
#include "qw/view/menus.hpp"
#include "qw/view/screen_kept.hpp"
#include "qw/view/writing_view.hpp"

namespace qw {

namespace {

// A preview stops at the paragraph where the running word count passes this, and holds at most
// kPreviewParagraphs: enough to fill the screen behind the list, built fast enough for one
// preview per arrow key.
constexpr std::size_t kPreviewWords = 2500;
constexpr std::size_t kPreviewParagraphs = 400;

bool is_main_menu(const Menu& menu) {
    return menu.title == "Menu";
}

// The path of the piece the chosen entry of Your writing stands for.
std::optional<std::filesystem::path> chosen_piece(const App& app) {
    if (!app.menu || app.menu->title != "Your writing") return std::nullopt;
    const Menu& menu = *app.menu;
    if (menu.selected >= menu.entries.size()) return std::nullopt;
    const Command& c = menu.entries[menu.selected].command;
    switch (c.tag) {
        case Command::Tag::OpenFile:
            if (c.index < app.list_paths.size())
                return std::filesystem::path(app.list_paths[c.index]);
            return std::nullopt;
        case Command::Tag::PutBack:
            if (c.index < app.waste_entries.size()) return app.waste_entries[c.index];
            return std::nullopt;
        case Command::Tag::ReadPosted:
            if (c.index < app.posted_entries.size()) return app.posted_entries[c.index];
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<View> piece_preview_view(App& app, std::size_t height) {
    const std::optional<std::filesystem::path> piece = chosen_piece(app);
    if (!piece) return std::nullopt;
    // The open piece shows behind the list as it is.
    if (!app.is_home && app.path && paths_equal(*piece, *app.path)) return std::nullopt;

    if (!app.preview || !paths_equal(app.preview->path, *piece)) {
        std::expected<std::string, std::string> text = read_text_file(*piece);
        if (!text) return std::nullopt;
        Document doc = Document::parse(*text);
        std::size_t keep = 0;
        std::size_t words = 0;
        while (keep < doc.paragraphs.size() && keep < kPreviewParagraphs) {
            words += doc.paragraphs[keep].word_count();
            ++keep;
            if (words > kPreviewWords) break;
        }
        doc.paragraphs.resize(keep);
        // Shown only: it takes no lock, is never saved and keeps its hands off the settings,
        // the process-wide usage switch that building an editor state sets among them.
        const bool usage = usage_switch().load();
        App shown(std::move(doc), *piece);
        usage_switch().store(usage);
        shown.settings = app.settings;
        shown.saves_settings = false;
        shown.preview_doc = true;
        app.preview.reset(new PiecePreview{*piece, std::move(shown)});
    }
    View view = compose_view(app.preview->app, height);
    view.snippets.clear();
    view.snippets_hint.reset();
    return view;
}

View menu_screen_view(App& app, std::size_t height) {
    const Menu& open = *app.menu;
    const auto stacked_main =
        std::find_if(app.menu_stack.begin(), app.menu_stack.end(), is_main_menu);
    const bool open_is_main = is_main_menu(open);
    if (!open_is_main && stacked_main == app.menu_stack.end()) return menu_view(app, open, height);

    const Menu& main_menu = open_is_main ? open : *stacked_main;
    const std::size_t depth = static_cast<std::size_t>(stacked_main - app.menu_stack.begin());

    std::vector<ViewLine> column = pieces_list_view(app, main_menu, height, std::nullopt);
    std::vector<std::vector<ViewLine>> trail;
    if (!open_is_main) {
        std::vector<const Menu*> further;
        for (std::size_t i = depth + 1; i < app.menu_stack.size(); ++i)
            further.push_back(&app.menu_stack[i]);
        further.push_back(&open);
        trail = submenu_columns(app, further, height);
    }
    View texts = menu_view(app, open, height);

    std::optional<View> behind = piece_preview_view(app, height);
    if (!behind && app.is_home) {
        behind =
            depth > 0 ? menu_view(app, app.menu_stack[depth - 1], height) : blank_view(app, height);
    }
    if (!behind) {
        ScreenKept kept(app);
        app.screen = Screen::Writing{};
        behind = compose_view(app, height);
    }

    View view = std::move(*behind);
    view.cursor.reset();
    view.snippets.clear();
    view.snippets_hint.reset();
    view.menu_column = std::move(column);
    view.menu_trail = std::move(trail);
    view.status_text = std::move(texts.status_text);
    view.status_right = std::move(texts.status_right);
    view.status_items = std::move(texts.status_items);
    return view;
}

}  // namespace qw
