// Copy, cut and paste: clips into and out of the scrapbook, and desktop text tidied on the way in.
#include "qw/edit/clipboard.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "qw/app.hpp"
#include "qw/edit/chapters.hpp"
#include "qw/edit/delete.hpp"
#include "qw/edit/protocol.hpp"
#include "qw/edit/typing.hpp"
#include "qw/edit/utilities.hpp"
#include "qw/storage/shape_limits.hpp"
#include "qw/text_format.hpp"
#include "qw/tools/words.hpp"
#include "qw/unicode.hpp"
#include "qw/view/counts.hpp"

namespace qw {

namespace {

using K = ParagraphKind;

constexpr std::string_view select_first =
    "Select some text first  ·  A word (Shift+→)  ·  A paragraph (Shift+↓)";
constexpr std::string_view scene_break_hint =
    "A scene break moves with Alt+↑ ↓, and Backspace takes it out";
constexpr std::string_view nothing_to_paste =
    "Nothing to paste. Copy (Ctrl+C) or cut (Ctrl+X) something first";

constexpr std::string_view too_much_to_paste =
    "That's more than one piece can hold (10 MB): nothing was pasted";

// Why the piece, with `pasted_bytes` and paragraphs of `pasted` shape more, could pass what a
// piece can hold: the largest piece less 1 KB (room for the cursor and format lines a save adds),
// its paragraphs or its lines. Opening refuses such a piece, so the program must never make one.
std::optional<std::string> paste_refusal(const App& app, std::size_t pasted_bytes,
                                         const PieceShape& pasted) {
    constexpr std::size_t kept_free = 1024;
    constexpr std::size_t joints = 64;  // style marks closed and opened where the texts meet
    if (app.doc.to_text().size() + pasted_bytes + joints > largest_piece_bytes - kept_free)
        return std::string(too_much_to_paste);
    // The first and last pasted paragraphs may join the cursor's.
    PieceShape after = paragraphs_shape(app.doc.paragraphs);
    after.paragraphs += pasted.paragraphs;
    // Taken on the high side: the longest pasted paragraph is assumed to join the cursor's whole
    // paragraph.
    after.longest_paragraph_bytes =
        std::max(after.longest_paragraph_bytes,
                 pasted.longest_paragraph_bytes + app.paragraph_len(app.cursor.paragraph));
    if (std::optional<std::string> limit = limit_passed(after))
        return fmt::format("That's more than one piece can hold ({}): nothing was pasted", *limit);
    return std::nullopt;
}

// Sets the status to the refusal when there is one.
bool refused_paste(App& app, std::size_t pasted_bytes, const PieceShape& pasted) {
    std::optional<std::string> refusal = paste_refusal(app, pasted_bytes, pasted);
    if (refusal) app.status = std::move(*refusal);
    return refusal.has_value();
}

// The paragraphs as the piece format writes them.
std::size_t written_bytes(const std::vector<Paragraph>& paragraphs) {
    // Measured through a document of its own with no metadata, so the figure covers the paragraphs
    // and whatever the format adds around them.
    Document added;
    added.paragraphs = paragraphs;
    return added.to_text().size();
}

// The least a desktop text can add once tidied: tidying drops control characters and shortens
// line separators, and makes nothing else shorter.
std::size_t least_tidied_bytes(std::string_view text) {
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8_at(text, i);
        const char32_t cp = c.code_point;
        if (cp >= 0x20 && !(cp >= 0x7F && cp <= 0x9F) && cp != 0x2028 && cp != 0x2029)
            bytes += c.bytes;
        i += c.bytes;
    }
    return bytes;
}

bool one_of(char32_t c, std::u32string_view set) {
    return set.find(c) != std::u32string_view::npos;
}

// ASCII letters and digits, and the Alphabetic and Numeric characters beyond Latin-1's signs.
bool paste_alphanumeric(char32_t c) {
    if (c < 0x80)
        return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
    return (c >= 0xAA && is_alphabetic(c)) || (c >= 0xB2 && is_numeric(c));
}

// paste_spacing adds no space next to one of these characters, whether it stands in the piece or
// at the edge of the pasted text.
bool is_wide(char32_t c) {
    return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF);
}

bool is_full_width(char32_t c) {
    return c >= 0xFF00 && c <= 0xFFEF;
}

