// Copies of the piece in other formats: the names they take, the save dialog's request, the
// layouts a copy may take instead of the piece's own, and writing the copy.
#include "qw/storage/export.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "qw/analytics/events.hpp"
#include "qw/analytics/flags.hpp"
#include "qw/app.hpp"
#include "qw/docx.hpp"
#include "qw/edit/utilities.hpp"
#include "qw/fdx.hpp"
#include "qw/fountain.hpp"
#include "qw/front_matter.hpp"
#include "qw/latex.hpp"
#include "qw/pdf.hpp"
#include "qw/storage/exported.hpp"
#include "qw/storage/files.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/settings.hpp"
#include "qw/storage/text.hpp"
#include "qw/text.hpp"
#include "qw/tools/paths.hpp"
#include "qw/unicode.hpp"
#include "qw/view/counts.hpp"

namespace qw {

namespace fs = std::filesystem;
using T = Command::Tag;

namespace {

// The name serves both as the file extension and as the key by which the functions here tell
// formats apart.
struct ExportFormat {
    std::string_view name;
    std::string_view label;
};

// LaTeX has no row; export_format_label gives its label to any name not found here.
constexpr std::array<ExportFormat, 5> kFormats{{
    {"txt", "Plain text"},
    {"docx", "Word document"},
    {"fdx", "Final Draft"},
    {"fountain", "Fountain"},
    {"pdf", "PDF"},
}};

// Preset names, in the order step_export_layout goes through them. A choice outside this list is
// ignored by export_layout_preset.
constexpr std::array<std::string_view, 5> kOfferedLayouts{"a4-manuscript", "demy", "b-format",
                                                          "journal", "poetry"};

// Another layout is offered only behind the flag, and never for scripts, letters and articles,
// whose layouts are what their readers expect.
bool layouts_offered(const App& app) {
    const Preset& own = app.preset();
    if (own.screenplay || own.letter || own.article) return false;
    return flag_enabled("export-layouts");
}

// The format of an export row that may take another layout.
std::optional<std::string_view> layout_format(T tag) {
    // The text returned is also the key into export_layouts, so start_export and the menu rows
    // speak of the same choice. Plain text, Final Draft and Fountain have no choice of layout.
    switch (tag) {
        case T::ExportPdf:
            return "pdf";
        case T::ExportLatex:
            return "tex";
        case T::ExportDocx:
            return "docx";
        default:
            return std::nullopt;
    }
}

// Meant for the formats layout_format gives; anything but "pdf" and "tex" is called a Word
// document.
std::string_view copy_noun(std::string_view format) {
    if (format == "pdf") return "A PDF";
    if (format == "tex") return "A LaTeX file";
    return "A Word document";
}

bool starts_with_vowel(std::string_view text) {
    return !text.empty() &&
           std::string_view("AEIOUaeiou").find(text.front()) != std::string_view::npos;
}

// What a writer made: the bytes, or the writer's own error text; for a PDF its page count and
// the phrase it is told with.
struct MadeCopy {
    // The page phrase and title_page are set for a PDF and unprintable for LaTeX; for other
    // formats the defaults stand, and they add nothing to the status.
    std::expected<std::string, std::string> bytes;
    std::string pages;
    bool title_page = true;
    std::vector<std::string> unprintable;  // characters the copy shows as boxes
};

// What the status line adds when some characters of the piece will not print in the copy.
std::string unprintable_note(const std::vector<std::string>& characters) {
    if (characters.empty()) return {};
    // Keeps the status line short: of ten characters eight are listed, followed by "and 2 more".
    constexpr std::size_t shown = 8;
    std::string listed;
    for (std::size_t i = 0; i < characters.size() && i < shown; ++i) {
        if (i > 0) listed += ' ';
        listed += characters[i];
    }
    if (characters.size() > shown) listed += fmt::format(" and {} more", characters.size() - shown);
    return fmt::format(". These characters won't print, and show as boxes: {}", listed);
}

// Builds the copy in memory and writes nothing to disk, so a writer that fails leaves an earlier
// copy untouched.
MadeCopy make_copy(const App& app, std::string_view format) {
    const Preset& layout_preset = app.export_layout_preset(format);
    const bool own = layout_preset.id == app.preset().id;

    // A copy in another layout is laid out afresh from copies; the piece's own layout is shared.
    std::optional<Document> fresh;
    if (!own) {
        // The whole document is copied and its preset changed in the copy, so trying another
        // layout never alters the piece being edited.
        fresh = app.doc;
        fresh->metadata["preset"] = std::string(layout_preset.id);
    }
    // Refers to fresh when there is one, which is why fresh is declared out here and not inside
    // the if.
    const Document& doc = fresh ? *fresh : app.doc;

    MadeCopy made{std::string()};
    if (format == "pdf") {
        std::shared_ptr<const PageLayout> layout =
            own ? app.layout : layout_document(doc, layout_preset);
        const std::optional<std::string> title = app.piece_title();
        // Holds the front pages of another layout for as long as front refers to them. For the
        // piece's own layout it stays empty.
        std::vector<FrontPage> built;
        if (!own) built = layout_front_matter(doc, layout_preset, *layout, title);
        const std::vector<FrontPage>& front = own ? app.front_pages() : built;
        made.title_page = layout_title_page(doc, layout_preset, title).has_value();

        auto pdf = export_pdf(*layout, front);
        if (!pdf) {
            made.bytes = std::unexpected(std::move(pdf.error()));
            return made;
        }
        made.bytes = std::string(pdf->begin(), pdf->end());
        const std::size_t own_pages = layout->pages ? layout->pages->size() : 0;
        // The count covers the front pages as well: 2 of them and 10 of text are told as "12 pages
        // with the title page".
        const std::size_t total = front.size() + own_pages;
        if (!layout_contents(doc, layout_preset, *layout).empty())
            made.pages = fmt::format("{} pages with the title page and contents", total);
        else if (!front.empty())
            made.pages = fmt::format("{} pages with the title page", total);
        else
            made.pages = count_with_noun(total, "page", "pages");
        return made;
    }
    if (format == "docx")
        made.bytes = export_docx(doc, layout_preset);
    else if (format == "fdx")
        made.bytes = export_fdx(doc, layout_preset);
    else if (format == "fountain")
        made.bytes = export_fountain(doc);
    else if (format == "txt")
        made.bytes = export_text(doc);
    else {
        // Any format not named above ends up here, "tex" among them.
        made.bytes = export_latex(doc, layout_preset);
        made.unprintable = latex_unprintable(doc);
    }
    return made;
}

// A failed write: the system's error with its number, or a writer's error text alone.
struct WriteFailure {
    std::string text;
    // 0 means there is no system error number, and cannot_write_there then has to go by the text.
    int errnum = 0;
};

// Writes the copy whole or not at all: through a temporary at the file a link names (the link
// keeps pointing at the new copy), with the permissions the earlier copy had. A name that was
// free when chosen is never taken from whoever made a file there meanwhile: the copy goes on to
// the next number.
std::expected<fs::path, WriteFailure> write_copy(ExportPath place, const fs::path& wanted,
                                                 std::string_view bytes, bool numbered) {
    // Goes round again only when a free name was taken meanwhile and numbering is allowed. Each
    // new place is looked at afresh, since it decides between the two ways of writing.
    for (;;) {
        if (place.free) {
            run_export_write_hook(place.path);
            auto placed = write_atomically(place.path, bytes, IfNameTaken::Refuse);
            if (placed) return place.path;
            if (placed.error().name_taken && numbered) {
                // The search resumes one past the number just refused: if 2 was taken in the
                // meantime, it goes on from 3.
                place = find_export_path(wanted, place.number + 1);
                continue;
            }
            return std::unexpected(WriteFailure{placed.error().text, placed.error().errnum});
        }
        // Replacing a link by its own name would put a plain file in its place, so the write goes
        // to the file the link leads to.
        const fs::path target = canonical_path(place.path);
        // Stays empty when no regular file is there yet, and write_atomically then gets no
        // permissions to carry over.
        std::optional<mode_t> mode;
        if (struct stat info{}; ::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            mode = info.st_mode & 07777;
        auto placed = write_atomically(target, bytes, IfNameTaken::Replace, mode);
        // Returns the path as it was asked for, not the link's target, so that the status names
        // the file the writer knows.
        if (placed) return place.path;
        return std::unexpected(WriteFailure{placed.error().text, placed.error().errnum});
    }
}

bool cannot_write_there(const WriteFailure& failure) {
    // The number is relied on when there is one. The search in the text serves failures that carry
    // only words.
    if (failure.errnum != 0)
        return failure.errnum == EACCES || failure.errnum == EPERM || failure.errnum == EROFS;
    return failure.text.find("Permission denied") != std::string::npos ||
           failure.text.find("Read-only") != std::string::npos;
}

// `/w/Plays/x.pdf` gives “Plays”. A bare `x.pdf`, or a file right under the root, has no folder
// name to show and gives "its folder".
std::string folder_of_failure(const fs::path& path) {
    const fs::path folder_name = path.parent_path().filename();
    if (folder_name.empty() || folder_name == "." || folder_name == "..") return "its folder";
    return fmt::format("\u201C{}\u201D", path_text(folder_name));
}

// The common end of every export: makes the copy, writes it, records the outcome and sets the
// status. from_dialog changes the wording only; numbered lets write_copy move on to another
// number.
void export_to(App& app, std::string_view format, const ExportPath& place, const fs::path& wanted,
               bool from_dialog, bool numbered) {
    MadeCopy made = make_copy(app, format);
    // A copy that couldn't be made is turned into the same kind of failure as one that couldn't be
    // written, with no error number, so both are reported in one place below.
    std::expected<fs::path, WriteFailure> written =
        made.bytes ? write_copy(place, wanted, *made.bytes, numbered)
                   : std::unexpected(WriteFailure{made.bytes.error(), 0});
    // The number may have moved on during the write, so after a success the path that was really
    // used is told.
    const fs::path& path = written ? *written : place.path;
    if (written) record_export_path(path, *made.bytes);
    record_export(app.version.value_or("unknown"), format, written.has_value());

    const std::string name = path_text(path.filename());
    if (!written) {
        app.status =
            cannot_write_there(written.error())
                ? fmt::format("Couldn't make {}: Quenwick can't write in {}", name,
                              folder_of_failure(path))
                : fmt::format("Couldn't make {} ({})", name, error_text(written.error().text));
        return;
    }
    const std::string place_text = display_path(path);
    if (format != "pdf") {
        app.status = (from_dialog ? fmt::format("Saved as {}, in {}", name, place_text)
                                  : fmt::format("Made {} in {}", name, place_text)) +
                     unprintable_note(made.unprintable);
        return;
    }
    // Only a PDF without a title page gets this hint; title_page was settled by make_copy.
    const std::string_view hint =
        made.title_page ? std::string_view() : ". For a title page: Ctrl+P, then Title page";
    app.status = from_dialog
                     ? fmt::format("Saved as {} ({}), in {}{}", name, made.pages, place_text, hint)
                     : fmt::format("Made {} ({}) in {}{}", name, made.pages, place_text, hint);
    app.pdf_to_open = path;
}

// The copy beside the piece, where the list of exports allows.
void export_beside(App& app, std::string_view format) {
    // A piece that has never been saved has no folder to put a copy beside.
    const std::optional<fs::path> wanted = export_file_name(app, format);
    if (!wanted) {
        app.status = "Save it first (Ctrl+S)";
        return;
    }
    export_to(app, format, find_export_path(*wanted), *wanted, false, true);
}

}  // namespace

std::string_view export_format_label(std::string_view format) {
    for (const ExportFormat& f : kFormats)
        if (f.name == format) return f.label;
    return "LaTeX";
}

std::span<const std::string_view> offered_export_layouts() {
    return kOfferedLayouts;
}

std::string_view layout_short_name(const Preset& preset) {
    // A label such as "Demy (novels)" gives "Demy"; one without a bracket is returned whole. The
    // result is a view into the preset's label.
    const std::string_view label = preset.label;
    return label.substr(0, label.find(" ("));
}

// Builds the name in steps, each replacing the last. For `/w/draft.qw` as a PDF that is
// `/w/draft.pdf`, then `/w/Hamlet.pdf` if the title gives that stem, then `/w/Hamlet (Demy).pdf`
// if the copy takes a layout of that short name. A title of white space alone counts as none.
std::optional<fs::path> export_file_name(const App& app, std::string_view format) {
    if (!app.path) return std::nullopt;
    fs::path name = *app.path;
    name.replace_extension(fs::path(std::string(format)));
    if (auto title = app.doc.metadata.find("title");
        title != app.doc.metadata.end() && !trim_white_space(title->second).empty())
        name = app.path->parent_path() /
               fmt::format("{}.{}", file_stem_for_title(title->second), format);
    const Preset& layout = app.export_layout_preset(format);
    // Naming the other layout keeps this copy from sharing a name with the one in the piece's own
    // layout.
    if (layout.id != app.preset().id)
        name = name.parent_path() /
               fmt::format("{} ({}).{}", path_text(name.stem()), layout_short_name(layout), format);
    return name;
}

// Falls back to the piece's own preset whenever the choice can't be used: layouts not offered,
// nothing chosen for this format, a choice outside the offered list, or a name no preset has.
// Callers compare the ids to learn whether another layout is in force.
const Preset& App::export_layout_preset(std::string_view format) const {
    if (!layouts_offered(*this)) return preset();
    const auto chosen = export_layouts.find(std::string(format));
    if (chosen == export_layouts.end()) return preset();
    if (std::ranges::find(kOfferedLayouts, std::string_view(chosen->second.choice)) ==
        kOfferedLayouts.end())
        return preset();
    const Preset* layout = Preset::by_name(chosen->second.choice);
    return layout ? *layout : preset();
}

// Without file dialogs the copy is made at once beside the piece. With them nothing is written
// here: a request is left with the format to go with it, and export_into_folder does the writing
// once a path is chosen.
void App::start_export(std::string_view format) {
    const std::optional<fs::path> wanted = export_file_name(*this, format);
    if (!wanted) {
        status = "Save it first (Ctrl+S)";
        return;
    }
    if (!file_dialogs) {
        export_to(*this, format, find_export_path(*wanted), *wanted, false, true);
        return;
    }
    fs::path folder;
    std::error_code ec;
    // The folder last exported to comes first if it still exists, then the piece's own folder,
    // then the general writing folder.
    if (settings.export_folder && fs::is_directory(*settings.export_folder, ec))
        folder = *settings.export_folder;
    else if (!wanted->parent_path().empty())
        folder = wanted->parent_path();
    else
        folder = writing_dir();
    // As the shell reads it: where to start, the name offered, the format's label.
    save_request = std::array<std::string, 3>{path_text(folder), path_text(wanted->filename()),
                                              std::string(export_format_label(format))};
    export_format = std::string(format);
}

void App::export_into_folder(std::string_view format, const fs::path& chosen) {
    fs::path path = chosen;
    // The extension is added, not replaced: "Hamlet v1.2" seems to have the extension ".2", and
    // replacing it would lose part of the name. As a PDF it becomes "Hamlet v1.2.pdf".
    if (path_text(path.extension()) != fmt::format(".{}", format))
        path += fmt::format(".{}", format);
    if (const fs::path folder = path.parent_path(); !folder.empty()) {
        // Remembered before the export runs, so start_export begins in this folder next time even
        // if the write fails.
        settings.export_folder = folder;
        if (saves_settings) (void)set_setting("export_folder", path_text(folder));
    }
    export_piece(format, path, true);
}

void App::nothing_exported() {
    status = "Nothing exported";
}

void App::export_as(std::string_view format) {
    export_beside(*this, format);
}

void App::export_piece(std::string_view format, const fs::path& path, bool from_dialog) {
    // The path is used as given, replacing whatever is there: the caller chose it.
    export_to(*this, format, ExportPath{path, 1, false}, path, from_dialog, false);
}

void App::step_export_layout(bool forward) {
    // The menu is recognised by its title, so these words have to match the ones it is built with.
    if (!menu || menu->title != "Print and export" || menu->selected >= menu->entries.size())
        return;
    if (!layouts_offered(*this)) return;
    const std::optional<std::string_view> format =
        layout_format(menu->entries[menu->selected].command.tag);
    if (!format) return;
    const std::string_view current = export_layout_preset(*format).id;
    const auto at = std::ranges::find(kOfferedLayouts, current);
    const std::size_t n = kOfferedLayouts.size();
    // A layout that isn't in the offered list is treated as standing at position 0.
    const std::size_t position =
        at == kOfferedLayouts.end() ? 0 : static_cast<std::size_t>(at - kOfferedLayouts.begin());
    // Wraps at both ends: with 5 layouts, forward from 4 gives 0 and back from 0 gives (0 + 5 - 1)
    // % 5 = 4. Adding n first keeps the unsigned subtraction from going below zero.
    const std::size_t next = forward ? (position + 1) % n : (position + n - 1) % n;
    // Kept by format, so a layout chosen for the PDF leaves the Word and LaTeX copies as they
    // were.
    export_layouts[std::string(*format)].choice = std::string(kOfferedLayouts[next]);
    export_layout_hint(*menu);
}

// Rewrites the value and help of the rows that can take a layout and leaves the others alone.
// step_export_layout calls it after every step, so the open menu shows the new choice.
void App::export_layout_hint(Menu& shown) const {
    if (!layouts_offered(*this)) return;
    const Preset& own = preset();
    const std::string_view own_name = layout_short_name(own);
    for (MenuEntry& entry : shown.entries) {
        const std::optional<std::string_view> format = layout_format(entry.command.tag);
        if (!format) continue;
        const Preset& layout = export_layout_preset(*format);
        const std::string_view name = layout_short_name(layout);
        entry.value = fmt::format("\u2039 {} \u203A", name);
        if (layout.id == own.id)
            entry.help = fmt::format(
                "{} in its own layout. \u2190 \u2192 choose another for this copy (a manuscript "
                "for an agent, say).",
                copy_noun(*format));
        else
            entry.help = fmt::format(
                "{} in the {} layout. {} Your writing stays {} {}; \u2190 "
                "\u2192 choose.",
                copy_noun(*format), name, layout.description,
                starts_with_vowel(own_name) ? "an" : "a", own_name);
    }
}

}  // namespace qw
