// Commands: what each variant carries, equality, and the printed form.
#include "qw/commands/command.hpp"

#include <fmt/format.h>

#include <type_traits>

#include "qw/fault.hpp"

namespace qw {

namespace {

using P = Command::Payload;

// Pairs a tag's printed name with the kind of payload its commands carry. The row does not hold
// the tag itself: its place in the table below is the tag's number.
struct Variant {
    std::string_view name;
    Command::Payload payload;
};

// Index = tag.
constexpr std::array<Variant, Command::tag_count> variants = {{
    {"MainMenu", P::None},
    {"Lock", P::None},
    {"NextLock", P::None},
    {"PrevLock", P::None},
    {"ToggleSlips", P::None},
    {"NextUpdates", P::None},
    {"BiggerText", P::None},
    {"SmallerText", P::None},
    {"ToggleUsage", P::None},
    {"Tour", P::None},
    {"TourAway", P::None},
    {"PrevUpdates", P::None},
    {"LookForUpdates", P::None},
    {"RestartIntoUpdate", P::None},
    {"SaveCopy", P::None},
    {"ChangeName", P::None},
    {"ChooseFlourish", P::None},
    {"Close", P::None},
    {"Feedback", P::None},
    {"PickFlourish", P::Index},
    {"WhatsNew", P::None},
    {"VersionHistory", P::None},
    {"NextExportLayout", P::None},
    {"BringIn", P::None},
    {"PrevExportLayout", P::None},
    {"Licences", P::None},
    {"YourLetters", P::None},
    {"PostLetter", P::None},
    {"PreviewLetter", P::None},
    {"FindPrev", P::None},
    {"SaveWp", P::None},
    {"RevealCodes", P::None},
    {"DeleteWordBack", P::None},
    {"DeleteWordForward", P::None},
    {"MacroMenu", P::None},
    {"GotoPage", P::None},
    {"TrueView", P::None},
    {"OpenMenu", P::None},
    {"TitlePage", P::None},
    {"OpenFile", P::Index},
    {"NewDocument", P::None},
    {"ArticleLength", P::None},
    {"NewDocumentAs", P::Index},
    {"ChooseFolder", P::None},
    {"LayoutMenu", P::None},
    {"SetPreset", P::Index},
    {"Outline", P::None},
    {"Goto", P::Index},
    {"NewChapter", P::None},
    {"Dialogue", P::None},
    {"Style", P::Kind},
    {"TabTo", P::Kind},
    {"SceneBreak", P::None},
    {"Bold", P::None},
    {"Italic", P::None},
    {"Underline", P::None},
    {"SelectAll", P::None},
    {"Copy", P::None},
    {"Cut", P::None},
    {"Paste", P::None},
    {"Scrapbook", P::None},
    {"ScrapMenu", P::None},
    {"PasteScrap", P::Index},
    {"ScrapsHereAll", P::None},
    {"NextChapterNumbers", P::None},
    {"QuickPaste", P::None},
    {"ToggleShortcuts", P::None},
    {"WastePaperFiles", P::None},
    {"PutBack", P::Index},
    {"ToggleDeleted", P::None},
    {"TogglePosted", P::None},
    {"ReadPosted", P::Index},
    {"ScrapDocs", P::None},
    {"ScrapsFromDoc", P::Index},
    {"GrowSelection", P::None},
    {"MoveParagraphs", P::Direction},
    {"Find", P::None},
    {"FindNext", P::None},
    {"Replace", P::None},
    {"Undo", P::None},
    {"Redo", P::None},
    {"Save", P::None},
    {"ExportPdf", P::None},
    {"ToggleDropCaps", P::None},
    {"NextBreakOrnament", P::None},
    {"NextChapterOrnament", P::None},
    {"Versions", P::None},
    {"RestoreVersion", P::Index},
    {"VersionChoice", P::Index},
    {"LookAtVersion", P::Index},
    {"CloudMenu", P::None},
    {"CloudPick", P::Index},
    {"CloudOff", P::None},
    {"ToggleSceneNumbers", P::None},
    {"ExportDocx", P::None},
    {"ExportLatex", P::None},
    {"ExportFdx", P::None},
    {"ExportFountain", P::None},
    {"ExportText", P::None},
    {"Submenu", P::Submenu},
    {"RestoreBackup", P::None},
    {"Help", P::None},
    {"Quit", P::None},
}};
// Checks that the table reaches its last tag. A tag added without a row would leave an empty row
// at the end, and back() would no longer be Quit. Two rows swapped in the middle still pass, so a
// new row has to go in at the same place as its tag.
static_assert(variants.back().name == "Quit" && Command::Tag::Quit == Command::Tag{102});
// Menus, macros and the key table copy commands freely.
static_assert(std::is_trivially_copyable_v<Command>);

// Indexed by the Submenu value, so More must be 3 and Edit 5. The order here has to follow the
// enum, since only the number of names is fixed by the type.
constexpr std::array<std::string_view, 6> submenu_names = {"Styles", "Find", "Export",
                                                           "More",   "New",  "Edit"};

// Shared lookup behind payload_of and name. The bound is checked before the table is read, because
// a tag can be cast from any number.
const Variant& variant(Command::Tag tag) {
    const auto n = static_cast<std::size_t>(tag);
    if (n >= variants.size()) internal_fault("a command tag outside the command set");
    return variants[n];
}

}  // namespace

// Gives the name that to_text prints inside Submenu(...), with the same check before indexing as
// variant.
std::string_view submenu_name(Submenu submenu) {
    const auto n = static_cast<std::size_t>(submenu);
    if (n >= submenu_names.size()) internal_fault("a submenu outside the submenu set");
    return submenu_names[n];
}

// The payload depends on the tag alone, so eq and to_text ask here which field of a command
// counts.
Command::Payload Command::payload_of(Tag tag) {
    return variant(tag).payload;
}

// Compares the tag, then just the field its payload names. Two Bold commands are equal even if
// their unused index fields differ, while OpenFile with index 3 and OpenFile with index 4 are not.
bool Command::eq(const Command& other) const {
    if (tag != other.tag) return false;
    switch (payload_of(tag)) {
        case Payload::None:
            return true;
        case Payload::Index:
            return index == other.index;
        case Payload::Kind:
            return kind == other.kind;
        case Payload::Direction:
            return up == other.up;
        case Payload::Submenu:
            return submenu == other.submenu;
    }
    // Reached only for a payload that no case above names; the tags matched, which is then enough.
    return true;
}

// The view points at a string literal, so it stays valid after the command is gone. writing_keys
// passes it to tick_tour_item, so renaming a row also changes what the tour is told.
std::string_view Command::name() const {
    return variant(tag).name;
}

// Prints the name, with the payload in brackets if there is one: Bold, OpenFile(3),
// MoveParagraphs(true) for up, Submenu(More).
std::string Command::to_text() const {
    const std::string_view bare = name();
    switch (payload_of(tag)) {
        case Payload::None:
            return std::string(bare);
        case Payload::Index:
            return fmt::format("{}({})", bare, index);
        case Payload::Kind:
            // A byte with no kind of its own prints as its number.
            if (const auto kind_text = kind_enumerator_name(kind))
                return fmt::format("{}({})", bare, *kind_text);
            // The cast makes fmt write digits, so an unnamed kind of value 200 under Style prints
            // as Style(200).
            return fmt::format("{}({})", bare, static_cast<unsigned>(kind));
        case Payload::Direction:
            return fmt::format("{}({})", bare, up ? "true" : "false");
        case Payload::Submenu:
            return fmt::format("{}({})", bare, submenu_name(submenu));
    }
    // An unnamed payload falls back to the bare name.
    return std::string(bare);
}

}  // namespace qw
