#pragma once
// The editor's one vocabulary of actions, shared by keys, menus, macros and help. A command is a
// one-byte tag and at most one payload (a list index, a paragraph kind, a direction or a
// submenu); it owns nothing, so it is copied and compared freely.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "qw/document.hpp"

namespace qw {

// The submenus a command can open. Find and Edit are declared only: no command carries them.
enum class Submenu : std::uint8_t { Styles, Find, Export, More, New, Edit };

std::string_view submenu_name(Submenu submenu);

// The presets a new piece can take, as NewDocumentAs and SetPreset index them: every built-in
// preset but "pocketletter", in table order.
inline constexpr std::array<std::string_view, 9> new_piece_presets = {
    "a4-manuscript", "demy",    "b-format", "bbc-screenplay", "letter",
    "loveletter",    "article", "journal",  "poetry",
};

struct Command {
    // Declared in the order of the tags, 0 to 102.
    enum class Tag : std::uint8_t {
        MainMenu,
        Lock,
        NextLock,
        PrevLock,
        ToggleSlips,
        NextUpdates,
        BiggerText,
        SmallerText,
        ToggleUsage,
        Tour,
        TourAway,
        PrevUpdates,
        LookForUpdates,
        RestartIntoUpdate,
        SaveCopy,
        ChangeName,
        ChooseFlourish,
        Close,
        Feedback,
        PickFlourish,  // index into the ornament table
        WhatsNew,
        VersionHistory,
        NextExportLayout,
        BringIn,
        PrevExportLayout,
        Licences,
        YourLetters,
        PostLetter,
        PreviewLetter,
        FindPrev,
        SaveWp,
        RevealCodes,
        DeleteWordBack,
        DeleteWordForward,
        MacroMenu,
        GotoPage,
        TrueView,
        OpenMenu,
        TitlePage,
        OpenFile,  // index into the path list of the list on screen
        NewDocument,
        ArticleLength,
        NewDocumentAs,  // index into new_piece_presets
        ChooseFolder,
        LayoutMenu,
        SetPreset,  // index into new_piece_presets
        Outline,
        Goto,  // paragraph index
        NewChapter,
        Dialogue,
        Style,  // kind
        TabTo,  // kind
        SceneBreak,
        Bold,
        Italic,
        Underline,
        SelectAll,
        Copy,
        Cut,
        Paste,
        Scrapbook,
        ScrapMenu,
        PasteScrap,  // index into the clip list on screen
        ScrapsHereAll,
        NextChapterNumbers,
        QuickPaste,
        ToggleShortcuts,
        WastePaperFiles,
        PutBack,  // index into the Deleted list
        ToggleDeleted,
        TogglePosted,
        ReadPosted,  // index into the Posted letters list
        ScrapDocs,
        ScrapsFromDoc,  // index into the list of other pieces
        GrowSelection,
        MoveParagraphs,  // direction
        Find,
        FindNext,
        Replace,
        Undo,
        Redo,
        Save,
        ExportPdf,
        ToggleDropCaps,
        NextBreakOrnament,
        NextChapterOrnament,
        Versions,
        RestoreVersion,  // index into the version list
        VersionChoice,   // index into the version list
        LookAtVersion,   // index into the version list
        CloudMenu,
        CloudPick,  // index into the list of back-up remotes
        CloudOff,
        ToggleSceneNumbers,
        ExportDocx,
        ExportLatex,
        ExportFdx,
        ExportFountain,
        ExportText,
        Submenu,  // submenu
        RestoreBackup,
        Help,
        Quit,
    };
    static constexpr std::size_t tag_count = 103;

    // What a variant carries.
    enum class Payload : std::uint8_t { None, Index, Kind, Direction, Submenu };
    static Payload payload_of(Tag tag);

    Tag tag = Tag::MainMenu;
    // Only the member the variant carries means anything; the others are left as they are and
    // never compared.
    std::size_t index = 0;
    qw::Submenu submenu = qw::Submenu::Styles;
    ParagraphKind kind = ParagraphKind::Body;
    bool up = false;  // the direction: true moves up

    static constexpr Command plain(Tag tag) { return Command{tag}; }
    static constexpr Command open_submenu(qw::Submenu which) {
        Command c{Tag::Submenu};
        c.submenu = which;
        return c;
    }
    static constexpr Command with_index(Tag tag, std::size_t index) {
        Command c{tag};
        c.index = index;
        return c;
    }
    static constexpr Command with_kind(Tag tag, ParagraphKind kind) {
        Command c{tag};
        c.kind = kind;
        return c;
    }
    static constexpr Command move_paragraphs(bool up) {
        Command c{Tag::MoveParagraphs};
        c.up = up;
        return c;
    }

    // The same tag and, for a variant with a payload, the same payload.
    bool eq(const Command& other) const;
    bool operator==(const Command& other) const { return eq(other); }

    // The variant's name alone: "PasteScrap" for a PasteScrap of any index. The feature name in
    // the usage counters and the id of the tour's items.
    std::string_view name() const;
    // The name with the payload in parentheses: "OpenFile(3)", "Style(SceneBreak)",
    // "MoveParagraphs(true)", "Submenu(More)".
    std::string to_text() const;
};

}  // namespace qw
