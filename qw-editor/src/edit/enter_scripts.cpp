// Enter in a screenplay and in a letter: each walks its fixed sequence of kinds, so that every
// line comes out as the right kind and the status line says what the new one is for.
#include <optional>
#include <string>
#include <string_view>

#include "edit/edit_steps.hpp"
#include "qw/app.hpp"
#include "qw/edit/chapters.hpp"
#include "qw/edit/enter.hpp"
#include "qw/edit/kind_names.hpp"
#include "qw/edit/suggestion.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

using K = ParagraphKind;
using edit_steps::Change;
using edit_steps::edit;
using edit_steps::insert_at;
using edit_steps::read_only;

// Shown both when an empty address line turns into the salutation and when Enter steps from the
// date to one already there.
constexpr std::string_view dear_hint = "Dear…  ·  Begin the letter (↵)";

// The kind of the line after, with the tour item this Enter counts for. Without an item
// screenplay_enter ticks nothing.
struct ScreenplayStep {
    K next;
    std::optional<std::string_view> tour_item;
};

ScreenplayStep screenplay_successor(K kind, std::string_view text) {
    switch (kind) {
        case K::Body:
        case K::Action:
            return {K::Action, "ActionEnter"};
        case K::SceneHeading:
            return {K::Action, "SceneEnter"};
        case K::Character:
            return {K::Dialogue, "CueEnter"};
        case K::Parenthetical:
            return {K::Dialogue, std::nullopt};
        case K::Dialogue:
            return {K::Action, "DialogueEnter"};
        case K::Transition: {
            // Trimmed so that spaces after the colon don't matter: "CUT TO: " leads to a scene
            // heading, "FADE OUT." to action.
            const std::string_view trimmed = trim_white_space(text);
            return {trimmed.ends_with(':') ? K::SceneHeading : K::Action, std::nullopt};
        }
        // Other kinds repeat themselves on the next line.
        default:
            return {kind, std::nullopt};
    }
}

K letter_successor(const App& app, std::size_t i) {
    const auto& paragraphs = app.doc.paragraphs;
    switch (paragraphs[i].kind) {
        case K::LetterDate:
            // Above an address the new line joins that address. Otherwise the salutation comes
            // next, which letter_enter fills in when the cursor was at the end of the date.
            return i + 1 < paragraphs.size() && paragraphs[i + 1].kind == K::InsideAddress
                       ? K::InsideAddress
                       : K::Salutation;
        case K::Salutation:
            return K::Body;
        case K::Closing:
            return K::Signature;
        default:
            // Address and signature lines repeat, since they can run over several lines; an empty
            // one ends the run in letter_enter.
            return paragraphs[i].kind;
    }
}

}  // namespace

// Accepts a suggestion on a character line, then either changes an empty line in place or splits a
// filled one. A refused edit leaves the status as the refusal set it.
void screenplay_enter(App& app) {
    if (app.doc.paragraphs[app.cursor.paragraph].kind == K::Character) {
        if (accept_suggestion(app) && read_only(app)) return;
    }
    // Read after the suggestion, which can change both the line and the cursor.
    const auto [i, o] = app.cursor;
    const K k = app.doc.paragraphs[i].kind;
    const std::string text = app.paragraph_text(i);
    // "()" is what Tab leaves for a parenthetical still to be written.
    const bool empty = text.empty() || (k == K::Parenthetical && trim_white_space(text) == "()");

    if (empty) {
        switch (k) {
            case K::Character:
            case K::Parenthetical:
            case K::Dialogue:
            case K::Transition:
                edit(app, i, 1, [&](std::vector<Paragraph>& ps) {
                    // A fresh paragraph, not just a new kind, so the "()" of an unwritten
                    // parenthetical goes too.
                    ps[i] = Paragraph::make(K::Action, "");
                    return Change{1, {i, 0}};
                });
                return;
            case K::Body:
            case K::Action:
                // Counted for body and action alone; an empty scene heading enters below this line
                // and shares the edit.
                app.tick_tour_item("NextScene");
                [[fallthrough]];
            case K::SceneHeading:
                if (edit(app, i, 1, [&](std::vector<Paragraph>& ps) {
                        // Empty action and scene heading turn into each other, so repeated Enters
                        // on an empty line go back and forth between the two without adding lines.
                        ps[i].kind = k == K::SceneHeading ? K::Action : K::SceneHeading;
                        return Change{1, {i, 0}};
                    })) {
                    app.status = std::string(screenplay_hint(app));
                }
                return;
            // An empty line of another kind is split below like a filled one.
            default:
                break;
        }
    }

    const ScreenplayStep step = screenplay_successor(k, text);
    if (step.tour_item) app.tick_tour_item(*step.tour_item);
    // The closing parenthesis stays on its line.
    const std::size_t at = k == K::Parenthetical && text.ends_with(')') ? text.size() : o;
    // With the cursor at 3 in "(softly)" the split still falls at 8, so the dialogue line starts
    // empty. The split is finished before the insertion, which may move the paragraphs in memory.
    if (edit(app, i, 1, [&](std::vector<Paragraph>& ps) {
            insert_at(ps, i + 1, ps[i].split_at(at, step.next));
            return Change{2, {i + 1, 0}};
        })) {
        app.status = std::string(screenplay_hint(app));
    }
}

