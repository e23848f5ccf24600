// The one-line prompt's keys: what each key does for every kind, where Esc leads, path
// completion, the copy's folders, and copy, cut and paste inside the field.
#include "qw/tools/prompt.hpp"

#include <fmt/format.h>

#include <system_error>

#include "qw/analytics/feedback.hpp"
#include "qw/app.hpp"
#include "qw/storage/bring_in.hpp"
#include "qw/storage/text.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace fs = std::filesystem;

namespace {

using K = FieldKind;

// The suggestion box's rows and wrap width.
constexpr std::size_t kFeedbackRows = 8;
constexpr std::size_t kFeedbackWrap = 56;
// A copied text longer than this shows cut in the status line, in characters.
constexpr std::size_t kPreviewChars = 30;

bool is_key(const KeyEvent& key, Key::Tag tag) {
    return key.key.tag == tag;
}

bool is_title_page_kind(FieldKind kind) {
    return kind == K::MetaTitle || kind == K::MetaAuthor || kind == K::MetaContact ||
           kind == K::MetaDraft;
}

bool only_digits(std::string_view text) {
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

Field field_at_end(std::string text) {
    Field field;
    field.cursor = text.size();
    field.text = std::move(text);
    return field;
}

// The text to paste when the desktop's clipboard gave none: the editor's own last copy, else the
// newest scrap still in play (a deletion never used is not offered).
std::optional<std::string> own_clip(const App& app) {
    if (app.last_copied) return app.last_copied;
    for (const ScrapbookEntry& entry : app.scrapbook.entries) {
        if (entry.dropped) continue;
        if (entry.kind == ScrapKind::Deleted && entry.used == 0) continue;
        if (entry.passage.empty()) return std::nullopt;
        std::string first = entry.passage.front().text();
        if (first.empty() && entry.passage.size() == 1) return std::nullopt;
        return first;
    }
    return std::nullopt;
}

std::string first_line_of(std::string_view text) {
    std::string_view line = text.substr(0, text.find('\n'));
    if (line.ends_with('\r')) line.remove_suffix(1);
    return std::string(line);
}

}  // namespace

std::string clip_preview(std::string_view text) {
    std::size_t at = 0;
    std::size_t count = 0;
    while (at < text.size() && count < kPreviewChars) {
        at += decode_utf8_at(text, at).bytes;
        ++count;
    }
    if (at >= text.size()) return std::string(text);
    return std::string(text.substr(0, at)) + "…";
}

std::string folder_choice_path(const std::vector<std::pair<std::string, fs::path>>& rows,
                               std::size_t index) {
    if (index >= rows.size()) return {};
    return path_text(rows[index].second);
}

DesktopAction App::prompt_key(const KeyEvent& key) {
    auto* prompt = screen.get<Screen::Field>();
    if (prompt == nullptr) return DesktopAction::none();
    Screen::Field taken = std::move(*prompt);
    screen = Screen::Writing{};
    prompt_key(taken.kind, taken.contact_line, std::move(taken.field), key);
    return DesktopAction::none();
}

void App::prompt_key(FieldKind kind, std::uint8_t line, Field field, const KeyEvent& key) {
    const auto put_back = [&](Field edited) {
        screen = Screen::Field{std::move(edited), kind, line};
    };
    const bool esc = is_key(key, Key::Tag::Esc);
    // F2 acts as Enter in every prompt.
    const bool enter = is_key(key, Key::Tag::Enter) || key.key == Key::function(2);

    // 1. Esc with the four kinds that lead somewhere of their own.
    if (esc) {
        switch (kind) {
            case K::WritingFolder:
                if (prompt_reply) {
                    screen =
                        Screen::Field{field_at_end(std::move(*prompt_reply)), K::NewDocument, 0};
                    prompt_reply.reset();
                    return;
                }
                break;
            case K::PiecePlace: {
                std::string text = std::move(prompt_reply).value_or("");
                prompt_reply.reset();
                Field back = field_at_end(std::move(text));
                if (!back.text.empty() && kept_text_was_selected) back.anchor = 0;
                kept_text_was_selected = false;
                screen = Screen::Field{std::move(back), folder_purpose, 0};
                return;
            }
            case K::YourName:
                if (name_from_settings) {
                    name_from_settings = false;
                    (void)open_more_menu();
                    return;
                }
                prompt_enter(K::YourName, line, "");
                return;
            case K::Feedback: {
                if (const std::optional<fs::path> picture = feedback_picture_path()) {
                    std::error_code ec;
                    fs::remove(*picture, ec);
                }
                feedback_open = false;
                screen = restore_saved_screen(std::move(field_screen), Screen::Writing{});
                status = "Not sent";
                return;
            }
            default:
                break;
        }
    }
    // 2. Tab in the suggestion box: the screen picture goes with the note, or not.
    if (kind == K::Feedback && is_key(key, Key::Tag::Tab)) {
        if (screenshot_wanted)
            screenshot_wanted = false;
        else if (feedback_picture_ready(can_take_picture))
            screenshot_wanted = true;
        put_back(std::move(field));
        return;
    }
    // 3. Enter sends the note.
    if (kind == K::Feedback && enter) {
        feedback_open = false;
        screen = restore_saved_screen(std::move(field_screen), Screen::Writing{});
        queue_feedback_note(field.text);
        return;
    }
    // 4. The title page card takes every key of its fields.
    if (is_title_page_kind(kind)) {
        title_page_key(kind, line, std::move(field), key);
        return;
    }
    // 5. By key.
    if (kind == K::GotoPage && is_key(key, Key::Tag::Char) && !key.ctrl && !key.alt &&
        (key.key.character < U'0' || key.key.character > U'9')) {
        put_back(std::move(field));
        return;
    }
    if (enter) {
        const Field before = field;
        const std::string text = field.text;
        screen = Screen::Writing{};
        prompt_enter(kind, line, text);
        // Refused: the prompt came back holding the same text; the cursor, selection and scroll
        // stay where the writer left them.
        if (auto* again = screen.get<Screen::Field>();
            again != nullptr && again->kind == kind &&
            (kind != K::MetaContact || again->contact_line == line) && again->field.text == text)
            again->field = before;
        return;
    }
    if (is_key(key, Key::Tag::Tab) && kind == K::BringIn) {
        complete_bring_in_path(std::move(field));
        return;
    }
    if (is_key(key, Key::Tag::Tab) && kind == K::SaveCopy) {
        const auto rows = folder_choices();
        if (!rows.empty()) {
            const std::size_t n = rows.size();
            const std::size_t at = index_of_current_folder(rows) % n;
            const std::size_t next = key.shift ? (at + n - 1) % n : (at + 1) % n;
            if (next == 0)
                chosen_folder.reset();
            else
                chosen_folder = folder_choice_path(rows, next);
        }
        put_back(std::move(field));
        return;
    }
    if (esc || key.key == Key::function(7)) {
        common_prompt_esc(kind);
        return;
    }
    field_clipboard(kind, field, key);
    // 6. The edited field comes back, scrolled to keep the cursor in sight.
    const std::size_t width = field_width(kind);
    field.scroll =
        kind == K::Feedback ? field.wrapped_view(width, kFeedbackRows) : field.line_view(width);
    put_back(std::move(field));
}

void App::common_prompt_esc(FieldKind kind) {
    if (kind == K::Feedback) feedback_open = false;
    // Both halves of a new piece being named go: the name waiting for the writer's name, and the
    // name kept aside for the folder prompts, so no later prompt comes back to it.
    pending_new_piece.reset();
    prompt_reply.reset();
    kept_text_was_selected = false;
    if (menu) {
        screen = Screen::Menu{};
        return;
    }
    screen = Screen::Writing{};
    if (is_home && !menu_kept_aside) (void)run_command(Command::open_submenu(Submenu::New));
}

void App::complete_bring_in_path(Field field) {
    const fs::path base = writing_dir();
    const std::string typed = field.text;
    auto [completed, names] = bring_in_candidates(typed, base);
    if (names.size() >= 2) {
        std::string shown;
        for (std::size_t i = 0; i < names.size() && i < 4; ++i) {
            if (i > 0) shown += " · ";
            shown += names[i];
        }
        if (names.size() >= 5) shown += " …";
        status = std::move(shown);
    } else if (completed == typed) {
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(expand_home(typed, base).first, ec)))
            status = "Nothing there starts like that";
    }
    screen = Screen::Field{field_at_end(std::move(completed)), K::BringIn, 0};
}

