// The letter preview: the piece shown as its recipient will see it, and who signs it.
#include "qw/app.hpp"
#include "qw/commands/command.hpp"
#include "qw/edit/utilities.hpp"
#include "qw/letters/correspondents.hpp"
#include "qw/letters/signatures.hpp"
#include "qw/text_format.hpp"
#include "qw/unicode.hpp"

namespace qw {

// The author setting wins if it isn't blank, and is returned as typed, outer spaces included.
// Otherwise the last signature paragraph of the open piece gives the name, trimmed. The result is
// empty when there is neither.
std::string App::letter_from_name() const {
    if (settings.author && !trim_white_space(*settings.author).empty()) return *settings.author;
    for (auto it = doc.paragraphs.rbegin(); it != doc.paragraphs.rend(); ++it)
        if (it->kind == ParagraphKind::Signature) return std::string(trim_white_space(it->text()));
    return {};
}

namespace {

bool has_text(const std::optional<std::string>& text) {
    return text && !trim_white_space(*text).empty();
}

}  // namespace

bool App::can_post_letter() const {
    return preset().letter && copy_is_correspondent(settings.author) && !is_home;
}

std::pair<bool, std::size_t> App::new_letter_preset() const {
    // These are positions in new_piece_presets. The assertions stop the build if the presets are
    // reordered, where a stale number would silently pick another preset.
    constexpr std::size_t letter = 4;
    constexpr std::size_t loveletter = 5;
    static_assert(new_piece_presets[letter] == "letter");
    static_assert(new_piece_presets[loveletter] == "loveletter");
    // The flag says whether the author is a correspondent at all. The index is filled in either
    // way, so callers must check the flag before relying on it.
    return {copy_is_correspondent(settings.author),
            copy_is_corran(settings.author) ? loveletter : letter};
}

void App::preview_letter() {
    // A letter already on show blocks the preview, since open_letters would replace it and drop
    // the letters waiting behind it.
    if (!can_post_letter() || letter_app) return;
    screen = Screen::Writing{};
    open_preview(signed_letter(letter_from_name(), doc));
    // Looks at the writer's own piece and not the signed copy, so a name that came only from the
    // settings doesn't tick the tour item.
    for (const Paragraph& paragraph : doc.paragraphs) {
        if (paragraph.kind == ParagraphKind::Signature &&
            !trim_white_space(paragraph.text()).empty()) {
            tick_tour_item("Previewed");
            break;
        }
    }
}

void App::open_preview(Document letter) {
    open_plain_letter(std::move(letter));
    // With this set, turn_letter_page keeps to the pages of the preview and doesn't look for a
    // next letter.
    letter_preview = true;
}

void App::open_plain_letter(Document letter) {
    std::vector<Letter> one;
    // The empty id marks a letter with no read record: turning pages and putting letters away both
    // skip mark_letter_read for it.
    one.push_back(Letter{{}, std::move(letter)});
    open_letters(std::move(one));
    close_side_app();
}

void App::open_posted_letter(std::size_t row, std::vector<qw::Menu> menus) {
    // A row past the end of the list is ignored, and the menus passed in are dropped.
    if (row >= posted_entries.size()) return;
    const std::filesystem::path path = posted_entries[row];
    std::expected<std::string, std::string> text = read_text_file(path);
    if (!text) {
        status = "Couldn't read it just now: " + error_text(text.error());
        return;
    }
    const Document piece = Document::parse(*text);
    // A blank author setting is treated as none, so the name has to come from the posted piece.
    const std::optional<std::string> writer =
        has_text(settings.author) ? settings.author : std::nullopt;
    auto [to, when] = posted_to_and_when(piece, writer);
    std::string sender;
    // The same choice as letter_from_name makes, but the signature is read from the posted piece,
    // not from the document being edited.
    if (writer) {
        sender = *writer;
    } else {
        for (auto it = piece.paragraphs.rbegin(); it != piece.paragraphs.rend(); ++it) {
            if (it->kind != ParagraphKind::Signature) continue;
            sender = std::string(trim_white_space(it->text()));
            break;
        }
    }
    screen = Screen::Writing{};
    menu.reset();
    open_plain_letter(signed_letter(sender, piece));
    // Keeps what return_from_letter needs to go back: the menus to put back and the path by which
    // it finds the row again.
    posted_view = PostedView{std::move(menus), path,
                             when ? "Posted to " + to + " on " + *when : "Posted to " + to};
}

// Marks nothing as read, unlike put_letters_away, and leaves the lists of waiting and read letters
// alone.
void App::close_letter_preview() {
    letter_app.reset();
    open_letter_id.reset();
    letter_preview = false;
    last_page_at.reset();
    screen = Screen::Writing{};
}

}  // namespace qw
