// Rows that show a setting's value between ‹ and ›, the update row, and the kinds of new piece.
#include "qw/commands/settings_rows.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "qw/analytics/flags.hpp"

namespace qw {

namespace {

using T = Command::Tag;

MenuEntry settings_row(std::string label, Command command, std::string help) {
    return MenuEntry(std::move(label), "", command)
        .with_help_and_extra("Settings", std::move(help));
}

}  // namespace

MenuEntry update_channel_entry(std::string_view updates) {
    const std::string_view shown = updates == "on"      ? "stable"
                                   : updates == "betas" ? "betas"
                                                        : "off";
    return settings_row(
        fmt::format("Updates:  ‹ {} ›", shown), Command::plain(T::NextUpdates),
        "Betas, stable or off: ← → choose. Each new version is fetched quietly; Ctrl+Shift+R "
        "restarts into it, or it opens the next time you start Quenwick. Betas are the newest, "
        "still being tried out; stable versions have been tried.");
}

MenuEntry text_size_entry(std::string_view size) {
    return settings_row(fmt::format("Text size:  ‹ {} ›", size), Command::plain(T::BiggerText),
                        "How big the writing is drawn: ← → choose, or Ctrl+= and Ctrl+- anywhere. "
                        "Lines break where the page does, whatever the size.");
}

MenuEntry update_action_entry(std::string_view status, const std::optional<std::string>& offered) {
    std::string label;
    std::string keys;
    const auto offer = [&] {
        label = fmt::format("Restart into {}", *offered);
        keys = "Ctrl+Shift+R";
    };
    if (status.find('%') != std::string_view::npos || status.starts_with("Looking")) {
        if (offered)
            offer();
        else
            label = std::string(status);
    } else if (!offered) {
        label = status.starts_with("Getting") ? std::string(status) : "Check for updates";
    } else {
        offer();
    }
    return MenuEntry(std::move(label), std::move(keys), Command::plain(T::LookForUpdates))
        .with_help_and_extra(
            "Settings",
            fmt::format("{}. Quenwick looks for a new version for a moment as it opens (any key "
                        "skips fetching it; slow or offline, it simply opens), then quietly "
                        "every few hours (every hour when following betas).",
                        status));
}

std::vector<MenuEntry> new_piece_entries() {
    struct Kind {
        std::size_t preset;  // its place among the new-piece presets
        const char* label;
        const char* description;
        bool tour;  // the first-time sentence may follow
    };
    static constexpr Kind kinds[] = {
        {1, "Novel",
         "A new book, set as a printed book (Demy, the size of a UK hardback). For agents and "
         "publishers, switch to the manuscript layout: the printed page (Ctrl+L), then Page "
         "layout (↵).",
         true},
        {3, "Screenplay",
         "A new script in BBC / UK format: scene headings, action, characters and dialogue.", true},
        {6, "Article",
         "A piece for a newspaper or magazine: a headline, a line or two beneath it to draw the "
         "reader in (the standfirst), your byline, small headings within (crossheads) and pull "
         "quotes, set as a feature. The word count shows against the length you were "
         "commissioned for.",
         false},
        {7, "Journal",
         "A notebook to write in a little every day: each day's entry under its date, ready when "
         "you open it, following on from the last after a small ornament. Somewhere to just "
         "write, when there's no novel yet.",
         true},
        {8, "Poetry",
         "Poems: each line where you end it, an empty line between stanzas, each poem under its "
         "title on a fresh page (Ctrl+Enter), centred by its longest line, as books of verse are "
         "set.",
         true},
    };
    const bool tour = tours_allowed();
    std::vector<MenuEntry> rows;
    for (const Kind& kind : kinds) {
        std::string help = fmt::format("{} You'll be asked for its name.", kind.description);
        if (kind.tour && tour)
            help +=
                " The first time, a few things to try sit in the corner as you write: do them "
                "in any order, or put them away.";
        rows.push_back(MenuEntry(kind.label, "", Command::with_index(T::NewDocumentAs, kind.preset))
                           .with_help_and_extra("Start something new", std::move(help)));
    }
    std::stable_sort(rows.begin(), rows.end(), [](const MenuEntry& a, const MenuEntry& b) {
        return new_piece_rank(a.label) < new_piece_rank(b.label);
    });
    return rows;
}

std::size_t new_piece_rank(std::string_view label) {
    static constexpr std::string_view order[] = {"Journal", "Novel", "Screenplay", "Poetry",
                                                 "Article"};
    for (std::size_t i = 0; i < std::size(order); ++i)
        if (order[i] == label) return i;
    return std::size(order);
}

}  // namespace qw
