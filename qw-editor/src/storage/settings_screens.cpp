// The storage side of the settings screens: the "Kept in" row, the text size, the choice of a
// page layout, the touches of the layout in use and the rows of the flourish chooser.
#include "qw/storage/settings_screens.hpp"

#include <fmt/format.h>

#include <system_error>

#include "qw/analytics/events.hpp"
#include "qw/app.hpp"
#include "qw/commands/settings_rows.hpp"
#include "qw/edit/protocol.hpp"
#include "qw/ornament.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/labels.hpp"
#include "qw/storage/open.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace fs = std::filesystem;
using T = Command::Tag;

// Settings::parse stores the size word unchecked, so anything may be in the file. Whatever is not
// one of the four named sizes, an empty value included, comes back as "normal", which leaves
// callers five words to handle.
std::string App::text_size() const {
    const std::string& size = settings.text_size;
    if (size == "smallest" || size == "smaller" || size == "larger" || size == "largest")
        return size;
    return "normal";
}

// Larger text means fewer columns, from 56 at "smallest" down to 34 at "largest". The word comes
// through text_size(), so an unknown one in the settings gives the 44 of "normal".
float App::text_columns() const {
    const std::string size = text_size();
    if (size == "smallest") return 56.0F;
    if (size == "smaller") return 50.0F;
    if (size == "larger") return 39.0F;
    if (size == "largest") return 34.0F;
    return 44.0F;
}

namespace {

// The folder as the "Kept in" row's detail: its short text, or "…" and the last 33 characters
// of a text of 35 characters or more.
std::string short_folder_detail(const fs::path& folder) {
    const std::string text = folder_short_text(folder);
    const std::size_t chars = char_count(text);
    if (chars < 35) return text;
    // The end of a long path is the part that tells folders apart.
    std::size_t at = 0;
    // Steps by whole characters, since a cut at a byte count could split a UTF-8 sequence. A text
    // of 40 characters skips 7 and keeps 33, and with the "…" that makes 34, the same as the
    // longest text shown whole.
    for (std::size_t skipped = 0; skipped < chars - 33; ++skipped)
        at = next_char_boundary(text, at);
    return fmt::format("…{}", std::string_view(text).substr(at));
}

}  // namespace

// Builds the page's single row. Its help has two wordings: one for a piece in the usual writing
// folder, one for a piece kept elsewhere, where both folders are named so the writer can tell them
// apart. Although const, it touches the disk, because it tries to create the piece's folder.
std::vector<MenuEntry> App::storage_page() const {
    const fs::path folder = folder_of_piece();
    std::error_code ec;
    fs::create_directories(folder, ec);  // the row shows the folder even when it can't be made
    const fs::path writing = writing_dir();
    std::string help =
        same_folder(folder, writing)
            ? fmt::format(
                  "New pieces are saved in {}. Choose another folder (a cloud-synced "
                  "folder, say) to keep them there instead.",
                  folder_display_name(writing))
            : fmt::format(
                  "Your writing shows {}, where this piece is, and new pieces started from "
                  "it are saved there too. Your writing is usually kept in {}: choose to "
                  "keep it somewhere else.",
                  folder_display_name(folder), folder_display_name(writing));
    MenuEntry row = MenuEntry("Kept in", "", Command::plain(T::ChooseFolder))
                        .with_help_and_extra("Storage", std::move(help));
    row.detail = short_folder_detail(folder);
    std::vector<MenuEntry> rows;
    rows.push_back(std::move(row));
    return rows;
}

// The place is an index into new_piece_presets. A place out of range, a name with no preset and
// the layout already in use all return before begin_edit, so they leave no undo record and no
// status.
void App::choose_layout(std::size_t place) {
    if (place >= new_piece_presets.size()) return;
    const Preset* chosen = Preset::by_name(new_piece_presets[place]);
    if (chosen == nullptr || chosen->id == preset().id) return;

    // A single empty paragraph takes the new kind's opening paragraph; the record then holds it
    // too, so one undo gives back both the layout and the paragraph.
    const bool lone_empty = doc.paragraphs.size() == 1 && doc.paragraphs[0].len() == 0;
    // Stays empty unless the lone paragraph really has to change kind. When it already has that
    // kind the value is dropped again, and the edit is then declared as touching 0 paragraphs
    // instead of 1.
    std::optional<ParagraphKind> opening;
    if (lone_empty && chosen->screenplay) opening = ParagraphKind::SceneHeading;
    if (lone_empty && chosen->letter) opening = ParagraphKind::SenderAddress;
    if (opening && doc.paragraphs[0].kind == *opening) opening.reset();

    // Refused, like every edit, on a piece a newer version wrote or that was partly unreadable.
    if (!begin_edit(*this, {.first = 0,
                            .touched = opening ? std::size_t{1} : std::size_t{0},
                            .kind = UndoKind::Other,
                            .with_metadata = true}))
        return;
    // The new id goes in only after begin_edit has been asked to record the metadata. Written
    // earlier, it would be the new layout that the record held, and undo could not bring back the
    // old one.
    doc.metadata["preset"] = std::string(chosen->id);
    apply_preset();
    if (opening) doc.paragraphs[0].kind = *opening;
    // Changing the layout moves no text, so a selection made before still fits. The anchor is put
    // back after finish_edit so the selection survives whatever that call does to it.
    const std::optional<Position> selection_anchor = anchor;
    finish_edit(*this, opening ? 1 : 0, cursor, {.renumber = false});
    anchor = selection_anchor;
    status = fmt::format("Layout: {}  ·  Undo (Ctrl+Z)", chosen->label);
    record_event("layout chosen", version.value_or("unknown"));
}

