// The clips list of the writing view.
#include "qw/edit/clips.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "qw/app.hpp"
#include "qw/tools/quickpaste.hpp"
#include "qw/tools/words.hpp"
#include "qw/view/counts.hpp"

namespace qw {

namespace {

constexpr std::string_view latest_elsewhere = "The latest from your other writing";
constexpr std::string_view more = "More";

// Dropped entries and deleted text are not offered as clips.
bool is_listed(const ScrapbookEntry& e) {
    return !e.dropped && e.kind != ScrapKind::Deleted;
}

// The row is taken by value and handed back, so a freshly built entry can be wrapped in place, and
// the section name is copied into it.
MenuEntry in_section(MenuEntry row, std::string_view section) {
    row.section = std::string(section);
    return row;
}

}  // namespace

// `index` must be the entry's position in the scrapbook, not its row in the menu: it goes into the
// PasteScrap command and is compared with the paste record's clip.
MenuEntry clip_row(const PieceIdentity& piece, const std::optional<PasteRecord>& record,
                   std::size_t index, const ScrapbookEntry& entry) {
    std::uint64_t words = 0;
    for (const Paragraph& p : entry.passage) words += count_words(p.text());
    std::string size = count_with_noun(words, "word", "words");
    // A single paragraph shows just its word count; from two up the paragraph count goes in front,
    // so 3 paragraphs with a size of "120 words" read "3 paragraphs, 120 words".
    if (entry.passage.size() >= 2)
        size = fmt::format("{} paragraphs, {}", entry.passage.size(), size);
    const bool fresh = is_waiting_cut(entry);
    std::string keys = fresh ? fmt::format("{}, not pasted yet", size) : size;

    std::string caption = entry.caption(piece);
    // Only a plain a to z is raised, by subtracting 32 ('c', 99, becomes 'C', 67). A caption
    // starting with any other byte, such as part of a multi-byte character, stays as it is.
    if (!caption.empty() && caption[0] >= 'a' && caption[0] <= 'z') caption[0] -= 'a' - 'A';
    // The record is tested first, so the caption gets at most one of the two remarks. Neither ends
    // in a full stop, because the help format below adds it.
    if (record && record->clip == index) {
        caption += ". This is the piece just pasted";
    } else if (fresh) {
        caption += ". Not pasted anywhere yet";
    }
    return MenuEntry(entry.preview(36), std::move(keys),
                     Command::with_index(Command::Tag::PasteScrap, index))
        .with_help(fmt::format("{}.\n\n{}", caption, entry.preview(240)));
}

// Puts the scope back to its default before building the list; calling `show_scrapbook_clips`
// directly keeps whatever scope is set.
void show_scrapbook_clips_from_start(App& app, const std::optional<PasteRecord>& record) {
    app.clips_scope = ClipsScope{};
    show_scrapbook_clips(app, record);
}

// Collects rows for the current scope, adds the closing rows that lead elsewhere, then installs
// the menu. An empty `record` means nothing was just pasted, so no row is marked as such.
void show_scrapbook_clips(App& app, const std::optional<PasteRecord>& record) {
    const PieceIdentity piece = app.piece_name_and_path();
    const auto& entries = app.scrapbook.entries;
    const auto is_record = [&](std::size_t i) { return record && record->clip == i; };
    const auto ours = [&](const ScrapbookEntry& e) { return entry_is_from(e, piece); };

    std::vector<MenuEntry> rows;
    std::string title;
    // A row number, which can differ from the entry index because unlisted entries are skipped: if
    // entry 0 is dropped and entry 1 is the record, this holds 0.
    std::optional<std::size_t> record_row;
    switch (app.clips_scope.kind) {
        case ClipsScope::Kind::ThisPiece: {
            title = record ? "Scrapbook: choose a piece to paste instead  ·  Next one down (Ctrl+V)"
                           : "Scrapbook: what you've cut or copied here, newest first";
            for (std::size_t i = 0; i < entries.size(); ++i) {
                // The clip just pasted is kept even when it is dropped, deleted text or from
                // another piece, so the list has a row to start from.
                if (!is_record(i) && !(is_listed(entries[i]) && ours(entries[i]))) continue;
                if (is_record(i)) record_row = rows.size();
                rows.push_back(clip_row(piece, record, i, entries[i]));
            }
            // Takes the first listed entry from another piece; it is the latest as long as the
            // entries are stored newest first, an order the loops here keep.
            const auto other = std::find_if(entries.begin(), entries.end(), [&](const auto& e) {
                return !ours(e) && is_listed(e);
            });
            if (other != entries.end()) {
                const auto i = static_cast<std::size_t>(other - entries.begin());
                // If that entry is the record, the loop above has already added it, and a second
                // row would repeat it.
                if (!is_record(i))
                    rows.push_back(
                        in_section(clip_row(piece, record, i, *other), latest_elsewhere));
            }
            break;
        }
        case ClipsScope::Kind::All:
            title = "Scrapbook: everything cut or copied in this piece";
            // The record gets no exception here, so `record_row` stays empty and the selection
            // starts at the top.
            for (std::size_t i = 0; i < entries.size(); ++i)
                if (is_listed(entries[i]) && ours(entries[i]))
                    rows.push_back(clip_row(piece, record, i, entries[i]));
            break;
        case ClipsScope::Kind::OnePiece:
            title = "Scrapbook: from another piece of your writing, newest first";
            // An empty name is a choice past the end of the list of pieces: it names none.
            if (!app.clips_scope.piece.empty()) {
                // Entries are matched by the exact name they came from, the same string that the
                // Sources scope groups by.
                for (std::size_t i = 0; i < entries.size(); ++i)
                    if (is_listed(entries[i]) && entries[i].from == app.clips_scope.piece)
                        rows.push_back(clip_row(piece, record, i, entries[i]));
            }
            break;
        case ClipsScope::Kind::Sources: {
            title = "Scrapbook: your other writing";
            std::vector<std::pair<std::string, std::size_t>> groups;
            // Counts listed entries for each other piece, in the order the names are first met:
            // entries from A, B, A give (A, 2), (B, 1).
            for (const ScrapbookEntry& e : entries) {
                if (!is_listed(e) || ours(e)) continue;
                auto group = std::find_if(groups.begin(), groups.end(),
                                          [&](const auto& g) { return g.first == e.from; });
                if (group == groups.end()) {
                    groups.emplace_back(e.from, 1);
                } else {
                    ++group->second;
                }
            }
            // The names are stored in the same order as the groups given to `other_piece_rows`, so
            // a position in one list matches the other. Changing one order alone would pair a
            // choice with the wrong piece.
            app.scrap_sources.clear();
            for (const auto& g : groups) app.scrap_sources.push_back(g.first);
            rows = other_piece_rows(groups, 0);
            break;
        }
    }

    // Left out of the Sources scope, which already lists the other pieces.
    if (app.clips_scope.kind != ClipsScope::Kind::Sources &&
        std::any_of(entries.begin(), entries.end(), [&](const auto& e) { return !ours(e); })) {
        rows.push_back(in_section(
            MenuEntry("From your other writing…", "", Command::plain(Command::Tag::ScrapDocs))
                .with_help("Pieces from your other novels, scripts and notes, by name."),
            more));
    }
    // The test covers the whole scrapbook, dropped and deleted entries included, so the menu has
    // at least this row whenever anything is stored.
    if (!entries.empty()) {
        rows.push_back(in_section(
            MenuEntry("The whole scrapbook: search everything ever cut or copied…", "",
                      Command::plain(Command::Tag::Scrapbook))
                .with_help("Every piece ever cut or copied, grouped by chapter, dated and "
                           "searchable."),
            more));
    }

    qw::Menu list;
    list.title = std::move(title);
    list.entries = std::move(rows);
    list.empty_text = "Nothing yet. Whatever you cut (Ctrl+X) or copy (Ctrl+C) is kept here.";
    // One past the pasted clip, so the next one down is ready to choose: a record in row 0 selects
    // row 1.
    list.selected = record_row ? *record_row + 1 : 0;  // install_menu keeps it in range
    app.install_menu(std::move(list));
}

}  // namespace qw
