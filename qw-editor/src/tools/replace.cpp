// Replacing: every match at once as one undoable edit, or one at a time with a key for each,
// and the keys of the card on which the writer chooses between the two.
#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

#include "find_steps.hpp"
#include "qw/edit/protocol.hpp"
#include "qw/tools/find.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

// The style of the run holding the byte at `offset`; all off when no run does.
TypingStyle style_of_byte(const Paragraph& paragraph, std::size_t offset) {
    // Runs lie end to end, and start is the byte where the current one begins. An offset on a
    // border belongs to the run after it: with runs of 3 and 4 bytes, offset 3 is in the second.
    std::size_t start = 0;
    for (const Run& run : paragraph.runs) {
        if (offset < start + run.text.size()) return {run.bold, run.italic, run.underline};
        start += run.text.size();
    }
    return {};
}

// The match shown before this key, when it still lies within one paragraph of the piece.
std::optional<std::pair<Position, Position>> match_in_piece(const App& app) {
    if (!app.last_match) return {};
    const auto [a, b] = *app.last_match;
    // The paragraph index is checked before its text is fetched, since the piece may have become
    // shorter since the match was found.
    if (a.paragraph != b.paragraph || a.paragraph >= app.doc.paragraphs.size()) return {};
    const std::string text = app.paragraph_text(a.paragraph);
    // An empty or reversed range is refused, while an end exactly at the text's end is allowed.
    // Both ends must fall between characters, because the caller cuts the text by bytes.
    if (a.offset >= b.offset || b.offset > text.size() || !is_char_boundary(text, a.offset) ||
        !is_char_boundary(text, b.offset)) {
        return {};
    }
    return app.last_match;
}

}  // namespace

// Carries the capitals of the matched text over to the replacement: for "dog", a matched "CAT"
// gives "DOG", "Cat" gives "Dog", and "cat" or "cAt" leaves it as typed.
std::string match_case_of(std::string_view matched, std::string_view replacement) {
    std::vector<char32_t> chars;
    for (std::size_t i = 0; i < matched.size();) {
        const Utf8Char c = decode_utf8_at(matched, i);
        chars.push_back(c.code_point);
        i += c.bytes;
    }
    // Two characters are needed to tell full capitals from a capital at the start. A lone "A" goes
    // on to the next test, which holds for an empty rest, and gives "Dog" rather than "DOG".
    if (chars.size() >= 2 && std::all_of(chars.begin(), chars.end(), is_uppercase))
        return to_upper(replacement);
    if (!chars.empty() && is_uppercase(chars.front()) &&
        std::all_of(chars.begin() + 1, chars.end(), is_lowercase) && !replacement.empty()) {
        // The length of the first character in bytes, so that a letter of several bytes is raised
        // whole. The test above has made sure there is one to decode.
        const std::size_t first = decode_utf8_at(replacement, 0).bytes;
        return to_upper(replacement.substr(0, first)) + std::string(replacement.substr(first));
    }
    return std::string(replacement);
}

// Works from from_bytes to the paragraph's end, changing it in place, and returns the number of
// replacements. It records no undo, so replace_all brackets its calls with begin_edit and
// finish_edit.
std::size_t replace_in_paragraph(Paragraph& paragraph, std::string_view needle,
                                 std::string_view replacement, bool words_only,
                                 std::size_t from_bytes) {
    const find_detail::Needle n = find_detail::Needle::of(needle);
    // An empty needle with an empty replacement would never move the search forward, so it is
    // turned away here.
    if (n.lower.empty()) return 0;
    find_detail::FoldedText folded;
    std::size_t count = 0;
    std::string text = paragraph.text();
    folded.fold(text);
    for (std::size_t from = from_bytes;;) {
        const auto found = find_folded(folded, n, words_only, from);
        if (!found) break;
        const auto [start, end] = *found;
        // Style and capitals are both read before the deletion removes the bytes they come from. A
        // match across several styles takes the style of its first byte.
        const TypingStyle style = style_of_byte(paragraph, start);
        const std::string cased = match_case_of(text.substr(start, end - start), replacement);
        paragraph.delete_range(start, end);
        paragraph.insert_text(start, cased, style.bold, style.italic, style.underline);
        ++count;
        // Searching goes on after the inserted text, so a replacement is never replaced.
        from = start + cased.size();
        // Each replacement shifts the offsets after it, so the text is read and folded again.
        // Replacing "a" with "aa" in "aa" gives "aaa" and goes on at 2, then "aaaa" and goes on at
        // 4, for a count of 2.
        text = paragraph.text();
        folded.fold(text);
    }
    return count;
}

