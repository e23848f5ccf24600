#pragma once
// The editor's command set, shared by keys, menus, macros and help. One byte tag; a few commands
// carry a payload (an index, a submenu, a paragraph kind, a direction).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qw/document.hpp"

namespace qw {

// Which submenu of the main menu a submenu command opens.
enum class Submenu : std::uint8_t { Styles, Export, More, New, Find, Edit };

struct Command {
    enum class Tag : std::uint8_t {
        Undo,
        Redo,
        Submenu,
        OpenMenu,
        OpenFile,
        ChooseFolder,
        Help,
        LookForUpdates,
        NewChapter,
        SceneBreak,
        Copy,
        Cut,
        Paste,
        Scrapbook,
        ScrapMenu,
        PasteScrap,
        ScrapsHereAll,
        ScrapDocs,
        ScrapsFromDoc,
        CloudPick,
        Style,
        TabTo,
        MoveParagraphs,
        GrowSelection,
        Bold,
        Italic,
        Underline,
        DeleteWordBack,
        DeleteWordForward,
        CloudMenu,
        CloudOff,
        RestoreBackup,
        PutBack,
        ReadPosted,
    };

    Tag tag = Tag::Undo;
    // The payload of the commands that carry one; zero for the others, so equality of the whole
    // record is the tag and, where there is one, the payload.
    std::size_t index = 0;  // OpenFile, PasteScrap, ScrapsFromDoc, CloudPick, PutBack, ReadPosted
    qw::Submenu submenu = qw::Submenu::Styles;
    ParagraphKind kind = ParagraphKind::Body;  // Style, TabTo
    bool up = false;                           // MoveParagraphs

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

    // The variant's name: "PasteScrap" for a PasteScrap of any index.
    std::string_view name() const;

    bool eq(const Command& other) const { return *this == other; }
    bool operator==(const Command&) const = default;
};

}  // namespace qw
