// Names of kinds and the hints of Tab, Shift+Tab and Enter.
#include "qw/edit/kind_names.hpp"

#include "qw/app.hpp"
#include "qw/commands/submenus.hpp"
#include "qw/preset.hpp"

namespace qw {

namespace {

using K = ParagraphKind;

// The two hints differ in what Enter does: on an empty action line it starts a new scene, and
// after text it adds more action.
constexpr std::string_view action_hint_empty =
    "Action: what we see and hear  ·  New scene (↵)  ·  Character (⇥)";
constexpr std::string_view action_hint =
    "Action: what we see and hear  ·  More action (↵)  ·  Character (⇥)";

bool is_poetry(const Preset& preset) {
    return preset.id == "poetry";
}

}  // namespace

// Kinds whose name depends on the preset are settled in the switch, and the rest fall through to
// plain_kind_name. The fallback call with Body cannot recurse further, as that case returns on
// every path. The views point to string literals, so they stay valid.
std::string_view kind_display_name(const Preset& preset, ParagraphKind kind) {
    switch (kind) {
        case K::Body:
            if (preset.screenplay) return "Action";
            if (is_poetry(preset)) return "Verse";
            return "Text";
        case K::Part:
            return is_poetry(preset) ? "Section title" : "Part heading";
        case K::Chapter:
            if (preset.screenplay) return "Act heading";
            if (preset.id == "journal") return "Entry heading";
            if (is_poetry(preset)) return "Poem title";
            return "Chapter heading";
        // The date reads the same under every preset here, and differs from the "Date" that
        // plain_kind_name gives.
        case K::LetterDate:
            return "The date";
        default:
            break;
    }
    const std::string_view plain = plain_kind_name(kind);
    // A byte that names no kind reads as an ordinary paragraph.
    return plain.empty() ? kind_display_name(preset, K::Body) : plain;
}

std::string_view kind_display_name(const App& app, ParagraphKind kind) {
    return kind_display_name(app.preset(), kind);
}

// Names that need no preset. Body gives an empty string because its name depends on the piece, and
// kind_display_name relies on that to choose one. The switch has no default, so a compiler that
// warns about unhandled enumerators can point out a newly added kind; a value outside the
// enumeration reaches the final return.
std::string_view plain_kind_name(ParagraphKind kind) {
    switch (kind) {
        case K::Body:
            return "";
        case K::Part:
            return "Part heading";
        case K::Chapter:
            return "Chapter heading";
        case K::SceneBreak:
            return "Scene break";
        case K::Epigraph:
            return "Epigraph";
        case K::BlockQuote:
            return "Block quote";
        case K::SceneHeading:
            return "Scene heading";
        case K::Action:
            return "Action";
        case K::Character:
            return "Character";
        case K::Parenthetical:
            return "Parenthetical";
        case K::Dialogue:
            return "Dialogue";
        case K::Transition:
            return "Transition";
        case K::SenderAddress:
            return "Your address";
        case K::LetterDate:
            return "Date";
        case K::InsideAddress:
            return "Their address";
        case K::Salutation:
            return "Salutation";
        case K::Closing:
            return "Closing";
        case K::Signature:
            return "Your name";
        case K::Headline:
            return "Headline";
        case K::Standfirst:
            return "Standfirst";
        case K::Byline:
            return "Byline";
        case K::Crosshead:
            return "Crosshead";
        case K::PullQuote:
            return "Pull quote";
        case K::VerseCentred:
            return "Verse, centred";
        case K::VerseRight:
            return "Verse, to the right";
        case K::VerseIndented:
            return "Verse, indented";
        case K::ProsePoem:
            return "Prose poem";
        case K::Dedication:
            return "Dedication";
    }
    return "";
}

// Repeats the Body case of kind_display_name as an owned string, so a change to one of these names
// has to be made in both places.
std::string body_kind_name(const Preset& preset) {
    if (preset.screenplay) return "Action";
    if (is_poetry(preset)) return "Verse";
    return "Text";
}

// The Tab steps named in these texts follow the order of the list in screenplay_cycle: Action to
// Character, Dialogue to Parenthetical, Transition to Scene heading, and Scene heading round to
// Action. Reordering that list makes the hints wrong. `empty` matters only for action, and an act
// heading gets the general action hint.
std::string_view screenplay_kind_hint(ParagraphKind kind, bool empty) {
    switch (kind) {
        case K::Body:
        case K::Action:
            return empty ? action_hint_empty : action_hint;
        case K::SceneHeading:
            return "Scene heading: INT. or EXT., the place, - DAY or - NIGHT  ·  Action (↵ or ⇥)";
        case K::Character:
            return "Character: who speaks  ·  Their dialogue (↵ or ⇥)";
        case K::Parenthetical:
            return "Parenthetical: how it's said, briefly  ·  Dialogue (↵)  ·  Transition (⇥)";
        case K::Dialogue:
            return "Dialogue: what they say  ·  Action (↵)  ·  Parenthetical (⇥)";
        case K::Transition:
            return "Transition: CUT TO:, DISSOLVE TO:  ·  The next scene (↵)  ·  Scene heading (⇥)";
        default:
            return action_hint;
    }
}

std::string_view screenplay_hint(const App& app) {
    // The cursor must be on an existing paragraph, as the index is not checked. Emptiness goes by
    // length, so a line holding only spaces counts as having text.
    const Paragraph& paragraph = app.doc.paragraphs[app.cursor.paragraph];
    return screenplay_kind_hint(paragraph.kind, paragraph.len() == 0);
}

// Unlike the screenplay hints, most of these leave Tab out, since an article's cycle depends on
// the paragraph above and on its length. The default covers the running text as well as kinds that
// have no hint of their own.
std::string_view article_hint(ParagraphKind kind) {
    switch (kind) {
        case K::BlockQuote:
            return "Block quote: a longer quotation, set in; an empty line ends it  ·  Next line "
                   "(↵)";
        case K::Headline:
            return "Headline: the piece in a few words  ·  Standfirst (↵)";
        case K::Standfirst:
            return "Standfirst: a sentence or two that draws the reader in  ·  Byline (↵)";
        case K::Byline:
            return "Byline: your name  ·  Begin the piece (↵)";
        case K::Crosshead:
            return "Crosshead: a few words to head the next part  ·  Carry on (↵)";
        case K::PullQuote:
            return "Pull quote: a line from the piece, set large  ·  Carry on (↵)";
        default:
            return "The piece itself  ·  Crosshead (Ctrl+Enter)  ·  Change this paragraph (⇥)";
    }
}

// The default serves the body of the letter, both before the signature and after it, since text in
// either place has no letter kind.
std::string_view letter_hint(ParagraphKind kind) {
    switch (kind) {
        case K::SenderAddress:
            return "Your address: a line at a time  ·  The date (empty line)";
        case K::LetterDate:
            return "The date (today's, ready)  ·  Dear… (↵)";
        case K::InsideAddress:
            return "Their address, a line at a time, or leave it out. A blank line moves on to "
                   "Dear…";
        case K::Salutation:
            return "Dear…  ·  Begin the letter (↵)";
        case K::Closing:
            return "Yours sincerely (to a named person), Yours faithfully (Dear Sir or Madam)…";
        case K::Signature:
            return "Your name, as you'll sign it. Your signature goes above it on the page";
        default:
            return "The letter";
    }
}

// Has the same cases as letter_hint, so a new letter kind needs an entry in both; otherwise it is
// described here as the letter's text.
std::string_view letter_only_message(ParagraphKind kind) {
    switch (kind) {
        case K::SenderAddress:
            return "Only your address goes here";
        case K::LetterDate:
            return "Only the date goes here";
        case K::InsideAddress:
            return "Only their address goes here";
        case K::Salutation:
            return "Only Dear… goes here";
        case K::Closing:
            return "Only the closing goes here";
        case K::Signature:
            return "Only your name goes here";
        default:
            return "Only the letter's text goes here";
    }
}

Menu style_help_entries(const App& app) {
    const Preset& preset = app.preset();
    // Poetry has a menu of its own and returns before the shared one is built, so none of the
    // changes below touch it.
    if (is_poetry(preset)) return poetry_style_entries();
    Menu menu =
        submenu_entries(Submenu::Styles, preset.screenplay, preset.letter, preset.article, false);
    // Every preset but the journal gets the shared menu as it is. The journal keeps the same
    // entries in the same order and only has words replaced.
    if (preset.id != "journal") return menu;
    const auto style = [](ParagraphKind kind) {
        return Command::with_kind(Command::Tag::Style, kind);
    };
    for (MenuEntry& entry : menu.entries) {
        // Entries are matched by their command and not by their label, so rewording the shared
        // menu does not break the match. Entries with other commands are left as they were.
        if (entry.command.eq(style(K::Chapter))) {
            // The label comes from kind_display_name, so the menu says "Entry heading" just as
            // other users of that name do. Part and Body below keep their labels and change only
            // the help text.
            entry.label = std::string(kind_display_name(preset, K::Chapter));
            entry.help =
                "Starts an entry here, headed by its date or whatever you write as its heading.";
        } else if (entry.command.eq(style(K::Part))) {
            entry.help =
                "A heading for a group of entries (a season, a journey…), on a page of its own.";
        } else if (entry.command.eq(style(K::Body))) {
            entry.help = "An ordinary paragraph of the entry.";
        }
    }
    return menu;
}

}  // namespace qw