// Finds the paragraphs with a match first, then edits the span from the first to the last of them
// as one step. already_done is what was replaced one by one before, and serves only the final
// message.
void App::replace_all(std::string_view replacement, bool words_only, Position start,
                      std::uint64_t already_done) {
    const std::string needle = replace_text;
    std::vector<std::size_t> listed;
    for (std::size_t p = start.paragraph; p < doc.paragraphs.size(); ++p) {
        if (paragraph_has_match(*this, p, needle, words_only, start)) listed.push_back(p);
    }
    // Leaves before begin_edit, so a search without a match starts no edit.
    if (listed.empty()) {
        status = fmt::format("\u201C{}\u201D not found", needle);
        return;
    }
    const std::size_t first = listed.front();
    // The edit covers one unbroken span: matches in paragraphs 2 and 5 give first 2 and touched 4,
    // with 3 and 4 included though they don't change.
    const std::size_t touched = listed.back() - first + 1;
    if (!begin_edit(*this, EditStart{first, touched, UndoKind::Other})) return;

    std::uint64_t count = 0;
    for (std::size_t p = first; p < first + touched; ++p) {
        // Only the starting paragraph begins partway in, which leaves matches before start as the
        // writer decided.
        const std::size_t from = p == start.paragraph ? start.offset : 0;
        count += replace_in_paragraph(doc.paragraphs[p], needle, replacement, words_only, from);
    }

    // The cursor stays where it was, kept within its paragraph, which may now be shorter, and
    // moved back to the start of a character that a longer replacement grew around it.
    const std::size_t p = std::min(cursor.paragraph, doc.paragraphs.size() - 1);
    const std::string text = doc.paragraphs[p].text();
    std::size_t offset = std::min(cursor.offset, text.size());
    while (offset > 0 && !is_char_boundary(text, offset)) --offset;
    // The span keeps its number of paragraphs, as each replacement is made inside a single
    // paragraph.
    finish_edit(*this, touched, Position{p, offset});
    // Three replaced by key and four more here are reported as 7.
    status = fmt::format("Replaced {}  \u00B7  Undo (Ctrl+Z)", already_done + count);
}

// Shows the first match at or after the cursor, so callers must first move the cursor past the one
// just dealt with. The matches are gathered anew each time because a replacement shifts those
// after it.
void App::next_replace_match(bool words_only) {
    const auto* one_by_one = screen.get<Screen::ReplacingOneByOne>();
    // The count comes from the screen, so callers set ReplacingOneByOne before calling; otherwise
    // the closing message would report 0.
    const std::uint64_t done = one_by_one ? one_by_one->done : 0;
    const auto matches = all_matches(replace_text, words_only);
    const auto it = std::find_if(matches.begin(), matches.end(),
                                 [&](const auto& m) { return m.first >= cursor; });
    // The search doesn't wrap round to the start; running out of matches ends the replacing.
    if (it == matches.end()) {
        screen = Screen::Writing{};
        status = fmt::format("Done: replaced {}", done);
        return;
    }
    anchor.reset();
    set_cursor(it->first.paragraph, it->first.offset);
    current_match = *it;
}

DesktopAction App::replace_step(const KeyEvent& key) {
    const auto* one_by_one = screen.get<Screen::ReplacingOneByOne>();
    if (one_by_one == nullptr) return DesktopAction::none();
    // Copied because the overload called next assigns a new screen, which would leave one_by_one
    // pointing at values already gone.
    Screen::ReplacingOneByOne values = *one_by_one;
    return replace_step(key, std::move(values.replacement), values.words_only, values.done);
}

