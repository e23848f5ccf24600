// Stand-in until the prompt's keys are built: the field edits, Esc leaves, Enter leaves (its
// answer is acted on by the find prompts only), and the field scrolls to keep the cursor in
// sight.
#include "qw/app.hpp"

namespace qw {

namespace {

// The widths, in characters, of the Feedback box and of the one-line prompts, until the prompt
// line measures them.
constexpr std::size_t kFeedbackWidth = 56;
constexpr std::size_t kFeedbackRows = 8;
constexpr std::size_t kLineWidth = 60;

}  // namespace

DesktopAction App::prompt_key(const KeyEvent& key) {
    auto* prompt = screen.get<Screen::Field>();
    if (prompt == nullptr) return DesktopAction::none();
    switch (prompt->kind) {
        case FieldKind::MetaTitle:
        case FieldKind::MetaAuthor:
        case FieldKind::MetaContact:
        case FieldKind::MetaDraft: {
            // Every key of the title page is the title page's own.
            const FieldKind kind = prompt->kind;
            const std::uint8_t line = prompt->contact_line;
            title_page_key(kind, line, std::move(prompt->field), key);
            return DesktopAction::none();
        }
        default:
            break;
    }
    if (key.key.tag == Key::Tag::Esc) {
        feedback_open = false;
        screen = restore_saved_screen(std::move(field_screen), Screen::Writing{});
        return DesktopAction::none();
    }
    if (key.key.tag == Key::Tag::Enter) {
        const FieldKind kind = prompt->kind;
        const std::uint8_t line = prompt->contact_line;
        const std::string answer = prompt->field.text;
        feedback_open = false;
        screen = restore_saved_screen(std::move(field_screen), Screen::Writing{});
        prompt_enter(kind, line, answer);
        return DesktopAction::none();
    }
    const bool feedback = prompt->kind == FieldKind::Feedback;
    const std::size_t width = feedback ? kFeedbackWidth : kLineWidth;
    (void)prompt->field.handle_key(key, feedback, width);
    prompt->field.scroll = feedback ? prompt->field.wrapped_view(width, kFeedbackRows)
                                    : prompt->field.line_view(width);
    return DesktopAction::none();
}

void App::prompt_enter(FieldKind kind, std::uint8_t, std::string_view answer) {
    switch (kind) {
        case FieldKind::Find:
        case FieldKind::ReplaceFind:
        case FieldKind::ReplaceWith:
            find_prompt_enter(kind, answer);
            break;
        default:
            break;
    }
}

}  // namespace qw
