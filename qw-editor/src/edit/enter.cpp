// Enter: ends a paragraph and starts the next of the kind most likely wanted there; keeps a
// filled-in line, steps over a heading into its text, turns an empty line after text into a
// scene break and a line that reads like a heading, a cue or a closing into that kind.
#include "qw/edit/enter.hpp"

#include <fmt/format.h>

#include "edit/edit_steps.hpp"
#include "qw/app.hpp"
#include "qw/edit/chapters.hpp"
#include "qw/edit/deleting.hpp"
#include "qw/edit/kind_names.hpp"
#include "qw/edit/kind_recognition.hpp"
#include "qw/edit/suggestion.hpp"
#include "qw/edit/title_label.hpp"
#include "qw/ornament.hpp"
#include "qw/storage/text.hpp"
#include "qw/tools/heading_numbers.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

using K = ParagraphKind;
using edit_steps::Change;
using edit_steps::edit;
using edit_steps::insert_at;
using edit_steps::read_only;

// A scene break is not a heading here, so heading_enter tests for it separately before stepping
// into the next paragraph.
bool is_heading(K kind) {
    return kind == K::Part || kind == K::Chapter;
}

// Body is left out, so Enter in the running text of a letter passes letter_enter by and ends in
// general_enter.
bool is_letter_kind(K kind) {
    switch (kind) {
        case K::SenderAddress:
        case K::LetterDate:
        case K::InsideAddress:
        case K::Salutation:
        case K::Closing:
        case K::Signature:
            return true;
        default:
            return false;
    }
}

// press_enter asks this only with the cursor at the end of the line. In the middle of such a line
// general_enter splits it instead, and enter_successor picks the kind of the second half.
bool is_article_kind(K kind) {
    switch (kind) {
        case K::Headline:
        case K::Standfirst:
        case K::Byline:
        case K::Crosshead:
        case K::PullQuote:
            return true;
        default:
            return false;
    }
}

// The kind the line after a recognised one takes.
K recognition_successor(K recognised, K before) {
    // `before` is the kind the line had until it was recognised. A scene heading recognised in an
    // action line, for example, falls to the default and is followed by another action line.
    switch (recognised) {
        case K::Part:
        case K::Chapter:
        case K::SceneBreak:
        case K::Salutation:
            return K::Body;
        case K::Character:
            return K::Dialogue;
        case K::Transition:
            return K::SceneHeading;
        case K::Closing:
            return K::Signature;
        default:
            return before;
    }
}

// How a scene break shows in this piece, for the message that made one.
std::string scene_break_look(const App& app) {
    // No ornament and an empty ornament are different answers: the first is described as "#", the
    // second as a space.
    const auto ornament = scene_break_ornament(app.doc, app.preset());
    if (!ornament) return "#, as manuscripts mark it";
    if (ornament->empty()) return "a space";
    std::string out;
    bool in_white = false;
    for (std::size_t at = 0; at < ornament->size();) {
        const Utf8Char c = decode_utf8_at(*ornament, at);
        const bool white = is_white_space(c.code_point);
        // A run of white space gives one space, put out at its first character, so an ornament
        // spaced as "*   *   *" reads "* * *" in the status line.
        if (white && !in_white) out += ' ';
        if (!white) out.append(ornament->substr(at, c.bytes));
        in_white = white;
        at += c.bytes;
    }
    return out;
}

// Steps 5: Enter at the end of a chapter heading. True when the Enter is over.
bool heading_enter(App& app) {
    // Called with the cursor at the end of a chapter heading. False does not mean failure:
    // press_enter then goes on to recognition and, in the end, to adding a new line.
    const std::size_t i = app.cursor.paragraph;
    const std::string text = app.paragraph_text(i);
    // The text is a copy taken before any label is dropped or added, so the tests further down
    // still see the heading as it was when Enter was pressed. A heading that already holds ": "
    // has its label and doesn't count as a bare number.
    const bool only_number = parse_heading_number(text) && text.find(": ") == std::string::npos;
    if (app.fresh_heading == i || text.ends_with(": ")) {
        drop_title_label(app);
        // In a read-only piece a heading that ended in ": " ends the Enter here, before the cursor
        // can move on into the text.
        if (read_only(app) && text.size() > 1 && text.ends_with(": ")) return true;
    } else if (app.preset().style(K::Chapter).all_small_caps && only_number &&
               app.preset().id != "poetry") {
        add_title_label(app, i);
        return true;
    }
    auto& paragraphs = app.doc.paragraphs;
    // The cursor is compared again because the label helpers above work on the app and may have
    // moved it. With text below, Enter adds nothing and goes to its start; before another heading,
    // a scene break or the end of the piece it returns false, so that a line is added.
    if (i + 1 < paragraphs.size() && app.cursor.paragraph == i &&
        !is_heading(paragraphs[i + 1].kind) && paragraphs[i + 1].kind != K::SceneBreak) {
        app.set_cursor(i + 1, 0);
        return true;
    }
    return false;
}

