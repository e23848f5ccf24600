// The letter screen's line, rebuilt every frame from the letter state; it changes nothing.
#include "qw/letters/letter_line.hpp"

#include <fmt/format.h>

#include <cmath>

#include "qw/app.hpp"
#include "qw/letters/correspondents.hpp"
#include "qw/letters/letter_names.hpp"
#include "qw/storage/text.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

// Puts together the line of hints and facts shown with a letter. App::letter_view finds the
// reader's place, picks one situation in a fixed order and lets that situation's builder add its
// items, which are then joined with this separator. The builders share zero-based page and letter
// numbers and add 1 only when showing them. The Reply item depends on their_letter_sender, which
// checks the state again for itself.
constexpr std::string_view kBetweenItems = "  \u00B7  ";
// A base scale this close to 1 is the sheet as it lies.
constexpr float kScaledAbove = 1.02f;

// The sender as the line names them.
std::optional<std::string> shown_sender(const Document& letter) {
    std::optional<std::string> name = letter_sender_name(letter);
    if (!name) return name;
    // A name made up only of direction controls comes out empty and counts as no name, so the line
    // never says "From" with nothing after it.
    std::string shown = name_without_direction_controls(*name);
    if (shown.empty()) return std::nullopt;
    return shown;
}

bool on_feedback_field(const App& app) {
    const Screen::Field* field = app.screen.get<Screen::Field>();
    return field && field->kind == FieldKind::Feedback;
}

// The length is summed first so the string is allocated once; the sum has room for one separator
// more than is used.
std::string joined(const std::vector<std::string>& items) {
    std::size_t bytes = 0;
    for (const std::string& item : items) bytes += item.size() + kBetweenItems.size();
    std::string out;
    out.reserve(bytes);
    for (const std::string& item : items) {
        if (!out.empty()) out += kBetweenItems;
        out += item;
    }
    return out;
}

// Where the reader is: the place in the Your letters stack, else in the letter list.
struct LetterPlace {
    std::size_t page = 0;
    std::size_t pages = 1;
    std::size_t index = 0;
    std::size_t total = 1;
};

// In the letter list the open letter is the extra 1 in the total. With two letters read and one
// waiting, the index is 2 and the total 4, shown as "3 of 4".
LetterPlace letter_place(const App& app) {
    const auto [page, pages] = App::page_position(app.letter_app.get());
    if (!app.stack.empty()) return {page, pages, app.read_again_index, app.stack.size()};
    return {page, pages, app.letters_read.size(),
            app.letters_read.size() + app.letters_waiting.size() + 1};
}

void zoom_chips(const App& app, std::vector<std::string>& items) {
    const SheetCamera& camera = app.sheet_camera;
    const std::string_view ctrl = app.mac_keys ? "\u2318 " : "Ctrl+";
    // The finite check keeps a NaN or infinite fit out of the limit below.
    const bool scaled =
        camera.has_geometry && std::isfinite(camera.fit_zoom) && camera.fit_zoom > kScaledAbove;
    // The limit is three times the base scale: a fit of 1.5 allows 4.5, while a fit of 1.01 counts
    // as unscaled and allows 3.
    const float largest = scaled ? 3 * camera.fit_zoom : 3.0f;
    if (camera.zoom < largest) push_line(items, fmt::format("Bigger ({}=)", ctrl));
    // At a zoom of exactly 1 only "Bigger" is offered; at the limit it disappears and these two
    // remain.
    if (camera.zoom > 1) {
        push_line(items, fmt::format("Smaller ({}-)", ctrl));
        push_line(items, fmt::format("Real size ({}0)", ctrl));
    }
}

void from_item(const std::optional<std::string>& sender, std::vector<std::string>& items) {
    if (sender) push_line(items, fmt::format("From {}", *sender));
}

void preview_items(const App& app, const LetterPlace& at, std::vector<std::string>& items) {
    // The introduction stands on the first page only; later pages keep the room for the page
    // hints.
    if (at.page == 0) {
        const Correspondent& to = other_correspondent(app.settings.author);
        push_line(items, fmt::format("Your letter to {}, as {}'ll see it", to.name,
                                     ascii_lower(to.pronoun)));
    }
    // While last_page_at is set, the notice takes the place of the page number and the arrows.
    if (app.last_page_at)
        push_line(items, "That's the last page");
    else if (at.pages > 1)
        letter_page_hint(at.page, at.pages, items, false);
    push_line(items, "Post it (\u21B5)");
    push_line(items, "Back to writing (Esc)");
}

// The page items of a letter that stands alone: the letter being answered, a posted letter.
void single_letter_pages(const App& app, const LetterPlace& at, std::vector<std::string>& items) {
    if (app.last_page_at)
        push_line(items, "That's the last page");
    else if (at.pages > 1)
        letter_page_hint(at.page, at.pages, items, false);
}

void sealed_items(const App& app, const LetterPlace& at, std::vector<std::string>& items) {
    const std::optional<std::string> sender = shown_sender(app.letter_app->doc);
    push_line(items, sender ? fmt::format("Sealed letter from {}", *sender)
                            : std::string("A sealed letter"));
    // A place is shown only when there is more than one letter to count.
    if (at.total > 1) push_line(items, fmt::format("{} of {}", at.index + 1, at.total));
    if (app.first_letter_ever) push_line(items, "Once broken, a seal stays broken");
    push_line(items, "Break the seal (\u21B5)");
}

