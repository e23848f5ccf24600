// The words of the help: each kind of piece, the key tables and the About paragraph.
#include <array>

#include "qw/view/help_tables.hpp"

namespace qw {

namespace {

// Items every kind shares, worded the same wherever they appear.
constexpr HelpItem kTitleAndName{
    "The title and your name",
    "Press ↑ at the very top of the piece to change the title and your name where they stand. "
    "⇥ goes from one to the other, ↓ back to the writing."};
// Copied into the lists for a novel, a script, an article, a journal and a letter, so a change of
// wording here reaches all five. The keys are plain text, not read from a binding: kGeneralKeys
// and shortcuts_entries in help.cpp name them again and have to be kept in step.
constexpr HelpItem kCutCopyPaste{
    "Cut, copy, paste",
    "Ctrl+X, Ctrl+C and Ctrl+V, as everywhere. Whatever you cut or copy is kept in the "
    "scrapbook as well, so nothing is lost."};
// A description goes through desktop_text and then erase_glyphs before it is shown, a label
// through erase_glyphs alone, so wording that desktop_text is to act on belongs in the
// description.
constexpr HelpItem kScrapbook{
    "The scrapbook",
    "Ctrl+Shift+B shows what you've cut or copied, newest first. Choose one and ↵ puts it back "
    "where you are."};
// Neighbouring string pieces are joined with nothing between them, so a piece that ends between
// two words has to keep its trailing blank, as "or a " does here. Saving by itself is also
// described under "A Save key" in kLeftOut and at Ctrl+S in kGeneralKeys.
constexpr HelpItem kSaving{
    "Saving",
    "There\u2019s nothing to do: it saves as you pause, and comes back whole after a crash or a "
    "power cut."};
// These keys move the writing. The panel beside it has Alt+PgUp and Alt+PgDn, which are named in
// kGeneralKeys and in the scroll line of fill_side_panel.
constexpr HelpItem kScrolling{
    "Scrolling",
    "PgUp and PgDn go a page back or on; Ctrl+Home and Ctrl+End go to the start and the end. "
    "The writing moves by itself to keep the cursor in sight."};
// Names no key, so the key tables have no row to keep in step with it. A letter's short list has
// this item, but none of those from kEarlierVersions to kUsage.
constexpr HelpItem kMouse{
    "The mouse",
    "Click to put the cursor anywhere, and drag to select. The wheel scrolls the writing."};
// Esc is written out here, while the key tables say MENU and keys_help_entries puts Esc in its
// place. Another menu key would have to be changed in both.
constexpr HelpItem kEarlierVersions{
    "Earlier versions",
    "Versions are kept as you go. Esc, then History, lists them: read an old one, copy from it, "
    "or put it back."};
// The label ends in a single ellipsis character, not three dots, so it counts 15 characters and
// padded_key adds five blanks to fill the key column of 20.
constexpr HelpItem kSaveCopy{
    "Save a copy as\u2026",
    "Ctrl+Shift+S writes a copy under another name. You go on writing in this one."};
// Ctrl+P is named again under "For your editor" in kArticleDone, under "Printing it" in
// kJournalDone and in kGeneralKeys, so a change of key touches all four.
constexpr HelpItem kPrintExport{
    "Print and export",
    "Ctrl+P makes a PDF to print, a Word file, or the title page alone, set just as the printed "
    "page shows."};
// kGeneralKeys gives Ctrl+O again and adds Shift+F10 as a second way, which this item does not
// mention.
constexpr HelpItem kYourWriting{
    "Your writing",
    "Ctrl+O lists your pieces: open one, start one, rename one or throw it away. What you throw "
    "away can be put back."};
// Neither the key tables nor the Shortcuts panel speak of bringing in a file, so the kinds of file
// are listed here alone.
constexpr HelpItem kBringIn{
    "Bring in a file\u2026",
    "Makes a new piece from a Word, Final Draft, Fountain or text file, and leaves the file "
    "itself as it was."};
constexpr HelpItem kNewVersions{
    "New versions",
    "Ctrl+Shift+R looks for a new version of Quenwick, or restarts into one that is ready, just "
    "where you are."};
constexpr HelpItem kUsage{
    "Usage statistics",
    "A few counts of which features are used, with nothing of your writing in them, help to "
    "make Quenwick better. Settings turns them off."};
constexpr HelpItem kTypingAnswer{
    "Typing an answer",
    "When a question waits at the foot of the screen, ↵ takes your answer and Esc goes back "
    "without it. ← and → move along the answer as in the writing."};
// kGeneralKeys repeats this under "hold a letter". Each of è é ê ë takes two bytes in UTF-8, so
// the byte length of such a text is not its width in columns.
constexpr HelpItem kAccents{
    "Accents",
    "Hold a letter down to see its accents (hold e for è é ê ë), then type the number of the one "
    "you want."};
// With the key in it the label has 13 characters, which still fits beside the description in the
// key column of 20.
constexpr HelpItem kUndo{
    "Undo (Ctrl+Z)",
    "Takes back anything Quenwick did for you (a heading it recognised, a style it chose) and "
    "keeps what you typed."};

// The last group of each of the six kinds points to this one array, so its wording has to hold for
// a letter or a poem as much as for a novel. The group's index differs: 1 for poems, 4 for a
// letter and 2 for the others.
constexpr std::array<HelpItem, 3> kLeftOut = {{
    {"Spell checking", "No wavy lines under your words: nothing pulls you out of a sentence."},
    {"A Save key", "Not needed: it saves as you pause (Ctrl+S, from habit, saves too)."},
    {"Fonts and sizes",
     "The page layout sets the type, as a publisher would, so the screen shows the page as it "
     "prints. Settings, Text size, draws it bigger."},
}};

// ---- A novel ----

constexpr std::array<HelpItem, 8> kNovelParts = {{
    {"Text",
     "Ordinary paragraphs, set with their first lines indented as in a printed book. Just type."},
    {"Chapter heading",
     "Ctrl+Enter starts a new chapter on a fresh page. Type its title, then ↵ to go on with the "
     "text."},
    {"Part heading",
     "Gathers chapters into a part. ⇥ on an empty chapter heading makes it a part heading."},
    {"Scene break",
     "↵ on the empty line after a paragraph, or * * * and ↵, leaves a break between scenes."},
    {"Someone speaks",
     "Speech is ordinary text in quotation marks, which curl the right way as you type. A new "
     "speaker starts a new paragraph."},
    {"Block quote",
     "A passage quoted from elsewhere, set in from the margins. ⇥ steps a paragraph to it."},
    {"Epigraph",
     "A short quotation at the head of a chapter. A line starting with a dash names its source."},
    {"Page layout",
     "Ctrl+L shows the printed page; ↵ there chooses the page layout, and the whole book is set "
     "again in it."},
}};

// Two items of its own and 16 shared ones make 18. The size is written by hand: an item too many
// does not compile, but an item too few does, and leaves an empty one at the end that the help
// would show as a blank label.
constexpr std::array<HelpItem, 18> kNovelTyping = {{
    {"Dashes", "Two hyphens make an en dash (–), and a third one an em dash (—), as you type."},
    {"What kind of paragraph (⇥)",
     "⇥ and Shift+⇥ step the paragraph through its kinds: text, chapter heading, block quote and "
     "the rest. The line below says which it is."},
    kTitleAndName, kCutCopyPaste, kScrapbook, kSaving, kScrolling, kMouse, kEarlierVersions,
    kSaveCopy, kPrintExport, kYourWriting, kBringIn, kNewVersions, kUsage, kTypingAnswer,
    kAccents, kUndo,
}};

// The order here is the order on the page and in the guide, and the position is the g of
// HelpPlace::of_group(g). A group refers to its item array and does not hold it, so the arrays are
// defined first and live as long as the program.
constexpr std::array<HelpGroup, 3> kNovelGroups = {{
    {"The parts of a book", kNovelParts},
    {"As you type", kNovelTyping},
    {"Left out on purpose", kLeftOut},
}};

// ---- A script ----

constexpr std::array<HelpItem, 7> kScriptElements = {{
    {"Scene heading",
     "Where and when: INT. or EXT., the place, then DAY or NIGHT. Start a line with INT. or EXT. "
     "and it becomes one."},
    {"Action", "What we see and hear, in the present tense. ↵ after a scene heading brings it."},
    {"Character",
     "The name of whoever speaks next, in capitals. Names you have used before are offered as "
     "you type."},
    {"Dialogue", "What the character says, under the name. ↵ after a name brings it."},
    {"Parenthetical",
     "A short direction inside a speech, in brackets. ⇥ in an empty line of dialogue makes one."},
    {"Transition",
     "CUT TO:, DISSOLVE TO: and the like, set to the right. ⇥ and Shift+⇥ reach it from any "
     "line."},
    {"Act heading", "For television: the start of an act, on a fresh page."},
}};

constexpr std::array<HelpItem, 25> kScriptDone = {{
    {"(CONT\u2019D) and (MORE)",
     "A speech broken by the page gets (MORE) at the foot, and its name with (CONT\u2019D) over "
     "the page."},
    {"Moving a speech (Alt+↑ ↓)",
     "Alt+↑ and Alt+↓ move a whole speech, name and all, past the one before or after it."},
    {"A name inside a speech",
     "Names you have given your characters are offered as you start to type them. Keep typing "
     "to pass the offer by, or Esc hides it."},
    {"Running time",
     "The line below gives the running time of the scene and of the whole script, at a minute a "
     "page."},
    {"Empty lines",
     "The blank lines between elements are set for you, as the format asks, so there are none "
     "to type."},
    {"Emphasis (Ctrl+E)", "Ctrl+E underlines, as scripts are; Ctrl+E again stops."},
    {"Scene numbers",
     "For a shooting script, turn scene numbers on from the menu. They follow every change."},
    {"The outline",
     "Ctrl+Shift+O lists the scenes: ↵ goes to one, and Shift+↑ ↓ moves a scene."},
    {"What kind of line (⇥)",
     "⇥ and Shift+⇥ change the line's element: action, character, dialogue, parenthetical, "
     "transition."},
    kTitleAndName, kCutCopyPaste, kScrapbook, kSaving, kScrolling, kMouse, kEarlierVersions,
    kSaveCopy, kPrintExport, kYourWriting, kBringIn, kNewVersions, kUsage, kTypingAnswer,
    kAccents, kUndo,
}};

constexpr std::array<HelpGroup, 3> kScriptGroups = {{
    {"The elements", kScriptElements},
    {"Done for you", kScriptDone},
    {"Left out on purpose", kLeftOut},
}};

// ---- An article ----

constexpr std::array<HelpItem, 8> kArticleParts = {{
    {"Headline", "The title of the piece, at the top. Write it and press ↵ to go on."},
    {"Standfirst", "The sentence or two under the headline that draws the reader in."},
    {"Byline", "Your name, as it stands with the piece."},
    {"Text", "The body of the article, in plain paragraphs."},
    {"Crosshead", "A short heading between sections. Ctrl+Enter starts one."},
    {"Pull quote", "A line from the piece, picked out for the page designer to set large."},
    {"Block quote", "A longer passage quoted from elsewhere, set in from the margins."},
    {"Section break", "↵ on the empty line after a paragraph leaves a break between sections."},
}};

// Four items of its own and 15 shared ones make 19. kTitleAndName is the shared one not used: the
// headline and the byline have items of their own in kArticleParts.
constexpr std::array<HelpItem, 19> kArticleDone = {{
    {"Your commission",
     "Give the length you were commissioned for, and the line below counts up to it and says "
     "when you are over."},
    {"End mark",
     "A small mark follows the last word when it is printed, as editors expect; you never type "
     "it."},
    {"For your editor",
     "Ctrl+P makes a Word file or a PDF to send, set plainly, the way editors like it."},
    {"What kind of paragraph (⇥)",
     "⇥ and Shift+⇥ step the paragraph through the parts of an article."},
    kCutCopyPaste, kScrapbook, kSaving, kScrolling, kMouse, kEarlierVersions, kSaveCopy,
    kPrintExport, kYourWriting, kBringIn, kNewVersions, kUsage, kTypingAnswer, kAccents, kUndo,
}};

// The three arrays differ in length, with 8, 19 and 3 items. One group type can serve them all
// because it views an array and carries the length along.
constexpr std::array<HelpGroup, 3> kArticleGroups = {{
    {"The parts of an article", kArticleParts},
    {"Done for you", kArticleDone},
    {"Left out on purpose", kLeftOut},
}};

// ---- Poems ----

constexpr std::array<HelpItem, 9> kPoemParts = {{
    {"A poem", "Each poem starts with its title on a fresh page. Ctrl+Enter begins the next."},
    {"A line", "Each line of the poem stands on its own: ↵ ends it."},
    {"A stanza",
     "An empty line between stanzas leaves a gap; a long poem turns the page at one."},
    {"A dedication", "⇥ on the line under a title makes it a dedication."},
    {"An epigraph", "⇥ again under a title gives an epigraph: a quotation before the poem."},
    {"A date", "The poem's date, set under its last line."},
    {"A section", "Gathers poems under a section title, on a page of its own."},
    {"Contents", "The contents pages list every poem, and are made for you when you print."},
    {"How a stanza sits (⇥)",
     "⇥ steps a stanza through the ways it can sit: centred by its longest line, to the right, "
     "indented, or as prose."},
}};

// Poems have no group of shared items. The guide beside the writing is built from the groups
// alone, so for poems it says nothing of the scrapbook, scrolling or undo; the keys page still
// lists their keys from kGeneralKeys.
constexpr std::array<HelpGroup, 2> kPoemGroups = {{
    {"The parts of a book of poems", kPoemParts},
    {"Left out on purpose", kLeftOut},
}};

// ---- A journal ----

constexpr std::array<HelpItem, 5> kJournalParts = {{
    {"Today\u2019s entry",
     "Opening the journal takes you to today's entry, under its date, ready to write."},
    {"A day you missed", "Days you did not write are simply left out: no empty entries stay."},
    {"A break", "↵ on the empty line after a paragraph leaves a small break in the day."},
    {"A title", "⇥ on the line under a date gives that day's entry a title of its own."},
    {"Text", "What you write, in plain paragraphs."},
}};

// Three items of its own come before the 16 shared ones, so kTitleAndName is of_key(3, 1) here. An
// item's index is only its position: one added in front moves the rest along, on the page and in
// the guide alike.
constexpr std::array<HelpItem, 19> kJournalDone = {{
    {"Finding your way", "Ctrl+Shift+O lists the entries by their dates; ↵ goes to one."},
    {"Counting", "The line below counts every word of the journal."},
    {"Printing it", "Ctrl+P makes a PDF of the whole journal, each day under its date."},
    kTitleAndName, kCutCopyPaste, kScrapbook, kSaving, kScrolling, kMouse, kEarlierVersions,
    kSaveCopy, kPrintExport, kYourWriting, kBringIn, kNewVersions, kUsage, kTypingAnswer,
    kAccents, kUndo,
}};

// switch_help_page builds the page and the guide afresh from the same table before it compares
// places, so groups can be put in another order with no change elsewhere.
constexpr std::array<HelpGroup, 3> kJournalGroups = {{
    {"The parts of a journal", kJournalParts},
    {"Done for you", kJournalDone},
    {"Left out on purpose", kLeftOut},
}};

// ---- A letter ----

constexpr std::array<HelpItem, 8> kLetterParts = {{
    {"Your address",
     "At the top, on the right: type it a line at a time, then leave an empty line for the "
     "date."},
    {"Date", "The date stands under your address: ↵ on the empty line there brings today's."},
    {"Salutation", "Dear\u2026, on the left. The letter begins under it."},
    {"Their address", "Whoever you write to, on the left above Dear\u2026, when you want it."},
    {"Text", "The letter itself, in plain paragraphs."},
    {"Closing", "Yours sincerely and the like, with room below it to sign."},
    {"Your name", "Under the closing and the space for your signature."},
    {"⇥ and Shift+⇥", "Step a line through the parts of the letter, in the order they come."},
}};

// help_group_shown has no condition on this group, so it stands in the help of every letter,
// whether or not "Writing back" is shown.
constexpr std::array<HelpItem, 1> kTheirLetters = {{
    {"Reply (R)",
     "Reading a letter they\u2019ve posted you, R puts it away and opens your letter to them: the "
     "one you\u2019ve already started, or a new one."},
}};

// help_group_shown hides whole groups and never single items, so text that depends on a condition
// needs a group to itself, as this has. The same key stands in shortcuts_entries as "Their
// letter", under a condition of its own that has to agree with the group's.
constexpr std::array<HelpItem, 1> kWritingBack = {{
    {"Their letter",
     "Their last letter, once opened, lies beside your writing where the window has room. "
     "Ctrl+Shift+A brings it to the middle to read: ← → turn its pages, and Esc puts it back, "
     "your letter as you left it."},
}};

// Seven of the 16 shared items and none of its own. Not among them are the title, earlier
// versions, saving a copy, printing, the list of pieces, bringing in a file, new versions, usage
// statistics and accents.
constexpr std::array<HelpItem, 7> kLetterTyping = {{
    kCutCopyPaste, kScrapbook, kSaving, kScrolling, kMouse, kTypingAnswer, kUndo,
}};

// "Writing back" has to keep exactly this name, by which help_group_shown finds it. While it is
// hidden, "As you type" is still group 3 and "Left out on purpose" still group 4, since the loops
// skip index 2 without renumbering.
constexpr std::array<HelpGroup, 5> kLetterGroups = {{
    {"The parts of a letter", kLetterParts},
    {"Their letters", kTheirLetters},
    {"Writing back", kWritingBack},
    {"As you type", kLetterTyping},
    {"Left out on purpose", kLeftOut},
}};

// The first string of an entry is not always the preset's id: poetry is "poems" here, while
// help.cpp tests preset.id for "poetry", so the two cannot simply be compared. An introduction has
// no line breaks of its own, because it is wrapped once to the page's width and once to the
// guide's 35 columns.
constexpr std::array<KindHelp, 6> kKindHelp = {{
    {"novel", "Writing a novel",
     "Chapters of paragraphs. Just type: it\u2019s set as a book, the pages breaking where they "
     "will in print.",
     kNovelGroups},
    {"script", "Writing a script",
     "A film or television script in BBC / UK format. Each line is an element, put in its place "
     "on the page; ↵ brings the one that usually comes next.",
     kScriptGroups},
    {"article", "Writing an article",
     "A feature or news piece. It starts with the headline, the standfirst and your byline: "
     "write each and press ↵ to go on.",
     kArticleGroups},
    {"poems", "Poetry",
     "Each poem under its title, on a fresh page, centred by its longest line. A long one turns "
     "the page between stanzas.",
     kPoemGroups},
    {"journal", "Keeping a journal",
     "A notebook to write in a little each day. Each day\u2019s entry is under its date, waiting "
     "whenever you open the journal.",
     kJournalGroups},
    {"letter", "Writing a letter",
     "A letter set the British way: your address and the date on the right, then Dear\u2026, "
     "your name beneath the closing with room to sign.",
     kLetterGroups},
}};

// An empty key turns its description into a title. The table serves every kind but a screenplay,
// so a row has to hold for all of them, as the one for Ctrl+Enter does by naming both the chapter
// and the crosshead. A size larger than the number of rows would add blank titles at the end.
constexpr std::array<KeyHelp, 10> kWritingKeys = {{
    {"", "Keys for writing"},
    {"MENU", "menu of everything, explained (no need to learn keys); or Ctrl+Shift+P"},
    {"Esc", "step back: out of a menu or screen; from the writing, the menu"},
    {"Ctrl+Enter", "new chapter (in an article: a crosshead). Alt+N where Ctrl+Enter is just Enter"},
    {"Ctrl+E", "emphasis (italic)"},
    {"↵ ↵", "at the end of a paragraph: a scene break (or type * * * and ↵)"},
    {"⇥ / Shift+⇥", "this paragraph's style: text, chapter heading\u2026"},
    {"Ctrl+B / Ctrl+U", "bold / underline"},
    {"", "Finding your way"},
    {"Ctrl+Shift+O", "outline: chapters and scenes; ↵ goes there, Shift+↑ ↓ moves one (Alt+O too)"},
}};

// The last heading has no rows here on purpose of the layout: keys_help_entries adds
// general_keys() straight after this table, and the first six rows there, from find to the
// paragraph jumps, come to stand under it.
constexpr std::array<KeyHelp, 10> kScriptKeys = {{
    {"", "Keys for a script"},
    {"MENU", "menu of everything, explained (no need to learn keys); or Ctrl+Shift+P"},
    {"Esc", "step back: out of a menu or screen; from the writing, the menu"},
    {"Ctrl+Enter", "new scene: a scene heading (or type INT. or EXT.; Alt+N too)"},
    {"↵", "the element that usually comes next: action after a heading, dialogue after a name"},
    {"↵ ↵", "after the action: a new scene heading"},
    {"⇥ / Shift+⇥", "this line's element: action, character, dialogue, parenthetical, transition"},
    {"Ctrl+E", "emphasis (underlined, as scripts are)"},
    {"Ctrl+B / Ctrl+U", "bold / underline"},
    {"", "Finding your way"},
}};

// Starts with rows and no heading, so it has to follow a table that ends under a fitting one.
// keys_help_entries compares four keys here as whole texts, "Ctrl+Shift+R", "Ctrl+K", "Ctrl+F10 /
// Alt+F10" and "Ctrl+Shift+L", and drops their rows when the feature is off. It also turns
// SHORTCUTS into Ctrl+H or Ctrl+?, so these texts cannot be reworded here alone.
constexpr std::array<KeyHelp, 48> kGeneralKeys = {{
    {"Ctrl+F, Ctrl+G", "find, find the next one"},
    {"Ctrl+R", "find and replace"},
    {"PgUp / PgDn", "previous / next page"},
    {"Ctrl+Home / End", "start / end of the piece"},
    {"Ctrl+← / →", "previous / next word"},
    {"Ctrl+↑ / ↓", "start of this or the previous paragraph / start of the next"},
    {"", "Editing"},
    {"Shift+← / →", "select a word more or less"},
    {"Alt+Shift+← / →", "select a sentence more or less (Option on a Mac)"},
    {"Shift+↑ / ↓", "select a paragraph more or less"},
    {"Ctrl+Space", "select the sentence; again, the next"},
    {"Ctrl+Shift+← / →", "select a letter at a time"},
    {"Ctrl+C / X / V", "copy / cut / paste"},
    {"Ctrl+Shift+V", "the snippets bar: ↑ ↓ to choose a snippet, ↵ to paste it"},
    {"Ctrl+Shift+B", "the scrapbook: what you've copied, or cut and left out"},
    {"SHORTCUTS", "the shortcuts beside the writing as you type (again, or Esc, puts them away)"},
    {"Alt+PgUp / PgDn", "scroll the shortcuts or the guide beside the writing"},
    {"Ctrl+J", "hide or show the snippets bar"},
    {"Alt+↑ ↓", "move this paragraph (or those selected) up or down"},
    {"Ctrl+Z / Ctrl+Y", "undo / redo"},
    {"Ctrl+Backspace", "delete the word before the cursor (or Alt+Backspace)"},
    {"Ctrl+K", "macros: record keys, then Ctrl+K and a letter plays them"},
    {"", "Pages and files"},
    {"Ctrl+L", "the printed page (Ctrl+L again comes back); ↵ there for the page layout"},
    {"Ctrl+= / Ctrl+-", "the writing bigger / smaller (in the desktop app; also Settings)"},
    {"Ctrl+P", "print and export: a PDF, Word, the title page"},
    {"Ctrl+N", "new: a journal, novel, screenplay, book of poems or article"},
    {"Ctrl+O", "your writing: open a piece, start one, rename or throw one away (Shift+F10 too)"},
    {"Ctrl+Shift+F", "send feedback: a note, and a picture of the screen if you choose"},
    {"Ctrl+S", "save now (it saves itself whenever you pause)"},
    {"hold a letter", "its accents: hold e for è é ê ë\u2026, then the number"},
    {"Ctrl+Shift+R", "check for a new version, or restart into one that\u2019s ready, just where you are"},
    {"Ctrl+W", "put this piece down (saved) and open another"},
    {"Ctrl+Shift+L", "lock: a plain screen over everything until you unlock it (your writing is saved first)"},
    {"Ctrl+Q or Alt+F4", "exit (everything is saved first)"},
    {"", "More keys"},
    {"F9 or Alt+M", "the menu too, as Esc"},
    {"Ctrl+Shift+S", "save a copy as\u2026"},
    {"F10", "save"},
    {"F6 / F8", "bold / underline"},
    {"F2 / Shift+F2", "search forward / back"},
    {"Alt+F2", "replace"},
    {"Home Home ↑ / ↓", "top / bottom of the piece"},
    {"Shift+F7", "print (makes a PDF)"},
    {"Shift+F8", "format (page layout)"},
    {"Ctrl+F10 / Alt+F10", "record / play a macro"},
    {"", "Advanced"},
    {"F11", "show the formatting codes: where italics and the like start and stop in this paragraph (F11 again hides them)"},
}};

}  // namespace

// The span views a constexpr array that lives as long as the program, so a caller may keep it and
// has nothing to free. The same holds for the three key tables below.
std::span<const KindHelp> kind_help_table() {
    return kKindHelp;
}

// keys_help_entries shows either this table or script_keys(), never both, and puts it before
// general_keys().
std::span<const KeyHelp> writing_keys() {
    return kWritingKeys;
}

// Taken when the preset's screenplay flag is set. Its last row is a heading, so shown without
// general_keys() after it the table would end in a bare title.
std::span<const KeyHelp> script_keys() {
    return kScriptKeys;
}

std::span<const KeyHelp> general_keys() {
    return kGeneralKeys;
}

// The pieces join into one string without line breaks, which push_help_paragraph wraps to the
// page. It closes the keys page and is not part of the guide. The view is of a string literal, so
// it stays valid after the call.
std::string_view about_text() {
    return "Quenwick is made by the Quenwick project, which holds the rights in it. It sets your "
           "writing in EB Garamond by Georg Duffner and Octavio Pardo, Courier Prime by Alan "
           "Dague-Greene and Liberation Serif by Steve Matteson, each under the SIL Open Font "
           "License.";
}

}  // namespace qw