// Step 7: the line at the cursor was recognised as kind `r`.
void recognised_enter(App& app, K r) {
    // Handles a line for which recognise_kind gave `r`: it makes the new line, changes the kind,
    // then sets the status. The kind `k` is read before the edits because the recognition
    // overwrites it.
    const Preset& preset = app.preset();
    const std::size_t i = app.cursor.paragraph;
    const K k = app.doc.paragraphs[i].kind;
    const K s = recognition_successor(r, k);
    const std::size_t n = app.doc.paragraphs.size();

    // A letter that already has its signature line gets no second one. The closing changes its
    // kind in a single edit and the cursor goes to the end of the name already there.
    if (r == K::Closing && i + 1 < n && app.doc.paragraphs[i + 1].kind == K::Signature) {
        edit(
            app, i, 1,
            [&](std::vector<Paragraph>& paragraphs) {
                paragraphs[i].kind = K::Closing;
                return Change{1, {i + 1, paragraphs[i + 1].len()}};
            },
            fmt::format("{} recognised  ·  Undo (Ctrl+Z)  ·  {}", "Closing",
                        letter_hint(K::Signature)));
        return;
    }
    // The new line first, then the recognition as a step of its own, so that Ctrl+Z takes
    // back only the recognition.
    const bool added = edit(app, i, 1, [&](std::vector<Paragraph>& paragraphs) {
        // The new line first takes the old kind, so undoing the second edit leaves the typed line
        // and the line below it as if nothing had been recognised.
        insert_at(paragraphs, i + 1, Paragraph::make(k, ""));
        return Change{2, {i + 1, 0}};
    });
    // Without the new line the second edit would reach for a paragraph i + 1 that may not exist.
    if (!added) return;
    // Two paragraphs are recorded and two stand there afterwards, since this step changes the
    // kinds of both the recognised line and the new one.
    const bool changed = edit(app, i, 2, [&](std::vector<Paragraph>& paragraphs) {
        if (r == K::SceneBreak) {
            // The marks typed for the break are dropped with the old paragraph; scene_break_look
            // tells the writer what is printed in their place. Other recognised lines keep their
            // words.
            paragraphs[i] = Paragraph::make(K::SceneBreak, "");
        } else {
            paragraphs[i].kind = r;
        }
        paragraphs[i + 1].kind = s;
        return Change{2, {i + 1, 0}};
    });
    if (!changed) return;

    if (r == K::Character) {
        // Without a speaker to return to, the ordinary messages below apply.
        if (const auto speaker = resume_speaker(app, i, i + 1)) {
            app.status = fmt::format(
                "Character recognised  ·  The lines after go back to {}  ·  Undo (Ctrl+Z)",
                *speaker);
            return;
        }
    }
    // The order decides the message: a scene break recognised in a screenplay or a letter gets the
    // hint of that form, not the words about how the break is printed.
    if (preset.screenplay) {
        app.status = fmt::format("{} recognised  ·  Undo (Ctrl+Z)  ·  {}", plain_kind_name(r),
                                 screenplay_hint(app));
    } else if (preset.letter) {
        app.status = fmt::format("{} recognised  ·  Undo (Ctrl+Z)  ·  {}", plain_kind_name(r),
                                 letter_hint(s));
    } else if (r == K::SceneBreak) {
        app.status = fmt::format("Made that a scene break, printed as {}  ·  Undo (Ctrl+Z)",
                                 scene_break_look(app));
    } else {
        app.status =
            fmt::format("Made that a {}  ·  Undo (Ctrl+Z)", ascii_lower(plain_kind_name(r)));
    }
}