// Gathers what the layout in use allows into a LayoutTouches, has layout_touches_entries turn it
// into rows, rewords those for poetry and adds the chapter number row last. On the home screen the
// rows stay empty, so layout_menu_entries gets only the layout's id.
qw::Menu App::layout_touches() const {
    const Preset& shown = preset();
    std::vector<MenuEntry> rows;
    if (!is_home) {
        const bool journal = shown.id == "journal";
        const bool poetry = shown.id == "poetry";
        LayoutTouches touches;
        touches.article = shown.article;
        touches.journal = journal;
        // The chapter ornament is filled in only for two-sided layouts and the journal. Other
        // layouts leave the field as LayoutTouches starts it.
        if (shown.two_sided || journal)
            touches.chapter_ornament =
                ornament_setting(doc, "chapter_ornament", journal ? "fleuron" : "none");
        // A letter never offers drop caps, even if its preset has them set.
        touches.drop_caps = shown.drop_caps && !shown.letter;
        touches.drop_cap_lines = drop_cap_lines(doc);
        if (!journal && !poetry && scene_break_ornament(doc, shown))
            touches.break_ornament =
                ornament_setting(doc, "breaks", shown.article ? "dots" : "leaves");
        rows = layout_touches_entries(touches);
        if (poetry) {
            const auto replace_all = [](std::string& text, std::string_view from,
                                        std::string_view to) {
                // The search goes on after the inserted text, so a replacement that contained the
                // sought words could not loop for ever. With "chapter heading" found at 4, "poem
                // title" takes its place and the next search starts at 14.
                for (std::size_t at = text.find(from); at != std::string::npos;
                     at = text.find(from, at + to.size()))
                    text.replace(at, from.size(), to);
            };
            for (MenuEntry& row : rows) {
                replace_all(row.label, "chapter heading", "poem title");
                replace_all(row.help, "chapter heading", "poem's title");
            }
        }
        // An unset auto_numbering counts as off. Even with numbering on, the row is left out when
        // chapter_number_style() gives no style to show.
        if (auto_numbering.value_or(false) && !shown.screenplay && !shown.letter &&
            !shown.article && !journal) {
            if (std::optional<std::string> style = chapter_number_style()) {
                rows.push_back(
                    MenuEntry(fmt::format("Chapter numbers:  ‹ {} ›", *style), "",
                              Command::plain(T::NextChapterNumbers))
                        .with_help_and_extra(
                            "Touches of the layout in use (✓)",
                            "How chapter numbers are written: in words (Chapter Two), figures "
                            "(Chapter 2) or Roman (Chapter II). Quenwick keeps them in order as "
                            "chapters come and go."));
            }
        }
    }
    return layout_menu_entries(shown.id, std::move(rows));
}

// Each command carries the ornament's place in the full ornaments() list, not its row number. The
// two differ after a skipped entry, so whoever handles PickFlourish must index the same list.
std::vector<MenuEntry> flourish_choice_entries(std::string_view current) {
    static constexpr std::size_t glyph_column = 9;  // characters, whatever their bytes
    std::vector<MenuEntry> rows;
    const auto all = ornaments();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Ornament& ornament = all[i];
        if (ornament.id == "dots" || ornament.id == "stars") continue;
        const bool none = ornament.glyphs.empty();
        // An empty current setting also marks the ornament without glyphs, so "none" is ticked for
        // a writer who has not chosen yet.
        const bool marked = ornament.id == current || (none && current.empty());
        std::string label(ornament.glyphs);
        // Pads by characters so descriptions line up: three glyphs get six spaces, and none get
        // nine. The min keeps the unsigned subtraction from wrapping when there are more than nine
        // glyphs; such a label gets no padding.
        label.append(glyph_column - std::min(glyph_column, char_count(ornament.glyphs)), ' ');
        label += none ? std::string_view("none") : ornament.description;
        if (marked) label += "  ✓";
        rows.push_back(MenuEntry(std::move(label), "", Command::with_index(T::PickFlourish, i))
                           .with_help("Set beneath each chapter heading, with room to breathe. It "
                                      "goes in this book and every book you start; each book can "
                                      "still choose its own here."));
    }
    return rows;
}

}  // namespace qw
