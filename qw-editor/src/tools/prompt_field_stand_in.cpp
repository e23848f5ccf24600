// Until the prompt's keys are built in full: a key goes to the field, a copy or cut goes to the
// clipboard and a paste takes the last copied text's first line; the scroll follows the cursor.
#include "qw/app.hpp"

namespace qw {

void App::field_clipboard(FieldKind kind, Field& field, const KeyEvent& key) {
    const bool feedback = kind == FieldKind::Feedback;
    const FieldKeyOutcome outcome = field.handle_key(key, feedback, field_width(kind));
    if (outcome.tag == FieldKeyOutcome::Tag::Clipboard && outcome.clipboard) {
        last_copied = *outcome.clipboard;
        clipboard_out = *outcome.clipboard;
    } else if (outcome.tag == FieldKeyOutcome::Tag::PasteWanted && last_copied) {
        const std::string_view text = *last_copied;
        field.insert_str(text.substr(0, text.find('\n')));
    }
}

void App::refresh_field_scroll(FieldKind kind) {
    if (auto* prompt = screen.get<Screen::Field>())
        prompt->field.scroll = prompt->field.line_view(field_width(kind));
}

}  // namespace qw
