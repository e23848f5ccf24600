// What's new: the notes' sections read line by line into reader blocks, with the three ways of
// choosing the sections to show.
#include "qw/whatsnew/whats_new.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "qw/analytics/flags.hpp"
#include "qw/unicode.hpp"

// The notes are the bytes from the first symbol up to the second, so their length comes from
// subtracting the two addresses and not from a closing zero byte.
extern "C" const unsigned char qw_whats_new_text[];
extern "C" const unsigned char qw_whats_new_text_end[];

namespace qw {

namespace {

// parse_notes writes version headings with this same beginning as a literal of its own. Change
// both together: if they differ, is_version_heading finds nothing and version headings without
// content stay in the document.
constexpr std::string_view kProductHeading = "Quenwick ";
constexpr std::string_view kFlagComment = "<!-- flag:";
// A "**" line longer than this is ordinary text, not a topic.
constexpr std::size_t kTopicBytes = 79;

// The lines of a text split at line feeds, each without a carriage return before its feed.
std::vector<std::string_view> note_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // A feed at the very end leaves start equal to the size, so "a\r\nb\n" gives "a" and "b" with
    // no empty third line. The lines are views into the text, which has to outlive them.
    while (start < text.size()) {
        std::size_t stop = text.find('\n', start);
        if (stop == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        std::string_view line = text.substr(start, stop - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        start = stop + 1;
    }
    return lines;
}

// The first word after "## ", when there is one.
std::optional<std::string_view> heading_word(std::string_view line) {
    // The line must begin with "## ", as both callers check first; substr throws on a line shorter
    // than three bytes.
    const std::vector<std::string_view> words = split_white_space(line.substr(3));
    if (words.empty()) return std::nullopt;
    return words.front();
}

// Keeps the three numbers alone, so that 2.4.0-beta.1 finds the section headed 2.4.0.
SemanticVersion plain(const SemanticVersion& v) {
    return SemanticVersion{v.major, v.minor, v.patch, {}, {}};
}

// Topics are Heading blocks as well, so the kind isn't enough and the text has to tell the two
// apart.
bool is_version_heading(const ReaderBlock& block) {
    return block.kind == ReaderBlock::Heading && block.text.starts_with(kProductHeading);
}

}  // namespace

// A flag that has a variant counts as on even when flag_enabled says no.
bool flag_on_or_variant(std::string_view name) {
    return flag_enabled(name) || flag_variant(name).has_value();
}

std::string_view whats_new_notes() {
    return {reinterpret_cast<const char*>(qw_whats_new_text),
            static_cast<std::size_t>(qw_whats_new_text_end - qw_whats_new_text)};
}

// Lets a heading say "2.4": that isn't a full semantic version, so it is tried again as "2.4.0".
// Text that fails both ways gives nullopt.
std::optional<SemanticVersion> parse_version_loose(std::string_view text) {
    if (auto v = parse_semantic_version(text)) return v;
    return parse_semantic_version(fmt::format("{}.0", text));
}

// Keeps the order of the notes and passes over "## " headings whose first word is no version.
std::vector<SemanticVersion> section_versions(std::string_view notes) {
    std::vector<SemanticVersion> out;
    for (std::string_view line : note_lines(notes)) {
        if (!line.starts_with("## ")) continue;
        const std::optional<std::string_view> word = heading_word(line);
        if (!word) continue;
        if (auto v = parse_version_loose(*word)) out.push_back(std::move(*v));
    }
    return out;
}

// With 2.4.3 running, the answer is 2.4.3 if the notes have that section and 2.4.0 otherwise. The
// fallback isn't looked up, so it may name a section that doesn't exist; parse_notes then selects
// nothing.
SemanticVersion notes_section_version(const SemanticVersion& running, std::string_view notes) {
    const SemanticVersion own = plain(running);
    const std::vector<SemanticVersion> sections = section_versions(notes);
    if (std::find(sections.begin(), sections.end(), own) != sections.end()) return own;
    return SemanticVersion{running.major, running.minor, 0, {}, {}};
}

SemanticVersion notes_section_version(const SemanticVersion& running) {
    return notes_section_version(running, whats_new_notes());
}

// Text without a flag comment is never hidden. Only the first such comment counts, and its name
// runs to "-->" or, failing that, to the end of the text: "<!-- flag: tabs -->" asks for "tabs"
// and hides the text when that flag is off.
bool flag_comment_hides(std::string_view text, const FlagTest& flag_on) {
    const std::size_t at = text.find(kFlagComment);
    if (at == std::string_view::npos) return false;
    std::string_view name = text.substr(at + kFlagComment.size());
    if (const std::size_t end = name.find("-->"); end != std::string_view::npos)
        name = name.substr(0, end);
    return !flag_on(trim_white_space(name));
}

bool flag_comment_hides(std::string_view text) {
    return flag_comment_hides(text, flag_on_or_variant);
}

// Cuts the line at the first comment, along with whatever follows it, then drops backquotes and
// pairs of stars. "**Bold** `x` <!-- flag:y -->" becomes "Bold x"; a star on its own stays.
std::string clean_note_line(std::string_view line) {
    if (const std::size_t comment = line.find("<!--"); comment != std::string_view::npos)
        line = trim_end(line.substr(0, comment));
    std::string out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '`') continue;
        if (line[i] == '*' && i + 1 < line.size() && line[i + 1] == '*') {
            // This steps over the first star of the pair and the loop's own step over the second.
            ++i;
            continue;
        }
        out += line[i];
    }
    return out;
}

