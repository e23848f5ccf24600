// The journal's edits: the date Tab writes into a new entry heading, a new entry at the end, and
// at opening the tidy of empty entries and the way to today's.
#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qw/app.hpp"
#include "qw/edit/clock.hpp"
#include "qw/edit/protocol.hpp"
#include "qw/storage/labels.hpp"
#include "qw/tools/journal.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

// Keeps a journal's dated chapter headings tidy and takes the writer to the entry for the day.
// Opening works in two steps: empty dated entries are dropped and headings normalised, then the
// last chapter heading is compared with the local day to choose between moving the cursor,
// replacing an empty entry and adding a new one. Changes to the paragraphs stand between
// begin_edit and finish_edit, and a refused begin_edit leaves the text as it was. Filling in a
// date is separate and works on one empty paragraph.
constexpr std::int64_t kDay = 86'400;

void put_cursor(App& app, std::size_t paragraph, std::size_t offset) {
    app.anchor.reset();
    app.set_cursor(paragraph, offset);
}

// Leaves out the dated, untitled and empty entries before the last one and writes every other
// dated heading in its normal form.
void tidy_journal(App& app) {
    const auto& paragraphs = app.doc.paragraphs;
    const std::size_t n = paragraphs.size();
    std::size_t last = n;
    for (std::size_t i = n; i-- > 0;) {
        if (paragraphs[i].kind == ParagraphKind::Chapter) {
            last = i;
            break;
        }
    }
    // With no chapter there is no entry to tidy. Past this point at least the last chapter is
    // kept, so tidied is never empty and count - 1 below can't wrap.
    if (last == n) return;

    std::vector<Paragraph> tidied;
    tidied.reserve(n);
    bool changed = false;
    for (std::size_t i = 0; i < n; ++i) {
        const Paragraph& paragraph = paragraphs[i];
        if (paragraph.kind != ParagraphKind::Chapter) {
            tidied.push_back(paragraph);
            continue;
        }
        const std::string text = paragraph.text();
        if (!entry_heading_date(text)) {
            tidied.push_back(paragraph);
            continue;
        }
        // A colon anywhere in the heading keeps the entry. The test i < last also promises a later
        // chapter, which is what stops the scan below.
        if (i < last && text.find(':') == std::string::npos) {
            std::size_t next = i + 1;
            while (paragraphs[next].kind != ParagraphKind::Chapter && paragraphs[next].runs.empty())
                ++next;
            if (paragraphs[next].kind == ParagraphKind::Chapter) {
                changed = true;
                // Skips the heading and its empty paragraphs; the loop's ++i then lands on the
                // next chapter, which gets its own test. With headings at 0 and 2 and an empty
                // paragraph at 1, next is 2 and i becomes 1.
                i = next - 1;
                continue;
            }
        }
        const std::optional<std::string> normal = normalise_entry_heading(text);
        if (normal && *normal != text) {
            tidied.push_back(Paragraph::make(ParagraphKind::Chapter, *normal));
            changed = true;
        } else {
            tidied.push_back(paragraph);
        }
    }
    if (!changed) return;
    if (!begin_edit(app, {.first = 0, .touched = n})) return;
    const std::size_t count = tidied.size();
    app.doc.paragraphs = std::move(tidied);
    finish_edit(app, count, {std::min(app.cursor.paragraph, count - 1), 0});
}

