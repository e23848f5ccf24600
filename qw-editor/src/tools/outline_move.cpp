// Moving an outline entry, with everything in it, past its sibling: one undoable edit that
// swaps two blocks of paragraphs, leaving a scene break where it stands.
#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <vector>

#include "qw/app.hpp"
#include "qw/edit/chapters.hpp"
#include "qw/edit/protocol.hpp"
#include "qw/tools/outline.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

// Paragraph indices as signed numbers: block starts and shifts are differences that may be
// negative.
using Index = std::int64_t;

struct Block {
    Index start = 0;
    Index end = 0;
};

// A scene break stays in place: only the section's text after it moves.
Block block_of(const std::vector<Paragraph>& paragraphs, const OutlineEntry& entry) {
    Index start = static_cast<Index>(entry.paragraph);
    if (entry.paragraph < paragraphs.size() &&
        paragraphs[entry.paragraph].kind == ParagraphKind::SceneBreak) {
        ++start;
    }
    return {start, static_cast<Index>(entry.end)};
}

// The label without the marks before it: "⁂ The storm" names "The storm".
std::string_view moved_name(std::string_view label) {
    for (bool stripped = true; stripped;) {
        stripped = false;
        for (std::string_view mark : {"¶", "⁂", " "}) {
            if (label.starts_with(mark)) {
                label.remove_prefix(mark.size());
                stripped = true;
            }
        }
    }
    return label;
}

std::optional<std::size_t> sibling_of(const Outline& outline, bool up) {
    const auto& entries = outline.entries;
    const std::size_t chosen = outline.chosen;
    const std::uint8_t level = entries[chosen].level;
    std::optional<std::size_t> found;
    if (up) {
        for (std::size_t k = chosen; k-- > 0;) {
            if (entries[k].level <= level) {
                found = k;
                break;
            }
        }
    } else {
        for (std::size_t k = chosen + 1; k < entries.size(); ++k) {
            if (entries[k].level <= level) {
                found = k;
                break;
            }
        }
    }
    // Only an entry of the same level is a sibling: a smaller one is the end of the parent.
    if (!found || entries[*found].level < level) return std::nullopt;
    if (outline.has_lead_entry && (chosen == 0 || *found == 0)) return std::nullopt;
    return found;
}

}  // namespace

void move_outline_entry(App& app, Outline outline, bool up) {
    auto& paragraphs = app.doc.paragraphs;
    const Index n = static_cast<Index>(paragraphs.size());
    const std::optional<std::size_t> sibling =
        outline.chosen < outline.entries.size() ? sibling_of(outline, up) : std::nullopt;
    std::optional<std::pair<Block, Block>> blocks;
    if (sibling) {
        const std::size_t first = std::min(outline.chosen, *sibling);
        const std::size_t second = std::max(outline.chosen, *sibling);
        const Block a = block_of(paragraphs, outline.entries[first]);
        const Block b = block_of(paragraphs, outline.entries[second]);
        const bool in_order = 0 <= a.start && a.start <= a.end &&
                              a.end == static_cast<Index>(outline.entries[second].paragraph) &&
                              a.end <= b.start && b.start <= b.end && b.end <= n;
        if (in_order) blocks = {a, b};
    }
    if (!blocks) {
        app.status = "It can't go further that way";
        app.outline = std::move(outline);
        return;
    }
    const auto [a, b] = *blocks;
    if (!begin_edit(app, {.first = static_cast<std::size_t>(a.start),
                          .touched = static_cast<std::size_t>(b.end - a.start)})) {
        app.outline = std::move(outline);
        return;
    }

    const std::vector<Paragraph> before = paragraphs;
    auto at = [&](Index i) { return before.begin() + i; };
    std::vector<Paragraph> swapped;
    swapped.reserve(static_cast<std::size_t>(b.end - a.start));
    swapped.insert(swapped.end(), at(b.start), at(b.end));
    swapped.insert(swapped.end(), at(a.end), at(b.start));
    swapped.insert(swapped.end(), at(a.start), at(a.end));
    std::ranges::move(swapped, paragraphs.begin() + a.start);
    const bool renumbered = renumber_chapter_headings(before, paragraphs);

    const Index new_start = up ? a.start : a.start + (b.end - a.end);
    // An empty section moved to the very end starts past the last paragraph.
    finish_edit(app, static_cast<std::size_t>(b.end - a.start),
                {static_cast<std::size_t>(std::min(new_start, n - 1)), 0});

    const OutlineEntry moved = outline.entries[outline.chosen];
    app.build_outline();
    if (!app.outline) return;
    Outline& rebuilt = *app.outline;

    // Where the cursor goes back to follows its paragraph.
    Index p = static_cast<Index>(outline.return_to.paragraph);
    if (a.start <= p && p < a.end) {
        p += b.end - a.end;
    } else if (b.start <= p && p < b.end) {
        p += a.start - b.start;
    } else if (a.end <= p && p < b.start) {
        p += (b.end - b.start) - (a.end - a.start);
    }
    p = std::clamp<Index>(p, 0, n - 1);
    const std::string text = paragraphs[static_cast<std::size_t>(p)].text();
    std::size_t offset = std::min(outline.return_to.offset, text.size());
    // A renumbered heading may have grown or shrunk under the offset.
    while (!is_char_boundary(text, offset)) --offset;
    rebuilt.return_to = {static_cast<std::size_t>(p), offset};

    rebuilt.set_depth(outline.depth);
    for (std::size_t k = 0; k < rebuilt.entries.size(); ++k) {
        const OutlineEntry& entry = rebuilt.entries[k];
        if (entry.level == moved.level && block_of(paragraphs, entry).start == new_start) {
            rebuilt.chosen = k;
            rebuilt.open_ancestors_of(k);
            break;
        }
    }
    app.status = fmt::format("Moved {}{}  ·  Put it back (Ctrl+Z)", moved_name(moved.label),
                             renumbered ? " and renumbered the chapters" : "");
}

}  // namespace qw
