/*
 * Keeps earlier texts of a piece as separate .qw files in a folder derived from the piece's
 * absolute path. The file name is the record: seconds, word count and an optional -kept mark, so a
 * listing opens a file only when its name lacks the count. A save compares its text with the
 * newest version, writes a new one and then thins the ordinary ones, while marked ones are left
 * out of the thinning. Because the folder depends on the path, a piece that gets a new path needs
 * its versions copied or moved along.
 */
#include "qw/storage/versions.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <unordered_set>

#include "qw/document.hpp"
#include "qw/fnv1a.hpp"
#include "qw/process.hpp"
#include "qw/storage/files.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/labels.hpp"
#include "qw/storage/text.hpp"

namespace fs = std::filesystem;

namespace qw {

namespace {

std::uint64_t count_words(std::string_view text) {
    return Document::parse(text).word_count();
}

// Lines rejoined with "\n", so "\r\n" against "\n" or one final newline make no difference.
std::string normalised_lines(std::string_view text) {
    std::string out;
    bool first = true;
    for (std::string_view line : split_lines(text)) {
        if (!first) out += '\n';
        out += line;
        first = false;
    }
    return out;
}

// Now, raised past every version's number, so that two versions in one second both keep theirs.
std::uint64_t free_version_seconds(const std::vector<VersionEntry>& existing) {
    // The search stops at the first free second, which need not be above the highest: at second
    // 100 with 100, 101 and 105 taken, the result is 102.
    std::uint64_t s = static_cast<std::uint64_t>(unix_seconds_now().value_or(0));
    std::unordered_set<std::uint64_t> taken;
    for (const auto& e : existing) taken.insert(e.seconds);
    while (taken.contains(s)) ++s;
    return s;
}

bool make_dir(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    return !ec;
}

// Text of 250 words written at second 1700000000 becomes "1700000000-250w.qw", or
// "1700000000-250w-kept.qw" when kept. The free second is looked for in `existing` alone, so that
// must be a current listing of `dir`. Passing `words` spares parsing the text.
std::expected<void, std::string> write_version(const fs::path& dir,
                                               const std::vector<VersionEntry>& existing,
                                               std::string_view text, bool kept,
                                               std::optional<std::uint64_t> words = {}) {
    const std::uint64_t seconds = free_version_seconds(existing);
    const std::string name = fmt::format("{}-{}w{}.qw", seconds,
                                         words ? *words : count_words(text), kept ? "-kept" : "");
    return write_atomically(dir / name, text);
}

}  // namespace

// Works out the folder without making it. The stem keeps the name readable, and the low 32 bits of
// a hash over the whole absolute path separate two pieces called "draft.qw" in different folders.
// A change to the hash or to the name's form would cut existing pieces off from their history.
std::optional<fs::path> versions_dir(const fs::path& piece) {
    auto data = data_dir();
    if (!data) return std::nullopt;
    const fs::path abs = absolute_path(piece);
    PathComponents c = path_components(abs.native());
    if (c.names.empty() || c.names.back() == "..") return std::nullopt;
    const fs::path stem = fs::path(c.names.back()).stem();
    Fnv1a h;
    h.bytes(abs.native());
    const auto low = static_cast<std::uint32_t>(h.value());
    const fs::path folder = *data / "versions";
    // A long name is cut to fit; one that fits stays as it always was, so its history is found.
    return folder / fit_file_name(utf8_lossy(stem.native()), fmt::format("-{:08x}", low), folder);
}

bool is_version_file(const fs::path& path) {
    return path.extension() == ".qw";
}

// Reverses the name made by write_version: "1700000000-250w-kept" splits at the first dash into
// 1700000000 and "250w-kept", which loses its mark and its "w" to give 250. With no dash the whole
// stem is tried as the seconds, and a head that isn't a number gives 0.
VersionEntry version_entry_from_path(const fs::path& path) {
    VersionEntry e;
    e.path = path;
    const std::string stem = path.stem().native();
    const std::size_t dash = stem.find('-');
    std::string_view head = std::string_view(stem).substr(0, dash);
    e.seconds = parse_unsigned(head).value_or(0);
    std::optional<std::uint64_t> words;
    if (dash != std::string::npos) {
        std::string_view rest = std::string_view(stem).substr(dash + 1);
        while (rest.ends_with("-kept")) rest.remove_suffix(5);
        if (rest.ends_with('w')) words = parse_unsigned(rest.substr(0, rest.size() - 1));
    }
    if (words) {
        e.words = *words;
    } else {
        // The name gave no word count, so the text itself is counted; an unreadable file shows 0.
        auto text = read_utf8_file(path);
        e.words = text ? count_words(*text) : 0;
    }
    // The seconds come from a file name and may be huge; the cap keeps the signed cast from
    // turning negative.
    const std::int64_t secs =
        static_cast<std::int64_t>(std::min<std::uint64_t>(e.seconds, INT64_MAX / 2));
    e.label = format_date_time(secs, local_utc_offset());
    return e;
}

std::vector<VersionEntry> list_versions(const fs::path& piece) {
    auto dir = versions_dir(piece);
    if (!dir) return {};
    std::vector<fs::path> paths;
    std::error_code ec;
    fs::directory_iterator it(*dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec))
        if (is_version_file(it->path())) paths.push_back(it->path());
    // Comparing names as text gives newest first as long as the seconds have equally many digits,
    // which holds for ten-digit times until the year 2286. The callers that look at the front of
    // the list rely on this order.
    std::sort(paths.begin(), paths.end(),
              [](const fs::path& a, const fs::path& b) { return a.native() > b.native(); });
    std::vector<VersionEntry> out;
    out.reserve(paths.size());
    for (const auto& p : paths) out.push_back(version_entry_from_path(p));
    return out;
}