// No space is added after one of these: a word pasted behind an opening bracket or a dash stays
// close to it.
constexpr std::u32string_view openers = U"(\u201C\u2018[\u2014\u2013-/";
// Text that starts with one of these is spaced from the word before it, just as text that starts
// with a letter is.
constexpr std::u32string_view opening_quotes = U"\u201C\u2018(";

// Gives no value at the start of the text. The offset must lie on a character boundary.
std::optional<char32_t> char_before(std::string_view text, std::size_t offset) {
    if (offset == 0) return {};
    return decode_utf8_at(text, prev_char_boundary(text, offset)).code_point;
}

std::optional<char32_t> char_at(std::string_view text, std::size_t offset) {
    if (offset >= text.size()) return {};
    return decode_utf8_at(text, offset).code_point;
}

bool is_heading(K kind) {
    return kind == K::Part || kind == K::Chapter;
}

bool is_screenplay_kind(K kind) {
    switch (kind) {
        case K::SceneHeading:
        case K::Action:
        case K::Character:
        case K::Parenthetical:
        case K::Dialogue:
        case K::Transition:
            return true;
        default:
            return false;
    }
}

bool is_speech_line(K kind) {
    return kind == K::Parenthetical || kind == K::Dialogue;
}

std::uint64_t words_in(const std::vector<Paragraph>& paragraphs) {
    std::uint64_t words = 0;
    for (const Paragraph& p : paragraphs) words += count_words(p.text());
    return words;
}

// Joins the records pushed since `pushes_before` into one undo step.
void join_records_since(App& app, std::uint64_t pushes_before) {
    const std::size_t depth = app.undo_stack.size();
    const std::size_t group =
        static_cast<std::size_t>(std::min<std::uint64_t>(app.undo_pushes - pushes_before, depth));
    // With nothing pushed, the next line would index past the end of the stack.
    if (group == 0) return;
    // The oldest record of the group starts the undo step. With a depth of 6 and three pushes,
    // record 3 starts it and records 4 and 5 join.
    app.undo_stack[depth - group].joined = false;
    for (std::size_t i = depth - group + 1; i < depth; ++i) app.undo_stack[i].joined = true;
}

// A whole clip pasted as paragraphs of their own at the cursor's paragraph `c`.
void paste_whole(App& app, std::vector<Paragraph> passage, std::size_t c, std::size_t o,
                 std::size_t len) {
    auto& ps = app.doc.paragraphs;
    // j is where the passage goes in and r is how many paragraphs it takes the place of, 0 or 1.
    std::size_t j = c;
    std::size_t r = 0;
    if (len == 0) {
        r = 1;  // the empty paragraph gives way to the passage
    } else if (o > 0) {
        j = c + 1;
        if (app.preset().screenplay && o < len) {
            // Into the middle of a speech: after its last line.
            while (j < ps.size() && is_speech_line(ps[j].kind)) ++j;
        }
    }
    // The edit must reach from the cursor's paragraph to the place of insertion. In a speech at c
    // = 4 with further lines at 5 and 6, j and e are 7, so three paragraphs are touched and two
    // pasted ones make the count 5.
    const std::size_t e = std::max(j + r, c + 1);
    if (!begin_edit(app, {.first = c, .touched = e - c})) return;
    const std::size_t m = passage.size();
    // Measured now, because the passage is moved into the piece before the cursor is set.
    const std::size_t last_len = m > 0 ? passage.back().len() : 0;
    const auto at = ps.begin() + static_cast<std::ptrdiff_t>(j);
    ps.erase(at, at + static_cast<std::ptrdiff_t>(r));
    // The position is worked out afresh from begin(), since the erase above makes `at` invalid.
    ps.insert(ps.begin() + static_cast<std::ptrdiff_t>(j), std::make_move_iterator(passage.begin()),
              std::make_move_iterator(passage.end()));
    const Position cursor = m > 0 ? Position{j + m - 1, last_len} : Position{c, 0};
    finish_edit(app, (e - c) - r + m, cursor);
}

