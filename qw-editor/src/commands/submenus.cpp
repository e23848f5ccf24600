// The rows of the Styles, Print and export, Settings and Start something new submenus, with
// their keys and help lines, worded for the kind of piece.
#include "qw/commands/submenus.hpp"

#include <algorithm>
#include <initializer_list>

#include "qw/commands/settings_rows.hpp"

namespace qw {

namespace {

using K = ParagraphKind;
using T = Command::Tag;

// The tables below fill this by position, so changing the order of the fields means changing every
// table. The pointers refer to string literals, which last as long as the program. The keys are
// only text handed to the menu entry; nothing here binds them.
struct StyleRow {
    const char* label;
    const char* keys;
    K kind;
    const char* help;
};

// Rows appear in the order of the table, but each command carries its paragraph kind and not its
// position. A table can therefore be reordered without changing what its rows do.
Menu style_menu(const char* title, std::initializer_list<StyleRow> rows) {
    Menu menu;
    menu.title = title;
    for (const StyleRow& row : rows)
        menu.entries.push_back(
            MenuEntry(row.label, row.keys, Command::with_kind(T::Style, row.kind))
                .with_help(row.help));
    return menu;
}

// Several kinds here are shared with other pieces: Body is also the prose "Text" and the poem's
// "Verse", and BlockQuote is in the prose menu too. Only the labels and help lines belong to
// articles.
Menu article_styles() {
    return style_menu(
        "Part of the article — ⇥ and Shift+⇥ step through these",
        {
            {"Text", "", K::Body, "The piece itself."},
            {"Crosshead", "Ctrl+Enter", K::Crosshead,
             "A few words in bold to head the next part, as a long piece has every few hundred "
             "words."},
            {"Pull quote", "", K::PullQuote,
             "A line from the piece, set large in italics to catch the eye of someone turning the "
             "page. It isn't counted in the length."},
            {"Block quote", "", K::BlockQuote,
             "A longer quotation set in from both sides: a letter, a report, a passage from a "
             "book."},
            {"Headline", "", K::Headline, "The piece in a few words, set large at the top."},
            {"Standfirst", "", K::Standfirst,
             "The sentence or two beneath the headline that draws the reader in, in italics."},
            {"Byline", "", K::Byline, "Your name, in small capitals, above the piece."},
        });
}

// The rows follow a letter from top to bottom. LetterDate is used again for the date at the foot
// of a poem, so a change to that kind reaches both.
Menu letter_styles() {
    return style_menu(
        "Part of the letter — ⇥ and Shift+⇥ step through those that fit where you are",
        {
            {"Your address", "", K::SenderAddress,
             "Your address, set as a block towards the right, a line per Enter. A blank line "
             "moves on to the date."},
            {"Date", "", K::LetterDate, "The date, beneath your address."},
            {"Their address", "", K::InsideAddress,
             "Their name and address on the left, under the date, for a business letter. Not "
             "one of the steps (↵ goes from the date to Dear…, and ⇥ passes it by): choose it "
             "here if you want it."},
            {"Salutation", "", K::Salutation, "Dear…, on its own line."},
            {"Closing", "", K::Closing,
             "Yours sincerely when you've named them, Yours faithfully after Dear Sir or Madam; "
             "with love, best wishes… for friends."},
            {"Your name", "", K::Signature,
             "Your name beneath the closing, with room left above it to sign by hand."},
        });
}

// "Act heading" is the Chapter kind under another name, the same one behind the prose "Chapter
// heading" and the "Poem title". Code that handles Chapter therefore has to suit all three.
Menu screenplay_styles() {
    return style_menu(
        "Element — ⇥ and Shift+⇥ step through these as you write",
        {
            {"Scene heading", "Ctrl+Enter", K::SceneHeading,
             "Where and when: INT. or EXT., the place, - DAY or - NIGHT. Typing INT. or EXT. "
             "makes one by itself."},
            {"Action", "", K::Action, "What we see and hear, in the present tense."},
            {"Character", "", K::Character,
             "The name of whoever speaks next, shown in capitals. A line typed in capitals "
             "becomes one by itself."},
            {"Parenthetical", "", K::Parenthetical,
             "A brief direction for how a line is said, (quietly), under the name. Type ( on an "
             "empty dialogue line."},
            {"Dialogue", "", K::Dialogue, "What the character says."},
            {"Transition", "", K::Transition,
             "CUT TO:, DISSOLVE TO: and the like, at the right. A line ending TO: becomes one by "
             "itself."},
            {"Act heading", "", K::Chapter,
             "Starts a new act (or episode part) on a fresh page, e.g. ACT TWO."},
        });
}

// The scene break can't be part of the table because it is a plain command with no paragraph kind,
// and StyleRow requires one. It is added once the menu has been built.
Menu prose_styles() {
    Menu menu = style_menu(
        "Paragraph style — ⇥ and Shift+⇥ step through these as you write",
        {
            {"Text", "", K::Body, "An ordinary paragraph of your story."},
            {"Chapter heading", "Ctrl+Enter", K::Chapter,
             "Turns this line into a chapter heading, starting on a new page. Typing “Chapter "
             "Five” and Enter makes one by itself."},
            {"Part heading", "", K::Part,
             "A heading for a group of chapters (Part One, Book Two…), on a page of its own."},
            {"Epigraph", "", K::Epigraph,
             "A short quotation at the very start of a book or chapter, often a line of poetry "
             "that sets the mood. Set in italics, indented."},
            {"Block quote", "", K::BlockQuote,
             "A longer quotation inside the story (a letter, a sign, a poem a character reads), "
             "set indented from both margins."},
        });
    // Place 3 puts the scene break after Text, Chapter heading and Part heading, just before
    // Epigraph. The number is counted from the table above, so rows added or removed ahead of it
    // move the scene break. The insertion can reallocate the entries, so this iterator mustn't be
    // used again after it.
    const auto at = menu.entries.begin() + 3;
    menu.entries.insert(
        at, MenuEntry("Scene break", "↵ ↵", Command::plain(T::SceneBreak))
                .with_help("A jump in time or place within a chapter: press Enter on an empty "
                           "line after a paragraph (that is, Enter twice at the end of one), or "
                           "choose this. Shown as * * * while you write; printed as an ornament "
                           "in books and # in manuscripts."));
    return menu;
}

// A single table holds the rows for every kind of piece, and the ones that don't suit are skipped
// while the menu is built. This keeps the wording and order of the shared rows the same
// everywhere.
Menu export_rows(bool screenplay, bool article) {
    Menu menu;
    menu.title = "Print and export";
    struct Row {
        const char* label;
        const char* keys;
        T tag;
        const char* help;
    };
    // The position of a row matters: the test below picks out rows by number, so inserting or
    // moving one here means renumbering there.
    static constexpr Row rows[] = {
        {"See the printed page", "Ctrl+L", T::TrueView,
         "Every page as it will print, turning with ← and →. Esc comes back here."},
        // Its help line is fitted to the piece by the dispatcher.
        {"Title and author…", "", T::TitlePage, ""},
        {"Make a PDF", "", T::ExportPdf,
         "A PDF, exactly as laid out. The app asks where to save it, and opens it once made; in "
         "a terminal it goes beside the piece."},
        {"Word document", "", T::ExportDocx,
         "A Word file for agents, editors and publishers. In the manuscript layout its pages "
         "break as Word's will."},
        {"Final Draft (.fdx)", "", T::ExportFdx,
         "For producers and script editors who use Final Draft: every element, the title page "
         "and A4 pages carried across."},
        {"Fountain", "", T::ExportFountain,
         "The plain-text screenplay format read by Highland, WriterSolo, Slugline and others."},
        {"LaTeX", "", T::ExportLatex,
         "A LaTeX file of the book, for anyone who wants to fine-tune the typesetting by hand."},
        {"Plain text", "", T::ExportText,
         "The words alone, for a newsdesk, a web form or an email: a blank line between "
         "paragraphs, headings as they are, a break as * * *, pull quotes left out."},
    };
    // Rows left out by kind, counted from 1 as the table is.
    const auto dropped = [&](std::size_t number) {
        // An article loses the title row (2), Final Draft (5) and Fountain (6), which leaves five
        // rows. It is tested first, so it wins if both flags are set.
        if (article) return number == 2 || number == 5 || number == 6;
        // A screenplay loses only LaTeX (7), and so keeps both script formats.
        if (screenplay) return number == 7;
        // Everything else, letters and poems included, loses the two script formats but keeps the
        // title row and LaTeX.
        return number == 5 || number == 6;
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // The index starts at 0 and the numbers in the test at 1, so LaTeX, at index 6, is asked
        // about as 7.
        if (dropped(i + 1)) continue;
        menu.entries.push_back(MenuEntry(rows[i].label, rows[i].keys, Command::plain(rows[i].tag))
                                   .with_help(rows[i].help));
    }
    return menu;
}

// The label tells the present state while the command toggles it, so the caller has to build the
// menu again after a change for the label to be right. For anything but a screenplay,
// scene_numbers is ignored.
Menu settings_rows(bool screenplay, bool scene_numbers) {
    Menu menu;
    menu.title = "Settings";
    if (screenplay) {
        menu.entries.push_back(
            MenuEntry(scene_numbers ? "Scene numbers: on" : "Scene numbers: off", "",
                      Command::plain(T::ToggleSceneNumbers))
                .with_help_and_extra("Formatting",
                                     "Numbers each scene in both margins of the printed script, "
                                     "as shooting scripts are. The screen doesn't show them."));
    }
    // This row is added for every kind of piece, after the scene numbers where those are present,
    // so its index is 1 in a screenplay and 0 elsewhere.
    menu.entries.push_back(
        MenuEntry("Back up to the cloud…", "", Command::plain(T::CloudMenu))
            .with_help_and_extra("Settings",
                                 "A copy of your work in Google Drive, Dropbox, OneDrive or "
                                 "elsewhere, sent after you save."));
    return menu;
}

}  // namespace

// Gives the menu for one submenu, built afresh on each call from the flags passed in. The flags
// aren't checked against each other, so the order of the tests settles any overlap.
Menu submenu_entries(Submenu submenu, bool screenplay, bool letter, bool article,
                     bool scene_numbers) {
    switch (submenu) {
        case Submenu::Styles:
            // The first flag that is set wins, in the order article, letter, screenplay, and prose
            // is what remains when none is. Poems have no flag here: their styles come from
            // poetry_style_entries, which the caller has to choose itself.
            if (article) return article_styles();
            if (letter) return letter_styles();
            if (screenplay) return screenplay_styles();
            return prose_styles();
        case Submenu::Export:
            // The letter flag isn't passed on, so a letter gets the same export rows as prose.
            return export_rows(screenplay, article);
        case Submenu::More:
            return settings_rows(screenplay, scene_numbers);
        // The kinds of new piece don't depend on the piece that is open, so no flag is used here.
        // The rows arrive already sorted by new_piece_entries.
        case Submenu::New: {
            Menu menu;
            menu.title = "Start something new";
            menu.entries = new_piece_entries();
            return menu;
        }
        // These two have no rows here and end up at the empty menu below, without a title or
        // entries. Naming them, with no default case, lets a compiler warn when a new submenu
        // isn't handled.
        case Submenu::Find:
        case Submenu::Edit:
            break;
    }
    return {};
}

// Poems reuse existing kinds under their own names: Body is "Verse", Chapter is "Poem title" and
// Part is "Section title". New labels are enough for those, whereas the centred, right-set and
// indented stanzas each have a kind of their own.
Menu poetry_style_entries() {
    return style_menu(
        "Paragraph style — ⇥ and Shift+⇥ step through those that fit where you are",
        {
            {"Verse", "", K::Body, "A stanza, set flush left: the lines as you break them."},
            {"Verse, centred", "", K::VerseCentred,
             "Each line of the stanza centred, for a shaped poem."},
            {"Verse, to the right", "", K::VerseRight, "Each line of the stanza set to the right."},
            {"Verse, indented", "", K::VerseIndented,
             "The whole stanza set in from the left, as a refrain."},
            {"Prose poem", "", K::ProsePoem,
             "A paragraph of prose in the poem, its words running on to the full width, "
             "justified."},
            {"Poem title", "Ctrl+Enter", K::Chapter,
             "A poem's title: the next poem starts here, on a fresh page."},
            {"Section title", "", K::Part, "A heading for a group of poems, on a page of its own."},
            {"Dedication", "", K::Dedication,
             "For whom the poem is written, in italics under its title."},
            {"Epigraph", "", K::Epigraph, "A short quotation at the head of the poem, in italics."},
            {"The date", "", K::LetterDate,
             "The date at the poem's foot, small and to the right: on an empty line, today's, to "
             "keep or type over."},
        });
}

}  // namespace qw