ReaderDocument parse_notes(std::string_view notes, const SectionSelector& shown,
                           const FlagTest& flag_on) {
    ReaderDocument doc;
    // The paragraph or item still being gathered, as later lines may add to it. Headings go
    // straight into doc, so nothing may be pending when one is added or the blocks would change
    // order.
    std::optional<ReaderBlock> pending;
    bool in_shown_section = false;
    bool skipping_item = false;
    bool skipping_topic = false;
    const auto flush = [&] {
        if (pending) doc.push_back(std::move(*pending));
        // Moving from the block leaves the optional filled; without the reset the next flush would
        // add an emptied block.
        pending.reset();
    };

    const std::vector<std::string_view> lines = note_lines(notes);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string_view line = lines[n];
        if (line.starts_with("## ")) {
            // What is pending belongs to the section before. All three flags are cleared ahead of
            // the checks below, so a heading without a version, or one not selected, still ends
            // the section that was being shown.
            flush();
            skipping_item = false;
            skipping_topic = false;
            in_shown_section = false;
            const std::optional<std::string_view> word = heading_word(line);
            if (!word) continue;
            const std::optional<SemanticVersion> v = parse_version_loose(*word);
            if (!v || !shown(*v)) continue;
            in_shown_section = true;
            // The word is a view into this line, so the distance between the pointers is its place
            // in it: in "## 2.4.0 (beta)" the rest begins at byte 8. The heading repeats the word
            // as written, so "2.4" isn't shown as "2.4.0".
            const std::string_view rest =
                line.substr(static_cast<std::size_t>(word->data() + word->size() - line.data()));
            const bool beta = rest.find("(beta)") != std::string_view::npos;
            doc.push_back({ReaderBlock::Heading,
                           fmt::format("Quenwick {}{}", *word, beta ? " (beta)" : "")});
            continue;
        }
        if (!in_shown_section) continue;

        const std::string_view trimmed = trim_white_space(line);
        // A blank line ends a paragraph or an item, hidden or not, but leaves skipping_topic
        // alone: a hidden topic reaches to the next topic or "## " heading.
        if (trimmed.empty()) {
            flush();
            skipping_item = false;
            continue;
        }

        if (trimmed.starts_with("- ")) {
            flush();
            // The flag comment may stand on any line of the item.
            std::string whole(trimmed.substr(2));
            // Looks ahead without moving n. The outer loop meets the same lines again and either
            // adds them to the pending item or drops them through skipping_item.
            for (std::size_t k = n + 1; k < lines.size(); ++k) {
                const std::string_view next = trim_white_space(lines[k]);
                if (next.empty() || next.starts_with("- ") || lines[k].starts_with("##")) break;
                whole += ' ';
                whole += next;
            }
            // Under a hidden topic every item goes, whatever its own flag says.
            if (skipping_topic || flag_comment_hides(whole, flag_on)) {
                skipping_item = true;
                continue;
            }
            skipping_item = false;
            // The indent is read from the untrimmed line, since trimming has removed it from the
            // other.
            pending = ReaderBlock{line.starts_with("  ") ? ReaderBlock::SubItem : ReaderBlock::Item,
                                  clean_note_line(trimmed.substr(2))};
            continue;
        }
        if (skipping_item) continue;

        // A "**" line that comes while a block is pending is that block's next line, not a topic.
        if (trimmed.starts_with("**") && trimmed.size() <= kTopicBytes && !pending) {
            // A topic stands alone: a blank line, a list item or the end of the notes must follow.
            // Otherwise the line opens a paragraph that happens to start in bold.
            const bool topic = n + 1 >= lines.size() ||
                               trim_white_space(lines[n + 1]).empty() ||
                               trim_white_space(lines[n + 1]).starts_with("- ");
            if (topic) {
                // Set afresh at each topic, so a shown topic ends the hiding begun by the one
                // before it.
                skipping_topic = flag_comment_hides(trimmed, flag_on);
                if (!skipping_topic) doc.push_back({ReaderBlock::Heading, clean_note_line(trimmed)});
                continue;
            }
        }

        if (skipping_topic) continue;
        if (pending) {
            pending->text += ' ';
            pending->text += clean_note_line(trimmed);
        } else {
            pending = ReaderBlock{ReaderBlock::Text, clean_note_line(trimmed)};
        }
    }
    // The last block has no blank line or heading after it to push it out.
    flush();

    // A version heading with nothing of its own under it goes.
    ReaderDocument out;
    out.reserve(doc.size());
    for (std::size_t i = 0; i < doc.size(); ++i) {
        // A topic heading counts as content here. Reading the next block is sound because the loop
        // has moved only from blocks up to this one.
        if (is_version_heading(doc[i]) &&
            (i + 1 == doc.size() || is_version_heading(doc[i + 1])))
            continue;
        out.push_back(std::move(doc[i]));
    }
    return out;
}