// "Pasted “the words…” (3 words)", naming a screenplay speech by its speaker.
std::string pasted_message(const App& app, const ScrapbookEntry& entry) {
    const auto& passage = entry.passage;
    // A clip is a speech when it was copied whole and opens with a Character paragraph followed by
    // nothing but dialogue and parentheticals.
    const bool speech = entry.whole && passage.size() >= 2 && passage[0].kind == K::Character &&
                        std::all_of(passage.begin() + 1, passage.end(),
                                    [](const Paragraph& p) { return is_speech_line(p.kind); });
    ScrapbookEntry shown = entry;
    std::string label;
    if (speech) {
        const std::string cue = passage[0].text();
        // Cuts the cue at its first bracket, so "ANNA (O.S.)" is named as "ANNA's speech".
        const std::string name(trim_white_space(std::string_view(cue).substr(0, cue.find(" ("))));
        label = fmt::format("{}'s speech ", to_upper(name));
        // The cue goes, so that the speaker's name is neither counted as a word nor repeated in
        // the preview. `shown` is a copy, and the entry keeps its cue.
        shown.passage.erase(shown.passage.begin());
    }
    const std::string size = count_with_noun(words_in(shown.passage), "word", "words");
    std::string preview = shown.preview(28);
    // Double quotation marks are taken out of the preview because the message sets its own pair
    // around it.
    for (const std::string_view mark : {"\"", "\u201C", "\u201D"}) {
        for (std::size_t at = preview.find(mark); at != std::string::npos;
             at = preview.find(mark, at))
            preview.erase(at, mark.size());
    }
    const std::string m =
        fmt::format("{}\u201C{}\u201D ({})", label, trim_white_space(preview), size);
    const Scrapbook& book = app.scrapbook;
    if (!waiting_snippets(book, 0, book.entries.size(), app.piece_name_and_path()).empty())
        return fmt::format("Pasted {}. More waiting (Ctrl+Shift+V)", m);
    return fmt::format("Pasted {}", m);
}

}  // namespace

// Sends the selection out as plain text and files it in the scrapbook with its styling and its
// source. Without a selection it changes only the status and returns false, which also stops a
// cut.
bool copy_selection(App& app, ScrapKind kind) {
    const auto range = app.selection_range();
    if (!range) {
        const bool on_break = app.doc.paragraphs[app.cursor.paragraph].kind == K::SceneBreak;
        app.status = std::string(on_break ? scene_break_hint : select_first);
        return false;
    }
    const auto [start, end] = *range;
    std::vector<Paragraph> paragraphs = app.selected_paragraphs();
    std::string text;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) text += '\n';
        text += paragraphs[i].text();
    }
    app.clipboard_out = text;
    app.last_copied = text;
    // Counted here because the paragraphs are moved into the entry next.
    const std::uint64_t words = words_in(paragraphs);

    auto [name, path] = app.piece_name_and_path();
    ScrapbookEntry entry = ScrapbookEntry::make(std::move(paragraphs), kind, std::move(name),
                                                chapter_title_at(app, start.paragraph));
    entry.from_path = std::move(path);
    // A clip is whole when it runs from the start of one paragraph to the end of the same or a
    // later one. Pasting then treats it as paragraphs of their own instead of joining it to a
    // line.
    entry.whole = start.offset == 0 && end.offset == app.paragraph_len(end.paragraph) &&
                  (end.offset != 0 || start.paragraph != end.paragraph);
    app.scrapbook.add(std::move(entry));

    // cut_selection looks for the word "Copied" in this message and replaces it with "Cut", so the
    // two must change together.
    app.status = fmt::format("Copied {}", count_with_noun(words, "word", "words"));
    app.tick_tour_item("Snipped");
    return true;
}

// Copies first and deletes second, so the clip is already filed when the text goes. If the
// deletion is refused, the clip stays in the scrapbook and the text in the piece.
void cut_selection(App& app) {
    if (!copy_selection(app, ScrapKind::Cut)) return;
    // Saved before the deletion, which may set a status of its own.
    std::string message = app.status.value_or("");
    if (const std::size_t at = message.find("Copied"); at != std::string::npos)
        message.replace(at, 6, "Cut");
    const std::string cut_text = app.last_copied.value_or("");
    if (!delete_selection(app, true)) return;  // the refusal stands
    // Only a clip that was filed ties itself to the cut: a blank one was not, and the newest
    // entry is then another clip.
    auto& entries = app.scrapbook.entries;
    if (!entries.empty() && entries.front().kind == ScrapKind::Cut &&
        entries.front().text() == cut_text) {
        // The undo depth is taken after the deletion, so it includes the cut's own record.
        entries.front().cut_depth = app.undo_stack.size();
    }
    app.status = fmt::format("{}  ·  Paste (Ctrl+V)", message);
}

