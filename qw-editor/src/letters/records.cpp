// The letter record files and the list of letters shown in this run.
#include "qw/letters/records.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <mutex>

#include "qw/edit/clock.hpp"
#include "qw/letters/correspondents.hpp"
#include "qw/letters/exchange.hpp"
#include "qw/letters/letters.hpp"
#include "qw/letters/outbox.hpp"
#include "qw/storage/files.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/labels.hpp"
#include "qw/storage/settings.hpp"
#include "qw/text.hpp"
#include "qw/tools/journal.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace fs = std::filesystem;

namespace {

// A sent note is remembered by this many characters of its words: enough for any quotation.
constexpr std::size_t kNoteChars = 80;

// Marks the ids of letters that get an opened-receipt. mark_letter_opened cuts it off before
// queueing, and seen_letters_text puts it back on ids read from elsewhere.
constexpr std::string_view kPostPrefix = "post:";

// The whole line has to match, so "post:1" isn't found in "post:12".
bool holds_line(std::string_view text, std::string_view line) {
    for (std::string_view held : split_lines(text))
        if (held == line) return true;
    return false;
}

// The words at single spaces, cut after `chars` characters (a word may be cut, a character not).
std::string words_cut_to(std::string_view text, std::size_t chars) {
    std::string joined = collapse_spaces(text);
    // Steps from one character boundary to the next, so the resize can't leave half of a UTF-8
    // sequence. Shorter text stops at its end and is kept whole.
    std::size_t at = 0;
    for (std::size_t n = 0; n < chars && at < joined.size(); ++n)
        at = next_char_boundary(joined, at);
    joined.resize(at);
    return joined;
}

std::int64_t seconds_now() {
    return unix_seconds_now().value_or(0);
}

}  // namespace

// A missing folder, a missing file and an unreadable one all give empty text, so callers can't
// tell them from a file with nothing in it.
std::string letters_file_text(std::string_view name) {
    const std::optional<fs::path> data = data_dir();
    if (!data) return {};
    std::expected<std::string, int> text = read_utf8_file(*data / name);
    return text ? std::move(*text) : std::string();
}

// The id goes into letters-read, and the id with the day into letters-dates. Only the first list
// is checked for repeats, so reading a letter again doesn't add a second date.
void mark_letter_read(std::string_view id) {
    const std::optional<fs::path> data = data_dir();
    if (!data) return;
    const std::string read = letters_file_text("letters-read");
    if (id.empty() || holds_line(read, id)) return;
    append_record_line(*data / "letters-read", fmt::format("{}\n", id));
    append_record_line(
        *data / "letters-dates",
        fmt::format("{}\t{}\n", id, date_heading(seconds_now(), local_utc_offset())));
}

void mark_letter_opened(std::string_view id) {
    const std::optional<fs::path> data = data_dir();
    if (!data) return;
    const std::string opened = letters_file_text("letters-opened");
    // Only the first opening is recorded, and a repeat returns here, before any receipt is queued.
    if (id.empty() || first_tab_record(id, opened)) return;
    const std::int64_t seconds = seconds_now();
    append_record_line(*data / "letters-opened", fmt::format("{}\t{}\n", id, seconds));
    if (!id.starts_with(kPostPrefix)) return;
    // "corran" on Corran's copy, "ilvane" on every other.
    const std::string_view reader = own_correspondent(Settings::load().author).id;
    // The receipt carries the bare id: "post:1700000000-4321-0" is queued as "1700000000-4321-0".
    // It also carries the same second as the local record.
    queue_opened_receipt(id.substr(kPostPrefix.size()), seconds, reader);
}

void record_sent_note(std::string_view id, std::string_view text) {
    const std::optional<fs::path> data = data_dir();
    if (!data) return;
    // Through the record append, so a cut-short last line can't swallow this note's key.
    append_record_line(*data / "sent-notes",
                       fmt::format("{}\t{}\n", id, words_cut_to(text, kNoteChars)));
}

// Mends a cut-short file before adding to it: if the text ends without a newline, one goes in
// front of the new record, so the two don't run together. The caller supplies the newline at the
// record's own end. Failures aren't reported.
void append_record_line(const fs::path& path, std::string_view line) {
    std::string record;
    if (const std::expected<std::string, int> text = read_utf8_file(path);
        text && !text->empty() && !text->ends_with('\n'))
        record += '\n';
    record += line;
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    // With O_APPEND the record lands at the end of the file as it is at the write, even if another
    // process has added lines since the check above.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return;
    // One write, so a reader meets the record whole or as a cut-short last line it skips.
    if (write_all(fd, record)) (void)::fsync(fd);
    (void)::close(fd);
}

// The first matching line wins, and lines without a tab are skipped. The result points into the
// text passed in, so that text has to outlive it.
std::optional<std::string_view> first_tab_record(std::string_view id, std::string_view text) {
    for (std::string_view line : split_lines(text)) {
        const std::size_t tab = line.find('\t');
        if (tab != std::string_view::npos && line.substr(0, tab) == id) return line.substr(tab + 1);
    }
    return std::nullopt;
}

// Returns its own trimmed string, so unlike first_tab_record's view it may outlive the text.
std::optional<std::string> tab_record_value(std::string_view id, std::string_view text) {
    const std::optional<std::string_view> rest = first_tab_record(id, text);
    if (!rest) return std::nullopt;
    return std::string(trim_white_space(*rest));
}

// A file holding nothing but white space counts as no letters seen.
bool letters_seen_before() {
    for (std::string_view name : {"letters-opened", "letters-read"})
        if (!trim_white_space(letters_file_text(name)).empty()) return true;
    return false;
}

std::string seen_letters_text() {
    std::string seen;
    bool first = true;
    // Newlines go between the parts, not after them, so a file that already ends in one leaves an
    // empty line before the next part. Readers of this text have to put up with empty lines.
    const auto add = [&](std::string_view a, std::string_view b = {}) {
        if (!first) seen += '\n';
        first = false;
        seen.append(a).append(b);
    };
    // Without a data folder the two files are skipped, but ids opened elsewhere are still added.
    if (const std::optional<fs::path> data = data_dir())
        for (std::string_view name : {"letters-opened", "letters-read"})
            if (const std::expected<std::string, int> text = read_utf8_file(*data / name))
                add(*text);
    const std::string elsewhere = read_opened_elsewhere();
    for (std::string_view id : split_lines(elsewhere)) add(kPostPrefix, id);
    return seen;
}

void note_seen_this_run(std::string_view id) {
    if (id.empty()) return;
    // Held in memory only, apart from the record files. The lock covers both the insert here and
    // the lookup in seen_this_run, so they may be called from different threads.
    SeenLetters& seen = letters_seen_this_run();
    std::lock_guard guard(seen.mutex);
    seen.ids.emplace(id);
}

bool seen_this_run(std::string_view id) {
    SeenLetters& seen = letters_seen_this_run();
    std::lock_guard guard(seen.mutex);
    return seen.ids.contains(std::string(id));
}

}  // namespace qw