bool keep_version(const fs::path& piece, std::string_view text) {
    auto dir = versions_dir(piece);
    if (!dir || !make_dir(*dir)) return false;
    const std::vector<VersionEntry> existing = list_versions(piece);
    // An exact match among the five newest counts as success without another file, so keeping the
    // same text twice in a row adds nothing.
    for (std::size_t i = 0; i < existing.size() && i < 5; ++i) {
        auto old = read_utf8_file(existing[i].path);
        if (old && *old == text) return true;
    }
    return write_version(*dir, existing, text, true).has_value();
}

// Shortens the list in memory; the files stay on disk.
void drop_kept_versions(std::vector<VersionEntry>& entries) {
    std::erase_if(entries,
                  [](const VersionEntry& e) { return e.path.native().ends_with("-kept.qw"); });
}

// Spreads versions out by age: one per ten minutes for the first day, per hour up to a week, per
// day up to 90 days, then per week. The list must be newest first, since the first entry in a
// bucket claims it. At now 1000000, entries at 999500 and 999100 both fall in bucket 1665 of width
// 600, so the older is a candidate for removal.
std::vector<fs::path> versions_to_thin(const std::vector<VersionEntry>& newest_first,
                                       std::uint64_t keep_newest, std::int64_t now) {
    struct BucketHash {
        std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& b) const {
            return std::hash<std::uint64_t>{}(b.first * 1'000'003 ^ b.second);
        }
    };
    std::unordered_set<std::pair<std::uint64_t, std::uint64_t>, BucketHash> claimed;
    std::vector<fs::path> remove;
    const std::uint64_t now_s = now < 0 ? 0 : static_cast<std::uint64_t>(now);
    for (std::size_t i = 0; i < newest_first.size(); ++i) {
        const VersionEntry& e = newest_first[i];
        const std::uint64_t age = now_s > e.seconds ? now_s - e.seconds : 0;
        const std::uint64_t width = age < 86'400      ? 600
                                    : age < 604'800   ? 3'600
                                    : age < 7'776'000 ? 86'400
                                                      : 604'800;
        // The width is part of the key because equal quotients at two widths stand for different
        // stretches of time.
        const bool fresh = claimed.insert({width, e.seconds / width}).second;
        // The newest `keep_newest` entries are spared even when their bucket is taken, yet they
        // still claim buckets against older ones.
        if (!fresh && i >= keep_newest) remove.push_back(e.path);
    }
    return remove;
}

