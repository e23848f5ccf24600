// Opening a piece file into the editor state: the lock, the text, bringing an old format up to
// date, the version kept at opening, the cursor, and work brought back from a recovery copy.
#include "qw/storage/open.hpp"

#include <fmt/format.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <future>
#include <system_error>
#include <thread>

#include "qw/analytics/events.hpp"
#include "qw/app.hpp"
#include "qw/edit/loading_beside.hpp"
#include "qw/import.hpp"
#include "qw/letters/pending_reply.hpp"
#include "qw/storage/bring_in.hpp"
#include "qw/storage/files.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/labels.hpp"
#include "qw/storage/open_lock.hpp"
#include "qw/storage/recovery.hpp"
#include "qw/storage/save.hpp"
#include "qw/storage/shape_limits.hpp"
#include "qw/storage/sync.hpp"
#include "qw/storage/text.hpp"
#include "qw/storage/versions.hpp"
#include "qw/text_format.hpp"
#include "qw/tools/journal.hpp"
#include "qw/unicode.hpp"
#include "qw/view/missing_glyphs.hpp"

namespace fs = std::filesystem;

namespace qw {

namespace {

constexpr std::string_view kBroughtUpToDate =
    "Brought up to date from an earlier Quenwick (the file as it was is kept in its earlier "
    "versions)";
constexpr std::string_view kReadOnlyMessage =
    "This file is read-only, so changes can't be saved to it: Save a copy (Ctrl+Shift+S)";
constexpr std::string_view kNewerMessage =
    "Written by a newer Quenwick: you can read it here, but update Quenwick to change it";
constexpr std::string_view kUnreadableMessage =
    "Part of this file can't be read, so it's left as it is: Save a copy (Ctrl+Shift+S) to work "
    "on it";
constexpr std::string_view kCopyKeptMessage =
    "What you wrote before Quenwick last stopped is kept in History (in the menu, under Tools): "
    "the file has changed since";
constexpr std::string_view kUnmarkedMessage =
    "This piece couldn't be marked as open here, so another window could open it too";
constexpr std::string_view kUnguardedMessage =
    "Quenwick can't write in its data folder, so another window could open this piece too and no "
    "recovery copy can be kept as you write";
constexpr std::string_view kCopyBackMessage =
    "Brought back what you wrote before Quenwick last stopped  ·  As it was saved (Ctrl+Z)";

bool is_blank(std::string_view text) {
    return trim_white_space(text).empty();
}

// Whether the migration changed more than the "format" value.
bool brought_up_to_date(const Document& before, const Document& after) {
    if (!same_paragraphs(before.paragraphs, after.paragraphs)) return true;
    if (has_extra_metadata_key(before.metadata, after.metadata) ||
        has_extra_metadata_key(after.metadata, before.metadata))
        return true;
    for (const auto& [key, value] : before.metadata) {
        if (key == "format") continue;
        if (auto it = after.metadata.find(key); it != after.metadata.end() && it->second != value)
            return true;
    }
    return false;
}

std::optional<struct stat> stat_of(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return st;
}

// Whether the piece's recovery copies have somewhere to go: the nearest folder of their way that
// is there already takes new files.
bool recovery_copies_can_be_kept(const fs::path& piece) {
    const std::optional<fs::path> copy = recovery_copy_path(piece);
    if (!copy) return false;
    for (fs::path at = copy->parent_path(); !at.empty(); at = at.parent_path()) {
        std::error_code ec;
        if (fs::exists(at, ec)) return ::access(at.c_str(), W_OK | X_OK) == 0;
        if (at == at.parent_path()) break;
    }
    return false;
}

// Decides between putting a recovery copy back and keeping it in History.
void offer_recovery_copy(App& app, const fs::path& piece, std::string_view text_read,
                         const std::optional<std::string>& newest_version) {
    std::optional<App::RecoveryCopy> copy = app.read_recovery_file();
    if (!copy) return;
    // The file holds the copy's words already (the program stopped just after a save put them
    // there): nothing to bring back or keep, and the copy goes.
    if (same_apart_from_cursor(copy->doc, app.doc) ||
        same_apart_from_cursor(copy->doc, Document::parse(text_read))) {
        app.forget_recovery_copies();
        return;
    }
    std::optional<struct stat> st = stat_of(piece);
    bool changed_since = false;
    if (copy->made_over) {
        // Taken over another text than the file holds: a save landed after it.
        changed_since = *copy->made_over != saved_text_stamp(text_read);
    } else if (st) {
        const bool file_differs = !newest_version || *newest_version != text_read;
        const auto file_time = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(st->st_mtim.tv_sec) +
                std::chrono::nanoseconds(st->st_mtim.tv_nsec)));
        const bool copy_older = !copy->taken_at || *copy->taken_at < file_time;
        changed_since = file_differs && copy_older;
    }
    if (changed_since) {
        if (keep_version(piece, copy->doc.to_text())) app.forget_recovery_copies();
        app.status = std::string(kCopyKeptMessage);
        return;
    }
    // A refused restore keeps its own message: nothing was brought back.
    if (app.restore_unsaved()) app.status = std::string(kCopyBackMessage);
}

}  // namespace

