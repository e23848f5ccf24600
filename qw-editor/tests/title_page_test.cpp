// The title page on its card and on the title-page line, the first-run name page, the note for
// the suggestions box, the letter preview, the chapter-number style and the flourish chooser.
#include <gtest/gtest.h>

#include <algorithm>

#include "app_fixture.hpp"
#include "card_lines.hpp"
#include "key_press.hpp"
#include "qw/edit/protocol.hpp"
#include "qw/edit/todays_date.hpp"
#include "qw/tools/card.hpp"
#include "qw/tools/flourishes.hpp"
#include "qw/tools/title_page.hpp"
#include "qw/unicode.hpp"
#include "qw/view/title_page.hpp"
#include "writing_fixture.hpp"

namespace qw {
namespace {

using K = ParagraphKind;
using Tag = Key::Tag;
using test::para;
using test::press;

// Drives the title-page fields by key presses and compares the metadata, undo steps, status and
// drawn rows that result. `make` builds an App in memory, `key` and `keys` send presses to the
// open prompt, and `prompt` and `meta` read back the field and the stored value. Leaving a row
// stores its text in the metadata at once; Enter gathers the changes into one undo step, and Esc
// puts the old metadata back. The note card, letter preview and chapter-number tests build on the
// same fixture and compare exact cell positions, which hold for a width of 70 characters.
constexpr std::string_view kReadOnly =
    "Written by a newer Quenwick: update to change it  ·  Save a copy (Ctrl+Shift+S)";
constexpr std::string_view kSet = "Title page set. It opens PDF and Word exports";

// A press of one character, as the prompt gets it when the user types.
KeyEvent typed(char32_t c) {
    return KeyEvent{Key::typed(c)};
}

using test::contents;
using test::joined;

class TitlePage : public test::PieceTest {
  protected:
    // `extra` is laid over the metadata that the preset's document starts with. The path's stem,
    // "Storm", matters: it is the title offered when the piece has none. The fixed width of 70
    // keeps the drawn columns the same in each test.
    App make(std::string_view preset, Metadata extra = {},
             std::vector<Paragraph> paragraphs = {para(K::Body, "Words.")}) {
        Document doc = test::doc_of(preset, std::move(paragraphs));
        for (auto& [key, value] : extra) doc.metadata[key] = value;
        App app(std::move(doc), writing / "Storm.qw");
        app.chars_per_line = 70;
        return app;
    }
    static void key(App& app, KeyEvent k) { app.prompt_key(k); }
    // Sends one press for each byte, so `text` has to be ASCII; a multi-byte character would
    // arrive as several wrong ones.
    static void keys(App& app, std::string_view text) {
        for (char c : text) key(app, typed(static_cast<char32_t>(c)));
    }
    // The answer refers into `app.screen`, so it must be read before the next key changes the
    // screen. When no field is open the check fails, and the empty static field lets the test go
    // on without following a null pointer.
    static const Screen::Field& prompt(const App& app) {
        const auto* field = app.screen.get<Screen::Field>();
        EXPECT_NE(field, nullptr);
        static const Screen::Field none{};
        return field ? *field : none;
    }
    // Keeps a missing key (nullopt) apart from a key with empty text (""), a difference that
    // several tests rest on.
    static std::optional<std::string> meta(const App& app, const std::string& k) {
        const auto it = app.doc.metadata.find(k);
        if (it == app.doc.metadata.end()) return std::nullopt;
        return it->second;
    }
};

// Enter on an unchanged title confirms with the status but leaves no undo step and no modified
// mark. The backup taken for Esc is dropped as the prompt closes.
TEST_F(TitlePage, EnterAtOnce) {
    App titled = make("demy", {{"title", "Night Train"}});
    titled.edit_title_page();
    EXPECT_EQ(prompt(titled).field, Field::with_text("Night Train"));
    key(titled, press("", Tag::Enter));
    EXPECT_TRUE(titled.undo_stack.empty());
    EXPECT_FALSE(titled.modified);
    EXPECT_EQ(titled.status, kSet);
    EXPECT_TRUE(titled.screen.is<Screen::Writing>());
    EXPECT_FALSE(titled.title_page_backup);

    // No title yet: the file's stem becomes the title, as one undo step.
    App untitled = make("demy");
    untitled.edit_title_page();
    key(untitled, press("", Tag::Enter));
    EXPECT_EQ(meta(untitled, "title"), "Storm");
    ASSERT_EQ(untitled.undo_stack.size(), 1u);
    EXPECT_EQ(untitled.undo_stack.back().description, "title page");
    EXPECT_TRUE(untitled.modified);
    EXPECT_EQ(untitled.status, kSet);
}

// The rows depend on the preset: title and author in all four, four contact lines for the
// manuscript and the screenplay, and a draft line for the screenplay alone. A row is a field kind
// with a contact line number, since the contact rows share one kind.
TEST_F(TitlePage, RowsCycleByPreset) {
    struct Case {
        std::string_view preset;
        std::vector<TitlePageRow> rows;
    };
    using F = FieldKind;
    const Case cases[] = {
        {"demy", {{F::MetaTitle, 0}, {F::MetaAuthor, 0}}},
        {"journal", {{F::MetaTitle, 0}, {F::MetaAuthor, 0}}},
        {"a4-manuscript",
         {{F::MetaTitle, 0},
          {F::MetaAuthor, 0},
          {F::MetaContact, 0},
          {F::MetaContact, 1},
          {F::MetaContact, 2},
          {F::MetaContact, 3}}},
        {"bbc-screenplay",
         {{F::MetaTitle, 0},
          {F::MetaAuthor, 0},
          {F::MetaContact, 0},
          {F::MetaContact, 1},
          {F::MetaContact, 2},
          {F::MetaContact, 3},
          {F::MetaDraft, 0}}},
    };
    for (const Case& c : cases) {
        App app = make(c.preset);
        EXPECT_EQ(title_page_rows(app.preset()), c.rows) << c.preset;
        app.edit_title_page();
        std::vector<TitlePageRow> seen;
        // Runs once more than there are rows, so the last one read must be the first row again.
        // With two rows it presses Tab three times and ends on row 3 mod 2 = 1, the author, from
        // where Shift+Tab reaches the title and Up wraps to the last row.
        for (std::size_t i = 0; i <= c.rows.size(); ++i) {
            seen.emplace_back(prompt(app).kind, prompt(app).contact_line);
            key(app, press("", Tag::Tab));
        }
        std::vector<TitlePageRow> expected = c.rows;
        expected.push_back(c.rows.front());
        EXPECT_EQ(seen, expected) << c.preset;
        // Shift+Tab and Up go back, wrapping to the last row.
        key(app, press("Shift", Tag::Tab));
        EXPECT_EQ(prompt(app).kind, FieldKind::MetaTitle);
        key(app, press("", Tag::Up));
        EXPECT_EQ(TitlePageRow(prompt(app).kind, prompt(app).contact_line), c.rows.back());
    }
}

// Rows with nothing stored are offered a text: the file's stem as title, the author from the
// settings, and a draft line with today's date.
TEST_F(TitlePage, RowsStartWithTheirTexts) {
    App play = make("bbc-screenplay");
    play.settings.author = "Ann Test";
    play.edit_title_page();
    EXPECT_EQ(prompt(play).field.text, "Storm");
    key(play, press("", Tag::Tab));
    EXPECT_EQ(prompt(play).field.text, "Ann Test");
    // From the author, row 1, five Tabs pass the four contact lines and reach row 6, the draft.
    for (int i = 0; i < 5; ++i) key(play, press("", Tag::Tab));
    EXPECT_EQ(prompt(play).kind, FieldKind::MetaDraft);
    EXPECT_EQ(prompt(play).field.text, "First draft, " + todays_date_text());

    App kept = make("bbc-screenplay", {{"author", ""}, {"contact", "1 Lane / Town"}});
    kept.settings.author = "Ann Test";
    EXPECT_EQ(title_page_field_text(kept, FieldKind::MetaAuthor, 0), "");
    EXPECT_EQ(title_page_field_text(kept, FieldKind::MetaContact, 1), "Town");
    EXPECT_EQ(title_page_field_text(kept, FieldKind::MetaContact, 3), "");
    EXPECT_EQ(metadata_author(kept.doc.metadata), "");
}

TEST_F(TitlePage, ContactLines) {
    App app = make("a4-manuscript");
    app.edit_title_page();
    for (int i = 0; i < 3; ++i) key(app, press("", Tag::Tab));
    ASSERT_EQ(prompt(app).contact_line, 1);
    keys(app, "x");
    key(app, press("", Tag::Tab));
    EXPECT_EQ(meta(app, "contact"), " / x");
    // Back on the row, cleared: the key stays, empty.
    key(app, press("", Tag::Up));
    EXPECT_EQ(prompt(app).field, Field::with_text("x"));
    key(app, press("", Tag::Backspace));
    key(app, press("", Tag::Down));
    EXPECT_EQ(meta(app, "contact"), "");

    // A line typed with spaces round it is trimmed; empty lines at the end go.
    App other = make("a4-manuscript", {{"contact", "a / b / c"}});
    other.set_title_page_field(FieldKind::MetaContact, 2, "  ");
    EXPECT_EQ(meta(other, "contact"), "a / b");
    other.set_title_page_field(FieldKind::MetaContact, 0, " z ");
    EXPECT_EQ(meta(other, "contact"), "z / b");
    // Never written empty when it wasn't there.
    App none = make("a4-manuscript");
    // Storing an empty text under a missing key would add the key and mark the piece as modified
    // although nothing had changed.
    none.set_title_page_field(FieldKind::MetaContact, 0, "");
    EXPECT_FALSE(meta(none, "contact"));
    EXPECT_FALSE(none.modified);
}

// The typed title replaces "Old" because the card opens with the text selected. Tab has already
// written "New" to the metadata, so Esc must restore it from the backup, and the modified mark
// goes too.
TEST_F(TitlePage, CancelPutsItBack) {
    App app = make("demy", {{"title", "Old"}});
    app.edit_title_page();
    keys(app, "New");
    key(app, press("", Tag::Tab));
    EXPECT_EQ(meta(app, "title"), "New");
    key(app, press("", Tag::Esc));
    EXPECT_EQ(meta(app, "title"), "Old");
    EXPECT_FALSE(app.modified);
    EXPECT_EQ(app.status, "The title page is as it was");
    EXPECT_TRUE(app.screen.is<Screen::Writing>());
    EXPECT_TRUE(app.undo_stack.empty());
}

// Three rows are changed, but one undo takes them all back. Comparing the whole metadata also
// proves that the contact key, absent at first, is removed again and not left empty.
TEST_F(TitlePage, DoneThenUndo) {
    App app = make("a4-manuscript", {{"title", "Old"}, {"author", "Ann"}});
    const Metadata before = app.doc.metadata;
    app.edit_title_page();
    keys(app, "New");
    key(app, press("", Tag::Tab));
    keys(app, "Bea");
    key(app, press("", Tag::Tab));
    keys(app, "1 Lane");
    key(app, press("", Tag::Enter));
    EXPECT_EQ(meta(app, "contact"), "1 Lane");
    ASSERT_EQ(app.undo_stack.size(), 1u);
    // The piece is back in its first state, so it no longer counts as modified.
    undo(app);
    EXPECT_EQ(app.doc.metadata, before);
    EXPECT_EQ(app.status, "Undid: title page");
    EXPECT_TRUE(app.undo_stack.empty());
    EXPECT_FALSE(app.modified);
}

// The same fields edited in the writing view itself. Unlike on the card, the text isn't selected
// and the cursor stands at its end, so typing adds to the title. Leaving with Enter, Down or Esc
// puts the writing cursor at the start of the piece, not where it was before.
TEST_F(TitlePage, OnTheTitlePageLine) {
    App app = make("demy", {{"title", "Rain"}, {"author", "Ann"}},
                   {para(K::Body, "One."), para(K::Body, "Two.")});
    app.set_cursor(1, 2);
    // Set so that the next checks can tell that opening the line clears an old status.
    app.status = "Something";
    app.up_to_title_page();
    EXPECT_TRUE(app.title_page_on_prompt_line);
    EXPECT_FALSE(app.status);
    EXPECT_EQ(prompt(app).field.text, "Rain");
    EXPECT_FALSE(prompt(app).field.anchor);
    EXPECT_EQ(prompt(app).field.cursor, 4u);

    // → at the end of the title: on to the name at its start; ← there: back to the title's end.
    key(app, press("", Tag::Right));
    // The arrows cross between the fields only at their edges: Right from offset 4, the end of
    // "Rain", to offset 0 of the name, and Left from there back to 4.
    EXPECT_EQ(prompt(app).kind, FieldKind::MetaAuthor);
    EXPECT_EQ(prompt(app).field.cursor, 0u);
    key(app, press("", Tag::Left));
    EXPECT_EQ(prompt(app).kind, FieldKind::MetaTitle);
    EXPECT_EQ(prompt(app).field.cursor, 4u);
    // ↑ does nothing.
    const Screen shown = app.screen;
    key(app, press("", Tag::Up));
    EXPECT_EQ(app.screen, shown);
    // Tab switches; Shift+→ edits the field instead of moving on.
    key(app, press("", Tag::Tab));
    EXPECT_EQ(prompt(app).kind, FieldKind::MetaAuthor);
    EXPECT_EQ(prompt(app).field.text, "Ann");
    // With two rows, a second Tab comes back to the title with the cursor at its end, the place
    // where a plain Right would move on.
    key(app, press("", Tag::Tab));
    key(app, press("Shift", Tag::Right));
    EXPECT_EQ(prompt(app).kind, FieldKind::MetaTitle);

    // Enter without changes: the status untouched, the cursor at the start of the piece.
    key(app, press("", Tag::Enter));
    EXPECT_TRUE(app.screen.is<Screen::Writing>());
    EXPECT_FALSE(app.status);
    EXPECT_EQ(app.cursor, (Position{0, 0}));
    EXPECT_TRUE(app.undo_stack.empty());
    EXPECT_FALSE(app.title_page_on_prompt_line);

    // A changed name says so and is one undo step.
    app.up_to_title_page();
    // Tab puts the cursor after "Ann", so " Test" makes "Ann Test". Down finishes the edit as
    // Enter does.
    key(app, press("", Tag::Tab));
    keys(app, " Test");
    key(app, press("", Tag::Down));
    EXPECT_EQ(meta(app, "author"), "Ann Test");
    EXPECT_EQ(app.status, kSet);
    EXPECT_EQ(app.undo_stack.size(), 1u);

    // Esc puts it back and goes to the start.
    app.set_cursor(1, 1);
    app.up_to_title_page();
    keys(app, "!");
    // Tab stores "Rain!" first, so the Esc that follows has a stored change to take back, not just
    // typed text.
    key(app, press("", Tag::Tab));
    EXPECT_EQ(meta(app, "title"), "Rain!");
    key(app, press("", Tag::Esc));
    EXPECT_EQ(meta(app, "title"), "Rain");
    EXPECT_EQ(app.cursor, (Position{0, 0}));
}

// The card's sentence tells where else the name is printed, which differs by preset, and the
// menu's help names the details that the preset's title page holds.
TEST_F(TitlePage, CardAndHelpTexts) {
    struct Case {
        std::string_view preset;
        std::string_view text;
        std::string_view help;
    } const cases[] = {
        {"a4-manuscript",
         "Your surname also heads each page. The title page opens PDF and Word exports.",
         "This piece's title, your name and contact details, as its title page shows them."},
        {"demy", "Your name also heads the left-hand pages. The title page opens PDF and Word "
                 "exports.",
         "This piece's title and your name, as its title page shows them."},
        {"journal", "The title page opens PDF and Word exports.",
         "This piece's title and your name, as its title page shows them."},
        {"bbc-screenplay", "The title page opens PDF and Word exports.",
         "This script's title, your name, contact details and draft, as its title page shows "
         "them."},
    };
    for (const Case& c : cases) {
        App app = make(c.preset, {{"title", "Rain"}});
        app.edit_title_page();
        const View card = app.view(30);
        ASSERT_TRUE(card.panel) << c.preset;
        EXPECT_FALSE(card.panel->centred);
        const std::vector<std::string> lines = contents(card);
        EXPECT_EQ(lines[0], "Title and author");
        EXPECT_TRUE(lines[2].starts_with("Title       Rain")) << lines[2];
        EXPECT_TRUE(lines[3].starts_with("Your name")) << lines[3];
        EXPECT_NE(joined(card).find(c.text), std::string::npos) << c.preset << ": " << joined(card);
        // `contents` gives the lines inside the frame, so the last is the footer, and line n here
        // is line n + 1 of the panel.
        EXPECT_EQ(lines.back(), "Next (⇥)  ·  Done (↵)  ·  Cancel (Esc)");
        // The cursor stands in the title row, after "Rain".
        EXPECT_EQ(card.panel->cursor, (CellPos{12 + 4 + 2, 3}));

        // The row starts without help, and `title_page_help` writes the text into it in place.
        std::vector<MenuEntry> rows{MenuEntry("Title and author", "", Command::plain(
                                                                          Command::Tag::TitlePage))};
        title_page_help(app, rows);
        EXPECT_EQ(rows[0].help, c.help) << c.preset;
    }
    // On the title-page line the writing shows instead of the card.
    App line = make("demy", {{"title", "Rain"}});
    line.up_to_title_page();
    EXPECT_FALSE(line.view(30).panel);
}

// Both ways in are refused before a field opens or a backup is taken. The status is cleared
// between them so that the second refusal has to set its own.
TEST_F(TitlePage, ARefusedPieceOpensNothing) {
    App app = make("demy", {{"title", "Rain"}});
    app.newer_format = true;
    app.edit_title_page();
    EXPECT_TRUE(app.screen.is<Screen::Writing>());
    EXPECT_EQ(app.status, kReadOnly);
    EXPECT_FALSE(app.title_page_backup);
    app.status.reset();
    app.up_to_title_page();
    EXPECT_TRUE(app.screen.is<Screen::Writing>());
    EXPECT_EQ(app.status, kReadOnly);
    EXPECT_FALSE(app.title_page_on_prompt_line);
    EXPECT_FALSE(app.modified);
}

// The first-run name page.
TEST_F(TitlePage, FirstRunNamePage) {
    App home = App::home();
    home.chars_per_line = 70;
    const View view = title_page_view(home, 30, Field::with_text("Ann Test"));
    ASSERT_EQ(view.rows.size(), 30u);
    // Half of the free width, rounded down, goes before the text. "Ann Test" has 8 characters, so
    // (70 - 8) / 2 = 31 spaces. Characters are counted, not bytes.
    const auto centred = [](std::string_view text) {
        return std::string((70 - char_count(text)) / 2, ' ') + std::string(text);
    };
    EXPECT_EQ(view.rows[10].text(), centred("Untitled"));
    EXPECT_EQ(view.rows[10].spans.back().bold, 1);
    EXPECT_EQ(view.rows[14].text(), centred("by"));
    EXPECT_EQ(view.rows[16].text(), centred("Ann Test"));
    // The name offered is selected, so typing replaces it.
    EXPECT_EQ(view.rows[16].spans.back().highlight, 1);
    EXPECT_EQ(view.rows[24].text(),
              centred("Your name, as it goes on the title page of everything you write."));
    EXPECT_EQ(view.rows[25].text(), centred("You're only asked once: Settings can change it."));
    for (std::size_t r : {10u, 14u, 16u, 24u, 25u}) EXPECT_EQ(view.rows[r].kind, RowKind::Block);
    EXPECT_EQ(view.rows[0].kind, RowKind::Quiet);
    // The cursor stands after the name: 31 spaces and 8 letters give column 39. With an empty
    // field it stands in the middle, 70 / 2 = 35.
    EXPECT_EQ(view.cursor, (CellPos{31 + 8, 16}));
    EXPECT_EQ(view.status_text, "Your name  ·  Done (↵)  ·  Skip (Esc)");

    EXPECT_EQ(title_page_view(home, 30, Field{}).cursor, (CellPos{35, 16}));
    // In a view of 8 rows the name's row, 16, doesn't exist, so there is no cursor to show.
    const View small = title_page_view(home, 8, Field{});
    EXPECT_EQ(small.rows.size(), 8u);
    EXPECT_FALSE(small.cursor);

    // compose_view draws it for the name asked on the start screen.
    home.screen = Screen::Field{Field::with_text("Ann Test"), FieldKind::YourName, 0};
    EXPECT_EQ(home.view(30).rows[16].text(), centred("Ann Test"));
}

class NoteCard : public TitlePage {
  protected:
    // The card looks for the picture as a file in the data folder, so a test adds or removes it to
    // change the footer. Removing one that isn't there does no harm.
    void picture(bool present) {
        if (present)
            test::write_file(data / "feedback" / "picture.png", "png");
        else
            std::filesystem::remove(data / "feedback" / "picture.png");
    }
    // The rows between the heading and the footer: three lines above (frame, heading, blank) and
    // two below (footer, frame) are left out. Writing i + 2 < size keeps a short panel from
    // wrapping the unsigned size below zero. The pointers refer into `view`, so they must be
    // fetched again after it is assigned.
    static std::vector<const ViewLine*> note_rows(const View& view) {
        std::vector<const ViewLine*> out;
        for (std::size_t i = 3; i + 2 < view.panel->lines.size(); ++i)
            out.push_back(&view.panel->lines[i]);
        return out;
    }
};

// The screenshot box needs both a picture file and an App that can take pictures; the user's
// choice only decides its tick. Without the file the box is left out even when a screenshot is
// wanted.
TEST_F(NoteCard, FooterByPicture) {
    App app = make("demy");
    app.can_take_picture = true;
    struct Case {
        bool file;
        bool attached;
        std::string footer;
    } const cases[] = {
        {true, true, "[✓] Screenshot (⇥)  ·  Send (↵)  ·  Cancel (Esc)"},
        {true, false, "[ ] Screenshot (⇥)  ·  Send (↵)  ·  Cancel (Esc)"},
        {false, true, "Send (↵)  ·  Cancel (Esc)"},
    };
    for (const Case& c : cases) {
        picture(c.file);
        app.screenshot_wanted = c.attached;
        const View view = suggestion_box_view(app, 30, Field{});
        EXPECT_EQ(contents(view)[contents(view).size() - 1], c.footer);
    }
    picture(true);
    app.can_take_picture = false;
    EXPECT_EQ(contents(suggestion_box_view(app, 30, Field{})).back(), "Send (↵)  ·  Cancel (Esc)");
}

TEST_F(NoteCard, NoteLinesAndWhatLiesBehind) {
    App app = make("demy", {}, {para(K::Body, "The writing behind the note.")});
    // Names the screen that lies behind the note, which the view draws under the card while the
    // field stays the current screen.
    app.field_screen = std::make_unique<Screen>(Screen::Writing{});
    app.screen = Screen::Field{Field{}, FieldKind::Feedback, 0};

    Field word;
    word.text = "Lovely";
    word.cursor = word.text.size();
    View view = suggestion_box_view(app, 30, word);
    ASSERT_TRUE(view.panel);
    EXPECT_EQ(contents(view)[0], "A note for the suggestions box");
    std::vector<const ViewLine*> rows = note_rows(view);
    // A short note still gets four rows. Each is 60 characters wide: 56 for the text, and a frame
    // and a space on both sides.
    ASSERT_EQ(rows.size(), 4u);
    for (const ViewLine* row : rows) {
        EXPECT_EQ(char_count(row->text()), 60u);
        EXPECT_EQ(row->spans[1].underline, 1);
    }
    // 6 letters of "Lovely" and 2 columns of frame; row 3 is the first note line.
    EXPECT_EQ(view.panel->cursor, (CellPos{6 + 2, 3}));
    EXPECT_FALSE(view.panel->centred);
    EXPECT_FALSE(view.panel->top_left);
    // No picture going with it: the writing behind is blanked.
    for (const ViewLine& row : view.rows) {
        EXPECT_EQ(row.kind, RowKind::Quiet);
        EXPECT_EQ(row.text(), "");
    }
    EXPECT_EQ(view.reader_beside, 1);
    EXPECT_FALSE(view.cursor);
    EXPECT_TRUE(app.screen.is<Screen::Field>());  // put back

    // With the picture attached and ready, the rows behind stay.
    app.can_take_picture = true;
    app.screenshot_wanted = true;
    picture(true);
    view = suggestion_box_view(app, 30, word);
    EXPECT_TRUE(std::ranges::any_of(view.rows, [](const ViewLine& row) {
        return row.text().find("The writing behind the note.") != std::string::npos;
    }));
    EXPECT_EQ(view.reader_beside, 1);

    // A long note: eight lines, scrolled to the caret's line at its end.
    Field long_note;
    // 80 times 10 characters and "end" make 803, while eight lines of 56 hold 448. The note has to
    // scroll, and with the caret at its end the last of the eight lines shows "end".
    for (int i = 0; i < 80; ++i) long_note.text += "word word ";
    long_note.text += "end";
    long_note.cursor = long_note.text.size();
    view = suggestion_box_view(app, 30, long_note);
    rows = note_rows(view);
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_NE(rows.back()->text().find("end"), std::string::npos);
    ASSERT_TRUE(view.panel->cursor);
    EXPECT_EQ(view.panel->cursor->row, 3u + 7u);
    // A body of ten rows: two lines, and two empty ones drawn.
    view = suggestion_box_view(app, 10, long_note);
    rows = note_rows(view);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_NE(rows[1]->text().find("end"), std::string::npos);
    EXPECT_EQ(rows[2]->text(), "│ " + std::string(56, ' ') + " │");
    EXPECT_EQ(view.panel->cursor->row, 4u);
}

// The highlight ends with the text: the span after it, which fills the line out to the frame,
// isn't selected.
TEST_F(NoteCard, SelectionCutAtTheLine) {
    App app = make("demy");
    Field field;
    field.text = "one two";
    field.anchor = 0;
    field.cursor = field.text.size();
    const View view = suggestion_box_view(app, 30, field);
    const ViewLine& row = view.panel->lines[3];
    ASSERT_GE(row.spans.size(), 3u);
    EXPECT_EQ(row.spans[1].text, "one two");
    EXPECT_EQ(row.spans[1].highlight, 1);
    EXPECT_EQ(row.spans[2].highlight, 0);
}

class LetterPreview : public TitlePage {
  protected:
    static constexpr std::string_view kPreviewLine =
        "Your letter to Corran, as he'll see it  \u00B7  Post it (\u21B5)  \u00B7  Back to "
        "writing (Esc)";