void thin_versions(const fs::path& piece, std::uint64_t keep_newest) {
    std::vector<VersionEntry> entries = list_versions(piece);
    // Taken out first, so kept versions neither claim a bucket nor use up the `keep_newest`
    // allowance.
    drop_kept_versions(entries);
    // Before 1970 every age counts as 0.
    const std::int64_t now = unix_seconds_now().value_or(INT64_MAX);
    for (const fs::path& p : versions_to_thin(entries, keep_newest, now)) {
        std::error_code ec;
        fs::remove(p, ec);
    }
}

// True means a new version was written. False covers both "nothing to do" and an error, and
// `failure` is filled in just for the error, so a caller has to look there to tell them apart.
bool keep_save_version(const fs::path& piece, std::string_view text, const Settings& settings,
                       SaveOptions options, std::string* failure) {
    if (!options.keep_version || settings.versions == 0) return false;
    auto failed = [&](std::string why) {
        if (failure) *failure = std::move(why);
        return false;
    };
    auto dir = versions_dir(piece);
    if (!dir) return failed("there is no folder for them");
    std::error_code ec;
    fs::create_directories(*dir, ec);
    if (ec) return failed(os_error_text(ec.value()));
    const std::vector<VersionEntry> existing = list_versions(piece);
    if (!existing.empty()) {
        auto newest = read_utf8_file(existing.front().path);
        // When the newest version can't be read there is nothing to compare with, and a new one is
        // written.
        if (newest && normalised_lines(*newest) == normalised_lines(text)) return false;
    }
    if (std::expected<void, std::string> written =
            write_version(*dir, existing, text, false, options.words);
        !written)
        return failed(written.error());
    thin_versions(piece, settings.versions);
    return true;
}

void copy_versions(const fs::path& old_piece, const fs::path& new_piece) {
    auto from = versions_dir(old_piece);
    auto to = versions_dir(new_piece);
    if (!from || !to || paths_equal(*from, *to)) return;
    if (!make_dir(*to)) return;
    std::error_code ec;
    fs::directory_iterator it(*from, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (!is_version_file(it->path())) continue;
        const fs::path target = *to / it->path().filename();
        std::error_code eec;
        // symlink_status doesn't follow links, so even a dangling link holds its name.
        if (fs::exists(fs::symlink_status(target, eec))) continue;
        if (auto bytes = read_file_bytes(it->path())) (void)write_atomically(target, *bytes);
    }
}

void move_versions(const fs::path& old_piece, const fs::path& new_piece) {
    auto from = versions_dir(old_piece);
    auto to = versions_dir(new_piece);
    if (!from || !to || paths_equal(*from, *to)) return;
    std::error_code ec;
    // The source is checked first, so a piece without history leaves no empty folder at the new
    // place.
    if (!fs::is_directory(*from, ec) || !make_dir(*to)) return;
    fs::directory_iterator it(*from, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path source = it->path();
        if (!is_version_file(source)) continue;
        const fs::path target = *to / source.filename();
        // A version already in the new folder is never replaced; the old one then stays put.
        if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            continue;
        // The version stays in the old folder, which then isn't empty and survives the final
        // remove.
        if (errno == EEXIST) continue;
        // Another file system (or one without the no-replace rename): copied, then removed.
        const auto bytes = read_file_bytes(source);
        if (!bytes) continue;
        // The source goes only after the copy is written, so a failed write leaves the version
        // where it was.
        if (write_atomically(target, *bytes, IfNameTaken::Refuse)) {
            std::error_code rec;
            fs::remove(source, rec);
        }
    }
    // The old folder goes when nothing is left in it.
    std::error_code rec;
    // A folder that still holds something makes this remove fail, and the error is dropped on
    // purpose.
    fs::remove(*from, rec);
}

}  // namespace qw
