// The scrapbook store in memory: entries, what waits where, captions and previews.
#include "qw/tools/scrapbook.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "qw/storage/labels.hpp"
#include "qw/unicode.hpp"
#include "qw/view/counts.hpp"

namespace qw {

namespace {

// Entries kept in memory; older ones stay on disk.
constexpr std::size_t kEntriesInMemory = 200;
// A repeat of the top entry within this many seconds replaces it.
constexpr std::uint64_t kRepeatSeconds = 599;

// An unreadable clock gives 0 instead of an error.
std::uint64_t now_seconds() {
    return static_cast<std::uint64_t>(unix_seconds_now().value_or(0));
}

// By path when both paths are known, else by name.
bool belongs(std::string_view name, std::string_view path, const PieceIdentity& piece) {
    // Paths keep apart two pieces of the same name in different folders. If either path is empty
    // the names decide alone.
    if (!path.empty() && !piece.second.empty()) return path == piece.second;
    return name == piece.first;
}

std::string age_text(std::uint64_t when, std::int64_t now) {
    // An unknown present, or a time ahead of it, counts as age 0; a plain unsigned subtraction
    // would wrap to a huge age.
    const std::uint64_t age = now > 0 && static_cast<std::uint64_t>(now) > when
                                  ? static_cast<std::uint64_t>(now) - when
                                  : 0;
    // The singular forms get their own ranges: 90 seconds is "a minute ago", 150 is "2 minutes
    // ago", 7200 is "2 hours ago". From twelve hours on, a date label takes over.
    if (age < 60) return "just now";
    if (age < 120) return "a minute ago";
    if (age < 3600) return fmt::format("{} minutes ago", age / 60);
    if (age < 7200) return "an hour ago";
    if (age < 43200) return fmt::format("{} hours ago", age / 3600);
    return relative_date_label(static_cast<std::int64_t>(when), now, local_utc_offset());
}

bool is_trailing_mark(char c) {
    return c == ' ' || c == ',' || c == '.' || c == ':' || c == ';';
}

}  // namespace

std::string_view scrap_kind_word(ScrapKind kind) {
    switch (kind) {
        case ScrapKind::Cut:
            return "cut";
        case ScrapKind::Copied:
            return "copied";
        case ScrapKind::Deleted:
            return "deleted";
        case ScrapKind::Kept:
            return "kept";
    }
    return "deleted";
}

// from_path stays empty here, so until a caller fills it the entry is matched to its piece by
// name.
ScrapbookEntry ScrapbookEntry::make(std::vector<Paragraph> passage, ScrapKind kind,
                                    std::string from, std::string place) {
    ScrapbookEntry e;
    e.passage = std::move(passage);
    e.kind = kind;
    e.from = std::move(from);
    e.place = std::move(place);
    e.when = now_seconds();
    return e;
}

std::string ScrapbookEntry::text() const {
    std::string out;
    for (std::size_t i = 0; i < passage.size(); ++i) {
        if (i > 0) out += '\n';
        out += passage[i].text();
    }
    return out;
}

// A cut waits until it is placed, dropped or set aside; any one of these ends it.
bool is_waiting_cut(const ScrapbookEntry& e) {
    return e.kind == ScrapKind::Cut && !e.placed && !e.dropped && !e.aside;
}

bool entry_is_from(const ScrapbookEntry& entry, const PieceIdentity& piece) {
    return belongs(entry.from, entry.from_path, piece);
}

// An entry waits in two ways: as a waiting cut, in its own piece or, with cut_depth set, in
// whichever piece is asked about; or, whatever its kind, because it was put in this piece's bar.
bool ScrapbookEntry::waits_in(const PieceIdentity& piece) const {
    if (is_waiting_cut(*this) && (cut_depth || entry_is_from(*this, piece))) return true;
    return !bar.empty() && belongs(bar, bar_path, piece) && !placed && !dropped;
}

std::string ScrapbookEntry::caption(const PieceIdentity& piece) const {
    return caption(piece, unix_seconds_now().value_or(0));
}

// The source piece is named only when it isn't the one given: "cut from Chapter 2 in Tale.qw, just
// now" elsewhere, "cut from Chapter 2, just now" at home. With neither place nor source to name it
// is "cut just now".
std::string ScrapbookEntry::caption(const PieceIdentity& piece, std::int64_t now) const {
    std::string label = place;
    if (!entry_is_from(*this, piece) && !from.empty())
        label = place.empty() ? from : fmt::format("{} in {}", place, from);
    const std::string age = age_text(when, now);
    if (label.empty()) return fmt::format("{} {}", scrap_kind_word(kind), age);
    return fmt::format("{} from {}, {}", scrap_kind_word(kind), label, age);
}

// Joins the words with single spaces, so line breaks vanish, and measures in display columns
// rather than bytes.
std::string ScrapbookEntry::preview(std::size_t width) const {
    const std::string all = text();
    std::string words;
    for (const std::string_view word : split_white_space(all)) {
        if (!words.empty()) words += ' ';
        words += word;
    }
    if (display_width(words) <= width) return words;
    // One column is kept for the ellipsis. Width 0 is handled apart because subtracting 1 from it
    // would wrap round.
    std::string out = words.substr(0, display_width_prefix(words, width == 0 ? 0 : width - 1));
    const std::size_t space = out.rfind(' ');
    // Cuts back to a whole word only if enough remains: at width 20 a last space at 15 is used,
    // while one at 6 is ignored and the word is split.
    if (space != std::string::npos && space > width / 2) out.resize(space);
    while (!out.empty() && is_trailing_mark(out.back())) out.pop_back();
    return out + "\u2026";
}

// Puts the entry on top and saves it. A blank passage is dropped, and a recent repeat of the top
// entry takes that entry's place.
void Scrapbook::add(ScrapbookEntry entry) {
    const std::string text = entry.text();
    if (trim_white_space(text).empty()) return;
    if (!entries.empty()) {
        ScrapbookEntry& top = entries.front();
        const std::uint64_t later = entry.when > top.when ? entry.when - top.when : 0;
        const bool both_cuts = top.kind == ScrapKind::Cut && entry.kind == ScrapKind::Cut;
        // Two cuts of the same text stay two entries, since each is a passage taken out that may
        // wait on its own. Otherwise a repeat 599 seconds later still merges, and one at 600
        // doesn't.
        if (!both_cuts && later <= kRepeatSeconds && top.text() == text) {
            // Everything wanted from top is taken before the erase below, after which the
            // reference no longer stands for it. Copying text that was just cut leaves the entry a
            // cut, with its placed mark, so it doesn't stop waiting.
            entry.file = std::move(top.file);
            if (top.kind == ScrapKind::Cut) {
                entry.kind = ScrapKind::Cut;
                entry.placed = top.placed;
            }
            entries.erase(entries.begin());
        }
    }
    entries.insert(entries.begin(), std::move(entry));
    (void)save_entry(0);
    while (entries.size() > kEntriesInMemory) {
        // Searches from the back for the oldest entry that isn't a waiting cut; only if all are
        // waiting does the very last one go.
        auto oldest = std::find_if(entries.rbegin(), entries.rend(),
                                   [](const ScrapbookEntry& e) { return !is_waiting_cut(e); });
        if (oldest == entries.rend()) oldest = entries.rbegin();
        // A reverse iterator's base lies one past its element, hence the step before converting.
        entries.erase(std::next(oldest).base());
    }
}

namespace {

// Marking used, with the outcome of the write for the callers that report it.
std::expected<void, std::string> move_to_top_used(Scrapbook& book, std::size_t index) {
    // Returns success without writing when the entry is already on top or the index is out of
    // range; put_in_bar relies on knowing this.
    if (index == 0 || index >= book.entries.size()) return {};
    ScrapbookEntry entry = std::move(book.entries[index]);
    book.entries.erase(book.entries.begin() + static_cast<std::ptrdiff_t>(index));
    entry.used = now_seconds();
    book.entries.insert(book.entries.begin(), std::move(entry));
    return book.save_entry(0);
}

}  // namespace

void Scrapbook::mark_used(std::size_t index) {
    (void)move_to_top_used(*this, index);
}

// Files decide when both entries have one; otherwise time and text must both agree. An unknown
// entry goes to the end, unsaved, and its index is returned.
std::size_t Scrapbook::find_or_add(const ScrapbookEntry& entry) {
    std::optional<std::string> text;
    const auto same_passage = [&](const ScrapbookEntry& e) {
        if (e.when != entry.when) return false;
        // Built once, and only when some entry has the same time.
        if (!text) text = entry.text();
        return e.text() == *text;
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ScrapbookEntry& e = entries[i];
        if (entry.file && e.file) {
            if (*e.file == *entry.file) return i;
        } else if (!e.file || !entry.file) {
            if (same_passage(e)) return i;
        }
    }
    entries.push_back(entry);
    return entries.size() - 1;
}

std::expected<void, std::string> Scrapbook::put_in_bar(std::size_t index,
                                                       const PieceIdentity& piece) {
    if (index >= entries.size()) return {};
    ScrapbookEntry& e = entries[index];
    e.bar = piece.first;
    e.bar_path = piece.second;
    e.placed = false;
    e.dropped = false;
    e.aside = false;
    // Saved before the move because move_to_top_used writes nothing for index 0. Afterwards the
    // entry is on top, so indexes the caller held may point elsewhere.
    std::expected<void, std::string> saved = save_entry(index);
    std::expected<void, std::string> moved = move_to_top_used(*this, index);
    // The later write supersedes the earlier: the entry is on disk when it went in.
    if (index != 0) return moved;
    return saved;
}

std::expected<void, std::string> Scrapbook::set_dropped(std::size_t index, bool dropped) {
    if (index >= entries.size()) return {};
    ScrapbookEntry& e = entries[index];
    e.dropped = dropped;
    // Dropping also takes the entry out of its bar; calling again with false doesn't put it back.
    if (dropped) {
        e.bar.clear();
        e.bar_path.clear();
    }
    return save_entry(index);
}

// Clearing the bar matters as much as the flag, since waits_in doesn't look at aside for entries
// in a bar.
std::expected<void, std::string> Scrapbook::set_aside(std::size_t index) {
    if (index >= entries.size()) return {};
    ScrapbookEntry& e = entries[index];
    e.aside = true;
    e.bar.clear();
    e.bar_path.clear();
    return save_entry(index);
}

void Scrapbook::piece_renamed(const PieceIdentity& before, const PieceIdentity& after) {
    // An empty path would match every entry that has no path stored. Such entries are left as they
    // are, since a name alone can't tell which piece was meant.
    if (before.second.empty()) return;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        ScrapbookEntry& e = entries[i];
        bool changed = false;
        if (e.from_path == before.second) {
            e.from = after.first;
            e.from_path = after.second;
            changed = true;
        }
        // Checked apart from the source, because an entry can come from one piece and sit in the
        // bar of another.
        if (e.bar_path == before.second) {
            e.bar = after.first;
            e.bar_path = after.second;
            changed = true;
        }
        if (changed) (void)save_entry(i);
    }
}

// Gives indexes into book.entries, in the order they stand there. An end past the last entry is
// cut back, and a first at or beyond it gives an empty result.
std::vector<std::size_t> waiting_snippets(const Scrapbook& book, std::size_t first, std::size_t end,
                                          const PieceIdentity& piece) {
    std::vector<std::size_t> out;
    end = std::min(end, book.entries.size());
    for (std::size_t i = first; i < end; ++i) {
        const ScrapbookEntry& e = book.entries[i];
        // A deleted passage is left out even when it was put in the bar, though waits_in alone
        // would accept it.
        if (!e.dropped && e.kind != ScrapKind::Deleted && e.waits_in(piece)) out.push_back(i);
    }
    return out;
}

}  // namespace qw
