// Stand-in until the menus' help lists are built: the paragraph styles of each kind of piece,
// without their keys and help lines; the other submenus list nothing.
#include "qw/commands/help_entries.hpp"

#include <initializer_list>

namespace qw {

namespace {

using K = ParagraphKind;

// Builds one entry for each kind, in the order given, which runs the Style command for that kind.
// A kind without a name is labelled "Body".
std::vector<MenuEntry> styles(std::initializer_list<K> kinds) {
    std::vector<MenuEntry> out;
    for (const K kind : kinds) {
        const auto name = kind_name(kind);
        out.emplace_back(std::string(name ? *name : "Body"), "",
                         Command::with_kind(Command::Tag::Style, kind));
    }
    return out;
}

}  // namespace

std::vector<MenuEntry> help_entries(Submenu submenu, bool screenplay, bool letter, bool article,
                                    bool) {
    if (submenu != Submenu::Styles) return {};
    // The flags are tried in order, so a screenplay wins over a letter and a letter over an
    // article; with none set, the general list below applies.
    if (screenplay) {
        return styles({K::SceneHeading, K::Action, K::Character, K::Parenthetical, K::Dialogue,
                       K::Transition, K::Chapter});
    }
    if (letter) {
        return styles({K::SenderAddress, K::LetterDate, K::InsideAddress, K::Salutation, K::Body,
                       K::Closing, K::Signature});
    }
    if (article) {
        return styles({K::Headline, K::Standfirst, K::Byline, K::Body, K::Crosshead, K::PullQuote,
                       K::BlockQuote});
    }
    // Built in two parts because Scene, which sits between Part and Epigraph, runs the scene break
    // command and is no paragraph style.
    auto out = styles({K::Body, K::Chapter, K::Part});
    out.emplace_back("Scene", "", Command::plain(Command::Tag::SceneBreak));
    for (MenuEntry& e : styles({K::Epigraph, K::BlockQuote})) out.push_back(std::move(e));
    return out;
}

// Poetry has its own list, since help_entries takes no flag that would choose it.
std::vector<MenuEntry> poetry_style_entries() {
    return styles({K::Body, K::VerseCentred, K::VerseRight, K::VerseIndented, K::ProsePoem,
                   K::Dedication, K::Epigraph, K::Chapter, K::Part});
}

}  // namespace qw
