// The settings the dispatcher steps through in place, and the touches of the piece's layout.
#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "dispatch_steps.hpp"
#include "qw/ornament.hpp"
#include "qw/storage/settings.hpp"
#include "qw/tools/flourishes.hpp"

#ifndef QW_PRODUCT_HOST
// This value applies only when the build hasn't already defined the host. It must be a string,
// since cycle_updates formats it into the status line shown when updates go off.
#define QW_PRODUCT_HOST "quenwick.example"
#endif

namespace qw::dispatch {

namespace {

// In cycling order.
constexpr std::array<std::string_view, 3> update_settings = {"betas", "on", "off"};
// These run from small to large because cycle_text_size moves by index, one place per step. Its
// fallback, place 2, has to stay on "normal" if sizes are added or moved.
constexpr std::array<std::string_view, 5> text_sizes = {"smallest", "smaller", "normal", "larger",
                                                        "largest"};

// Gives the index of the first exact match. The fallback comes back unchecked and the callers
// index with it, so it has to be a valid place in the list.
std::size_t place_of(std::span<const std::string_view> list, std::string_view value,
                     std::size_t otherwise) {
    const auto at = std::find(list.begin(), list.end(), value);
    return at == list.end() ? otherwise : static_cast<std::size_t>(at - list.begin());
}

std::span<const Ornament> table() {
    return ornaments();
}

// An unknown id gives nullopt rather than some default place, which leaves the choice of where to
// restart to next_ornament.
std::optional<std::size_t> ornament_place(std::string_view id) {
    const auto all = table();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].id == id) return i;
    return std::nullopt;
}

// The fallback covers only a missing key: an entry that is present but empty comes back empty. The
// result is a copy, so it stays good after the metadata changes.
std::string metadata_or(const App& app, const char* key, std::string_view fallback) {
    const auto it = app.doc.metadata.find(key);
    return it == app.doc.metadata.end() ? std::string(fallback) : it->second;
}

}  // namespace

// The result of set_setting is dropped on purpose. The callers have already changed app.settings,
// so a save that fails, or an app that doesn't save, still has the new value in memory.
void write_setting(const App& app, std::string_view key, std::string_view value) {
    if (app.saves_settings) (void)set_setting(key, value);
}

void cycle_updates(App& app, bool forward) {
    const std::size_t n = update_settings.size();
    const std::size_t place = place_of(update_settings, app.updates_setting(), 1);
    // Adding n - 1 steps back one place without an unsigned index going below zero: from "betas"
    // (0) backwards, (0 + 2) % 3 = 2, which is "off". An unknown value counts as "on" (1), so it
    // moves to "off" forwards or "betas" backwards.
    const std::string_view next = update_settings[(place + (forward ? 1 : n - 1)) % n];
    app.settings.updates = std::string(next);
    write_setting(app, "updates", next);
    if (next == "on") {
        app.status = "Updates: stable versions, arriving by themselves";
    } else if (next == "betas") {
        app.status = "Updates: betas, the newest of all, arriving by themselves";
    } else {
        app.status = fmt::format("Updates: off. New versions are on {} whenever you want one",
                                 QW_PRODUCT_HOST);
    }
}

void cycle_text_size(App& app, bool bigger) {
    if (!app.zoomable) return;
    const std::size_t place = place_of(text_sizes, app.text_size(), 2);
    // Unlike the update channel, this stops at both ends: "largest" stays at 4 and "smallest" at
    // 0. The test for 0 matters because place - 1 is unsigned and would wrap to a huge index.
    const std::size_t next =
        bigger ? std::min(place + 1, text_sizes.size() - 1) : (place == 0 ? 0 : place - 1);
    app.settings.text_size = std::string(text_sizes[next]);
    write_setting(app, "text_size", text_sizes[next]);
    app.status = fmt::format("Text: {}  ·  Bigger (Ctrl+=)  ·  Smaller (Ctrl+-)", text_sizes[next]);
}

