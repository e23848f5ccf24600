// The scrapbook store.
#include "qw/tools/scrapbook.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "qw/storage/folders.hpp"
#include "qw/storage/labels.hpp"
#include "qw/unicode.hpp"
#include "qw/view/counts.hpp"

namespace qw {

namespace {

// Entries kept in memory; older ones stay on disk.
constexpr std::size_t kEntriesInMemory = 200;
// A repeat of the top entry within this many seconds replaces it.
constexpr std::int64_t kRepeatSeconds = 599;

bool waiting_cut(const ScrapbookEntry& e) {
    return e.kind == ScrapbookKind::Cut && !e.placed && !e.dropped && !e.aside;
}

std::string_view kind_word(ScrapbookKind kind) {
    switch (kind) {
        case ScrapbookKind::Cut:
            return "cut";
        case ScrapbookKind::Copied:
            return "copied";
        case ScrapbookKind::Deleted:
            return "deleted";
        case ScrapbookKind::Kept:
            return "kept";
    }
    return "copied";
}

std::string age_text(std::int64_t created, std::int64_t now) {
    const std::int64_t age = now > created ? now - created : 0;
    if (age < 60) return "just now";
    if (age < 120) return "a minute ago";
    if (age < 3600) return fmt::format("{} minutes ago", age / 60);
    if (age < 7200) return "an hour ago";
    if (age < 12 * 3600) return fmt::format("{} hours ago", age / 3600);
    return relative_date_label(created, now, local_utc_offset());
}

}  // namespace

Scrapbook Scrapbook::load() {
    Scrapbook book;
    if (std::optional<std::filesystem::path> data = data_dir()) book.folder = *data / "scrapbook";
    return book;
}

ScrapbookEntry ScrapbookEntry::make(std::vector<Paragraph> paragraphs, ScrapbookKind kind,
                                    std::string piece_name, std::string piece_path,
                                    std::string place) {
    ScrapbookEntry e;
    e.passage = std::move(paragraphs);
    e.kind = kind;
    e.from = std::move(piece_name);
    e.from_path = std::move(piece_path);
    e.place = std::move(place);
    e.created = unix_seconds_now().value_or(0);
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

std::string ScrapbookEntry::preview(std::size_t width) const {
    std::string words;
    const std::string all = text();
    bool gap = false;
    for (std::size_t i = 0; i < all.size();) {
        const Utf8Char c = decode_utf8_at(all, i);
        if (is_white_space(c.code_point)) {
            gap = !words.empty();
        } else {
            if (gap) words += ' ';
            gap = false;
            words.append(all, i, c.bytes);
        }
        i += c.bytes;
    }
    if (char_count(words) <= width) return words;
    std::size_t cut = 0;
    for (std::size_t n = 0; n < width; ++n) cut = next_char_boundary(words, cut);
    std::string out = words.substr(0, cut);
    const std::size_t space = out.rfind(' ');
    if (space != std::string::npos &&
        char_count(std::string_view(out).substr(0, space)) > width / 2)
        out.resize(space);
    while (!out.empty() && std::string_view(" ,.:;").find(out.back()) != std::string_view::npos)
        out.pop_back();
    return out + "\u2026";
}

std::string ScrapbookEntry::caption(const PieceIdentity& piece) const {
    const std::string age = age_text(created, unix_seconds_now().value_or(0));
    if (entry_is_from(*this, piece)) return fmt::format("{} {}", kind_word(kind), age);
    const std::string where = place.empty() ? from : fmt::format("{} in {}", place, from);
    return fmt::format("{} from {}, {}", kind_word(kind), where, age);
}

bool entry_is_from(const ScrapbookEntry& entry, const PieceIdentity& piece) {
    if (!entry.from_path.empty() && !piece.second.empty()) return entry.from_path == piece.second;
    return entry.from == piece.first;
}

void Scrapbook::add(ScrapbookEntry entry) {
    const bool blank = std::all_of(entry.passage.begin(), entry.passage.end(), [](const auto& p) {
        return trim_white_space(p.text()).empty();
    });
    if (blank) return;
    if (!entries.empty()) {
        ScrapbookEntry& top = entries.front();
        const bool both_cuts = top.kind == ScrapbookKind::Cut && entry.kind == ScrapbookKind::Cut;
        if (!both_cuts && top.text() == entry.text() && entry.created >= top.created &&
            entry.created - top.created <= kRepeatSeconds) {
            if (top.kind == ScrapbookKind::Cut) {
                entry.kind = ScrapbookKind::Cut;
                entry.placed = top.placed;
            }
            top = std::move(entry);
            save_entry(0);
            return;
        }
    }
    entries.insert(entries.begin(), std::move(entry));
    if (entries.size() > kEntriesInMemory) {
        auto oldest = std::find_if(entries.rbegin(), entries.rend(),
                                   [](const ScrapbookEntry& e) { return !waiting_cut(e); });
        if (oldest == entries.rend()) oldest = entries.rbegin();
        entries.erase(std::next(oldest).base());
    }
    save_entry(0);
}

void Scrapbook::mark_used(std::size_t index) {
    if (index >= entries.size()) return;
    ScrapbookEntry entry = std::move(entries[index]);
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
    entry.used = unix_seconds_now().value_or(0);
    entries.insert(entries.begin(), std::move(entry));
    save_entry(0);
}

std::vector<std::size_t> waiting_snippets(const std::vector<ScrapbookEntry>& entries,
                                          const PieceIdentity& piece) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ScrapbookEntry& e = entries[i];
        if (e.dropped || e.kind == ScrapbookKind::Deleted) continue;
        if (waiting_cut(e) && entry_is_from(e, piece)) out.push_back(i);
    }
    return out;
}

std::vector<MenuEntry> scrap_source_rows(
    const std::vector<std::pair<std::string, std::size_t>>& groups) {
    std::vector<MenuEntry> rows;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const auto& [name, count] = groups[i];
        std::string label = name;
        if (label.ends_with(".qw")) label.resize(label.size() - 3);
        rows.push_back(MenuEntry(std::move(label), count_with_noun(count, "piece", "pieces"),
                                 Command::with_index(Command::Tag::ScrapsFromDoc, i))
                           .with_help(fmt::format(
                               "What you've cut, copied or deleted in {}, newest first.", name)));
    }
    return rows;
}

}  // namespace qw
