// The snippets that wait in the open piece and what the writer meets of them: quick paste, its
// chooser's texts, the rows of other pieces' passages, a brought-in file's kept passages, the
// Scrapbook command's tour step and the note left on standard error at the end.
#include "qw/tools/quickpaste.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <system_error>

#include "qw/app.hpp"
#include "qw/edit/chapters.hpp"
#include "qw/edit/utilities.hpp"
#include "qw/import.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/text.hpp"
#include "qw/unicode.hpp"
#include "qw/view/counts.hpp"
#include "qw/view/measure.hpp"
#include "qw/view/scrapview.hpp"

namespace fs = std::filesystem;

namespace qw {

namespace {

// A chooser entry shows at most this many lines.
constexpr std::size_t kChooserLines = 3;

// A scene heading as the screenplay reader hands it on keeps its scene number (" #12#"), which
// the heading paragraph itself no longer carries.
std::string_view without_scene_number(std::string_view anchor) {
    // "INT. KITCHEN #12#" gives "INT. KITCHEN". Text that doesn't end in "#", or has no " #"
    // before the number, is returned whole apart from the trimming.
    anchor = trim_white_space(anchor);
    if (anchor.size() < 3 || !anchor.ends_with('#')) return anchor;
    const std::size_t open = anchor.rfind(" #", anchor.size() - 2);
    if (open == std::string_view::npos) return anchor;
    return trim_white_space(anchor.substr(0, open));
}

}  // namespace

// Wraps a preview and joins at most most_lines of it with line breaks, marking a cut with an
// ellipsis. A limit of zero gives empty text, which is why the last line is checked before it is
// touched.
std::string preview_lines(std::string_view preview, std::size_t columns, std::size_t most_lines) {
    std::vector<std::string> lines = wrap_to_width(preview, columns);
    if (lines.size() > most_lines) {
        lines.resize(most_lines);
        if (!lines.empty()) lines.back() += "\u2026";
    }
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) text += '\n';
        text += line;
    }
    return text;
}

std::vector<std::string> snippet_chooser_texts(const Scrapbook& book,
                                               const std::vector<std::size_t>& indices,
                                               std::size_t width) {
    std::vector<std::string> out;
    for (const std::size_t i : indices) {
        // An index past the end still gets an empty text, so the results stay in step with indices
        // and a chooser row keeps its number.
        if (i >= book.entries.size()) {
            out.emplace_back();
            continue;
        }
        // The preview is asked for slightly more than three full lines, 123 for a width of 40, so
        // that a long snippet can spill into a fourth line and get its ellipsis.
        out.push_back(preview_lines(book.entries[i].preview(3 * width + 3), width, kChooserLines));
    }
    return out;
}

// Each row's command carries a number, not a name: with first at 4, the third group gets 6. The
// groups must therefore be in the same order when the command is carried out.
std::vector<MenuEntry> other_piece_rows(
    const std::vector<std::pair<std::string, std::size_t>>& groups, std::size_t first) {
    std::vector<MenuEntry> rows;
    for (std::size_t n = 0; n < groups.size(); ++n) {
        const auto& [name, count] = groups[n];
        std::string_view label = name;
        while (label.ends_with(".qw")) label.remove_suffix(3);
        rows.push_back(MenuEntry(std::string(label), count_with_noun(count, "piece", "pieces"),
                                 Command::with_index(Command::Tag::ScrapsFromDoc, first + n))
                           .with_help(fmt::format(
                               "What you've cut, copied or deleted in {}, newest first.", name)));
    }
    return rows;
}

// Gives indices into scrapbook.entries, so they hold only until the entries change.
std::vector<std::size_t> App::snippets_waiting() const {
    return waiting_snippets(scrapbook, 0, scrapbook.entries.size(), piece_name_and_path());
}

void App::quick_paste() {
    if (snippets_waiting().empty()) {
        status = "No snippets waiting. Cut something (Ctrl+X), or the scrapbook (Ctrl+Shift+B)";
        return;
    }
    screen = Screen::QuickPaste{0};
}

