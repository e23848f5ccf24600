// Prompts, menus and the letter Apps of the editor.
#include "qw/edit/prompts.hpp"

#include <cmath>

#include "qw/analytics/usage_switch.hpp"
#include "qw/app.hpp"
#include "qw/edit/clipboard.hpp"
#include "qw/edit/running_version.hpp"
#include "qw/letters/correspondents.hpp"
#include "qw/letters/records.hpp"
#include "qw/storage/full_name.hpp"

namespace qw {

namespace {

// The rows of the Feedback box.
constexpr std::size_t kFeedbackRows = 8;

// A zoom this close to a target (either way) snaps to it.
constexpr float kSnapFactor = 1.08f;

Screen field_screen_of(FieldKind kind, Field field = {}) {
    return Screen::Field{std::move(field), kind, 0};
}

bool is_field_of(const Screen& screen, FieldKind kind) {
    const auto* field = screen.get<Screen::Field>();
    return field != nullptr && field->kind == kind;
}

std::string first_line(std::string_view text) {
    std::string_view line = text.substr(0, text.find('\n'));
    if (line.ends_with('\r')) line.remove_suffix(1);
    return std::string(line);
}

// Each line break becomes one space and the carriage return of a CRLF pair is dropped: "a\r\nb"
// gives "a b". Text that ends in a newline comes out with a space at its end.
std::string lines_joined(std::string_view text) {
    std::string out;
    std::size_t from = 0;
    while (true) {
        const std::size_t nl = text.find('\n', from);
        std::string_view line = text.substr(from, nl == std::string_view::npos ? nl : nl - from);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (from > 0) out += ' ';
        out += line;
        if (nl == std::string_view::npos) break;
        from = nl + 1;
    }
    return out;
}

// A letter drawn as one sheet among the others: shown as it is, with no arrival of its own.
std::optional<App> beside(const Document& doc) {
    App shown = App::from_doc(doc);
    shown.seal_state = SealState::opened();
    shown.arrival_phase = 2;
    return shown;
}

// The main menu's new entries, the chosen one kept by its command.
void rebuild(qw::Menu& open, std::vector<MenuEntry> entries) {
    // The command is copied out before the entries are replaced, since the old index may point at
    // another row in the new list. With no equal command there, or an old index out of range, the
    // first row is chosen.
    std::optional<Command> chosen;
    if (open.selected < open.entries.size()) chosen = open.entries[open.selected].command;
    std::size_t selected = 0;
    for (std::size_t i = 0; chosen && i < entries.size(); ++i) {
        if (entries[i].command.eq(*chosen)) {
            selected = i;
            break;
        }
    }
    open.entries = std::move(entries);
    open.selected = selected;
}

}  // namespace

std::string replace_erase_symbol(bool flag, std::string_view text) {
    std::string out(text);
    if (!flag) return out;
    constexpr std::string_view erase = "\u232B";
    // The mark takes 3 bytes in UTF-8 and the two private-use characters put in its place take 6,
    // so the search goes on just past them.
    for (std::size_t at = out.find(erase); at != std::string::npos; at = out.find(erase, at + 6))
        out.replace(at, erase.size(), "\uE101\uE102");
    return out;
}

void App::open_feedback_field() {
    // Moved aside before the field takes its place; the assignment to screen below would otherwise
    // destroy it.
    field_screen = std::make_unique<Screen>(std::move(screen));
    feedback_open = true;
    // The picture goes with the note unless the writer says otherwise with Tab.
    screenshot_wanted = true;
    if (can_take_picture) screenshot_pending = true;
    screen = field_screen_of(FieldKind::Feedback);
    if (letter_app && letter_app->letter_preview_state == 1 &&
        letter_app->seal_state.kind != SealState::Kind::Sealed) {
        letter_app->letter_preview_state = 2;
    }
}

void App::open_bring_in_field() {
    screen = field_screen_of(FieldKind::BringIn);
}

void App::ask_name_first_time() {
    if (settings.author || settings.name_asked) return;
    screen = field_screen_of(FieldKind::YourName, Field::with_text(user_full_name().value_or("")));
}

// Returns true when the paste was taken, by an open field or by the text on the writing screen; a
// locked editor and other screens give false. The Feedback box wraps, so it takes the whole
// clipboard joined into one line, while other fields take just its first line.
bool App::paste_into_field(std::string_view clipboard) {
    if (!lock_state.is_open()) return false;
    if (auto* prompt = screen.get<Screen::Field>()) {
        const bool feedback = prompt->kind == FieldKind::Feedback;
        prompt->field.insert_str(feedback ? lines_joined(clipboard) : first_line(clipboard));
        const std::size_t width = field_width(prompt->kind);
        prompt->field.scroll = feedback ? prompt->field.wrapped_view(width, kFeedbackRows)
                                        : prompt->field.line_view(width);
        return true;
    }
    if (screen.is<Screen::Writing>()) {
        paste_plain_text(*this, clipboard);
        tick_pasted(*this);
        count_feature_use(Command::plain(Command::Tag::Paste));
        return true;
    }
    return false;
}

// Runs ChooseFolder with file_dialogs off for this one call, then puts the old value back. Text
// typed in a NewDocument field is copied to prompt_reply first, while that field is still the
// screen.
DesktopAction App::run_fixed_command() {
    if (const auto* prompt = screen.get<Screen::Field>();
        prompt != nullptr && prompt->kind == FieldKind::NewDocument) {
        prompt_reply = prompt->field.text;
    }
    const bool dialogs = file_dialogs;
    file_dialogs = false;
    DesktopAction result = run_command(Command::plain(Command::Tag::ChooseFolder));
    file_dialogs = dialogs;
    return result;
}

// The result tells that the version changed, even when no menu is open. The main menu is
// recognised by its title "Menu", on top or waiting in menu_stack, so a new title would have to be
// changed here too.
bool App::refresh_open_menu() {
    const std::uint64_t now = menu_version_now();
    if (now == menu_version) return false;
    menu_version = now;
    if (menu && menu->title == "Menu") rebuild(*menu, menu_entries().entries);
    for (qw::Menu& under : menu_stack)
        if (under.title == "Menu") rebuild(under, menu_entries().entries);
    return true;
}

void App::set_running_version(std::string_view running) {
    // Stored first and then read back: running_version gives a view of the stored copy, which is
    // kept for good, whereas the caller's memory may not last.
    set_process_version(running);
    version = running_version();
}

bool App::reload_letters() {
    std::vector<Letter> letters = load_letters();
    if (letters.empty()) return false;
    open_letters(std::move(letters));
    return true;
}

// Counts the letters as one row: those read, the open one, those waiting. With 3 read, index 3 is
// the open letter and index 4 is letters_waiting[0]. The open letter's place is kept even when
// there is none, so index 3 then gives nothing and the waiting ones still begin at 4.
std::optional<App> letter_entry_app(const App& app, std::size_t index) {
    const std::size_t read = app.letters_read.size();
    if (index < read) return beside(app.letters_read[index].doc);
    if (index == read) {
        if (!app.letter_app) return std::nullopt;
        return beside(app.letter_app->doc);
    }
    const std::size_t waiting = index - read - 1;
    if (waiting < app.letters_waiting.size()) return beside(app.letters_waiting[waiting].doc);
    return std::nullopt;
}

std::optional<App> App::stack_entry_app(std::size_t index) const {
    if (stack.empty()) return letter_entry_app(*this, index);
    if (index >= stack.size()) return std::nullopt;
    return beside(stack[index]);
}

std::optional<std::pair<App, std::string>> App::open_pending_letter() {
    if (!pending_letter) return std::nullopt;
    Document letter = std::move(*pending_letter);
    // Moving the value out leaves the optional filled, so without the reset the next call would
    // hand over an emptied letter. The page is used up with it, and one past the letter's end is
    // ignored.
    pending_letter.reset();
    App shown = App::from_doc(std::move(letter));
    const std::size_t page = pending_letter_page;
    pending_letter_page = 0;
    if (page < shown.page_count()) shown.screen = Screen::Page{page};
    letter_handed_over = true;
    return std::pair{std::move(shown), other_correspondent_name(settings.author)};
}

// A letter put down unsealed goes to the closing transition, which carries it off the screen;
// a sealed or broken one simply goes.
void App::close_open_letter() {
    std::unique_ptr<App> closed = std::move(letter_app);
    if (closed && closed->letter_doc && closed->seal_state.kind == SealState::Kind::Plain)
        closing_letter = std::move(closed);
    closing_to_beside = false;
}

void App::close_side_app() {
    closing_letter.reset();
    if (letter_app) letter_app->seal_state = SealState{};
}

// Needs an open letter; the Feedback box is then enough by itself. With letter_preview set, the
// preview screen counts too, and so does the writing screen while the preview state is not 1 and
// an unfinished Letter tour has "preview" ticked but not "post".
bool App::letter_guide_active() const {
    if (!letter_app) return false;
    const bool feedback = is_field_of(screen, FieldKind::Feedback);
    if (letter_preview && (screen.is<Screen::LetterPreview>() || feedback)) return true;
    if (feedback) return true;
    if (letter_preview && letter_app->letter_preview_state != 1 && screen.is<Screen::Writing>() &&
        tour) {
        return tour->kind == TourKind::Letter && !tour->finished_at && tour->is_ticked("preview") &&
               !tour->is_ticked("post");
    }
    return false;
}

void App::set_view_geometry(const SheetGeometry& measured) {
    sheet_camera.set_geometry(measured);
}

std::pair<double, double> App::scroll_by(bool animate, double dx, double dy) {
    SheetCamera& camera = sheet_camera;
    const auto x = static_cast<float>(dx);
    const auto y = static_cast<float>(dy);
    if (letter_app && std::isfinite(x) && std::isfinite(y)) {
        const float was_x = camera.pan_x;
        const float was_y = camera.pan_y;
        camera.pan_x += x;
        camera.pan_y += y;
        camera.clamp_pan();
        // Compared after clamping, so a push against the edge that moves nothing leaves the
        // animate flag alone.
        if (camera.pan_x != was_x || camera.pan_y != was_y) camera.animate = animate;
    }
    return {camera.pan_x, camera.pan_y};
}

void App::zoom_by(double factor, double x, double y) {
    const auto f = static_cast<float>(factor);
    // The negated comparison also turns away NaN; isnormal then rules out infinity and subnormal
    // factors.
    if (!letter_app || !(f > 0) || !std::isnormal(f)) return;
    sheet_camera.zoom_to(false, f * sheet_camera.zoom, static_cast<float>(x),
                         static_cast<float>(y));
}

std::pair<bool, double> App::zoom_snap() {
    SheetCamera& camera = sheet_camera;
    if (!letter_app || camera.animate) return {false, camera.zoom};
    const float zoom = camera.zoom;
    const float fit = camera.fit();
    // The ratio is tested both ways so that zooms above and below count alike: for a target of 1,
    // 0.95 snaps (1 / 0.95 is about 1.053) and 0.92 does not (about 1.087).
    const auto near = [](float a, float b) { return a / b < kSnapFactor && b / a < kSnapFactor; };
    float target = 0;
    if (zoom != 1 && near(zoom, 1))
        target = 1;
    else if (zoom != fit && near(zoom, fit))
        target = fit;
    else
        return {false, zoom};
    if (camera.has_geometry)
        camera.zoom_to(true, target, camera.window_width / 2, camera.window_height / 2);
    else
        camera.zoom_to(true, target, 0, 0);
    return {true, camera.zoom};
}

}  // namespace qw