void App::field_clipboard(FieldKind kind, Field& field, const KeyEvent& key) {
    const bool feedback = kind == K::Feedback;
    const FieldKeyOutcome outcome = field.handle_key(key, feedback, kFeedbackWrap);
    switch (outcome.tag) {
        case FieldKeyOutcome::Tag::Handled:
        case FieldKeyOutcome::Tag::NotHandled:
            break;
        case FieldKeyOutcome::Tag::Clipboard:
            if (!outcome.clipboard) {
                status = "Select some first  ·  A word (Shift+←)  ·  All of it (Ctrl+A)";
                break;
            }
            status = fmt::format("{} “{}”", key.key.letter() == 'x' ? "Cut" : "Copied",
                                 clip_preview(*outcome.clipboard));
            clipboard_out = *outcome.clipboard;
            last_copied = *outcome.clipboard;
            break;
        case FieldKeyOutcome::Tag::PasteWanted: {
            const std::optional<std::string> clip = own_clip(*this);
            if (!clip) {
                status = "Nothing to paste. Copy (Ctrl+C) something first";
                break;
            }
            field.insert_str(first_line_of(*clip));
            break;
        }
    }
    if (kind == K::GotoPage && !only_digits(field.text)) {
        std::string digits;
        for (const char c : field.text)
            if (c >= '0' && c <= '9') digits += c;
        field = field_at_end(std::move(digits));
    }
}

void App::refresh_field_scroll(FieldKind kind) {
    auto* prompt = screen.get<Screen::Field>();
    if (prompt == nullptr) return;
    prompt->field.scroll = prompt->field.line_view(field_width(kind));
}

}  // namespace qw