// Goes to today's entry, starting one when the last entry is another day's.
void go_to_todays_entry(App& app, std::int64_t now, std::int64_t offset) {
    const auto& paragraphs = app.doc.paragraphs;
    const std::size_t n = paragraphs.size();
    const std::string today = date_heading(now, offset);
    std::size_t last = n;
    for (std::size_t i = n; i-- > 0;) {
        if (paragraphs[i].kind == ParagraphKind::Chapter) {
            last = i;
            break;
        }
    }
    if (last == n) {
        app.put_entry_heading(today);
        return;
    }
    const std::string heading = paragraphs[last].text();
    // An undated heading gives no day, and an empty optional never equals a number, so it falls
    // through to the cases below.
    if (entry_heading_days(heading) == local_day(now, offset)) {
        for (std::size_t i = n - 1; i > last; --i) {
            if (paragraphs[i].len() > 0) {
                put_cursor(app, i, paragraphs[i].len());
                return;
            }
        }
        if (last + 1 < n) {
            put_cursor(app, last + 1, 0);
            return;
        }
        if (!begin_edit(app, {.first = n, .touched = 0})) return;
        app.doc.paragraphs.push_back(Paragraph{});
        finish_edit(app, 1, {n, 0});
        return;
    }
    // Only an empty heading that is nothing but a date gives way to today's: a title or an
    // undated heading is the writer's and stays.
    const std::optional<std::size_t> colon = heading_title_colon(heading);
    const bool untitled =
        !colon || trim_white_space(std::string_view(heading).substr(*colon + 1)).empty();
    bool empty_after = true;
    for (std::size_t i = last + 1; i < n; ++i)
        empty_after = empty_after && paragraphs[i].runs.empty();
    if (!entry_heading_date(heading) || !untitled || !empty_after) {
        app.put_entry_heading(today);
        return;
    }
    if (!begin_edit(app, {.first = last, .touched = n - last})) return;
    app.doc.paragraphs.resize(last);
    app.doc.paragraphs.push_back(Paragraph::make(ParagraphKind::Chapter, today));
    app.doc.paragraphs.push_back(Paragraph{});
    finish_edit(app, 2, {last + 1, 0});
}

}  // namespace

void App::fill_entry_date(std::size_t paragraph) {
    fill_entry_date(paragraph, unix_seconds(wall_now()), local_utc_offset());
}

void App::fill_entry_date(std::size_t paragraph, std::int64_t now, std::int64_t offset) {
    if (preset().id != "journal" || paragraph >= doc.paragraphs.size() ||
        doc.paragraphs[paragraph].len() != 0) {
        return;
    }
    // The day after the entry before, unless that would pass today.
    const std::int64_t today = local_day(now, offset);
    std::int64_t day = today;
    // Only the nearest chapter above counts. If today is day 100, an entry on day 97 gives 98 and
    // one on day 99 gives 100; one on day 100 or later, or an undated one, leaves today.
    for (std::size_t i = paragraph; i-- > 0;) {
        if (doc.paragraphs[i].kind != ParagraphKind::Chapter) continue;
        const std::optional<std::int64_t> before = entry_heading_days(doc.paragraphs[i].text());
        if (before && *before < today) day = *before + 1;
        break;
    }
    // Noon, so that no offset can move it to another day.
    const std::string text = date_heading(day * kDay + kDay / 2, 0);
    if (!begin_edit(*this, {.first = paragraph, .touched = 1})) return;
    doc.paragraphs[paragraph].insert_text(0, text, typing_style.bold, typing_style.italic,
                                          typing_style.underline);
    finish_edit(
        *this, 1, {paragraph, text.size()},
        {.message = fmt::format("A date for the entry: {}. Type another to change it", text)});
    // With the cursor at the end of the date, this selects the whole date, so that typing replaces
    // it.
    anchor = Position{paragraph, 0};
}

void App::put_entry_heading(std::string_view heading) {
    // Needs a document with at least one paragraph, as size() - 1 would wrap on an empty one.
    const std::size_t last = doc.paragraphs.size() - 1;
    const Paragraph& l = doc.paragraphs[last];
    // Worked out before the edit because l refers into the vector, and a push_back below may move
    // its storage.
    const bool fill = l.kind == ParagraphKind::Body && l.runs.empty();
    if (!begin_edit(*this, {.first = last, .touched = 1})) return;
    auto& paragraphs = doc.paragraphs;
    if (fill) {
        paragraphs[last] = Paragraph::make(ParagraphKind::Chapter, heading);
    } else {
        paragraphs.push_back(Paragraph::make(ParagraphKind::Chapter, heading));
    }
    paragraphs.push_back(Paragraph{});
    // Counts what now stands from index last on: the heading and the empty paragraph when the old
    // last one was filled, otherwise those two and the old last paragraph.
    finish_edit(*this, fill ? 2 : 3, {paragraphs.size() - 1, 0});
}

void App::open_journal_entry() {
    open_journal_entry(unix_seconds(wall_now()), local_utc_offset());
}

void App::open_journal_entry(std::int64_t now, std::int64_t offset) {
    // Tidying comes first: it keeps the last entry but may shift its index and rewrite its
    // heading, and the next step looks up both afresh.
    tidy_journal(*this);
    go_to_todays_entry(*this, now, offset);
}

}  // namespace qw