bool same_paragraphs(const std::vector<Paragraph>& a, const std::vector<Paragraph>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || a[i].runs != b[i].runs) return false;
    return true;
}

bool has_extra_metadata_key(const Metadata& a, const Metadata& b) {
    return std::ranges::any_of(
        a, [&](const auto& entry) { return entry.first != "format" && !b.contains(entry.first); });
}

std::optional<Position> parse_cursor_value(std::string_view value) {
    const std::size_t colon = value.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::optional<std::uint64_t> paragraph = parse_unsigned(value.substr(0, colon));
    std::optional<std::uint64_t> offset = parse_unsigned(value.substr(colon + 1));
    if (!paragraph || !offset) return std::nullopt;
    return Position{static_cast<std::size_t>(*paragraph), static_cast<std::size_t>(*offset)};
}

std::optional<Position> opening_cursor(const Document& doc) {
    auto it = doc.metadata.find("cursor");
    if (it == doc.metadata.end()) return std::nullopt;
    std::optional<Position> place = parse_cursor_value(it->second);
    if (!place || place->paragraph >= doc.paragraphs.size()) return std::nullopt;
    const std::string text = doc.paragraphs[place->paragraph].text();
    place->offset = std::min(place->offset, text.size());
    // A place inside a character is not trusted at all: the piece opens at its start.
    if (!is_char_boundary(text, place->offset)) return std::nullopt;
    return place;
}

std::vector<std::pair<fs::path, std::string>> own_lock_files() {
    std::vector<std::pair<fs::path, std::string>> found;
    std::optional<fs::path> data = data_dir();
    if (!data) return found;
    const std::string pid = std::to_string(::getpid());
    std::error_code ec;
    for (fs::directory_iterator it(*data / "open", ec), end; !ec && it != end; it.increment(ec)) {
        std::expected<std::string, int> bytes = read_utf8_file(it->path());
        if (!bytes) continue;
        std::vector<std::string_view> lines = split_lines(*bytes);
        if (!lines.empty() && trim_white_space(lines[0]) == pid)
            found.emplace_back(it->path(), std::move(*bytes));
    }
    return found;
}

void put_back_lock_files(const std::vector<std::pair<fs::path, std::string>>& files) {
    if (files.empty()) return;
    // Written as a claim writes them: whole, and under the claims' guard.
    const ExclusiveFileLock guard = hold_claim_guard(files.front().first.parent_path());
    for (const auto& [file, bytes] : files) (void)write_lock_file(file, bytes);
}

