// The "Kept in" row and choosing a writing folder, the text size's columns, choosing a page
// layout as an undoable edit, and the touches rows of the "Page layout" menu.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "qw/app.hpp"
#include "qw/edit/protocol.hpp"
#include "qw/edit/utilities.hpp"
#include "qw/storage/bring_in.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/settings.hpp"
#include "writing_fixture.hpp"

namespace qw {
namespace {

namespace fs = std::filesystem;
using T = Command::Tag;
using test::read_file;
using test::write_file;

// The fixture supplies the home, root, writing and config paths and open(), which the tests below
// use without declaring them.
class SettingsScreensTest : public test::PieceTest {};

// Makes a document of Body paragraphs. Passing {""} gives one empty paragraph, which the layout
// tests use as an empty piece, and an empty preset leaves the key out of the metadata.
Document doc_of(std::string_view preset, std::vector<std::string_view> texts = {"Some words."}) {
    Document doc;
    for (std::string_view t : texts)
        doc.paragraphs.push_back(Paragraph::make(ParagraphKind::Body, t));
    if (!preset.empty()) doc.metadata["preset"] = std::string(preset);
    return doc;
}

// Reads the settings as they stand on disk, so a test can tell what was saved from what merely
// changed in the App.
std::string settings_text(const fs::path& config) {
    return read_file(config / "settings");
}

// ---- The "Kept in" row ----

TEST_F(SettingsScreensTest, TheKeptInRowOfTheWritingFolder) {
    App app(doc_of("demy"), std::nullopt);
    // The folder is assigned directly, without use_writing_folder(), which leaves it to
    // storage_page() to make the directory checked at the end.
    app.settings.folder = home / "Writing";
    const std::vector<MenuEntry> rows = app.storage_page();
    // Stops the test before rows[0] is read if the page came back empty.
    ASSERT_EQ(rows.size(), 1u);
    const MenuEntry& row = rows[0];
    EXPECT_EQ(row.label, "Kept in");
    EXPECT_EQ(row.section, "Storage");
    EXPECT_EQ(row.command, Command::plain(T::ChooseFolder));
    EXPECT_EQ(row.detail, "~/Writing");
    EXPECT_TRUE(row.keys.empty());
    EXPECT_TRUE(row.value.empty());
    EXPECT_EQ(row.help, fmt::format("New pieces are saved in {}. Choose another folder (a "
                                    "cloud-synced folder, say) to keep them there instead.",
                                    folder_display_name(home / "Writing")));
    EXPECT_TRUE(fs::is_directory(home / "Writing")) << "the row makes the folder it names";
}

TEST_F(SettingsScreensTest, ALongFolderShowsItsLast33Characters) {
    struct Case {
        std::string rest;  // under the home folder
        std::string detail;
    };
    // "~/" and 32 characters make 34: shown whole; one more and the start gives way to "…".
    const std::string last33 = "abcdefghijklmnopqrstuvwxyz-é12345";  // é: two bytes
    // In the second case "~/" and 33 characters make 35, so "…" and the last 33 are shown. The
    // third has an é among its last 33 characters, which are therefore 34 bytes: a count in bytes
    // would lose the leading "a".
    const std::vector<Case> cases = {
        {"abcdefghijklmnopqrstuvwxyz-12345", "~/abcdefghijklmnopqrstuvwxyz-12345"},
        {"abcdefghijklmnopqrstuvwxyz-123456", "…abcdefghijklmnopqrstuvwxyz-123456"},
        {"Writing/é" + last33, "…" + last33},
    };
    for (const Case& c : cases) {
        App app(doc_of("demy"), std::nullopt);
        app.settings.folder = home / c.rest;
        EXPECT_EQ(app.storage_page().at(0).detail, c.detail) << c.rest;
    }
}

TEST_F(SettingsScreensTest, APieceInAFolderOfItsOwnSaysWhereItIs) {
    const fs::path own = root / "Elsewhere";
    // The piece lies outside the usual writing folder, so the help has two folders to name: the
    // one the piece is in and the one new writing normally goes to.
    write_file(own / "Story.qw", "% preset: demy\nWords.\n");
    App app = open(own / "Story.qw");
    const MenuEntry row = app.storage_page().at(0);
    EXPECT_EQ(row.help,
              fmt::format("Your writing shows {}, where this piece is, and new pieces started "
                          "from it are saved there too. Your writing is usually kept in {}: "
                          "choose to keep it somewhere else.",
                          folder_display_name(own), folder_display_name(writing)));
}

// ---- Choosing a writing folder ----

TEST_F(SettingsScreensTest, TheWritingFolderChosenAgainIsProbedAndSavedAgain) {
    write_file(writing / "Story.qw", "% preset: demy\nWords.\n");
    App app = open(writing / "Story.qw");
    // Choosing the folder already in use isn't skipped as no change: the settings file is still
    // written and folder_chosen is still set. The status is the short form, as no old folder is
    // left behind.
    app.use_writing_folder(writing);
    EXPECT_EQ(app.status, fmt::format("Your writing is kept in {}", folder_display_name(writing)));
    // Trying whether the folder can be written to must leave no file of its own among the writer's
    // pieces.
    EXPECT_FALSE(fs::exists(writing / ".quenwick-can-write"));
    const std::string text = settings_text(config);
    EXPECT_NE(text.find("folder = " + writing.string()), std::string::npos) << text;
    // The line for earlier folders is written as well; the check goes no further than its key.
    EXPECT_NE(text.find("earlier = "), std::string::npos) << text;
    EXPECT_TRUE(app.folder_chosen);
}

TEST_F(SettingsScreensTest, ANewFolderLeavesTheOldOnesPiecesListed) {
    write_file(writing / "Story.qw", "% preset: demy\nWords.\n");
    App app = open(writing / "Story.qw");
    const fs::path fresh = root / "Fresh";
    // The old folder moves into settings.earlier, which is how its pieces can go on being listed.
    // Both the new folder and the earlier one must also reach the App's settings, not just the
    // status text.
    app.use_writing_folder(fresh);
    EXPECT_EQ(app.status, fmt::format("New pieces go in {}. What's in {} stays there, and Your "
                                      "writing still lists it",
                                      folder_display_name(fresh), folder_display_name(writing)));
    EXPECT_EQ(app.settings.folder, fresh);
    ASSERT_EQ(app.settings.earlier.size(), 1u);
    EXPECT_TRUE(paths_equal(app.settings.earlier[0], writing));
    EXPECT_NE(settings_text(config).find("earlier = " + writing.string()), std::string::npos);
    // The answer follows the newly chosen folder, even though the open piece was read from the old
    // one.
    EXPECT_TRUE(paths_equal(app.folder_of_piece(), fresh));
}

TEST_F(SettingsScreensTest, AFolderThatCantBeKeptChangesNothing) {
    write_file(root / "plain-file", "not a folder");
    // The first path can't be made because its parent is a plain file. The other two are refused
    // for what the settings file would do to them: a newline would break the line, and " #" would
    // cut "Book #2" down to "Book".
    const std::vector<fs::path> refused = {
        root / "plain-file" / "Writing",
        root / "Book\nTwo",  // the settings file can't hold it
        root / "Book #2",    // it would read back cut at the " #"
    };
    for (const fs::path& folder : refused) {
        // A new App for each path keeps one refusal from hiding what another left behind.
        App app(doc_of("demy"), std::nullopt);
        // Kept so that the folder setting can be compared after the refusal, whether or not it
        // held a value to begin with.
        const std::optional<fs::path> before = app.settings.folder;
        app.use_writing_folder(folder);
        EXPECT_EQ(app.status,
                  fmt::format("Quenwick can't keep writing in {}: choose another folder",
                              folder_display_name(folder)))
            << folder;
        EXPECT_EQ(app.settings.folder, before);
        EXPECT_FALSE(app.folder_chosen);
        // A refusal must not write settings at all, not even with the old values.
        EXPECT_FALSE(fs::exists(config / "settings"));
        // One of the paths runs through a plain file. The overload taking an error_code reports a
        // failed lookup instead of throwing, so the loop goes on.
        std::error_code ec;
        EXPECT_FALSE(fs::exists(folder, ec)) << folder;
    }
}

TEST_F(SettingsScreensTest, TheOpenSettingsMenuShowsTheNewFolder) {
    App app(doc_of("demy"), std::nullopt);
    Menu settings_menu;
    settings_menu.title = "Settings";
    settings_menu.entries.push_back(MenuEntry("Your name", "", Command::plain(T::ChangeName)));
    // The row starts with the help "old", so a row that was never rebuilt shows up in the check on
    // help below.
    settings_menu.entries.push_back(MenuEntry("Kept in", "", Command::plain(T::ChooseFolder))
                                        .with_help_and_extra("Storage", "old"));
    settings_menu.entries.push_back(MenuEntry("Licences ›", "", Command::plain(T::Licences)));
    app.menu = std::move(settings_menu);
    // The menu is still held by the App while another screen is showing. Choosing the folder has
    // to update the held menu and bring its screen back.
    app.screen = Screen::Writing{};

    app.use_writing_folder(home / "Novels");
    ASSERT_TRUE(app.menu);
    // The count and the two neighbours show that the row is replaced in its place: nothing is
    // added, and the other rows keep their order.
    ASSERT_EQ(app.menu->entries.size(), 3u);
    EXPECT_EQ(app.menu->entries[0].label, "Your name");
    EXPECT_EQ(app.menu->entries[1].detail, "~/Novels");
    EXPECT_NE(app.menu->entries[1].help, "old");
    EXPECT_EQ(app.menu->entries[2].label, "Licences ›");
    EXPECT_TRUE(app.screen.is<Screen::Menu>());
}

TEST_F(SettingsScreensTest, TheProbeLeavesAFileOfItsNameAlone) {
    // The name the probe would use is already taken by a file with text in it. Both functions must
    // still find the folder writable, and neither may overwrite or remove that file.
    write_file(writing / ".quenwick-can-write", "the writer's own");
    EXPECT_TRUE(folder_is_writable(writing));
    EXPECT_EQ(read_file(writing / ".quenwick-can-write"), "the writer's own");
    EXPECT_EQ(first_writable_folder(writing, std::nullopt), writing);
    EXPECT_EQ(read_file(writing / ".quenwick-can-write"), "the writer's own");
}

// ---- Text size ----

TEST_F(SettingsScreensTest, TextColumnsBySize) {
    // Larger text means fewer columns. The names are matched exactly, so "Larger" with a capital
    // falls back to the normal 44, as do an empty and an unknown name.
    const std::vector<std::pair<std::string, float>> cases = {
        {"smallest", 56.0F}, {"smaller", 50.0F}, {"normal", 44.0F}, {"larger", 39.0F},
        {"largest", 34.0F},  {"Larger", 44.0F},  {"", 44.0F},       {"huge", 44.0F},
    };
    for (const auto& [size, columns] : cases) {
        App app(doc_of("demy"), std::nullopt);
        app.settings.text_size = size;
        // Comparing floats for equality works here because whole numbers this small are held
        // exactly.
        EXPECT_EQ(app.text_columns(), columns) << size;
    }
}

// ---- Choosing a layout ----

std::size_t place_of(std::string_view id) {
    // choose_layout() takes a place in new_piece_presets. Looking the place up by id keeps the
    // tests right if the list is put in another order.
    for (std::size_t i = 0; i < new_piece_presets.size(); ++i)
        if (new_piece_presets[i] == id) return i;
    // An ASSERT can't be used in a function that returns a value, so an unknown id is recorded as
    // a failure and the test goes on with place 0.
    ADD_FAILURE() << id;
    return 0;
}

TEST_F(SettingsScreensTest, ThePiecesOwnLayoutChangesNothing) {
    App app(doc_of("demy"), std::nullopt);
    // Choosing the layout already in use must not cost an undo step, mark the piece as changed or
    // show a message.
    app.choose_layout(place_of("demy"));
    EXPECT_TRUE(app.undo_stack.empty());
    EXPECT_FALSE(app.modified);
    EXPECT_FALSE(app.status);
}

TEST_F(SettingsScreensTest, AnotherLayoutIsOneUndoableEdit) {
    App app(doc_of("demy"), std::nullopt);
    app.choose_layout(place_of("a4-manuscript"));
    EXPECT_EQ(app.status, "Layout: Manuscript (for agents and publishers)  ·  Undo (Ctrl+Z)");
    EXPECT_EQ(app.doc.metadata.at("preset"), "a4-manuscript");
    EXPECT_EQ(app.preset().id, "a4-manuscript");
    EXPECT_TRUE(app.modified);
    ASSERT_EQ(app.undo_stack.size(), 1u);
    // The count of 0 goes with an edit that leaves the paragraphs as they were: just the preset in
    // the metadata is different, as the text check below confirms.
    EXPECT_EQ(app.undo_stack[0].count, 0u);
    EXPECT_EQ(app.doc.paragraphs.at(0).text(), "Some words.");
    undo(app);
    EXPECT_EQ(app.doc.metadata.at("preset"), "demy");
    // preset() has to follow the metadata back after the undo; a layout kept from before would
    // show here as "a4-manuscript".
    EXPECT_EQ(app.preset().id, "demy");
}

TEST_F(SettingsScreensTest, AScriptLayoutOnAnEmptyPieceUndoesWithItsSceneHeading) {
    Document doc = doc_of("demy", {""});
    App app(std::move(doc), std::nullopt);
    // On an empty piece the script layout also turns the lone paragraph into a scene heading, so
    // two things change: the preset and the paragraph's kind.
    app.choose_layout(place_of("bbc-screenplay"));
    ASSERT_EQ(app.doc.paragraphs.size(), 1u);
    EXPECT_EQ(app.doc.paragraphs[0].kind, ParagraphKind::SceneHeading);
    EXPECT_EQ(app.preset().id, "bbc-screenplay");
    undo(app);
    EXPECT_EQ(app.doc.metadata.at("preset"), "demy");
    ASSERT_EQ(app.doc.paragraphs.size(), 1u);
    EXPECT_EQ(app.doc.paragraphs[0].kind, ParagraphKind::Body);
    // One undo brought back both the preset and the Body paragraph and left the stack empty, so
    // the two changes were a single step.
    EXPECT_TRUE(app.undo_stack.empty());

    App letter(doc_of("demy", {""}), std::nullopt);
    letter.choose_layout(place_of("letter"));
    // The opening paragraph depends on the layout: a letter starts with the sender's address where
    // a script starts with a scene heading.
    EXPECT_EQ(letter.doc.paragraphs.at(0).kind, ParagraphKind::SenderAddress);
}

TEST_F(SettingsScreensTest, APieceANewerVersionWroteRefusesALayout) {
    App app(doc_of("demy"), std::nullopt);
    // The flag is set by hand, without a file to read. The refusal has to come before anything is
    // touched, so the metadata, the modified mark and the undo stack all stay as they were.
    app.newer_format = true;
    app.choose_layout(place_of("a4-manuscript"));
    EXPECT_EQ(app.status,
              "Written by a newer Quenwick: update to change it  ·  Save a copy (Ctrl+Shift+S)");
    EXPECT_FALSE(app.modified);
    EXPECT_EQ(app.doc.metadata.at("preset"), "demy");
    EXPECT_TRUE(app.undo_stack.empty());
}

// ---- The touches of the layout in use ----

using Touch = std::pair<std::string, std::string>;  // label, value

// Picks the touches out of the whole menu by their section title and keeps their order, which
// later checks by position rely on.
std::vector<Touch> touches_of(const App& app) {
    std::vector<Touch> out;
    for (const MenuEntry& row : app.layout_touches().entries)
        if (row.section == "Touches of the layout in use (✓)")
            out.emplace_back(row.label, row.value);
    return out;
}

// The pointer leads into the menu passed in, so that menu must outlive it; callers keep theirs in
// a local variable. A label that isn't found gives nullptr.
const MenuEntry* touch_labelled(const Menu& menu, std::string_view label) {
    for (const MenuEntry& row : menu.entries)
        if (row.label == label) return &row;
    return nullptr;
}

TEST_F(SettingsScreensTest, TouchesByPreset) {
    const std::vector<Touch> book = {
        {"Flourish under headings ›", "none"},
        {"Drop capital", "2 lines deep"},
        {"Scene breaks", "☙   ❧  a pair of leaves"},
    };
    // The two book layouts share one list. The article and the journal name their breaks in words
    // of their own, poetry has just the flourish, and the manuscript, screenplay and letter offer
    // no touches.
    const std::vector<std::pair<std::string, std::vector<Touch>>> cases = {
        {"demy", book},
        {"b-format", book},
        {"article",
         {{"Drop capital", "2 lines deep"}, {"Section breaks", "·   ·   ·  three dots"}}},
        {"journal", {{"Between entries", "❦  a floral heart"}}},
        {"poetry", {{"Flourish under headings ›", "none"}}},
        {"a4-manuscript", {}},
        {"bbc-screenplay", {}},
        {"letter", {}},
    };
    for (const auto& [preset, expected] : cases) {
        App app(doc_of(preset), std::nullopt);
        EXPECT_EQ(touches_of(app), expected) << preset;
    }
    // The home App, made without a document of the test's own, shows no touches either.
    EXPECT_TRUE(touches_of(App::home()).empty());
}

TEST_F(SettingsScreensTest, TheTouchesHelpFitsTheKindOfPiece) {
    App article(doc_of("article"), std::nullopt);
    const Menu article_menu = article.layout_touches();
    const MenuEntry* drop = touch_labelled(article_menu, "Drop capital");
    // Ends the test if the row is missing, because the next line reads through the pointer.
    ASSERT_TRUE(drop);
    EXPECT_NE(drop->help.find("The large first letter at the start of the piece, "),
              std::string::npos);
    EXPECT_EQ(drop->command, Command::plain(T::ToggleDropCaps));

    App poems(doc_of("poetry"), std::nullopt);
    const Menu poems_menu = poems.layout_touches();
    const MenuEntry* flourish = touch_labelled(poems_menu, "Flourish under headings ›");
    ASSERT_TRUE(flourish);
    EXPECT_TRUE(flourish->help.starts_with("An ornament of your own beneath each poem's title: "))
        << flourish->help;
    EXPECT_EQ(flourish->command, Command::plain(T::ChooseFlourish));
}

TEST_F(SettingsScreensTest, TheDropCapitalsDepthAndTheChapterNumbers) {
    // A depth of 1 is described as a raised initial, not as one line. The value 7 isn't taken as a
    // depth and reads as 2 lines, the same as demy shows with nothing set.
    const std::vector<std::pair<std::string, std::string>> depths = {
        {"3", "3 lines deep"}, {"1", "raised initial"}, {"7", "2 lines deep"}};
    for (const auto& [dropcaps, value] : depths) {
        Document doc = doc_of("demy");
        doc.metadata["dropcaps"] = dropcaps;
        App app(std::move(doc), std::nullopt);
        // The drop capital is the second row for this layout, after the flourish, hence at(1).
        EXPECT_EQ(touches_of(app).at(1), Touch("Drop capital", value)) << dropcaps;
    }

    Document doc = doc_of("demy");
    doc.metadata["chapter_numbers"] = "Roman";
    App app(std::move(doc), std::nullopt);
    EXPECT_EQ(touches_of(app).size(), 3u) << "no row while chapters aren't numbered by themselves";
    // The metadata already says Roman, but the row appears once automatic numbering is on, so the
    // setting alone isn't enough.
    app.auto_numbering = true;
    const Menu menu = app.layout_touches();
    // A reference into the menu, which is why the menu is held in a variable first. The current
    // style is part of the label itself, between the ‹ › marks.
    const MenuEntry& last = menu.entries.back();
    EXPECT_EQ(last.label, "Chapter numbers:  ‹ Roman ›");
    EXPECT_EQ(last.command, Command::plain(T::NextChapterNumbers));
    EXPECT_EQ(last.section, "Touches of the layout in use (✓)");

    Document journal = doc_of("journal");
    journal.metadata["chapter_numbers"] = "Roman";
    App diary(std::move(journal), std::nullopt);
    diary.auto_numbering = true;
    // A journal doesn't get the numbering row even with both the setting and automatic numbering
    // in place: its one touch is the mark between entries.
    EXPECT_EQ(touches_of(diary).size(), 1u);
}

TEST_F(SettingsScreensTest, TheLayoutMenuListsTheLayoutsBeforeTheTouches) {
    struct Case {
        std::string preset;
        std::size_t layouts;
        std::size_t selected;
        std::string marked;
    };
    // The letter's menu has one layout row more than demy's, 8 against 7. The selected row is the
    // layout in use, the one marked with ✓.
    const std::vector<Case> cases = {
        {"demy", 7, 1, "Hardback (Demy)  ✓"},
        {"letter", 8, 4, "Letter (A4)  ✓"},
    };
    for (const Case& c : cases) {
        App app(doc_of(c.preset), std::nullopt);
        const Menu menu = app.layout_touches();
        EXPECT_EQ(menu.title, "Page layout");
        EXPECT_EQ(menu.selected, c.selected) << c.preset;
        // Guards the lookup in the next line, since the selected places 1 and 4 are below the
        // expected 7 and 8.
        ASSERT_GE(menu.entries.size(), c.layouts);
        EXPECT_EQ(menu.entries[c.selected].label, c.marked);
        std::size_t layouts = 0;
        bool journal_row = false;
        for (const MenuEntry& row : menu.entries) {
            if (row.command.tag != T::SetPreset) continue;
            // Compares the row's position in the menu with the number of layouts met so far. If a
            // touch stood at 3, the layout after it would be at 4 with a count of 3, and the check
            // would fail.
            EXPECT_EQ(layouts, static_cast<std::size_t>(&row - menu.entries.data()))
                << "layouts come first";
            ++layouts;
            if (row.label == "Journal (a commonplace book)") {
                journal_row = true;
                // The command carries 7 in both menus, though demy's layout rows run from 0 to 6,
                // so this index isn't the row's place in the menu.
                EXPECT_EQ(row.command.index, 7u);
            }
        }
        EXPECT_EQ(layouts, c.layouts) << c.preset;
        EXPECT_TRUE(journal_row);
    }
}

}  // namespace
}  // namespace qw