    // Two Apps are involved: the outer one shows the preview, and the letter is a second App that
    // it owns through `letter_app`. The seal is set on the letter, and the outer App gives the
    // width.
    static App with_letter(std::vector<Paragraph> paragraphs, bool sealed) {
        App app(test::doc_of("demy", {para(K::Body, "x")}), std::nullopt);
        app.chars_per_line = 70;
        app.letter_preview = true;
        app.letter_app = std::make_unique<App>(test::doc_of("letter", std::move(paragraphs)),
                                               std::nullopt);
        if (sealed) app.letter_app->seal_state = SealState::sealed();
        return app;
    }
};

// A sealed letter shows its envelope and not its words. The box is 40 wide inside: "To Ann" has 6
// characters and gets 17 spaces on each side, "(QW)" has 4 and gets 18.
TEST_F(LetterPreview, SealedEnvelope) {
    App app = with_letter({para(K::Salutation, "Dear Ann,"), para(K::Body, "Hello.")}, true);
    EXPECT_EQ(app.letter_app->salutation_name(), "Ann");
    const View view = letter_preview_view(app, app.letter_app->doc.paragraphs, 20);
    ASSERT_EQ(view.rows.size(), 20u);
    std::string rule;
    for (int i = 0; i < 40; ++i) rule += "─";
    const std::string blank = "│" + std::string(40, ' ') + "│";
    // The letter screen's line for the preview heads it.
    EXPECT_EQ(view.rows[0].text(), kPreviewLine);
    EXPECT_EQ(view.rows[1].text(), "");
    EXPECT_EQ(view.rows[2].text(), "┌" + rule + "┐");
    EXPECT_EQ(view.rows[3].text(), blank);
    EXPECT_EQ(view.rows[4].text(), "│" + std::string(17, ' ') + "To Ann" + std::string(17, ' ') + "│");
    EXPECT_EQ(view.rows[5].text(), blank);
    EXPECT_EQ(view.rows[6].text(), "│" + std::string(18, ' ') + "(QW)" + std::string(18, ' ') + "│");
    EXPECT_EQ(view.rows[8].text(), "└" + rule + "┘");
    EXPECT_EQ(view.rows[9].kind, RowKind::Quiet);
    EXPECT_EQ(view.status_text, "A sealed letter");
    EXPECT_FALSE(view.cursor);
    EXPECT_FALSE(view.panel);

    // Without a greeting there is no name, and the line stays blank instead of reading "To" with
    // nothing after it.
    App unnamed = with_letter({para(K::Body, "Hello.")}, true);
    EXPECT_EQ(letter_preview_view(unnamed, unnamed.letter_app->doc.paragraphs, 20).rows[4].text(),
              blank);
}

TEST_F(LetterPreview, OpenedLetter) {
    // 89 characters, too long for one row of at most 64, so it fills rows 4 and 5, and row 6 is
    // already past the letter's end.
    const std::string long_text =
        "The rain came in from the sea all afternoon and the lamps were lit early along the "
        "front.";
    App app = with_letter({para(K::Salutation, "Dear Ann,"), para(K::Body, long_text)}, false);
    const View view = letter_preview_view(app, app.letter_app->doc.paragraphs, 12);
    ASSERT_EQ(view.rows.size(), 12u);
    EXPECT_EQ(view.rows[0].text(), kPreviewLine);
    EXPECT_EQ(view.rows[1].text(), "");
    EXPECT_EQ(view.rows[2].text(), "Dear Ann,");
    EXPECT_EQ(view.rows[3].text(), "");
    // The blank row between two paragraphs belongs to the letter and is a Block; blank rows after
    // its end are Quiet.
    EXPECT_EQ(view.rows[3].kind, RowKind::Block);
    EXPECT_LE(char_count(view.rows[4].text()), 64u);
    EXPECT_GT(char_count(view.rows[4].text()), 50u);
    EXPECT_FALSE(view.rows[5].text().empty());
    EXPECT_EQ(view.rows[6].kind, RowKind::Quiet);
    EXPECT_EQ(view.status_text, "A letter");
    EXPECT_EQ(view.reader_beside, 0);

    // Cut at the body.
    EXPECT_EQ(letter_preview_view(app, app.letter_app->doc.paragraphs, 4).rows.size(), 4u);
    EXPECT_EQ(letter_preview_view(app, app.letter_app->doc.paragraphs, 4).rows[3].text(), "");
}

// The name is what follows "Dear" in a Salutation paragraph, without the commas at its end, even
// two of them. A "Dear Bea," in the body is passed over, and a greeting without "Dear" gives no
// name.
TEST(Salutation, TheNameAfterDear) {
    const auto name = [](std::vector<Paragraph> paragraphs) {
        App app(test::doc_of("letter", std::move(paragraphs)), std::nullopt);
        return app.salutation_name();
    };
    EXPECT_EQ(name({para(K::Salutation, "Dear Ann,,")}), "Ann");
    EXPECT_EQ(name({para(K::Body, "Dear Bea,"), para(K::Salutation, "Dear Ann")}), "Ann");
    EXPECT_FALSE(name({para(K::Salutation, "Hello Ann")}));
    EXPECT_FALSE(name({para(K::Body, "Dear Ann,")}));
}

// The chapter-number style.
class NumberStyles : public TitlePage {};

// The style comes from the `chapter_numbers` key when that holds a known style, and otherwise from
// the headings. Switching writes only the key, so the headings stay as typed. A piece without
// numbered headings has no style, and its first switch gives figures.
TEST_F(NumberStyles, FromTheHeadingsAndSwitched) {
    App figures = make("demy", {},
                       {para(K::Chapter, "Chapter 1"), para(K::Body, "a"),
                        para(K::Chapter, "Chapter 2")});
    EXPECT_EQ(figures.chapter_number_style(), "figures");
    figures.next_chapter_number_style();
    EXPECT_EQ(meta(figures, "chapter_numbers"), "Roman");
    EXPECT_EQ(figures.status, "Chapter numbers in Roman  ·  Undo (Ctrl+Z)");
    EXPECT_EQ(figures.doc.paragraphs[0].text(), "Chapter 1");  // headings keep their numbers
    EXPECT_TRUE(figures.modified);

    App plain = make("demy", {}, {para(K::Chapter, "The Storm"), para(K::Body, "a")});
    EXPECT_FALSE(plain.chapter_number_style());
    plain.next_chapter_number_style();
    EXPECT_EQ(meta(plain, "chapter_numbers"), "figures");

    App words = make("demy", {}, {para(K::Chapter, "Chapter Twenty-One")});
    EXPECT_EQ(words.chapter_number_style(), "words");
    // "odd" is no style, so the heading decides, and XIV reads as Roman.
    App roman = make("demy", {{"chapter_numbers", "odd"}}, {para(K::Chapter, "Chapter XIV")});
    EXPECT_EQ(roman.chapter_number_style(), "Roman");
}

// Three switches go round all the styles. The first piece starts without the key and the second
// with it, so undoing must be able both to remove the key and to restore its value.
TEST_F(NumberStyles, RoundAndBackByUndo) {
    for (const Metadata& start : {Metadata{}, Metadata{{"chapter_numbers", "Roman"}}}) {
        App app = make("demy", start, {para(K::Chapter, "Chapter One")});
        const Metadata before = app.doc.metadata;
        const std::optional<std::string> style = app.chapter_number_style();
        for (int i = 0; i < 3; ++i) app.next_chapter_number_style();
        EXPECT_EQ(app.chapter_number_style(), style);
        EXPECT_EQ(app.undo_stack.size(), 3u);
        for (int i = 0; i < 3; ++i) undo(app);
        EXPECT_EQ(app.doc.metadata, before);
        EXPECT_FALSE(app.modified);
    }
}

TEST_F(NumberStyles, HeadingsAreLeftAsTheyAre) {
    App app = make("demy", {},
                   {para(K::Chapter, "Chapter One"), para(K::Body, "a"),
                    para(K::Chapter, "Chapter Two"), para(K::Body, "b"),
                    para(K::Chapter, "Chapter Three"), para(K::Body, "c")});
    // The selection runs from the start of paragraph 2 to the start of paragraph 4 and takes
    // "Chapter Two" and "b" with it. "Chapter Three" moves up to index 2 and isn't renumbered.
    app.set_cursor(4, 0);
    app.anchor = Position{2, 0};
    ASSERT_TRUE(app.delete_selected_text(true));
    ASSERT_EQ(app.doc.paragraphs.size(), 4u);
    EXPECT_EQ(app.doc.paragraphs[2].text(), "Chapter Three");

    App rain = make("demy", {}, {para(K::Chapter, "Chapter 1: Rain")});
    // "Chapter " is 8 characters, so 8 and 9 lie on either side of the "1". The cursor can stand
    // at both, and Backspace at 9 deletes the number like other text.
    rain.set_cursor(0, 8);
    EXPECT_EQ(rain.cursor, (Position{0, 8}));
    rain.set_cursor(0, 9);
    rain.handle_key(press("", Tag::Backspace));
    EXPECT_EQ(rain.doc.paragraphs[0].text(), "Chapter : Rain");
}

// The refusal comes before the key is written, so no undo step is left that would change a
// read-only piece.
TEST_F(NumberStyles, AReadOnlyPieceRefuses) {
    App app = make("demy", {}, {para(K::Chapter, "Chapter 1")});
    app.newer_format = true;
    app.next_chapter_number_style();
    EXPECT_FALSE(meta(app, "chapter_numbers"));
    EXPECT_TRUE(app.undo_stack.empty());
    EXPECT_FALSE(app.modified);
    EXPECT_EQ(app.status, kReadOnly);
}

// The chosen flourish is ticked and selected when the chooser opens. A name it doesn't know, such
// as "stars", ticks nothing and selects the first row, so `selected` still points at an entry.
TEST(FlourishChooser, TickedAndSelected) {
    const auto ticked = [](const Menu& menu) {
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < menu.entries.size(); ++i)
            if (menu.entries[i].label.ends_with("✓")) out.push_back(i);
        return out;
    };
    const Menu none = flourish_choices("none");
    EXPECT_EQ(none.title, "Flourish under chapter headings");
    ASSERT_EQ(ticked(none).size(), 1u);
    EXPECT_EQ(none.selected, ticked(none)[0]);
    EXPECT_TRUE(none.entries[none.selected].label.starts_with("         none"));

    const Menu stars = flourish_choices("stars");
    EXPECT_TRUE(ticked(stars).empty());
    EXPECT_EQ(stars.selected, 0u);
    EXPECT_NE(stars.entries[0].label.find("a floral heart"), std::string::npos);

    // Found by its label, so the check of the command's index doesn't depend on where the row
    // stands in the menu.
    const auto rule = std::ranges::find_if(none.entries, [](const MenuEntry& row) {
        return row.label.find("a short rule") != std::string::npos;
    });
    ASSERT_NE(rule, none.entries.end());
    EXPECT_EQ(rule->command, Command::with_index(Command::Tag::PickFlourish, 5));
}

}  // namespace
}  // namespace qw
