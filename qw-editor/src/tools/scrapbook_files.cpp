// The scrapbook's entry files: one piece-format file per entry, named by its second and a
// counter, written safely and read tolerantly; other windows' files are read, never changed.
#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "qw/storage/files.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/text.hpp"
#include "qw/tools/scrapbook.hpp"
#include "qw/unicode.hpp"

namespace fs = std::filesystem;

namespace qw {

namespace {

// Start-up parses this many of the newest files; older ones only when they still wait.
constexpr std::size_t kFilesParsedAtStart = 200;
// How much of an older file is looked at to tell whether it waits.
constexpr std::size_t kPeekBytes = 4096;
// Names that looked free but were taken by the time the file went in: another window writing
// in the same second. Past this many the save gives up rather than spin.
constexpr int kMostTakenNames = 1000;

std::string_view yes_no(bool value) {
    return value ? "yes" : "no";
}

// Empty texts and a false aside are left out, and meta() reads a missing key back as empty, so
// parse returns the same values. The placed and dropped flags are written even when false, because
// entry_file_waits looks for the literal line "% placed: no".
Metadata entry_metadata(const ScrapbookEntry& e) {
    Metadata m;
    if (e.aside) m["aside"] = "yes";
    if (!e.bar.empty()) m["bar"] = e.bar;
    if (!e.bar_path.empty()) m["bar-path"] = e.bar_path;
    m["dropped"] = yes_no(e.dropped);
    m["from"] = e.from;
    if (!e.from_path.empty()) m["from-path"] = e.from_path;
    m["kind"] = scrap_kind_word(e.kind);
    m["place"] = e.place;
    m["placed"] = yes_no(e.placed);
    m["used"] = fmt::format("{}", e.used);
    m["when"] = fmt::format("{}", e.when);
    m["whole"] = yes_no(e.whole);
    return m;
}

// The counter is padded to at least three digits, so entry 0 of second 1700000000 is
// "1700000000-000.qw" and the next "1700000000-001.qw". With the time first, sorting the names
// also sorts the entries by age while the times have the same number of digits.
fs::path entry_file_name(const fs::path& folder, std::uint64_t when, std::uint64_t n) {
    return folder / fmt::format("{}-{:03}.qw", when, n);
}

// Anything at the path, a dangling link included.
bool name_taken(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

// The ".qw" items of the folder; nothing when it can't be listed.
std::vector<fs::path> entry_files(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return out;
    // Stepping with an error code keeps a folder that fails midway from throwing; the names
    // gathered so far are still returned.
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        if (it->path().extension() == ".qw") out.push_back(it->path());
    }
    return out;
}

std::string meta(const Metadata& m, const char* key) {
    const auto it = m.find(key);
    return it == m.end() ? std::string() : it->second;
}

// A missing or unknown word counts as Deleted, so a file without a kind still loads as an entry.
ScrapKind kind_from_word(std::string_view word) {
    if (word == "cut") return ScrapKind::Cut;
    if (word == "copied") return ScrapKind::Copied;
    if (word == "kept") return ScrapKind::Kept;
    return ScrapKind::Deleted;
}

// Each line is trimmed and then compared whole, so trailing blanks don't matter and "% placed: no"
// isn't found inside a longer line.
bool any_line(const std::vector<std::string_view>& lines, std::string_view wanted) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](std::string_view l) { return trim_white_space(l) == wanted; });
}

}  // namespace

// Without a folder, or with an index past the end, there is nothing to write and the call counts
// as a success. Otherwise an entry that already has a file is rewritten in place, and a new one
// gets the first free name for its second. The entry's file is set after a write succeeds, so a
// failed save can be tried again as a new one.
std::expected<void, std::string> Scrapbook::save_entry(std::size_t index) {
    if (!folder || index >= entries.size()) return {};
    ScrapbookEntry& entry = entries[index];
    Document doc;
    doc.metadata = entry_metadata(entry);
    doc.paragraphs = entry.passage;
    const std::string text = doc.to_text();

    std::error_code ec;
    fs::create_directories(*folder, ec);
    if (ec) return std::unexpected(ec.message());
    if (entry.file) {
        // An existing entry is replaced whole, so a failed write leaves the old one as it was.
        auto written = write_atomically(*entry.file, text);
        if (!written) return std::unexpected(std::move(written.error()));
        return {};
    }
    int taken = 0;
    // The counter starts at 0 for each new entry. If "-000" is already there, n goes to 1 and
    // "-001" is tried; names seen as taken here don't count towards kMostTakenNames.
    for (std::uint64_t n = 0;; ++n) {
        const fs::path path = entry_file_name(*folder, entry.when, n);
        if (name_taken(path)) continue;
        // The look above can be out of date by now, so the write itself must refuse a taken name;
        // otherwise it could replace another window's entry.
        auto written = write_atomically(path, text, IfNameTaken::Refuse);
        if (written) {
            entry.file = path;
            return {};
        }
        // Any failure other than a taken name ends the save at once. The count goes up only for a
        // refused name, and the thousandth refusal returns its error.
        if (!written.error().name_taken || ++taken >= kMostTakenNames)
            return std::unexpected(std::move(written.error().text));
    }
}