// An empty line is turned into the next part of the letter, a part already waiting below is
// stepped into, and otherwise the line is split into letter_successor's kind. The order matters,
// as the last step would add a second signature or salutation.
void letter_enter(App& app) {
    auto& paragraphs = app.doc.paragraphs;
    const auto [i, o] = app.cursor;
    const K k = paragraphs[i].kind;
    const std::size_t length = paragraphs[i].len();
    const bool at_end = o == length;
    const bool has_next = i + 1 < paragraphs.size();
    const std::string signature_hint(letter_hint(K::Signature));

    // An empty line ends the sender's address: it becomes the date itself, filled in with today's,
    // and the cursor goes behind it.
    if (length == 0 && k == K::SenderAddress) {
        app.tick_tour_item("AddressEnter");
        const std::string date = todays_date_text();
        edit(
            app, i, 1,
            [&](std::vector<Paragraph>& ps) {
                ps[i] = Paragraph::make(K::LetterDate, date);
                return Change{1, {i, date.size()}};
            },
            std::string(letter_hint(K::LetterDate)));
        return;
    }
    if (length == 0 && k == K::InsideAddress) {
        edit(
            app, i, 1,
            [&](std::vector<Paragraph>& ps) {
                ps[i] = Paragraph::make(K::Salutation, "Dear ");
                // 5 is the length of "Dear ", so the name can be typed at once.
                return Change{1, {i, 5}};
            },
            std::string(dear_hint));
        return;
    }
    if (length == 0 && k == K::Signature) {
        // An empty line after a name ends the signature and becomes body text. With no signature
        // line above, the name is still to be written, so the line stays and the hint is shown
        // again.
        if (i > 0 && paragraphs[i - 1].kind == K::Signature) {
            edit(
                app, i, 1,
                [&](std::vector<Paragraph>& ps) {
                    ps[i] = Paragraph::make(K::Body, "");
                    return Change{1, {i, 0}};
                },
                "The letter");
        } else {
            app.status = signature_hint;
        }
        return;
    }
    if (k == K::Closing && at_end && has_next && paragraphs[i + 1].kind == K::Signature) {
        app.set_cursor(i + 1, paragraphs[i + 1].len());
        app.status = signature_hint;
        return;
    }
    // Covers a salutation directly below. With an inside address there, the code goes on and adds
    // another address line between.
    if (k == K::LetterDate && at_end && has_next && paragraphs[i + 1].kind == K::Salutation) {
        app.set_cursor(i + 1, paragraphs[i + 1].len());
        app.status = std::string(dear_hint);
        return;
    }
    const K next = letter_successor(app, i);
    // "Dear " is filled in only when nothing follows the cursor. Enter in the middle of the date
    // carries the rest of its text into the salutation, with the cursor at its start.
    const bool dear = k == K::LetterDate && at_end && next == K::Salutation;
    edit(
        app, i, 1,
        [&](std::vector<Paragraph>& ps) {
            // The split comes first either way, since it also cuts the first half at the cursor.
            // At the end of the date the half it returns has no text, so replacing it loses
            // nothing.
            Paragraph rest = ps[i].split_at(o, next);
            if (dear) rest = Paragraph::make(K::Salutation, "Dear ");
            insert_at(ps, i + 1, std::move(rest));
            return Change{2, {i + 1, dear ? std::size_t{5} : std::size_t{0}}};
        },
        std::string(letter_hint(next)));
}

}  // namespace qw