DesktopAction App::replace_step(const KeyEvent& key, std::string replacement, bool words_only,
                                std::uint64_t done) {
    const auto match = match_in_piece(*this);
    // Without a usable match there is nothing for the key to act on, so replacing ends without a
    // message.
    if (!match) {
        screen = Screen::Writing{};
        return DesktopAction::none();
    }
    const auto [start, end] = *match;
    const Key::Tag tag = key.key.tag;
    const char letter = key.key.letter();
    const bool space = tag == Key::Tag::Char && key.key.character == U' ';

    if (letter == 'y' || tag == Key::Tag::Enter) {
        Paragraph& paragraph = doc.paragraphs[start.paragraph];
        // Read before the edit, while the matched bytes are still in the paragraph.
        const TypingStyle style = style_of_byte(paragraph, start.offset);
        const std::string cased = match_case_of(
            paragraph.text().substr(start.offset, end.offset - start.offset), replacement);
        // If the edit is refused, the text and the count stay as they were.
        if (begin_edit(*this, EditStart{start.paragraph, 1, UndoKind::Other})) {
            paragraph.delete_range(start.offset, end.offset);
            paragraph.insert_text(start.offset, cased, style.bold, style.italic, style.underline);
            // The cursor lands after the inserted text so that the next search can't find the
            // replacement itself: a start of 4 and five bytes put it at 9.
            finish_edit(*this, 1, Position{start.paragraph, start.offset + cased.size()});
            ++done;
        }
        screen = Screen::ReplacingOneByOne{std::move(replacement), done, words_only};
        next_replace_match(words_only);
    } else if (letter == 'n' || space) {
        // Steps over the match; from its start the search would offer the same one again.
        set_cursor(end.paragraph, end.offset);
        screen = Screen::ReplacingOneByOne{std::move(replacement), done, words_only};
        next_replace_match(words_only);
    } else if (letter == 'a') {
        screen = Screen::Writing{};
        // Goes on from the match on show, so those skipped earlier stay as they are, and hands
        // over the count so far for the total.
        replace_all(replacement, words_only, start, done);
    } else {
        // Any other key stops here, and what was already replaced stays replaced.
        screen = Screen::Writing{};
        status = fmt::format("Stopped: replaced {}", done);
    }
    return DesktopAction::none();
}

DesktopAction App::replace_card_key(const KeyEvent& key) {
    const auto* card = screen.get<Screen::ReplaceCard>();
    if (card == nullptr) return DesktopAction::none();
    // Copied for the same reason as in replace_step: the next call replaces the screen that card
    // points into.
    Screen::ReplaceCard values = *card;
    return replace_card_key(key, std::move(values.replacement), values.words_only, values.choice);
}

// The first switch turns the key into changes to the local values and a decision; the second
// carries it out. Rows are 0 for all, 1 for one by one and 2 for the whole-words setting.
DesktopAction App::replace_card_key(const KeyEvent& key, std::string replacement, bool words_only,
                                    std::uint8_t choice) {
    enum class Then { Stay, All, OneByOne, Close };
    Then then = Then::Stay;
    const Key::Tag tag = key.key.tag;
    const char letter = key.key.letter();
    switch (tag) {
        case Key::Tag::Tab:
        case Key::Tag::Down:
            // Stops at the last row instead of going round, so Tab on row 2 stays there.
            choice = static_cast<std::uint8_t>(std::min(choice + 1, 2));
            break;
        case Key::Tag::Up:
            choice = static_cast<std::uint8_t>(choice > 0 ? choice - 1 : 0);
            break;
        case Key::Tag::Left:
        case Key::Tag::Right:
            if (choice == 2) words_only = !words_only;
            break;
        case Key::Tag::Enter:
            if (choice == 0) then = Then::All;
            if (choice == 1) then = Then::OneByOne;
            if (choice == 2) words_only = !words_only;
            break;
        // The letters act whichever row is chosen, while space matters only on row 2. Any other
        // character closes the card.
        case Key::Tag::Char:
            if (key.key.character == U' ') {
                if (choice == 2) words_only = !words_only;
            } else if (letter == 'a') {
                then = Then::All;
            } else if (letter == 'o') {
                then = Then::OneByOne;
            } else if (letter == 'w') {
                words_only = !words_only;
            } else {
                then = Then::Close;
            }
            break;
        default:
            then = Then::Close;
            break;
    }

    switch (then) {
        case Then::Stay:
            // The changes so far are only in local values, so the card has to be stored again for
            // them to last.
            screen = Screen::ReplaceCard{std::move(replacement), choice, words_only};
            break;
        case Then::All:
            screen = Screen::Writing{};
            // Starts at the top of the piece, wherever the cursor is.
            replace_all(replacement, words_only, Position{0, 0}, 0);
            break;
        case Then::OneByOne:
            // The order matters: next_replace_match reads the count from the screen and searches
            // from the cursor, so both are set before it runs.
            screen = Screen::ReplacingOneByOne{std::move(replacement), 0, words_only};
            anchor.reset();
            set_cursor(0, 0);
            next_replace_match(words_only);
            break;
        case Then::Close:
            screen = Screen::Writing{};
            status = "Nothing replaced";
            break;
    }
    return DesktopAction::none();
}

}  // namespace qw