// Step 10: at the end of a headline, standfirst, byline, crosshead or pull quote.
void article_enter(App& app) {
    const std::size_t i = app.cursor.paragraph;
    auto& paragraphs = app.doc.paragraphs;
    const K k = paragraphs[i].kind;
    // The chain runs headline, standfirst, byline, body. It differs from enter_successor, which
    // keeps a headline or standfirst as it is when the line is split in the middle.
    const K next = k == K::Headline ? K::Standfirst : k == K::Standfirst ? K::Byline : K::Body;
    const bool has_next = i + 1 < paragraphs.size();
    const std::string hint(article_hint(next));
    if (k == K::Crosshead) {
        // The mark is taken out as it is read, so it serves one Enter at the end of a crosshead,
        // whether or not it names this one. An empty mark is not equal to any index.
        const auto before_text = std::exchange(app.crosshead_before_text, std::nullopt);
        if (before_text == i && has_next && paragraphs[i + 1].kind == K::Body &&
            paragraphs[i + 1].len() > 0) {
            app.set_cursor(i + 1, 0);
            app.status = hint;
            return;
        }
    }
    // A line of the right kind already below is used instead of adding another: a byline even when
    // filled, the others only when empty. A headline above a filled standfirst therefore gets a
    // new empty standfirst between the two.
    if (has_next && paragraphs[i + 1].kind == next &&
        (next == K::Byline || paragraphs[i + 1].len() == 0)) {
        app.set_cursor(i + 1, paragraphs[i + 1].len());
        app.status = hint;
        return;
    }
    edit(
        app, i, 1,
        [&](std::vector<Paragraph>& ps) {
            insert_at(ps, i + 1, Paragraph::make(next, ""));
            return Change{2, {i + 1, 0}};
        },
        hint);
}

// Step 11: Enter in ordinary writing.
void general_enter(App& app) {
    const Preset& preset = app.preset();
    const bool poem = preset.id == "poetry";
    auto& paragraphs = app.doc.paragraphs;
    // These are copies, so `i` and `o` still name the old place after an edit has moved the
    // cursor.
    const auto [i, o] = app.cursor;
    const K k = paragraphs[i].kind;
    const std::size_t length = paragraphs[i].len();

    // enter_successor repeats these two kinds line after line, so Enter on an empty one is the way
    // out: it turns into body text and no line is added.
    if (length == 0 && (k == K::Epigraph || k == K::BlockQuote)) {
        edit(
            app, i, 1,
            [&](std::vector<Paragraph>& ps) {
                ps[i].kind = K::Body;
                return Change{1, {i, 0}};
            },
            "Back to the text");
        return;
    }
    // The empty line must follow a filled body paragraph, so a second empty line or one under a
    // heading doesn't become a break. Poems and letters are left out and get a plain empty line.
    if (length == 0 && k == K::Body && i > 0 && paragraphs[i - 1].kind == K::Body &&
        paragraphs[i - 1].len() > 0 && !poem && !preset.letter) {
        insert_scene_break(app);
        // In a read-only piece the status stays as insert_scene_break left it, not overwritten
        // with news of a break.
        if (read_only(app)) return;
        app.status = fmt::format("{}  ·  Just an empty line (Ctrl+Z)",
                                 preset.article ? "Section break" : "Scene break");
        return;
    }
    // At the start of a filled line an empty paragraph goes in above and the text keeps its kind.
    // Splitting at 0 would put the whole text into the second half, where a chapter heading would
    // become body text.
    if (o == 0 && length > 0) {
        edit(app, i, 1, [&](std::vector<Paragraph>& ps) {
            insert_at(ps, i, Paragraph{});
            return Change{2, {i + 1, 0}};
        });
        return;
    }
    const bool split = edit(app, i, 1, [&](std::vector<Paragraph>& ps) {
        // `o` is past the start here unless the line is empty. "one two" split at 3 gives "one"
        // and " two"; the space moves over, leaving "one " and "two". Split at 4, the space is
        // already on the left and nothing moves.
        Paragraph rest = ps[i].split_at(o, enter_successor(k));
        // The space between the two parts stays at the end of the first, once.
        const std::string text = rest.text();
        const std::size_t spaces = text.find_first_not_of(' ');
        // A rest that is empty or nothing but spaces has no other character to find, so its whole
        // length counts as leading.
        const std::size_t leading = spaces == std::string::npos ? text.size() : spaces;
        if (leading > 0) {
            rest.delete_range(0, leading);
            if (!ps[i].text().ends_with(' ')) {
                // The style is read after the deletion, so the space put back takes the look of
                // what is left in the second half, or the plain one if no run is left.
                const Run style = rest.runs.empty() ? Run{} : rest.runs.front();
                ps[i].insert_text(ps[i].len(), " ", style.bold, style.italic, style.underline);
            }
        }
        insert_at(ps, i + 1, std::move(rest));
        return Change{2, {i + 1, 0}};
    });
    // A filled line with the cursor at 0 has returned above, so an empty paragraph `i` means Enter
    // was pressed on an empty line. The tour counts it when a filled line of verse, body or
    // epigraph stands before.
    if (split && poem && paragraphs[i].len() == 0 && i > 0) {
        const Paragraph& before = paragraphs[i - 1];
        if (before.len() > 0 &&
            (before.kind == K::Body || before.kind == K::Epigraph || is_verse_kind(before.kind))) {
            app.tick_tour_item("StanzaGap");
        }
    }
}

}  // namespace

