// Deleting the selection: whole paragraphs when the writer deletes them by hand, else the text
// between the two ends joined into one paragraph, with the spaces at the join tidied.
#include "qw/edit/delete.hpp"

#include <fmt/format.h>

#include "qw/app.hpp"
#include "qw/edit/protocol.hpp"
#include "qw/tools/words.hpp"
#include "qw/view/counts.hpp"

namespace qw {

namespace {

// Deletes a selection in two layers. delete_selected_text first moves the selection off an
// automatic chapter number and counts its words while they still exist, then delete_selection
// changes the paragraphs between begin_edit and finish_edit. The by_hand flag turns on removal of
// whole paragraphs, the tidying of spaces by tidy_join and the message afterwards; without it the
// text is joined exactly as cut.
bool one_of(char c, std::string_view set) {
    return set.find(c) != std::string_view::npos;
}

}  // namespace

bool begins_division(ParagraphKind kind) {
    return kind == ParagraphKind::Part || kind == ParagraphKind::Chapter ||
           kind == ParagraphKind::SceneHeading;
}

// `k` is the byte offset of the join, and the result is where the join lies after tidying, which
// becomes the cursor. For "one  two" joined at 4, the second space goes and 4 is returned.
std::size_t tidy_join(Paragraph& paragraph, std::size_t k) {
    const std::string t = paragraph.text();
    if (k == 0) {
        if (!t.empty() && t[0] == ' ') paragraph.delete_range(0, 1);
        return 0;
    }
    if (k >= t.size()) {
        if (t[k - 1] == ' ') {
            paragraph.delete_range(k - 1, k);
            return k - 1;
        }
        return k;
    }
    if (t[k - 1] != ' ') return k;
    const std::string_view rest = std::string_view(t).substr(k);
    if (t[k] == ' ') {
        paragraph.delete_range(k, k + 1);
        return k;
    }
    // Avoids doubled sentence ends: "Yes. ." joined at 5 loses the space and the second mark,
    // leaving "Yes." and 4.
    if (one_of(t[k], ".!?") && k != 1) {
        // The character before the space, which may be an ellipsis.
        const std::string_view head = std::string_view(t).substr(0, k - 1);
        if ((!head.empty() && one_of(head.back(), ".!?")) || head.ends_with("\u2026")) {
            paragraph.delete_range(k - 1, k + 1);
            return k - 1;
        }
    }
    // Closing punctuation goes against the word before it.
    for (const std::string_view mark :
         {",", ".", ";", ":", "!", "?", "\u2026", "\u201D", "\u2019", ")"}) {
        if (rest.starts_with(mark)) {
            paragraph.delete_range(k - 1, k);
            return k - 1;
        }
    }
    return k;
}

bool delete_selection(App& app, bool by_hand) {
    const auto range = app.selection_range();
    if (!range) return false;
    const auto [start, end] = *range;
    auto& paragraphs = app.doc.paragraphs;
    const std::size_t n = end.paragraph - start.paragraph + 1;
    // Whole paragraphs go only if others remain, and a lone empty paragraph doesn't count as a
    // selection of text.
    const bool whole = by_hand && start.offset == 0 &&
                       end.offset == paragraphs[end.paragraph].len() && (n > 1 || end.offset > 0) &&
                       n < paragraphs.size();
    if (!begin_edit(app, {.first = start.paragraph, .touched = n})) return false;

    const auto first = paragraphs.begin() + static_cast<std::ptrdiff_t>(start.paragraph);
    if (whole) {
        paragraphs.erase(first, first + static_cast<std::ptrdiff_t>(n));
        Position cursor{start.paragraph, 0};
        if (start.paragraph >= paragraphs.size()) {
            cursor = {paragraphs.size() - 1, paragraphs.back().len()};
        } else if (start.paragraph > 0 && begins_division(paragraphs[start.paragraph].kind)) {
            // When a new division now follows the gap, the cursor stays at the end of the text
            // before it and not in the heading.
            cursor = {start.paragraph - 1, paragraphs[start.paragraph - 1].len()};
        }
        finish_edit(app, 0, cursor);
        return true;
    }

    // The tail is cut off before the head because both may be the same paragraph, and cutting at
    // the end leaves the start offset valid. For "abcdef" with 2 to 4 selected, "ef" is kept,
    // "abcd" is cut to "ab", and the join gives "abef". The first paragraph's kind survives.
    std::vector<Run> tail = paragraphs[end.paragraph].split_runs_at(end.offset);
    Paragraph& joined = paragraphs[start.paragraph];
    joined.split_runs_at(start.offset);
    joined.append_runs(std::move(tail));
    paragraphs.erase(first + 1, first + static_cast<std::ptrdiff_t>(n));
    const std::size_t offset =
        by_hand ? tidy_join(paragraphs[start.paragraph], start.offset) : start.offset;
    finish_edit(app, 1, {start.paragraph, offset});
    return true;
}

bool App::delete_selected_text(bool by_hand) {
    if (const auto range = selection_range()) {
        const auto [start, end] = *range;
        const auto number = chapter_number_prefix(start.paragraph);
        if (number && start.offset < *number) {
            // A selection wholly inside the number is dropped with a message; one that reaches
            // further is shortened to begin after the number.
            if (start.paragraph == end.paragraph && end.offset <= *number) {
                anchor.reset();
                set_cursor(start.paragraph, *number);
                status = std::string(chapter_number_refusal);
                return false;
            }
            anchor = Position{start.paragraph, *number};
            set_cursor(end.paragraph, end.offset);
        }
    }
    const auto range = selection_range();
    if (!range) return delete_selection(*this, by_hand);

    const auto [start, end] = *range;
    std::uint64_t words = 0;
    for (std::size_t p = start.paragraph; p <= end.paragraph; ++p) {
        const std::string text = paragraph_text(p);
        const std::size_t from = p == start.paragraph ? start.offset : 0;
        const std::size_t to = p == end.paragraph ? end.offset : text.size();
        words += count_words(std::string_view(text).substr(from, to - from));
    }
    const bool deleted = delete_selection(*this, by_hand);
    // Set after the deletion because finish_edit can write a status too. One or two words go
    // without a message.
    if (by_hand && deleted && words > 2) {
        status = fmt::format("Deleted {} words  ·  Put them back (Ctrl+Z)", format_count(words));
    }
    return deleted;
}

}  // namespace qw