void paste(App& app) {
    const auto& entries = app.scrapbook.entries;
    // Takes the first usable clip in the list. Dropped clips are passed over, and so is deleted
    // text that has never been used, so an ordinary deletion doesn't become the next thing pasted.
    const auto found = std::find_if(entries.begin(), entries.end(), [](const ScrapbookEntry& e) {
        return !e.dropped && (e.kind != ScrapKind::Deleted || e.used != 0);
    });
    if (found == entries.end()) {
        app.status = std::string(nothing_to_paste);
        return;
    }
    paste_paragraphs(app, static_cast<std::size_t>(found - entries.begin()));
    tick_pasted(app);
}

void tick_pasted(App& app) {
    if (!app.newer_format && !app.unreadable) app.tick_tour_item("Pasted");
}

// Replaces the selection with the clip at `index`, either run into the cursor's paragraph or as
// paragraphs of its own, then marks the clip as used. The deletion and the insertion become one
// undo step.
void paste_paragraphs(App& app, std::size_t index) {
    if (refuse_read_only(app)) return;
    if (index >= app.scrapbook.entries.size()) return;
    // A copy, because the scrapbook's order changes below while the entry is still needed for the
    // message.
    const ScrapbookEntry entry = app.scrapbook.entries[index];
    // Refused before the selection goes, so that a refusal changes nothing.
    if (refused_paste(app, written_bytes(entry.passage), paragraphs_shape(entry.passage))) return;
    const std::uint64_t pushes_before = app.undo_pushes;
    const Position cursor_before = app.cursor;
    app.delete_selected_text(entry.whole);

    const auto [c, o] = app.cursor;
    const std::size_t len = app.paragraph_len(c);
    // Kept for the key after this one, which may swap the clip for another.
    PasteRecord record{app.cursor, cursor_before, index, entry.placed, len == 0};
    const bool screenplay = app.preset().screenplay;
    std::vector<Paragraph> passage = entry.passage;
    // Screenplay kinds become Body in other pieces. Only this local passage is changed, so the
    // clip still pastes as a screenplay elsewhere.
    if (!screenplay) {
        for (Paragraph& p : passage)
            if (is_screenplay_kind(p.kind)) p.kind = K::Body;
    }

    // A passage of no paragraphs goes in as text: as whole paragraphs it would take the place of
    // an empty one and leave nothing.
    const bool inline_paste = passage.empty() || !entry.whole || (o > 0 && o < len && !screenplay);
    // A clip copied whole is still run in when the cursor stands inside a paragraph, except in a
    // screenplay, where it goes in after the lines of the speech.
    if (inline_paste) {
        if (!passage.empty()) {
            const std::string here = app.paragraph_text(c);
            // Looks at the characters on both sides of the cursor after the selection has gone, so
            // the spacing fits the text the clip will really touch.
            const PasteSpacing spacing =
                paste_spacing(char_before(here, o), char_at(here, o), entry.text());
            if (spacing.before) passage.front().insert_text(0, " ", false, false, false);
            if (spacing.after) {
                Paragraph& last = passage.back();
                last.insert_text(last.len(), " ", false, false, false);
            }
        }
        app.insert_text_at_cursor(std::move(passage));
    } else {
        paste_whole(app, std::move(passage), c, o, len);
    }
    // Counted from before the deletion, so one undo brings back the replaced selection as well.
    join_records_since(app, pushes_before);

    Scrapbook& book = app.scrapbook;
    // Saved only on the first paste, when the flag really changes.
    if (!book.entries[index].placed) {
        book.entries[index].placed = true;
        (void)book.save_entry(index);
    }
    book.mark_used(index);
    // mark_used has brought the clip to the front, so from here `index` may name another clip and
    // front() is used instead.
    book.entries.front().placed_depth = app.undo_stack.size();
    app.status = pasted_message(app, entry);
    record.clip = 0;  // used last, so listed first
    app.last_paste = record;
}

