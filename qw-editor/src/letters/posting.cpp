// Posting a letter from its preview: Enter asks, Enter again posts. The piece is saved, a copy
// is queued for the letters server, the piece is marked as posted and filed under "Posted
// letters", and the signed letter waits for the next piece to play its arrival over.
#include <fmt/format.h>

#include <system_error>

#include "qw/app.hpp"
#include "qw/commands/keys.hpp"
#include "qw/edit/utilities.hpp"
#include "qw/letters/correspondents.hpp"
#include "qw/letters/letters.hpp"
#include "qw/letters/outbox.hpp"
#include "qw/letters/signatures.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/open_lock.hpp"
#include "qw/storage/recovery.hpp"
#include "qw/storage/versions.hpp"

namespace qw {
namespace fs = std::filesystem;

using Tag = Key::Tag;

std::optional<fs::path> next_piece_after_posting(const std::vector<fs::path>& folders) {
    std::optional<std::pair<fs::path, fs::file_time_type>> newest;
    for (const fs::path& folder : folders) {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path& entry = it->path();
            std::error_code kind_ec;
            if (entry.extension() != ".qw" || !fs::is_regular_file(entry, kind_ec)) continue;
            if (is_open_elsewhere(entry)) continue;
            std::optional<std::pair<fs::path, fs::file_time_type>> timed =
                path_with_modified_time(entry);
            if (timed && (!newest || timed->second > newest->second)) newest = std::move(timed);
        }
    }
    if (!newest) return std::nullopt;
    return std::move(newest->first);
}

DesktopAction App::letter_preview_key(const KeyEvent& key) {
    const Tag tag = key.key.tag;
    if (screen.is<Screen::LetterPreview>()) {
        if (tag == Tag::Enter) {
            std::optional<std::size_t> page;
            if (letter_app)
                if (const Screen::Page* shown = letter_app->screen.get<Screen::Page>())
                    page = shown->index;
            close_letter_preview();
            pending_letter_page = page.value_or(0);
            return post_letter();
        }
        if (tag == Tag::Esc) screen = Screen::Writing{};
        return DesktopAction::none();
    }

    last_page_at.reset();
    if ((key.ctrl && key.key.letter() == 'l') || tag == Tag::Esc) {
        close_open_letter();
        close_letter_preview();
    } else if (tag == Tag::Enter) {
        screen = Screen::LetterPreview{};
    } else if (tag == Tag::Left || tag == Tag::Up || tag == Tag::PageUp) {
        turn_letter_page(false);
    } else if (tag == Tag::Right || tag == Tag::Down || tag == Tag::PageDown) {
        turn_letter_page(true);
    }
    return DesktopAction::none();
}

DesktopAction App::post_letter() {
    // 1-3. A failed save doesn't stop it: what goes is the letter as it stands here. Saving
    // the start screen's document makes it an untitled piece, so whose App this is is noted
    // first: the start screen's is never marked or moved.
    screen = Screen::Writing{};
    const std::string from = letter_from_name();
    const bool from_home = is_home;
    if (save_piece(SaveOptions::all())) autosaved_since_full_save = false;

    // 4-6.
    const Correspondent& to = other_correspondent(settings.author);
    if (std::expected<std::string, std::string> queued =
            new_letter_id(from, to, doc, version.value_or("unknown"));
        !queued) {
        status = fmt::format("Couldn't post it just now: {}", error_text(queued.error()));
        return DesktopAction::none();
    }

    // 7.1-7.4. From here the letter is on its way whatever becomes of the piece.
    pending_letter = signed_letter(from, doc);
    tick_tour_item("Posted");
    if (tour && tour->kind == TourKind::Letter) end_tour("seen through");
    status.reset();
    if (!path || from_home) return DesktopAction::none();

    // 7.5-7.6. Told when they fail: an unmarked or unmoved piece could be posted twice.
    doc.metadata["posted"] = today_short_date();
    doc.metadata["posted-to"] = std::string(to.name);
    always_modified = true;
    if (std::expected<void, std::string> saved = save_piece(SaveOptions::all()); !saved) {
        status =
            fmt::format("Posted, but couldn't mark it as posted: {}", error_text(saved.error()));
        return DesktopAction::none();
    }
    const fs::path old_path = *path;
    std::expected<fs::path, std::string> moved = posted_letters_path(old_path);
    if (!moved) {
        status = fmt::format("Posted, but couldn't move it into Posted letters: {}",
                             error_text(moved.error()));
        return DesktopAction::none();
    }

    // 7.7.
    piece_lock.release();
    clear_recovery_copy(old_path);
    path = std::move(*moved);
    modified = false;
    always_modified = false;

    // 7.8-7.10.
    std::vector<fs::path> folders{old_path.has_parent_path() ? old_path.parent_path()
                                                             : fs::path(".")};
    folders.push_back(writing_dir());
    folders.insert(folders.end(), settings.earlier.begin(), settings.earlier.end());
    std::optional<fs::path> next = next_piece_after_posting(folders);
    keep_waiting_letter(WaitingLetter{*pending_letter, next, pending_letter_page});
    return next ? DesktopAction::open(std::move(*next)) : DesktopAction::home();
}

}  // namespace qw