void next_ornament(App& app, bool chapter) {
    const bool journal = app.preset().id == "journal";
    // One function serves both ornaments: the flag picks the metadata key, the fallback for a
    // piece that has no such entry, and the label in the status. The fallback is where the
    // stepping starts, so a journal without a setting moves on from "fleuron".
    const char* key = chapter ? "chapter_ornament" : "breaks";
    std::string_view fallback = chapter ? (journal ? "fleuron" : "none")
                                        : (app.preset().id == "article" ? "dots" : "leaves");
    const std::string current = metadata_or(app, key, fallback);
    const auto all = table();
    // An ornament no longer known starts the round again at the leaves.
    const std::size_t next = ornament_place(current)
                                 .transform([&](std::size_t i) { return (i + 1) % all.size(); })
                                 .value_or(*ornament_place("leaves"));
    // On false the function leaves before the status is written, so the message and its offer of
    // Undo appear only after a change was accepted.
    if (!app.set_piece_setting(key, all[next].id)) return;
    const char* label =
        chapter ? (journal ? "Between entries" : "Chapter headings") : "Scene breaks";
    app.status = fmt::format("{}: {}  ·  Undo (Ctrl+Z)", label, all[next].description);
}

void next_drop_caps(App& app) {
    const std::uint8_t now = drop_cap_lines(app.doc);
    // The round is 2, 3, 1 and back to 2. Any other count, such as 0, also goes to 2.
    const std::uint8_t next = now == 2 ? 3 : now == 3 ? 1 : 2;
    if (!app.set_drop_caps(next)) return;
    app.status = next == 1
                     ? std::string("Chapters now open with a raised initial  ·  Undo (Ctrl+Z)")
                     : fmt::format(
                           "Chapters now open with a drop capital {} lines deep  ·  "
                           "Undo (Ctrl+Z)",
                           next);
}

void pick_flourish(App& app, std::size_t index) {
    const auto all = table();
    // The flourish menu is the only source of the index; anything else names no ornament.
    if (index >= all.size()) return;
    const Ornament& ornament = all[index];
    // The setting for new books is stored before the open piece is looked at, so it holds whether
    // or not the piece takes the ornament as well.
    app.settings.flourish = std::string(ornament.id);
    write_setting(app, "flourish", ornament.id);
    const std::string shown = ornament.glyphs.empty()
                                  ? std::string("none")
                                  : fmt::format("{}, {}", ornament.glyphs, ornament.description);
    const Preset& preset = app.preset();
    // Only a two-sided layout that isn't a letter, open away from the home screen, has its own
    // ornament changed. Everywhere else the choice touches the setting alone, and the status
    // wording says which of the two happened.
    if (!app.is_home && preset.two_sided && !preset.letter) {
        if (!app.set_chapter_ornament(ornament.id)) return;
        app.status = fmt::format(
            "Flourish: {}, in this book and the ones you start  ·  Undo here (Ctrl+Z)", shown);
    } else {
        app.status = fmt::format("Flourish: {}, in the books you start", shown);
    }
}

void choose_flourish(App& app) {
    Menu menu = flourish_choices(metadata_or(app, "chapter_ornament", "none"));
    if (app.preset().id == "poetry") {
        menu.title = "Flourish under poem titles";
        static constexpr std::string_view heading = "chapter heading";
        static constexpr std::string_view title = "poem's title";
        // Every "chapter heading" in each help line is replaced. The search resumes after the
        // inserted text: a match at 10 continues from 22, as "poem's title" has 12 characters. The
        // match is case-sensitive, so a capitalised "Chapter heading" is left as it is.
        for (MenuEntry& row : menu.entries)
            for (std::size_t at = row.help.find(heading); at != std::string::npos;
                 at = row.help.find(heading, at + title.size()))
                row.help.replace(at, heading.size(), title);
    }
    app.install_menu(std::move(menu));
}

}  // namespace qw::dispatch