// The kind of the second half when general_enter splits a line. A pull quote split in the middle
// stays a pull quote on both sides, while the tail of a byline, crosshead or chapter heading
// becomes body text.
ParagraphKind enter_successor(ParagraphKind kind) {
    switch (kind) {
        case K::Epigraph:
        case K::BlockQuote:
        case K::Headline:
        case K::Standfirst:
        case K::PullQuote:
        case K::VerseCentred:
        case K::VerseRight:
        case K::VerseIndented:
        case K::ProsePoem:
            return kind;
        default:
            return K::Body;
    }
}

// Runs the steps in a fixed order: the selection, a suggestion, the chapter heading, recognition,
// then the handler for the form. A step either ends the Enter or leaves the cursor where the next
// one reads it, so moving a step changes which one gets a line.
void press_enter(App& app) {
    const Preset& preset = app.preset();
    const bool poem = preset.id == "poetry";
    auto& paragraphs = app.doc.paragraphs;
    // This and `at_end` look the cursor up at each call, because the steps in between can delete
    // text, accept a suggestion or move the cursor.
    const auto kind = [&] { return paragraphs[app.cursor.paragraph].kind; };
    const auto at_end = [&] { return app.cursor.offset == paragraphs[app.cursor.paragraph].len(); };

    // A line the editor filled in and left selected is kept: Enter goes on from its end.
    if (app.anchor && app.anchor->paragraph == app.cursor.paragraph) {
        const std::size_t p = app.cursor.paragraph;
        const std::size_t length = paragraphs[p].len();
        const std::size_t from = std::min(app.anchor->offset, app.cursor.offset);
        const std::size_t to = std::max(app.anchor->offset, app.cursor.offset);
        const K k = kind();
        // The selection must cover the whole line, made in either direction. Dropping the anchor
        // turns it into a plain cursor at the end; otherwise the next step would delete the
        // filled-in words.
        if (from == 0 && to == length && length > 0 &&
            (is_heading(k) || (k == K::LetterDate && poem) || (k == K::Closing && preset.letter))) {
            app.anchor.reset();
            app.set_cursor(p, to);
        }
    }
    if (app.selection_range() && !app.delete_selected_text(false) && read_only(app)) return;
    // A character line is not covered here: screenplay_enter accepts its suggestion itself.
    if (preset.screenplay && (kind() == K::Body || kind() == K::Action)) {
        if (accept_suggestion(app) && read_only(app)) return;
    }
    // Counted before heading_enter, which can end the Enter.
    if (poem && kind() == K::Chapter && at_end() &&
        !trim_white_space(app.paragraph_text(app.cursor.paragraph)).empty()) {
        app.tick_tour_item("TitleEnter");
    }
    if (kind() == K::Chapter && at_end() && heading_enter(app)) return;

    if (preset.letter && at_end()) {
        const std::size_t i = app.cursor.paragraph;
        // A line that already is a salutation or closing counts for the tour too, through the
        // fallback to its present kind. "Dear" with no name after it doesn't.
        const K r = recognise_kind(app, i).value_or(kind());
        if (r == K::Salutation && trim_white_space(app.paragraph_text(i)) != "Dear") {
            app.tick_tour_item("DearEnter");
        }
        if (r == K::Closing) app.tick_tour_item("LetterClosing");
    }
    if (at_end()) {
        // Recognition goes before the handlers below, so a line that reads like another kind is
        // not continued as the kind it still has.
        if (const auto r = recognise_kind(app, app.cursor.paragraph)) {
            recognised_enter(app, *r);
            return;
        }
    }
    if (preset.screenplay) {
        screenplay_enter(app);
        return;
    }
    // A letter line of one of these kinds goes to letter_enter wherever the cursor is, while an
    // article line needs the cursor at its end.
    if (preset.letter && is_letter_kind(kind())) {
        letter_enter(app);
        return;
    }
    if (at_end() && is_article_kind(kind())) {
        article_enter(app);
        return;
    }
    general_enter(app);
}

}  // namespace qw