// Decides whether pasted text needs a space at either end. "over" pasted between a "d" and a full
// stop gets a space before it and none after it. A missing neighbour, at a paragraph's start or
// end, needs no space.
PasteSpacing paste_spacing(std::optional<char32_t> before, std::optional<char32_t> next,
                           std::string_view text) {
    if (text.empty()) return {};
    // Letters or digits on both sides mean that the cursor is inside a word, and a paste there
    // stays unspaced.
    if (before && next && paste_alphanumeric(*before) && paste_alphanumeric(*next)) return {};
    const char32_t first = decode_utf8_at(text, 0).code_point;
    const char32_t last = decode_utf8_at(text, prev_char_boundary(text, text.size())).code_point;
    PasteSpacing out;
    // A space goes in only before a letter, digit or opening quote or bracket, so a pasted comma
    // stays against the word before it.
    out.before = before && !is_full_width(first) && !is_wide(*before) && !is_full_width(*before) &&
                 !is_wide(first) && !is_white_space(*before) && !one_of(*before, openers) &&
                 (paste_alphanumeric(first) || one_of(first, opening_quotes));
    out.after = next && !is_wide(*next) && !is_full_width(*next) && !is_wide(last) &&
                !is_full_width(last) &&
                (paste_alphanumeric(*next) || one_of(*next, opening_quotes)) &&
                !is_white_space(last) && !one_of(last, openers);
    return out;
}

// Turns the various line and page separators into newlines, keeps tabs and drops other control
// characters. A carriage return counts as a line end by itself, so the caller must first reduce CR
// LF pairs or each would give two lines.
std::string clean_pasted_characters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8_at(text, i);
        const char32_t cp = c.code_point;
        if (cp == 0x0B || cp == 0x0C || cp == 0x0D || cp == 0x2028 || cp == 0x2029) {
            out += '\n';
        } else if (cp == U'\t' || cp == U'\n') {
            out += static_cast<char>(cp);
        } else if (cp >= 0x20 && !(cp >= 0x7F && cp <= 0x9F)) {
            append_utf8(out, cp);  // ill-formed bytes arrive as U+FFFD
        }
        i += c.bytes;
    }
    return out;
}

// A hyphen or double hyphen with a space on each side becomes an en dash: "a - b" and "a -- b"
// both give "a – b". An unspaced hyphen, as in "well-known", is left as it is.
std::string spaced_hyphens_to_dashes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t span = 0;
        if (text[i] == ' ') {
            // The longer form is tried first, and the span covers the spaces at both ends.
            if (text.substr(i + 1).starts_with("-- ")) {
                span = 4;
            } else if (text.substr(i + 1).starts_with("- ")) {
                span = 3;
            }
        }
        if (span > 0) {
            const auto before = char_before(text, i);
            const auto after = char_at(text, i + span);
            // Text must stand on both sides. A list marker indented by a space after a line break
            // has white space before it and stays a hyphen.
            if (before && after && !is_white_space(*before) && !is_white_space(*after)) {
                out += " \u2013 ";
                i += span;
                continue;
            }
        }
        // Copying byte by byte keeps multi-byte characters whole, since only an ASCII space starts
        // a replacement.
        out += text[i];
        ++i;
    }
    return out;
}

// Curls straight quotes one at a time, judging each by the character written before it. Other
// characters are copied through unchanged.
std::string smart_quotes_in_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::optional<char32_t> last;  // the character last written; none at a line's start
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8_at(text, i);
        i += c.bytes;
        std::string written;
        char32_t now = c.code_point;
        // Without this case the mark before a shortened year would be treated like a quote at the
        // start of a word.
        if (c.code_point == U'\'' && (!last || is_white_space(*last)) && i < text.size() &&
            text[i] >= '0' && text[i] <= '9') {
            now = U'\u2019';  // a shortened year: ’80s
            append_utf8(written, now);
        } else if (c.code_point == U'"' || c.code_point == U'\'') {
            written = smart_punctuation(last, c.code_point).text;
            // The curled form is remembered rather than the straight one, so a quote that follows
            // directly is judged by what now stands in the text.
            now = decode_utf8_at(written, 0).code_point;
        } else {
            written.assign(text.substr(i - c.bytes, c.bytes));
        }
        out += written;
        if (c.code_point == U'\n') {
            // Each line starts afresh, so a quote at its start isn't judged by the line before.
            last.reset();
        } else {
            last = now;
        }
    }
    return out;
}