namespace {

// The piece's text as it stands; a file that isn't there starts a new piece at that path.
std::expected<std::string, std::string> read_piece_text(const fs::path& piece) {
    std::error_code status_ec;
    (void)fs::status(piece, status_ec);
    if (status_ec == std::errc::no_such_file_or_directory) return std::string();
    return read_text_file(piece, largest_piece_bytes);
}

// What opening makes of a text before it writes anything: the parsed piece, brought up to date,
// and laid out. It depends on the text alone, so it can be made on another thread or while the
// lock is being claimed, and kept when the file still holds the same text once the lock is held.
struct PreparedPiece {
    std::string bytes;  // the file's, which the text was read from
    std::string text;
    std::optional<std::string> refusal;  // the piece is too large or too many-lined to open
    std::uint64_t words = 0;
    std::uint32_t format = 0;
    bool blank = false;
    bool updated = false;
    std::optional<LaidOutPiece> laid;
};

// The body type's faces, loaded beside the parsing while the text is laid out.
std::vector<std::jthread> load_body_faces_beside(const Metadata& metadata) {
    const Preset* named = nullptr;
    if (auto it = metadata.find("preset"); it != metadata.end())
        named = Preset::by_name(it->second);
    return load_faces_beside((named ? *named : default_preset()).style(ParagraphKind::Body).family);
}

PreparedPiece prepare_piece(std::string text, bool as_writers_piece) {
    const std::optional<std::jthread> patterns = load_hyphenation_beside();
    PreparedPiece out;
    out.text = std::move(text);
    // Counted before parsing and layout, which are what a piece of a million lines costs.
    if (std::expected<void, std::string> fits = shape_fits(text_shape(out.text, true)); !fits) {
        out.refusal = fits.error() + ", so it's left as it is";
        return out;
    }
    // 3-4. Parsing and bringing an old format up to date.
    Document doc = Document::parse(out.text);
    const std::vector<std::jthread> faces = load_body_faces_beside(doc.metadata);
    out.format = doc.format_version();
    out.blank = is_blank(out.text);
    if (out.format <= 2 && !out.blank) {
        const Document before = doc;
        out.updated = doc.migrate_verse_markers() && brought_up_to_date(before, doc);
        // The opening version is the text as read, whose words the migration may have changed.
        if (out.updated) out.words = before.word_count();
    }
    // 5, 7.
    if (as_writers_piece && out.blank) doc.metadata["preset"] = "demy";
    out.laid = LaidOutPiece::of(std::move(doc));
    // Otherwise its paragraphs are the ones just laid out (the empty paragraph an empty piece
    // gets holds no words), which were counted as they were set, on the layout threads.
    if (!out.updated)
        for (const SharedParagraph& laid : out.laid->layout->paragraphs)
            out.words += laid->word_count;
    return out;
}

// What opening makes of the file before its lock is held: its bytes kept beside the text, so that
// once the lock is held, reading the bytes again and comparing them tells whether it still
// serves. None when the file is not a piece's text as it stands: the opening reads it again then.
std::optional<PreparedPiece> prepare_early(const fs::path& piece) {
    std::expected<std::string, int> bytes = read_file_bytes(piece, largest_piece_bytes);
    if (!bytes || !looks_like_text(*bytes)) return std::nullopt;
    PreparedPiece made = prepare_piece(decode_text(*bytes), true);
    made.bytes = std::move(*bytes);
    return made;
}

// Never destroyed: an opening may come late at exit.
std::function<void()>& opening_prepared_hook() {
    static auto* hook = new std::function<void()>;
    return *hook;
}

// The piece named when the program starts, being read and laid out on a thread of its own while
// the window system starts. Used on the UI thread only; never destroyed, since the thread may
// still run at exit.
struct OpeningBeside {
    fs::path piece;
    std::future<std::optional<PreparedPiece>> made;
};
std::optional<OpeningBeside>& opening_beside() {
    static auto* slot = new std::optional<OpeningBeside>;
    return *slot;
}

// What was made beside for this piece, once it is done; none for another piece.
std::optional<PreparedPiece> take_opening_beside(const fs::path& piece) {
    std::optional<OpeningBeside>& slot = opening_beside();
    if (!slot || slot->piece != piece) return std::nullopt;
    std::optional<PreparedPiece> made = slot->made.get();
    slot.reset();
    return made;
}

// Whether opening the file opens it as a piece (a ".qw" name, or nothing that could be brought
// in), rather than bringing it in.
bool opens_as_piece(const fs::path& file) {
    std::error_code ec;
    const bool regular = fs::is_regular_file(file, ec);
    return ascii_lower(file.extension().string()) == ".qw" || !regular;
}

// Whether the piece's lock file names another process that is running (whether it is the lock's
// owner only the claim can tell). The claim is then likely to refuse, and a refusal should come
// at once, with nothing laid out before it.
bool locked_by_another(const fs::path& piece) {
    const std::optional<fs::path> lock = open_lock_path(piece);
    if (!lock) return false;
    const std::expected<std::string, int> bytes = read_utf8_file(*lock);
    if (!bytes) return false;
    const std::vector<std::string_view> lines = split_lines(*bytes);
    if (lines.empty()) return false;
    const std::optional<std::uint64_t> pid = parse_unsigned(trim_white_space(lines[0]), INT32_MAX);
    if (!pid || *pid == 0 || static_cast<pid_t>(*pid) == ::getpid()) return false;
    return ::kill(static_cast<pid_t>(*pid), 0) == 0 || errno == EPERM;
}

struct OpeningClaim {
    std::expected<std::uint64_t, std::string> token = 0;
    std::vector<std::pair<fs::path, std::string>> other_locks;
};

// A claim removes this process's other lock files, which still belong to the piece open in this
// window: they are kept so that a failed opening can put them back.
OpeningClaim claim_for_opening(const fs::path& piece) {
    OpeningClaim claim;
    claim.other_locks = own_lock_files();
    if (std::optional<fs::path> mine = open_lock_path(piece))
        std::erase_if(claim.other_locks,
                      [&](const auto& f) { return paths_equal(f.first, *mine); });
    claim.token = claim_open_lock(piece);
    return claim;
}

}  // namespace

