// Stand-in until the kind names and hints are built whole: the names and hints that Enter and
// the chapter commands put in their messages.
#include "qw/edit/kind_names.hpp"

#include "qw/app.hpp"

namespace qw {

std::string_view plain_kind_name(ParagraphKind kind) {
    using K = ParagraphKind;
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

std::string_view screenplay_hint(const App& app) {
    using K = ParagraphKind;
    const Paragraph& paragraph = app.doc.paragraphs[app.cursor.paragraph];
    switch (paragraph.kind) {
        case K::Body:
        case K::Action:
            return paragraph.len() == 0
                       ? "Action: what we see and hear  ·  New scene (↵)  ·  Character (⇥)"
                       : "Action: what we see and hear  ·  More action (↵)  ·  Character (⇥)";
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
            return "Action: what we see and hear  ·  More action (↵)  ·  Character (⇥)";
    }
}

std::string_view article_hint(ParagraphKind kind) {
    using K = ParagraphKind;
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

std::string_view letter_hint(ParagraphKind kind) {
    using K = ParagraphKind;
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

}  // namespace qw
