// Rows that show a setting's value between ‹ and ›, the update row, and the kinds of new piece.
#include "qw/commands/settings_rows.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "qw/analytics/flags.hpp"
#include "qw/edit/utilities.hpp"
#include "qw/preset.hpp"

namespace qw {

namespace {

using T = Command::Tag;

// The shared shape of the rows whose value is written into the label itself. The keys column is
// left empty, because the arrow keys are explained in the help text instead.
MenuEntry settings_row(std::string label, Command command, std::string help) {
    return MenuEntry(std::move(label), "", command)
        .with_help_and_extra("Settings", std::move(help));
}

}  // namespace

MenuEntry update_channel_entry(std::string_view updates) {
    // The stored "on" is shown as "stable", so the label can't be compared with the stored
    // setting. Any value other than "on" or "betas" reads as "off".
    const std::string_view shown = updates == "on"      ? "stable"
                                   : updates == "betas" ? "betas"
                                                        : "off";
    return settings_row(
        fmt::format("Updates:  ‹ {} ›", shown), Command::plain(T::NextUpdates),
        "Betas, stable or off: ← → choose. Each new version is fetched quietly; Ctrl+Shift+R "
        "restarts into it, or it opens the next time you start Quenwick. Betas are the newest, "
        "still being tried out; stable versions have been tried.");
}

// The size is printed just as it is passed, without a check against the known sizes. The row's
// command is BiggerText, so choosing it asks for a step up rather than for a particular size.
MenuEntry text_size_entry(std::string_view size) {
    return settings_row(fmt::format("Text size:  ‹ {} ›", size), Command::plain(T::BiggerText),
                        "How big the writing is drawn: ← → choose, or Ctrl+= and Ctrl+- anywhere. "
                        "Lines break where the page does, whatever the size.");
}

// The label follows from the status text and the offered version. With "Getting 40%" and no offer,
// the row repeats that status and shows no key; with "1.2.0" offered and install true, it reads
// "Install 1.2.0" with Ctrl+Shift+R. The tests look for exact wording in the status, so rewording
// those messages elsewhere changes which label appears.
MenuEntry update_action_entry(std::string_view status, const std::optional<std::string>& offered,
                              bool install) {
    std::string label;
    std::string keys;
    // This reads *offered without a check, so it may be called only where a version is known to be
    // present. Both calls below stand behind such a test.
    const auto offer = [&] {
        label = install ? fmt::format("Install {}", *offered)
                        : fmt::format("Restart into {}", *offered);
        keys = "Ctrl+Shift+R";
    };
    // A percent sign or a leading "Looking" means work in progress. An offered version still takes
    // precedence; the status becomes the label only when there is none.
    if (status.find('%') != std::string_view::npos || status.starts_with("Looking")) {
        if (offered)
            offer();
        else
            label = std::string(status);
    } else if (!offered) {
        // A download that reports no percentage is caught here by its first word. Any other status
        // without an offer turns the row into "Check for updates".
        label = status.starts_with("Getting") ? std::string(status) : "Check for updates";
    } else {
        offer();
    }
    // The command is LookForUpdates whichever label was chosen, so its handler has to work out for
    // itself whether to check, install or restart. The status also opens the help text, which
    // keeps it readable when the label says something else.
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
        // This number travels as the index of the NewDocumentAs command. If the preset list is
        // reordered, the numbers here must follow, or a row would start a different kind of piece
        // from the one it names.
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
    // Asked once, before the loop, so that all the rows of one menu agree on whether the tour is
    // mentioned.
    const bool tour = tours_allowed();
    std::vector<MenuEntry> rows;
    for (const Kind& kind : kinds) {
        // Each description ends with a full stop, and the added sentences rely on that to read on
        // properly. The tour sentence needs both the row's own flag and tours_allowed().
        std::string help = fmt::format("{} You'll be asked for its name.", kind.description);
        if (kind.tour && tour)
            help +=
                " The first time, a few things to try sit in the corner as you write: do them "
                "in any order, or put them away.";
        rows.push_back(MenuEntry(kind.label, "", Command::with_index(T::NewDocumentAs, kind.preset))
                           .with_help_and_extra("Start something new", std::move(help)));
    }
    // The table's order is not the order shown: sorting by rank gives Journal, Novel, Screenplay,
    // Poetry, Article. The sort is stable, so labels missing from the ranking, which share one
    // rank, would keep their table order at the end.
    std::stable_sort(rows.begin(), rows.end(), [](const MenuEntry& a, const MenuEntry& b) {
        return new_piece_rank(a.label) < new_piece_rank(b.label);
    });
    return rows;
}

// The rank is the label's place in this list, matched letter for letter, so renaming a kind in
// new_piece_entries means renaming it here too. An unknown label gets 5, one past the last place,
// and sorts after the known ones.
std::size_t new_piece_rank(std::string_view label) {
    static constexpr std::string_view order[] = {"Journal", "Novel", "Screenplay", "Poetry",
                                                 "Article"};
    for (std::size_t i = 0; i < std::size(order); ++i)
        if (order[i] == label) return i;
    return std::size(order);
}

Menu layout_menu_entries(std::string_view preset_id, std::vector<MenuEntry> touches) {
    Menu menu;
    menu.title = "Page layout";
    // The command carries the place in new_piece_presets, not the row's position in the menu. If
    // place 2 is skipped, the preset at place 3 becomes the third row but still sends 3, so
    // skipping rows never changes what the others select.
    for (std::size_t place = 0; place < new_piece_presets.size(); ++place) {
        const Preset* preset = Preset::by_name(new_piece_presets[place]);
        if (preset == nullptr) continue;
        const bool own = preset->id == preset_id;
        // A letter layout is listed only when it is the one in use, so other pieces aren't offered
        // it.
        if (preset->letter && !own) continue;
        // Read before the row is added, the size equals the index that row is about to get. If no
        // preset matches, the menu keeps its default selection.
        if (own) menu.selected = menu.entries.size();
        menu.entries.push_back(MenuEntry(fmt::format("{}{}", preset->label, own ? "  ✓" : ""), "",
                                         Command::with_index(T::SetPreset, place))
                                   .with_help(std::string(preset->description)));
    }
    // The touches come after the layouts, so the selected index found above still points at the
    // right row. The vector was passed by value, which is why its rows can be moved out.
    for (MenuEntry& row : touches) menu.entries.push_back(std::move(row));
    return menu;
}

namespace {

// An ornament without glyphs is the blank choice and shows as "none", the same rule pick_flourish
// follows in its status line.
std::string ornament_value(const Ornament& ornament) {
    if (ornament.glyphs.empty()) return "none";
    return fmt::format("{}  {}", ornament.glyphs, ornament.description);
}

// The value goes into the row's own field and not into the label, unlike settings_row, so the
// label stays the same while the value changes.
MenuEntry touch_row(std::string label, Command command, std::string value, std::string help) {
    MenuEntry row = MenuEntry(std::move(label), "", command)
                        .with_help_and_extra("Touches of the layout in use (✓)", std::move(help));
    row.value = std::move(value);
    return row;
}

}  // namespace

// Each touch the layout supports adds one row, in a fixed order: chapter ornament, drop capital,
// breaks. An absent touch adds nothing, so a layout with none of them gives an empty list.
std::vector<MenuEntry> layout_touches_entries(const LayoutTouches& touches) {
    std::vector<MenuEntry> rows;
    if (touches.chapter_ornament) {
        const std::string value = ornament_value(*touches.chapter_ornament);
        // The two rows act differently, not just in wording: a journal steps straight to the next
        // ornament, while other pieces open the flourish menu, hence the › in that label.
        if (touches.journal) {
            rows.push_back(touch_row(
                "Between entries", Command::plain(T::NextChapterOrnament), value,
                "The small ornament between one entry and the next where they share a page, and "
                "at a break within an entry (Ctrl+Enter, or Enter twice). Choose to step through "
                "them, or none."));
        } else {
            rows.push_back(touch_row(
                "Flourish under headings ›", Command::plain(T::ChooseFlourish), value,
                "An ornament of your own beneath each chapter heading: a floral heart, a pair of "
                "leaves, a diamond, a short rule, or none. Your choice goes in this book and "
                "every book you start."));
        }
    }
    // One line means a raised initial, so it gets its own words; 2 gives "2 lines deep". The steps
    // named in the help text must match the round in next_drop_caps.
    if (touches.drop_caps) {
        rows.push_back(touch_row(
            "Drop capital", Command::plain(T::ToggleDropCaps),
            touches.drop_cap_lines == 1 ? std::string("raised initial")
                                        : fmt::format("{} lines deep", touches.drop_cap_lines),
            fmt::format("The large first letter at the start of {}, as printed books have. Choose "
                        "to step through: two lines deep (the usual), three, or one (a raised "
                        "initial, standing up from the first line).",
                        touches.article ? "the piece" : "each chapter")));
    }
    // Articles and other pieces share the command and the value here; only the wording differs.
    // The help lists dots first for an article and leaves first otherwise, like the fallbacks in
    // next_ornament.
    if (touches.break_ornament) {
        rows.push_back(touch_row(
            touches.article ? "Section breaks" : "Scene breaks",
            Command::plain(T::NextBreakOrnament), ornament_value(*touches.break_ornament),
            touches.article
                ? "What a break between sections (* * * as you type it) prints as. Choose to step "
                  "through the ornaments: three dots, a pair of leaves, a floral heart, a diamond, "
                  "three asterisks, a short rule, or just space."
                : "What a scene break (* * * as you type it) prints as. Choose to step through the "
                  "ornaments: a pair of leaves, a floral heart, a diamond, three asterisks, three "
                  "dots, a short rule, or just space."));
    }
    return rows;
}

namespace {

// An empty identifier isn't a number. Without that test all_of would accept it, since it is true
// for an empty range.
bool digits_only(std::string_view id) {
    return !id.empty() &&
           std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Build metadata compared as pre-release identifiers are: numbers by value, below words, words
// by their bytes, a longer list after its own beginning. Build numbers may carry leading zeros:
// equal values then fall back to their text, so that no two different names tie.
std::strong_ordering compare_build(std::string_view a, std::string_view b) {
    // The pieces are views into the caller's text, so nothing is copied and they last only as long
    // as that text. Empty build metadata gives an empty list.
    const auto split = [](std::string_view text) {
        std::vector<std::string_view> ids;
        while (!text.empty()) {
            const std::size_t dot = text.find('.');
            ids.push_back(text.substr(0, dot));
            if (dot == std::string_view::npos) break;
            text.remove_prefix(dot + 1);
        }
        return ids;
    };
    const std::vector<std::string_view> x = split(a);
    const std::vector<std::string_view> y = split(b);
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
        const bool xn = digits_only(x[i]);
        const bool yn = digits_only(y[i]);
        std::strong_ordering c = std::strong_ordering::equal;
        if (xn && yn) {
            // Leading zeros are cut off without converting to an integer, so a build number of any
            // length can't overflow. For "000" no other digit is found, and std::min turns npos
            // into the length, leaving an empty view that stands for zero.
            const std::string_view xv =
                x[i].substr(std::min(x[i].find_first_not_of('0'), x[i].size()));
            const std::string_view yv =
                y[i].substr(std::min(y[i].find_first_not_of('0'), y[i].size()));
            // With the zeros gone, the longer number is the larger: "7" comes before "12" by
            // length alone. At equal length, comparing digit by digit gives the order by value.
            c = xv.size() != yv.size() ? xv.size() <=> yv.size() : xv <=> yv;
            // For "007" and "7" the values tie, and the original text decides: "007" comes first
            // because '0' sorts below '7'.
            if (c == 0) c = x[i] <=> y[i];
        } else if (xn != yn) {
            c = xn ? std::strong_ordering::less : std::strong_ordering::greater;
        } else {
            c = x[i] <=> y[i];
        }
        if (c != 0) return c;
    }
    // Reached only when every shared identifier is equal, so the shorter list comes first: "1.2"
    // before "1.2.1", and no metadata before some.
    return x.size() <=> y.size();
}

// Takes everything after the first plus sign. A name without one gives an empty view, which
// compare_build treats as having no identifiers.
std::string_view build_part(std::string_view name) {
    const std::size_t plus = name.find('+');
    return plus == std::string_view::npos ? std::string_view() : name.substr(plus + 1);
}

}  // namespace

std::weak_ordering version_order(std::string_view a, std::string_view b) {
    const std::optional<SemanticVersion> x = parse_semantic_version(a);
    const std::optional<SemanticVersion> y = parse_semantic_version(b);
    // A name that doesn't parse sorts below one that does, as false is less than true. Two that
    // don't parse are equivalent even when their text differs, which is why the result is a weak
    // ordering.
    if (!x || !y) return x.has_value() <=> y.has_value();
    if (const std::strong_ordering c = compare_versions(*x, *y); c != 0) return c;
    // Build metadata counts only once compare_versions finds the two equal. Between "2" and "10"
    // the number decides, so build 10 is the later one, although plain text order would say
    // otherwise.
    return compare_build(build_part(a), build_part(b));
}

}  // namespace qw