// Tidies desktop text and puts it in as Body paragraphs, one for each line. The size is checked on
// a low estimate first and on the tidied paragraphs later.
void paste_plain_text(App& app, std::string_view text) {
    // Far too much is refused before the tidying, which takes a while over megabytes.
    if (refused_paste(app, least_tidied_bytes(text), text_shape(text, false))) return;
    std::string joined;
    joined.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Drops the CR of a CR LF pair. A lone CR stays and becomes a newline in the cleaning.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        joined += text[i];
    }
    // Cleaning comes first, so that the two later steps meet a single kind of line break.
    const std::string tidy =
        smart_quotes_in_text(spaced_hyphens_to_dashes(clean_pasted_characters(joined)));
    std::vector<Paragraph> paragraphs;
    std::size_t from = 0;
    // The loop adds a paragraph before it tests for the end, so "a" with a newline after it gives
    // two paragraphs, the second empty, and empty text gives one.
    while (true) {
        const std::size_t nl = tidy.find('\n', from);
        const std::string_view line = std::string_view(tidy).substr(
            from, nl == std::string::npos ? std::string::npos : nl - from);
        paragraphs.push_back(Paragraph::make(K::Body, line));
        if (nl == std::string::npos) break;
        from = nl + 1;
    }
    // Refused before the selection goes, so that a refusal changes nothing.
    if (app.selection_range() &&
        refused_paste(app, written_bytes(paragraphs), paragraphs_shape(paragraphs)))
        return;
    app.delete_selected_text(false);
    // With no selection the check above is skipped, and the one inside this call does the
    // refusing.
    app.insert_text_at_cursor(std::move(paragraphs));
}

// Joins the first paragraph to the text before the cursor and the last to the text after it, with
// those between going in whole. An empty list still closes the edit it began, and changes nothing.
void App::insert_text_at_cursor(std::vector<Paragraph> P) {
    const auto [c, o] = cursor;
    if (refused_paste(*this, written_bytes(P), paragraphs_shape(P))) return;
    if (!begin_edit(*this, {.first = c, .touched = 1})) return;
    auto& ps = doc.paragraphs;
    Paragraph& here = ps[c];
    const std::size_t k = P.size();

    if (k >= 2 && is_heading(P.front().kind) && is_heading(here.kind) && here.len() > 0) {
        // A list of headings goes in before the heading, which stays whole.
        if (P.back().len() == 0) P.pop_back();
        // Counted after an empty last paragraph is dropped. Two headings pasted at c = 5 land at 5
        // and 6, the old heading moves to 7, the count is 3 and the cursor ends at the close of 6.
        const std::size_t kept = P.size();
        const std::size_t last_len = P.back().len();
        ps.insert(ps.begin() + static_cast<std::ptrdiff_t>(c), std::make_move_iterator(P.begin()),
                  std::make_move_iterator(P.end()));
        finish_edit(*this, kept + 1, {c + kept - 1, last_len});
        return;
    }
    if (k == 0) {
        finish_edit(*this, 1, {c, o});
        return;
    }
    // The kind and emptiness are read before the split, which takes the text after the cursor out
    // of this paragraph and would make one with the cursor at its start look empty.
    const K own_kind = here.kind;
    const bool empty_here = here.len() == 0;
    std::vector<Run> tail = here.split_runs_at(o);
    if (k == 1) {
        // Measured before the runs are moved away.
        const std::size_t added = P.front().len();
        here.append_runs(std::move(P.front().runs));
        here.append_runs(std::move(tail));
        finish_edit(*this, 1, {c, o + added});
        return;
    }
    K first_kind = own_kind;
    // An empty paragraph takes the kind of the first one pasted, except that an empty heading
    // stays a heading when the pasted text isn't one: Body text pasted into an empty Chapter
    // becomes its title.
    if (o == 0 && empty_here && !(is_heading(own_kind) && !is_heading(P.front().kind)))
        first_kind = P.front().kind;
    here.kind = first_kind;
    here.append_runs(std::move(P.front().runs));
    Paragraph& last = P.back();
    // Taken before the tail is added, so the cursor stops between the pasted text and the text
    // that followed it.
    const std::size_t last_len = last.len();
    last.append_runs(std::move(tail));
    // Starts at the second paragraph, since the runs of the first are already in `here`. That
    // reference isn't used again, as the insertion can move the paragraphs in memory.
    ps.insert(ps.begin() + static_cast<std::ptrdiff_t>(c + 1),
              std::make_move_iterator(P.begin() + 1), std::make_move_iterator(P.end()));
    // Three paragraphs pasted at c = 2 give a count of 3 and leave the cursor in paragraph 4.
    finish_edit(*this, k, {c + k - 1, last_len});
}

}  // namespace qw