// Stores the passages that came with an imported file in the scrapbook and returns a phrase for
// the status text, or nothing.
std::string App::keep_brought_in_extras(const std::vector<ImportExtra>& extras) {
    if (extras.empty()) return {};
    const PieceIdentity piece = piece_name_and_path();
    std::size_t notes = 0, cuts = 0, synopses = 0;
    for (const ImportExtra& extra : extras) {
        const std::string_view anchor = without_scene_number(extra.scene);
        std::string place;
        for (std::size_t i = 0; i < doc.paragraphs.size(); ++i) {
            const Paragraph& p = doc.paragraphs[i];
            if (p.kind != ParagraphKind::SceneHeading) continue;
            // The first heading with the same text wins, so repeated headings lead to the earliest
            // one. Without a match, place stays empty and the passage is kept all the same.
            if (trim_white_space(p.text()) == anchor) {
                place = chapter_title_at(*this, i);
                break;
            }
        }
        ScrapbookEntry entry =
            ScrapbookEntry::make({Paragraph::make(ParagraphKind::Body, extra.text)},
                                 ScrapKind::Kept, piece.first, std::move(place));
        entry.from_path = piece.second;
        scrapbook.add(std::move(entry));
        // Other kinds are kept too but not counted, so the phrase can be empty although entries
        // were added.
        if (extra.kind == "note") ++notes;
        if (extra.kind == "cut passage") ++cuts;
        if (extra.kind == "synopsis") ++synopses;
    }
    std::vector<std::string> parts;
    const auto part = [&parts](std::size_t count, std::string_view one, std::string_view many) {
        if (count > 0) parts.push_back(count_with_noun(count, one, many));
    };
    part(notes, "note", "notes");
    part(cuts, "cut passage", "cut passages");
    part(synopses, "synopsis", "synopses");
    if (parts.empty()) return {};
    // Commas join the parts until the last, which takes "and": 2 notes, 1 cut passage and 1
    // synopsis.
    std::string list = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i)
        list = i + 1 == parts.size() ? fmt::format("{} and {}", list, parts[i])
                                     : fmt::format("{}, {}", list, parts[i]);
    return fmt::format(", with its {} kept in the scrapbook", list);
}

void App::open_scrapbook() {
    // The qualification is needed: inside the class the bare name finds this member and not the
    // free function.
    qw::open_scrapbook(*this);
    scrapbook_tour_step();
}

void App::scrapbook_tour_step() {
    // Without a scrapbook step in the tour, the scrapbook's own lesson shows, each time.
    if (!tour || !tour_has_step(*tour, "scrapbook")) (void)maybe_start_tour("scrapbook", true);
    tick_tour_item("Scrapbook");
}

// Builds the closing note for a piece that is saved, unmodified and still on disk. A failed lookup
// counts as absent, so the note doesn't claim a file that couldn't be confirmed.
std::optional<std::string> App::farewell() const {
    if (!path || is_home || modified) return std::nullopt;
    std::error_code ec;
    if (!fs::exists(*path, ec) || ec || path->filename().empty()) return std::nullopt;
    std::string note =
        fmt::format("Saved {} in {}.", utf8_lossy(path->stem().native()), display_path(*path));
    const PieceIdentity piece = piece_name_and_path();
    std::size_t waiting = 0;
    // Counts across the whole scrapbook but for this piece alone; with none waiting, the note goes
    // straight on to the quotation.
    for (const ScrapbookEntry& e : scrapbook.entries) waiting += e.waits_in(piece) ? 1 : 0;
    if (waiting == 1)
        note +=
            "\nOne snippet you cut wasn't pasted anywhere. It's kept in the snippets bar: "
            "Ctrl+Shift+V.";
    else if (waiting > 1)
        note +=
            "\nSome snippets you cut weren't pasted anywhere. They're kept in the snippets "
            "bar: Ctrl+Shift+V.";
    const Quotation q = quote_of_the_day();
    note += fmt::format("\n\n    {}\n        {}\n", q.text, q.attribution);
    return note;
}

}  // namespace qw