// The running version must be complete, so "2.4" gives an empty document here, while whats_new_for
// accepts it.
ReaderDocument whats_new_text(std::string_view running, std::string_view notes,
                              const FlagTest& flag_on) {
    const std::optional<SemanticVersion> v = parse_semantic_version(running);
    if (!v) return {};
    const SemanticVersion section = notes_section_version(*v, notes);
    return parse_notes(
        notes, [&](const SemanticVersion& s) { return s == section; }, flag_on);
}

ReaderDocument whats_new_text(std::string_view running) {
    return whats_new_text(running, whats_new_notes(), flag_on_or_variant);
}

// Shows exactly the section asked for: 2.4.3 doesn't fall back to 2.4.0 as it does in
// whats_new_text.
ReaderDocument whats_new_for(std::string_view version, std::string_view notes,
                             const FlagTest& flag_on) {
    const std::optional<SemanticVersion> v = parse_version_loose(version);
    if (!v) return {};
    return parse_notes(
        notes, [&](const SemanticVersion& s) { return s == *v; }, flag_on);
}

ReaderDocument whats_new_for(std::string_view version) {
    return whats_new_for(version, whats_new_notes(), flag_on_or_variant);
}

ReaderDocument whats_new_since(std::string_view last, std::string_view running,
                               std::string_view notes, const FlagTest& flag_on) {
    const std::optional<SemanticVersion> was = parse_semantic_version(last);
    const std::optional<SemanticVersion> now = parse_semantic_version(running);
    if (!was || !now) return {};
    const SemanticVersion from = plain(*was);
    const SemanticVersion to = plain(*now);
    // Covers an update that has no section in the range: from 2.4.1 to 2.4.2 with notes only for
    // 2.4.0, that section is shown.
    const SemanticVersion standing = notes_section_version(*now, notes);
    // Compares the versions as parsed, before plain cuts them, so going from 2.4.0-beta.1 to 2.4.0
    // is an update although from and to are equal.
    const bool updated = *was != *now;
    return parse_notes(
        notes,
        [&](const SemanticVersion& s) {
            if (compare_versions(from, s) < 0 && compare_versions(s, to) <= 0) return true;
            return updated && s == standing;
        },
        flag_on);
}

ReaderDocument whats_new_since(std::string_view last, std::string_view running) {
    return whats_new_since(last, running, whats_new_notes(), flag_on_or_variant);
}

}  // namespace qw