void prepare_opening_beside(const fs::path& file) {
    std::optional<fs::path> piece;
    if (opens_as_piece(file))
        piece = file;
    else if (std::optional<std::pair<fs::path, std::uint64_t>> before = find_brought_in(file))
        piece = before->first;
    if (!piece) return;  // a file to bring in is converted first
    try {
        opening_beside() = OpeningBeside{*piece, std::async(std::launch::async, [piece = *piece] {
                                             return prepare_early(piece);
                                         })};
    } catch (const std::system_error&) {
        // No thread to spare: the opening does it all itself.
    }
}

void drop_prepared_opening() {
    opening_beside().reset();
}

void set_opening_prepared_hook_for_tests(std::function<void()> hook) {
    opening_prepared_hook() = std::move(hook);
}

std::expected<void, std::string> App::open_piece(const fs::path& piece, bool as_writers_piece) {
    // 1. The lock. Learning this process's start time for it runs `ps`, which takes as long as
    // laying out a short piece: the claim runs beside the text being read and laid out (or
    // beside waiting for what `prepare_opening_beside` made). Nothing is written before the lock
    // is held, and what was made is used only when the file still holds the text it was made from.
    std::optional<PreparedPiece> early;
    OpeningClaim claim;
    if (as_writers_piece) {
        const std::optional<std::jthread> claiming =
            beside([&] { claim = claim_for_opening(piece); });
        early = take_opening_beside(piece);
        if (!claiming) {
            claim = claim_for_opening(piece);  // no thread to spare: one after the other
        } else if (!early && !locked_by_another(piece)) {
            early = prepare_early(piece);
        }
        if (opening_prepared_hook()) opening_prepared_hook()();
    }
    if (!claim.token) {
        // A claim refused after it had cleared this window's own lock puts that back.
        put_back_lock_files(claim.other_locks);
        return std::unexpected(claim.token.error());
    }
    const std::uint64_t token = *claim.token;

    // Temporaries of saves that were cut short hold nothing the piece or its copy lacks; nor do
    // those of versions and copies, each a whole copy of the piece.
    if (as_writers_piece) {
        remove_stale_saving_files(piece);
        if (std::optional<fs::path> versions = versions_dir(piece))
            remove_abandoned_temporaries(*versions);
    }

    // 2. The text; a file that isn't there starts a new piece at that path.
    auto refuse = [&](std::string why) -> std::expected<void, std::string> {
        if (as_writers_piece) {
            if (token != 0) release_open_lock(piece, token);
            put_back_lock_files(claim.other_locks);
        }
        return std::unexpected(std::move(why));
    };
    PreparedPiece ready;
    if (std::expected<std::string, int> bytes = read_file_bytes(piece, largest_piece_bytes);
        early && bytes && *bytes == early->bytes) {
        ready = std::move(*early);
    } else {
        early.reset();
        bytes = {};
        std::expected<std::string, std::string> read = read_piece_text(piece);
        if (!read) return refuse(read.error());
        ready = prepare_piece(std::move(*read), as_writers_piece);
    }
    early.reset();
    ready.bytes = {};
    if (ready.refusal) return refuse(*ready.refusal);
    const std::string& text = ready.text;
    const std::uint64_t words = ready.words;
    const std::uint32_t format = ready.format;
    const bool blank = ready.blank;
    const bool updated = ready.updated;
    // Reading an earlier version never writes one.
    if (updated && as_writers_piece) (void)keep_version(piece, text);

    // 6.
    std::optional<std::string> newest_version;
    if (as_writers_piece) {
        std::vector<VersionEntry> versions = list_versions(piece);
        if (!versions.empty())
            if (std::expected<std::string, int> v = read_utf8_file(versions.front().path))
                newest_version = std::move(*v);
    }

    // 8-9.
    App opened(std::move(*ready.laid),
               as_writers_piece ? std::optional<fs::path>(piece) : std::nullopt);
    if (as_writers_piece && !blank)
        (void)keep_version_and_sync(piece, text, opened.settings, false,
                                    SaveOptions{.keep_version = true, .words = words});
    opened.opened_at = unix_seconds_now().value_or(0);
    if (as_writers_piece) opened.piece_lock = PieceLock{piece, token};
    opened.newer_format = format >= 3;
    opened.set_cursor(opened.cursor.paragraph, opened.cursor.offset);

    // 10-12. The flags and their messages.
    std::optional<struct stat> st = stat_of(piece);
    if (format <= 2) {
        if (updated) {
            opened.status = std::string(kBroughtUpToDate);
        } else if (st && (st->st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            opened.read_only_file = true;
            opened.status = std::string(kReadOnlyMessage);
        }
    } else {
        opened.status = std::string(kNewerMessage);
    }
    if (std::expected<std::string, int> bytes = read_file_bytes(piece, largest_piece_bytes);
        bytes && !utf16_is_well_formed(*bytes)) {
        opened.unreadable = true;
        opened.status = std::string(kUnreadableMessage);
    }
    if (st) {
        opened.saved_text = text;
        opened.saved_at = st->st_mtim.tv_sec;
    }

    // 13. The cursor as the piece was left.
    if (std::optional<Position> place = opening_cursor(opened.doc))
        opened.set_cursor(place->paragraph, place->offset);

    if (as_writers_piece) {
        // 14-15.
        offer_recovery_copy(opened, piece, text, newest_version);
        if (opened.preset().id == "journal") opened.open_journal_entry();
    }
    // 16. A letter is laid out with its signature.
    if (opened.preset().letter) opened.after_edit();
    // 17.
    if (as_writers_piece) {
        opened.restore_list_place();
        opened.pick_up_waiting_letter();
        if (opened.path && !opened.is_home)
            if (std::optional<PendingReply> reply = take_pending_reply(*opened.path))
                opened.answered_letter = std::move(reply->letter);
        // No lock file could be written: whatever else opening said, the writer hears this.
        if (token != 0 && !holds_open_lock(*opened.piece_lock))
            add_status(opened,
                       recovery_copies_can_be_kept(piece) ? kUnmarkedMessage : kUnguardedMessage);
    }
    // A message of the opening's own comes first.
    if (!opened.status && opened.layout &&
        shows_missing_glyphs(*opened.layout, 0, opened.layout->paragraphs.size()))
        opened.status = std::string(missing_glyphs_notice);
    *this = std::move(opened);
    return {};
}

void add_status(App& app, std::string_view sentence) {
    app.status =
        app.status ? fmt::format("{}  ·  {}", *app.status, sentence) : std::string(sentence);
}

std::expected<void, std::string> App::open_piece_at(const fs::path& file) {
    if (opens_as_piece(file)) return open_piece(file, true);

    // A file brought in before opens the piece it became, with the card that says so.
    if (std::optional<std::pair<fs::path, std::uint64_t>> before = find_brought_in(file)) {
        if (std::expected<void, std::string> opened = open_piece(before->first, true); !opened)
            return opened;
        if (screen.is<Screen::Writing>())
            screen = Screen::BroughtInBefore{file, before->first,
                                             brought_in_day_text(before->second), 1};
        return {};
    }

    // Otherwise a new piece, in the writing folder when it can be written, else beside the file.
    const Settings settings = Settings::load();
    const fs::path writing = qw::writing_dir(settings);
    const fs::path folder =
        folder_is_writable(writing) || !file.has_parent_path() ? writing : file.parent_path();
    // Named as the new-piece prompt names one: no line breaks or slashes, at most 200 bytes.
    const std::string title = safe_piece_name(path_text(file.stem()));

    if (std::expected<void, std::string> fits = source_fits_a_piece(file); !fits) return fits;
    std::expected<ImportedFile, std::string> imported = import_file(file);
    if (!imported) return std::unexpected(imported.error());
    Document& doc = imported->document;
    const bool kind_unknown = !doc.metadata.contains("preset");
    if (kind_unknown) doc.metadata["preset"] = "demy";
    if (auto author = doc.metadata.find("author");
        author == doc.metadata.end() || is_blank(author->second)) {
        if (settings.author && !is_blank(*settings.author))
            doc.metadata["author"] = std::string(trim_white_space(*settings.author));
    }
    std::string kind = ascii_lower(file.extension().string());
    if (!kind.empty()) kind.erase(0, 1);  // the dot
    record_document_started(version.value_or("unknown"), fmt::format("import {}", kind));

    const std::string piece_text = doc.to_text();
    if (std::expected<void, std::string> fits = brought_in_text_fits(file, piece_text); !fits)
        return fits;
    const fs::path piece = brought_in_piece_path(folder, title);
    if (std::expected<void, std::string> made = create_piece_file(piece, piece_text); !made)
        return made;
    record_brought_in(file, piece);
    if (std::expected<void, std::string> opened = open_piece(piece, true); !opened) return opened;

    const std::string tail = keep_brought_in_extras(imported->extras);
    const std::string name = path_text(piece.stem());
    const PathComponents parts = path_components(folder.native());
    const std::string folder_name =
        parts.names.empty() ? path_text(folder) : utf8_lossy(parts.names.back());
    if (kind_unknown) {
        status =
            fmt::format("Brought in as {}, in {}{}  ·  {}", name, folder_name, tail, kWhatItIsHint);
        ask_what_it_is();
    } else {
        status = fmt::format("Brought in as {}, in {}{}. The {} is left as it was", name,
                             folder_name, tail, source_kind_name(file));
    }
    return {};
}

std::optional<fs::path> App::backup_copy_path() const {
    if (!path || !path->has_filename()) return std::nullopt;
    std::string name = ".";
    name += path->filename().string();
    name += ".backup";
    return path->parent_path() / name;
}

std::string_view piece_kind_word(const Document& doc, const Preset* preset) {
    if (preset) {
        if (preset->screenplay) return "script";
        if (preset->article) return "article";
        if (preset->letter) return "letter";
        if (preset->id == "poetry") return "poems";
        if (preset->id == "journal") return "journal";
        return "novel";
    }
    auto any_of_kinds = [&](std::initializer_list<ParagraphKind> kinds) {
        return std::ranges::any_of(doc.paragraphs, [&](const Paragraph& p) {
            return std::ranges::find(kinds, p.kind) != kinds.end();
        });
    };
    using K = ParagraphKind;
    if (any_of_kinds({K::SceneHeading, K::Character, K::Dialogue, K::Transition})) return "script";
    if (any_of_kinds({K::Salutation, K::Closing, K::Signature})) return "letter";
    if (any_of_kinds({K::Headline, K::Standfirst, K::Byline})) return "article";
    bool any_chapter = false;
    bool all_dated = true;
    for (const Paragraph& p : doc.paragraphs) {
        if (p.kind != K::Chapter) continue;
        any_chapter = true;
        if (!entry_heading_date(p.text())) all_dated = false;
    }
    if (any_chapter && all_dated) return "journal";
    return "novel";
}

std::size_t piece_word_count(const Document& doc) {
    const Preset* preset = nullptr;
    if (auto it = doc.metadata.find("preset"); it != doc.metadata.end())
        preset = Preset::by_name(it->second);
    if (!preset) preset = Preset::by_name("a4-manuscript");
    auto counts = [&](ParagraphKind kind) {
        if (!preset) return true;
        if (preset->article)
            return kind == ParagraphKind::Body || kind == ParagraphKind::BlockQuote;
        if (preset->letter || preset->id == "poetry") return kind != ParagraphKind::LetterDate;
        if (preset->id == "journal") return kind != ParagraphKind::Chapter;
        return true;
    };
    std::size_t words = 0;
    for (const Paragraph& p : doc.paragraphs)
        if (counts(p.kind)) words += p.word_count();
    return words;
}

std::vector<TimedPath> list_pieces_in(const fs::path& folder, std::vector<FolderError>& errors) {
    std::vector<TimedPath> pieces;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        if (ec != std::errc::no_such_file_or_directory) errors.emplace_back(folder, ec);
        return pieces;
    }
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) {
            errors.emplace_back(folder, ec);
            return {};
        }
        if (it->path().extension() != ".qw") continue;
        std::error_code time_ec;
        const fs::file_time_type time = fs::last_write_time(it->path(), time_ec);
        if (!time_ec) pieces.emplace_back(time, it->path());
    }
    std::ranges::stable_sort(pieces, std::greater<>{}, &TimedPath::first);
    return pieces;
}

bool same_folder(const fs::path& a, const fs::path& b) {
    return paths_equal(canonical_path(a), canonical_path(b));
}

std::vector<MenuEntry> disambiguate_labels(std::vector<MenuEntry> rows,
                                           const std::vector<std::string>& paths) {
    auto candidate = [](const MenuEntry& row) {
        using T = Command::Tag;
        return row.command.tag == T::OpenFile || row.command.tag == T::PutBack ||
               row.command.tag == T::ReadPosted;
    };
    std::vector<std::string> details(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        details[i] = rows[i].detail;
        if (!candidate(rows[i]) || rows[i].command.index >= paths.size()) continue;
        const std::string_view label = trim_white_space(rows[i].label);
        bool repeated = false;
        for (std::size_t j = 0; j < rows.size() && !repeated; ++j)
            repeated = j != i && candidate(rows[j]) && trim_white_space(rows[j].label) == label;
        const fs::path indexed = paths[rows[i].command.index];
        if (repeated && indexed.has_filename())
            details[i] = fmt::format("{} · {}", rows[i].detail, path_text(indexed.filename()));
    }
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].detail = std::move(details[i]);
    return rows;
}

}  // namespace qw