// The result is empty only when the file can't be read as text. Missing or odd metadata falls back
// instead: texts to empty, flags to false, numbers to 0 and the kind to Deleted.
std::optional<ScrapbookEntry> ScrapbookEntry::parse(const fs::path& path) {
    const auto text = read_utf8_file(path);
    if (!text) return std::nullopt;
    Document doc = Document::parse(*text);
    const Metadata& m = doc.metadata;
    ScrapbookEntry e;
    e.passage = std::move(doc.paragraphs);
    // Remembering the path makes a later save_entry replace this file instead of adding a second
    // one.
    e.file = path;
    e.kind = kind_from_word(meta(m, "kind"));
    e.when = parse_unsigned(meta(m, "when")).value_or(0);
    e.used = parse_unsigned(meta(m, "used")).value_or(0);
    e.placed = meta(m, "placed") == "yes";
    e.whole = meta(m, "whole") == "yes";
    e.dropped = meta(m, "dropped") == "yes";
    e.aside = meta(m, "aside") == "yes";
    e.from = meta(m, "from");
    e.from_path = meta(m, "from-path");
    e.place = meta(m, "place");
    e.bar = meta(m, "bar");
    e.bar_path = meta(m, "bar-path");
    return e;
}

// Decides from the first kPeekBytes alone, without parsing the document. A file waits when it
// holds a cut that is not yet placed, dropped or set aside, or when it names a bar. One that can't
// be opened or is empty leaves no lines to match and doesn't wait.
bool entry_file_waits(const fs::path& path) {
    std::string bytes(kPeekBytes, '\0');
    std::size_t got = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        const ssize_t n = ::read(fd, bytes.data(), bytes.size());
        if (n > 0) got = static_cast<std::size_t>(n);
        ::close(fd);
    }
    bytes.resize(got);
    // The peek may end in the middle of a character, so the bytes are decoded leniently. The text
    // needs a name of its own because the lines below are views into it.
    const std::string text = utf8_lossy(bytes);
    const std::vector<std::string_view> lines = split_lines(text);
    if (any_line(lines, "% kind: cut") && any_line(lines, "% placed: no") &&
        !any_line(lines, "% dropped: yes") && !any_line(lines, "% aside: yes"))
        return true;
    return std::any_of(lines.begin(), lines.end(), [](std::string_view l) {
        // The prefix is seven characters long, so a length of eight asks for at least one
        // character of value after it.
        return l.size() >= 8 && l.starts_with("% bar: ");
    });
}

// A folder passed in wins over the one under the data directory. With neither, the book is empty
// and has no folder, which makes save_entry do nothing.
Scrapbook Scrapbook::load(const std::optional<fs::path>& folder) {
    Scrapbook book;
    if (folder) {
        book.folder = *folder;
    } else if (std::optional<fs::path> data = data_dir()) {
        book.folder = *data / "scrapbook";
    } else {
        return book;
    }
    std::vector<fs::path> paths = entry_files(*book.folder);
    std::sort(paths.begin(), paths.end(), std::greater<>());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // The limit counts files by their place in the sorted list, not entries parsed. An older
        // file skipped here stays on disk, and with_unread_files can still bring it in.
        if (i >= kFilesParsedAtStart && !entry_file_waits(paths[i])) continue;
        if (std::optional<ScrapbookEntry> e = ScrapbookEntry::parse(paths[i]))
            book.entries.push_back(std::move(*e));
    }
    // Orders by the later of made and last used: an entry made at 100 and used at 500 comes before
    // one made at 300 and not used since. Ties keep the descending name order of the files.
    std::stable_sort(book.entries.begin(), book.entries.end(),
                     [](const ScrapbookEntry& a, const ScrapbookEntry& b) {
                         return std::max(a.when, a.used) > std::max(b.when, b.used);
                     });
    return book;
}

// Works on a copy, so the files parsed here don't join the book's own entries. It picks up what
// load skipped and what has appeared in the folder since.
std::vector<ScrapbookEntry> Scrapbook::with_unread_files() const {
    std::vector<ScrapbookEntry> out = entries;
    if (folder) {
        std::vector<std::string> known;
        for (const ScrapbookEntry& e : entries)
            if (e.file) known.push_back(e.file->string());
        // Sorted because the binary search below depends on it.
        std::sort(known.begin(), known.end());
        std::vector<fs::path> paths = entry_files(*folder);
        std::sort(paths.begin(), paths.end(), std::greater<>());
        for (const fs::path& path : paths) {
            if (std::binary_search(known.begin(), known.end(), path.string())) continue;
            if (std::optional<ScrapbookEntry> e = ScrapbookEntry::parse(path))
                out.push_back(std::move(*e));
        }
    }
    // This order goes by the time made alone, unlike the one in load. On a tie the book's own
    // entries come first, since they were put in first.
    std::stable_sort(out.begin(), out.end(), [](const ScrapbookEntry& a, const ScrapbookEntry& b) {
        return a.when > b.when;
    });
    return out;
}

}  // namespace qw
