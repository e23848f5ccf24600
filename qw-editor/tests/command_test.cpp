/*
 * Pins down the Command value: the order and names of its tags, the payload a tag carries, the
 * text form and equality. The first test walks a table that mirrors the tag enum and holds it
 * against plain, name, payload_of and to_text; the next two build commands through the factories
 * that fill in a payload. A Command has room for an index, a kind, a direction and a submenu side
 * by side, and the tag decides which of them counts. The last tests fix the order of the submenus
 * and tie new_piece_presets to Preset::all().
 */
#include "qw/commands/command.hpp"

#include <gtest/gtest.h>

#include <set>

#include "qw/preset.hpp"

namespace qw {
namespace {

using T = Command::Tag;
using P = Command::Payload;
using K = ParagraphKind;

// A tag's numeric value is its row number here, so a new command needs its row at the same place
// as in the enum. Put elsewhere, it shifts the rows in between and they fail the position check.
TEST(Command, TagsRunInTableOrderWithTheirNamesAndPayloads) {
    struct Row {
        T tag;
        std::string_view name;
        P payload;
    };
    // Thirteen rows carry an index, two a paragraph kind, one a direction and one a submenu, which
    // makes the 17 counted at the end. A new tag with a payload raises that figure.
    const Row table[] = {
        {T::MainMenu, "MainMenu", P::None},
        {T::Lock, "Lock", P::None},
        {T::NextLock, "NextLock", P::None},
        {T::PrevLock, "PrevLock", P::None},
        {T::ToggleSlips, "ToggleSlips", P::None},
        {T::NextUpdates, "NextUpdates", P::None},
        {T::BiggerText, "BiggerText", P::None},
        {T::SmallerText, "SmallerText", P::None},
        {T::ToggleUsage, "ToggleUsage", P::None},
        {T::Tour, "Tour", P::None},
        {T::TourAway, "TourAway", P::None},
        {T::PrevUpdates, "PrevUpdates", P::None},
        {T::LookForUpdates, "LookForUpdates", P::None},
        {T::RestartIntoUpdate, "RestartIntoUpdate", P::None},
        {T::SaveCopy, "SaveCopy", P::None},
        {T::ChangeName, "ChangeName", P::None},
        {T::ChooseFlourish, "ChooseFlourish", P::None},
        {T::Close, "Close", P::None},
        {T::Feedback, "Feedback", P::None},
        {T::PickFlourish, "PickFlourish", P::Index},
        {T::WhatsNew, "WhatsNew", P::None},
        {T::VersionHistory, "VersionHistory", P::None},
        {T::NextExportLayout, "NextExportLayout", P::None},
        {T::BringIn, "BringIn", P::None},
        {T::PrevExportLayout, "PrevExportLayout", P::None},
        {T::Licences, "Licences", P::None},
        {T::YourLetters, "YourLetters", P::None},
        {T::PostLetter, "PostLetter", P::None},
        {T::PreviewLetter, "PreviewLetter", P::None},
        {T::FindPrev, "FindPrev", P::None},
        {T::SaveWp, "SaveWp", P::None},
        {T::RevealCodes, "RevealCodes", P::None},
        {T::DeleteWordBack, "DeleteWordBack", P::None},
        {T::DeleteWordForward, "DeleteWordForward", P::None},
        {T::MacroMenu, "MacroMenu", P::None},
        {T::GotoPage, "GotoPage", P::None},
        {T::TrueView, "TrueView", P::None},
        {T::OpenMenu, "OpenMenu", P::None},
        {T::TitlePage, "TitlePage", P::None},
        {T::OpenFile, "OpenFile", P::Index},
        {T::NewDocument, "NewDocument", P::None},
        {T::ArticleLength, "ArticleLength", P::None},
        {T::NewDocumentAs, "NewDocumentAs", P::Index},
        {T::ChooseFolder, "ChooseFolder", P::None},
        {T::LayoutMenu, "LayoutMenu", P::None},
        {T::SetPreset, "SetPreset", P::Index},
        {T::Outline, "Outline", P::None},
        {T::Goto, "Goto", P::Index},
        {T::NewChapter, "NewChapter", P::None},
        {T::Dialogue, "Dialogue", P::None},
        {T::Style, "Style", P::Kind},
        {T::TabTo, "TabTo", P::Kind},
        {T::SceneBreak, "SceneBreak", P::None},
        {T::Bold, "Bold", P::None},
        {T::Italic, "Italic", P::None},
        {T::Underline, "Underline", P::None},
        {T::SelectAll, "SelectAll", P::None},
        {T::Copy, "Copy", P::None},
        {T::Cut, "Cut", P::None},
        {T::Paste, "Paste", P::None},
        {T::Scrapbook, "Scrapbook", P::None},
        {T::ScrapMenu, "ScrapMenu", P::None},
        {T::PasteScrap, "PasteScrap", P::Index},
        {T::ScrapsHereAll, "ScrapsHereAll", P::None},
        {T::NextChapterNumbers, "NextChapterNumbers", P::None},
        {T::QuickPaste, "QuickPaste", P::None},
        {T::ToggleShortcuts, "ToggleShortcuts", P::None},
        {T::WastePaperFiles, "WastePaperFiles", P::None},
        {T::PutBack, "PutBack", P::Index},
        {T::ToggleDeleted, "ToggleDeleted", P::None},
        {T::TogglePosted, "TogglePosted", P::None},
        {T::ReadPosted, "ReadPosted", P::Index},
        {T::ScrapDocs, "ScrapDocs", P::None},
        {T::ScrapsFromDoc, "ScrapsFromDoc", P::Index},
        {T::GrowSelection, "GrowSelection", P::None},
        {T::MoveParagraphs, "MoveParagraphs", P::Direction},
        {T::Find, "Find", P::None},
        {T::FindNext, "FindNext", P::None},
        {T::Replace, "Replace", P::None},
        {T::Undo, "Undo", P::None},
        {T::Redo, "Redo", P::None},
        {T::Save, "Save", P::None},
        {T::ExportPdf, "ExportPdf", P::None},
        {T::ToggleDropCaps, "ToggleDropCaps", P::None},
        {T::NextBreakOrnament, "NextBreakOrnament", P::None},
        {T::NextChapterOrnament, "NextChapterOrnament", P::None},
        {T::Versions, "Versions", P::None},
        {T::RestoreVersion, "RestoreVersion", P::Index},
        {T::VersionChoice, "VersionChoice", P::Index},
        {T::LookAtVersion, "LookAtVersion", P::Index},
        {T::CloudMenu, "CloudMenu", P::None},
        {T::CloudPick, "CloudPick", P::Index},
        {T::CloudOff, "CloudOff", P::None},
        {T::ToggleSceneNumbers, "ToggleSceneNumbers", P::None},
        {T::ExportDocx, "ExportDocx", P::None},
        {T::ExportLatex, "ExportLatex", P::None},
        {T::ExportFdx, "ExportFdx", P::None},
        {T::ExportFountain, "ExportFountain", P::None},
        {T::ExportText, "ExportText", P::None},
        {T::Submenu, "Submenu", P::Submenu},
        {T::RestoreBackup, "RestoreBackup", P::None},
        {T::Help, "Help", P::None},
        {T::Quit, "Quit", P::None},
    };
    // Ends the test at once when table and enum differ in length. A tag added at the end of the
    // enum would otherwise slip by, since the existing rows would still agree one by one.
    ASSERT_EQ(std::size(table), Command::tag_count);
    // Holds views, not copies, so the text behind name() has to outlive the command made inside
    // the loop.
    std::set<std::string_view> names;
    std::size_t carrying = 0;
    for (std::size_t i = 0; i < std::size(table); ++i) {
        const Row& row = table[i];
        // MainMenu is 0, Lock 1, NextLock 2, and so on down the table.
        EXPECT_EQ(static_cast<std::size_t>(row.tag), i) << row.name;
        // plain is used even for tags that take a payload. The payload then keeps its default
        // value, which is enough to check the name and the shape of the text.
        const Command command = Command::plain(row.tag);
        EXPECT_EQ(command.name(), row.name);
        EXPECT_EQ(Command::payload_of(row.tag), row.payload) << row.name;
        names.insert(command.name());
        if (row.payload != P::None) ++carrying;
        // The name is the text form cut before its payload.
        const std::string text = command.to_text();
        // In a text such as OpenFile(3) the bracket is found at position 8, and the cut leaves
        // OpenFile. With no payload nothing is found, so npos reaches substr as the length and the
        // whole text stays.
        EXPECT_EQ(text.substr(0, text.find_first_of("({ ")), row.name);
        // Compares two truth values: the text is the bare name exactly when the tag carries
        // nothing. A payload missing from the text fails here, and so does one printed for a tag
        // without any.
        EXPECT_EQ(text == row.name, row.payload == P::None) << text;
    }
    // Two tags sharing a name would enter the set once and leave it short.
    EXPECT_EQ(names.size(), Command::tag_count);
    EXPECT_EQ(carrying, 17u);
}

TEST(Command, TextForms) {
    // An index prints as a number, 0 included, a direction as true or false, and a kind or submenu
    // by its name. A kind value without a name, such as 40, falls back to its number.
    const std::pair<Command, std::string_view> table[] = {
        {Command::with_index(T::OpenFile, 3), "OpenFile(3)"},
        {Command::with_index(T::CloudPick, 0), "CloudPick(0)"},
        {Command::with_kind(T::Style, K::SceneBreak), "Style(SceneBreak)"},
        {Command::with_kind(T::TabTo, K::Body), "TabTo(Body)"},
        {Command::with_kind(T::Style, K::VerseCentred), "Style(VerseCentred)"},
        {Command::with_kind(T::Style, static_cast<K>(40)), "Style(40)"},
        {Command::move_paragraphs(true), "MoveParagraphs(true)"},
        {Command::move_paragraphs(false), "MoveParagraphs(false)"},
        {Command::open_submenu(Submenu::More), "Submenu(More)"},
        {Command::open_submenu(Submenu::Styles), "Submenu(Styles)"},
        {Command::plain(T::Quit), "Quit"},
    };
    for (const auto& [command, text] : table) EXPECT_EQ(command.to_text(), text);

    // name() follows the tag alone, so commands that differ just in payload share a name.
    EXPECT_EQ(Command::move_paragraphs(false).name(), "MoveParagraphs");
    EXPECT_EQ(Command::open_submenu(Submenu::New).name(), "Submenu");
    EXPECT_EQ(Command::with_index(T::PasteScrap, 12).name(), "PasteScrap");
    EXPECT_EQ(Command::plain(T::Quit).name(), "Quit");
}

// The checks mix eq with the == and != operators, so the method and the operators have to give the
// same answers.
TEST(Command, EqualityLooksAtThePayloadOnlyWhereThereIsOne) {
    EXPECT_NE(Command::with_index(T::OpenFile, 2), Command::with_index(T::OpenFile, 3));
    EXPECT_EQ(Command::with_index(T::OpenFile, 3), Command::with_index(T::OpenFile, 3));
    // The index is the same and the tag differs, so comparing payloads alone would wrongly call
    // these equal. The Chapter pair below checks the same for Style and TabTo.
    EXPECT_FALSE(Command::with_index(T::OpenFile, 2).eq(Command::with_index(T::PutBack, 2)));
    EXPECT_NE(Command::with_kind(T::Style, K::Chapter), Command::with_kind(T::TabTo, K::Chapter));
    EXPECT_NE(Command::with_kind(T::Style, K::Chapter), Command::with_kind(T::Style, K::Part));
    EXPECT_NE(Command::move_paragraphs(true), Command::move_paragraphs(false));

    const Command more = Command::open_submenu(Submenu::More);
    for (const Submenu other :
         {Submenu::Styles, Submenu::Find, Submenu::Export, Submenu::New, Submenu::Edit}) {
        EXPECT_FALSE(more.eq(Command::open_submenu(other))) << submenu_name(other);
    }
    // This loop meets the Submenu tag as well. plain gives that command the default submenu, so
    // the check holds as long as the default isn't More.
    for (std::size_t i = 0; i < Command::tag_count; ++i) {
        const Command other = Command::plain(static_cast<T>(i));
        EXPECT_FALSE(more.eq(other)) << other.name();
    }
    EXPECT_TRUE(more.eq(Command::open_submenu(Submenu::More)));

    // Storage left over in a variant that carries nothing never counts.
    Command stale = Command::plain(T::Quit);
    // Quit carries nothing, so values in all four payload fields must leave it equal to a fresh
    // Quit.
    stale.index = 9;
    stale.kind = K::Chapter;
    stale.up = true;
    stale.submenu = Submenu::Edit;
    // Compared from both sides, because an equality that looked at the fields of just one operand
    // could pass in one direction and fail in the other.
    EXPECT_TRUE(stale.eq(Command::plain(T::Quit)));
    EXPECT_EQ(Command::plain(T::Quit), stale);
    // Nor does the storage of the other payloads in a variant that carries one.
    Command file = Command::with_index(T::OpenFile, 4);
    // OpenFile is compared by its index, so a kind left in the same command must not matter.
    file.kind = K::Dedication;
    EXPECT_EQ(file, Command::with_index(T::OpenFile, 4));
}

TEST(Command, SubmenusInOrder) {
    // The position in this list is the enum value, from Styles at 0 to Edit at 5. A submenu
    // inserted in the middle shifts the names after it.
    const std::string_view names[] = {"Styles", "Find", "Export", "More", "New", "Edit"};
    for (std::size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(submenu_name(static_cast<Submenu>(i)), names[i]);
}

TEST(Command, NewPiecePresetsAreThePresetsButTheFirst) {
    const auto presets = Preset::all();
    // Has to hold before the loop, which reads presets[i + 1] and could run past the end if the
    // sizes didn't differ by exactly one.
    ASSERT_EQ(presets.size(), new_piece_presets.size() + 1);
    // The preset left out of the new-piece list has to stay in front, or the shift by one below no
    // longer lines up.
    EXPECT_EQ(presets[0].id, "pocketletter");
    for (std::size_t i = 0; i < new_piece_presets.size(); ++i)
        EXPECT_EQ(new_piece_presets[i], presets[i + 1].id) << i;
    // Fixed ids at both of these positions catch what the loop can't: the two lists being
    // reordered in the same way. With the shift, position 8 here is position 9 in presets.
    EXPECT_EQ(new_piece_presets[0], "a4-manuscript");
    EXPECT_EQ(new_piece_presets[8], "poetry");
}

}  // namespace
}  // namespace qw