void read_again_items(const App& app, const LetterPlace& at, std::vector<std::string>& items) {
    const Document& letter = app.letter_app->doc;
    from_item(shown_sender(letter), items);
    // The "opened" entry is shown word for word, and left out when missing or empty.
    if (const auto opened = letter.metadata.find("opened");
        opened != letter.metadata.end() && !opened->second.empty())
        push_line(items, opened->second);
    // Tells letter_page_hint whether the right arrow on the last page leads to another letter.
    const bool more = at.index + 1 < at.total;
    if (app.last_page_at) {
        push_line(items, "That's the last");
    } else if (at.pages > 1) {
        // The page count goes before the letter count: a letter of several pages shows its pages,
        // and only a one-page letter shows its place in the stack.
        letter_page_hint(at.page, at.pages, items, more);
    } else if (at.total > 1) {
        push_line(items, fmt::format("{} of {}", at.index + 1, at.total));
        if (more) push_line(items, "Next (\u2192)");
    }
    if (their_letter_sender(app)) push_line(items, "Reply (R)");
    push_line(items, "Put away (Esc)");
}

// Letters being read for the first time differ from those read again in that Esc goes on to the
// next letter while one is waiting. On the first of three pages with another letter waiting, the
// line has "Page 1 of 3", "Next page" by arrow and "Next letter" by Esc.
void reading_items(const App& app, const LetterPlace& at, std::vector<std::string>& items) {
    from_item(shown_sender(app.letter_app->doc), items);
    if (app.last_page_at)
        push_line(items, "That's the last");
    else if (at.pages > 1)
        push_line(items, fmt::format("Page {} of {}", at.page + 1, at.pages));
    else if (at.total > 1)
        push_line(items, fmt::format("{} of {}", at.index + 1, at.total));
    if (their_letter_sender(app)) push_line(items, "Reply (R)");
    if (at.page + 1 < at.pages) push_line(items, "Next page (\u2192)");
    if (at.index + 1 < at.total)
        push_line(items, at.pages > 1 ? "Next letter (Esc)" : "Next (Esc)");
    else
        push_line(items, "Put away (Esc)");
    if (at.page > 0 && !app.last_page_at) push_line(items, "Back (\u2190)");
}

}  // namespace

void push_line(std::vector<std::string>& items, std::string text) {
    items.push_back(std::move(text));
}

// `page` counts from zero, and `more_letters` matters only on the last page. Page 1 of 3 gives
// "Page 2 of 3", "Next page" and "Back".
void letter_page_hint(std::size_t page, std::size_t pages, std::vector<std::string>& items,
                      bool more_letters) {
    push_line(items, fmt::format("Page {} of {}", page + 1, pages));
    if (page + 1 < pages)
        push_line(items, "Next page (\u2192)");
    else if (more_letters)
        push_line(items, "Next letter (\u2192)");
    if (page > 0) push_line(items, "Back (\u2190)");
}

// Gives no line while the feedback field or the preview screen is up, or when no letter is open.
// That check must stay first, because the branches below use letter_app without asking again.
std::optional<std::string> App::letter_view() const {
    if (on_feedback_field(*this) || screen.is<Screen::LetterPreview>() || !letter_app)
        return std::nullopt;
    // The first situation that holds decides the line.
    const LetterPlace at = letter_place(*this);
    std::vector<std::string> items;
    items.reserve(6);
    // The zoom hint comes before every other situation, so its items replace the usual ones for as
    // long as it is set.
    if (zoom_hint) {
        zoom_chips(*this, items);
    } else if (letter_preview) {
        preview_items(*this, at, items);
    } else if (answered_letter_open) {
        if (at.page == 0) from_item(shown_sender(letter_app->doc), items);
        single_letter_pages(*this, at, items);
        push_line(items, "Back to your letter (Esc)");
    } else if (posted_view) {
        push_line(items, posted_view->line);
        single_letter_pages(*this, at, items);
        push_line(items, "Back (Esc)");
    } else if (letter_app->seal_state.is(SealState::Kind::Sealed)) {
        // The first sealed letter met on the way out gets a fixed sentence of its own; any later
        // one falls through to the ordinary sealed items.
        if (at.index == 0 && letters_at_closing)
            return std::string(
                "Before you go, something arrived for you  \u00B7  Open (\u21B5)  \u00B7  Keep it "
                "for next time (Esc)");
        sealed_items(*this, at, items);
    } else if (!stack.empty()) {
        read_again_items(*this, at, items);
    } else {
        reading_items(*this, at, items);
    }
    return joined(items);
}

// Names the sender when a reply can be offered, and otherwise gives nothing. Previews, the letter
// being answered, posted letters and sealed ones are ruled out first, then copies that are no
// correspondent.
std::optional<std::string> their_letter_sender(const App& app) {
    const App* letter = app.letter_app.get();
    if (!letter || app.letter_preview || app.answered_letter_open || app.posted_view ||
        letter->seal_state.is(SealState::Kind::Sealed))
        return std::nullopt;
    if (on_feedback_field(app) || app.screen.is<Screen::LetterPreview>()) return std::nullopt;
    if (!copy_is_correspondent(app.settings.author)) return std::nullopt;
    const auto from = letter->doc.metadata.find("from");
    // A sender of nothing but white space counts as missing.
    if (from == letter->doc.metadata.end() || trim_white_space(from->second).empty())
        return std::nullopt;
    // An arriving letter offers a reply only on its last page and with no other letter waiting.
    // Letters read again from the stack skip this test and offer it on every page.
    if (app.stack.empty()) {
        const auto [page, pages] = App::page_position(letter);
        if (!app.letters_waiting.empty() || page + 1 < pages) return std::nullopt;
    }
    return letter_sender_name(letter->doc);
}

}  // namespace qw
