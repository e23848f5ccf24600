// The forgiving matcher, every match of the piece, and the find commands: Find next, Find
// previous, the text a prompt opens with and what Enter does in the three find prompts.
#include "qw/tools/find.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "commands/dispatch_steps.hpp"
#include "find_steps.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

// The text characters that a plain letter or straight quote in the needle also finds. Nothing
// else folds, and nothing folds the other way.
std::u32string_view forms_of(char32_t needle) {
    // Only lower-case letters need a case here, because needle and text are both lower-cased
    // before they are compared.
    switch (needle) {
        case U'a':
            return U"\u00E0\u00E1\u00E2\u00E3\u00E4\u00E5\u0101\u0103\u0105";
        case U'c':
            return U"\u00E7\u0107\u010D";
        case U'd':
            return U"\u010F\u0111";
        case U'e':
            return U"\u00E8\u00E9\u00EA\u00EB\u0113\u0117\u0119\u011B";
        case U'i':
            return U"\u00EC\u00ED\u00EE\u00EF\u012B\u012F";
        case U'l':
            return U"\u013E\u0142";
        case U'n':
            return U"\u00F1\u0144\u0148";
        case U'o':
            return U"\u00F2\u00F3\u00F4\u00F5\u00F6\u00F8\u014D\u0151";
        case U'r':
            return U"\u0155\u0159";
        case U's':
            return U"\u015B\u015F\u0161";
        case U't':
            return U"\u0163\u0165";
        case U'u':
            return U"\u00F9\u00FA\u00FB\u00FC\u016B\u016F\u0171";
        case U'y':
            return U"\u00FD\u00FF";
        case U'z':
            return U"\u017A\u017C\u017E";
        case U'\'':
            return U"\u2018\u2019";
        case U'"':
            return U"\u201C\u201D";
        default:
            return {};
    }
}

// The order of the arguments matters: a needle "e" agrees with "é" in the text, but a needle "é"
// agrees with "é" alone.
bool agrees(char32_t needle, char32_t text) {
    return needle == text || forms_of(needle).find(text) != std::u32string_view::npos;
}

char32_t ascii_lower(char32_t c) {
    return c >= U'A' && c <= U'Z' ? c + 32 : c;
}

// One character lower-cased alone with the full mapping (never as part of a string, so a final
// sigma stays a sigma), appended as code points. Other characters than ASCII go through the case
// mapper once per thread and are remembered.
void append_lower(char32_t c, std::u32string& out) {
    if (c < 0x80) {
        out.push_back(ascii_lower(c));
        return;
    }
    // The cache is per thread, so it needs no lock. It is emptied once it holds more than 4096
    // characters, which bounds its memory, and that happens before the new entry goes in, so the
    // iterator used at the end stays valid.
    thread_local std::unordered_map<char32_t, std::u32string> known;
    auto it = known.find(c);
    if (it == known.end()) {
        if (known.size() > 4096) known.clear();
        std::string one;
        append_utf8(one, c);
        const std::string lowered = to_lower(one);
        std::u32string points;
        // One character can lower-case to several code points, so the whole result is decoded
        // rather than its first character alone. FoldedText::owner exists to map such extra code
        // points back.
        for (std::size_t i = 0; i < lowered.size();) {
            const Utf8Char d = decode_utf8_at(lowered, i);
            points.push_back(d.code_point);
            i += d.bytes;
        }
        it = known.emplace(c, std::move(points)).first;
    }
    out += it->second;
}

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

namespace find_detail {

// An empty text leaves `lower` empty, which the searches treat as matching nothing. The two alnum
// flags are read from the characters as typed, before lower-casing.
Needle Needle::of(std::string_view text) {
    Needle needle;
    if (text.empty()) return needle;
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8_at(text, i);
        if (i == 0) needle.first_alnum = is_alphanumeric(c.code_point);
        // Overwritten on each turn, so the value left after the loop belongs to the last
        // character.
        needle.last_alnum = is_alphanumeric(c.code_point);
        append_lower(c.code_point, needle.lower);
        i += c.bytes;
    }
    needle.ascii =
        std::all_of(needle.lower.begin(), needle.lower.end(), [](char32_t c) { return c < 0x80; });
    return needle;
}

// Only a view of the text is kept. An ASCII text leaves the tables empty, so find_folded has to
// test `ascii` before it touches them. For "Éa", three bytes long, the tables become starts {0, 2,
// 3}, first_lower {0, 1, 2} and owner {0, 1}.
void FoldedText::fold(std::string_view from) {
    text = from;
    ascii = is_ascii(from);
    lower.clear();
    owner.clear();
    starts.clear();
    first_lower.clear();
    if (ascii) return;
    for (std::size_t i = 0; i < from.size();) {
        const Utf8Char c = decode_utf8_at(from, i);
        starts.push_back(i);
        first_lower.push_back(lower.size());
        append_lower(c.code_point, lower);
        // Gives every code point just appended the index of the current character, however many
        // there were. A character that lowers to two code points gets two equal entries.
        owner.resize(lower.size(), starts.size() - 1);
        i += c.bytes;
    }
    // The closing entries let a lookup one past the last character work, so the end of a match on
    // the final character is the size of the text.
    starts.push_back(from.size());
    first_lower.push_back(lower.size());
}

namespace {

// A whole-word match is refused where a letter or number of the text touches a letter or number
// at that end of the needle.
bool refused(std::string_view text, std::size_t start, std::size_t end, const Needle& needle) {
    // An end of the needle that is not a letter or number sets no condition on its side. "art" is
    // refused in "party" because of the p, while "-art" could follow any character.
    if (needle.first_alnum && start > 0 &&
        is_alphanumeric(decode_utf8_at(text, prev_char_boundary(text, start)).code_point)) {
        return true;
    }
    return needle.last_alnum && end < text.size() &&
           is_alphanumeric(decode_utf8_at(text, end).code_point);
}

}  // namespace

std::optional<ByteRange> find_folded(const FoldedText& folded, const Needle& needle,
                                     bool words_only, std::size_t from_bytes) {
    const std::u32string& n = needle.lower;
    const std::string_view text = folded.text;
    // This also turns away an empty text, so the code below can count on at least one character,
    // and on `starts` holding at least two entries when the text is not ASCII.
    if (n.empty() || from_bytes >= text.size()) return std::nullopt;

    if (folded.ascii) {
        // Every ASCII character lower-cases to one ASCII character and folds to nothing, so
        // only a needle of ASCII can match, byte for byte.
        if (!needle.ascii || n.size() > text.size()) return std::nullopt;
        // Can't wrap, since the needle was just found to be no longer than the text. A
        // `from_bytes` past this start skips the loop and gives no match.
        const std::size_t last_start = text.size() - n.size();
        for (std::size_t s = from_bytes; s <= last_start; ++s) {
            std::size_t j = 0;
            while (j < n.size() && ascii_lower(static_cast<unsigned char>(text[s + j])) == n[j])
                ++j;
            if (j < n.size()) continue;
            if (words_only && refused(text, s, s + n.size(), needle)) continue;
            return ByteRange{s, s + n.size()};
        }
        return std::nullopt;
    }

    // The closing entry is left out of the search. An offset inside a character moves on to the
    // next one: in "Éa", 1 leads to the character at byte 2. An offset inside the last character
    // leaves nothing to try.
    const auto first = std::lower_bound(folded.starts.begin(), folded.starts.end() - 1, from_bytes);
    const std::size_t chars = folded.starts.size() - 1;
    for (auto i = static_cast<std::size_t>(first - folded.starts.begin()); i < chars; ++i) {
        // A match can begin only at the first lowered code point of a character, never partway
        // through one that lowered to several.
        const std::size_t k = folded.first_lower[i];
        // The lowered characters left are too few here, and fewer at every later start.
        if (k + n.size() > folded.lower.size()) break;
        std::size_t j = 0;
        while (j < n.size() && agrees(n[j], folded.lower[k + j])) ++j;
        if (j < n.size()) continue;
        // The match takes in the whole of the character that gave the last compared one.
        const std::size_t start = folded.starts[i];
        // With "cafe" sought in "Café!", the last compared code point belongs to character 3, so
        // the end is starts[4], which is 5. Both bytes of the é are inside the range 0 to 5.
        const std::size_t end = folded.starts[folded.owner[k + n.size() - 1] + 1];
        if (words_only && refused(text, start, end, needle)) continue;
        return ByteRange{start, end};
    }
    return std::nullopt;
}

}  // namespace find_detail

using find_detail::FoldedText;
using find_detail::Needle;

std::optional<ByteRange> find_in_text(std::string_view text, std::string_view needle,
                                      bool words_only) {
    return find_in_text_from(text, needle, words_only, 0);
}

std::optional<ByteRange> find_in_text_from(std::string_view text, std::string_view needle,
                                           bool words_only, std::size_t from_bytes) {
    const Needle n = Needle::of(needle);
    if (n.lower.empty()) return std::nullopt;
    // Kept between calls to reuse the memory of its tables. Its view of an earlier text may be
    // stale by now, so fold must run before anything reads it.
    thread_local FoldedText folded;
    folded.fold(text);
    return find_folded(folded, n, words_only, from_bytes);
}

bool paragraph_has_match(const App& app, std::size_t paragraph, std::string_view needle,
                         bool words_only, Position start) {
    if (paragraph >= app.doc.paragraphs.size()) return false;
    // The offset counts only in the paragraph it belongs to; any other paragraph, before or after
    // it, is searched from its beginning.
    const std::size_t from = paragraph == start.paragraph ? start.offset : 0;
    return find_in_text_from(app.doc.paragraphs[paragraph].text(), needle, words_only, from)
        .has_value();
}

// Matches come out in document order, paragraph by paragraph, and find_next and find_previous
// depend on that order. A match never crosses from one paragraph into the next.
std::vector<std::pair<Position, Position>> App::all_matches(std::string_view needle,
                                                            bool words_only) const {
    std::vector<std::pair<Position, Position>> out;
    const Needle n = Needle::of(needle);
    if (n.lower.empty()) return out;
    thread_local FoldedText folded;
    std::string text;
    for (std::size_t p = 0; p < doc.paragraphs.size(); ++p) {
        text.clear();
        // The runs are joined first so that a match can span a change of run; the offsets then
        // count bytes of the whole paragraph.
        for (const Run& run : doc.paragraphs[p].runs) text += run.text;
        if (text.empty()) continue;
        folded.fold(text);
        for (std::size_t from = 0;;) {
            const auto found = find_folded(folded, n, words_only, from);
            if (!found) break;
            out.emplace_back(Position{p, found->first}, Position{p, found->second});
            // Going on from the end keeps matches from overlapping: "aa" in "aaaa" gives 0 to 2
            // and 2 to 4. A match is never empty here, so the loop moves forward each time.
            from = found->second;
        }
    }
    return out;
}

// A selection comes first, then the last match, then the text last sought. A selection that can't
// be used falls straight back to `find_text`, without trying the last match.
std::string App::find_initial_text() const {
    auto short_text = [this](Position a, Position b) -> std::optional<std::string> {
        if (a.paragraph != b.paragraph || a.paragraph >= doc.paragraphs.size()) return {};
        // The limit is in bytes, so up to 79 bytes are taken.
        if (b.offset < a.offset || b.offset - a.offset >= 80) return {};
        const std::string text = paragraph_text(a.paragraph);
        // The positions may no longer fit the paragraph. Since a is not after b, this one test
        // also keeps substr from throwing on a.offset.
        if (b.offset > text.size()) return {};
        return text.substr(a.offset, b.offset - a.offset);
    };
    std::optional<std::string> text;
    if (anchor && *anchor != cursor) {
        const auto [a, b] = *selection_range();
        text = short_text(a, b);
    } else if (last_match) {
        text = short_text(last_match->first, last_match->second);
    }
    return text.value_or(find_text);
}

// `index` must lie within `matches`, or at() throws. Find next puts the cursor at the end of the
// match and Find previous at its start, and each allows for the other's choice when it picks where
// to look from.
void App::show_match(const std::vector<std::pair<Position, Position>>& matches, std::size_t index,
                     bool cursor_at_end, bool wrapped) {
    const auto match = matches.at(index);
    anchor.reset();
    const Position at = cursor_at_end ? match.second : match.first;
    set_cursor(at.paragraph, at.offset);
    current_match = match;
    status = fmt::format("Match {} of {}{}  \u00B7  Next (Ctrl+G)  \u00B7  Previous (Shift+F2){}",
                         index + 1, matches.size(), wrapped ? " (from the top again)" : "",
                         earlier_version ? "" : "  \u00B7  Retype it (Backspace)");
}

namespace {

// The matches a search steps through. With nothing sought yet the Find prompt opens; with
// nothing found the status says so. Either way the answer is empty.
std::vector<std::pair<Position, Position>> matches_for_search(App& app) {
    if (app.find_text.empty()) {
        dispatch::open_prompt(app, FieldKind::Find);
        return {};
    }
    auto matches = app.all_matches(app.find_text, false);
    if (matches.empty()) app.status = fmt::format("\u201C{}\u201D not found", app.find_text);
    return matches;
}

}  // namespace

void App::find_next() {
    const auto matches = matches_for_search(*this);
    if (matches.empty()) return;
    Position second = cursor;
    if (last_match) {
        second = last_match->second;
    } else if (const auto selected = selection_range()) {
        second = selected->second;
    }
    // After Find previous the cursor stands at the start of its match, so searching from there
    // would find the same one again. With a last match from 10 to 15 and the cursor at 10, the
    // search starts at 15, where a match that follows directly still counts.
    const Position from = std::max(cursor, second);
    const auto it = std::find_if(matches.begin(), matches.end(),
                                 [&](const auto& m) { return m.first >= from; });
    const bool wrapped = it == matches.end();
    show_match(matches, wrapped ? 0 : static_cast<std::size_t>(it - matches.begin()), true,
               wrapped);
}

void App::find_previous() {
    const auto matches = matches_for_search(*this);
    if (matches.empty()) return;
    // After Find next the cursor is at the end of its match, so the start of that match is the
    // limit instead. With matches at 3 and 10 and the cursor at 15 after the second, the limit is
    // 10 and the match at 3 is chosen.
    const Position before = last_match ? std::min(cursor, last_match->first) : cursor;
    // The last match is the answer unless the loop finds one that starts before the limit, which
    // is how the search wraps round.
    std::size_t index = matches.size() - 1;
    bool wrapped = true;
    for (std::size_t i = matches.size(); i-- > 0;) {
        if (matches[i].first < before) {
            index = i;
            wrapped = false;
            break;
        }
    }
    show_match(matches, index, false, wrapped);
}

void App::find_prompt_enter(FieldKind kind, std::string_view text) {
    switch (kind) {
        case FieldKind::Find:
            if (text.empty()) return;
            find_text = text;
            find_next();
            return;
        case FieldKind::ReplaceFind:
            if (text.empty()) return;
            find_text = text;
            // Kept apart from `find_text` because the ReplaceWith step receives only the
            // replacement as its `text` and needs to know what was sought.
            replace_text = text;
            dispatch::open_prompt(*this, FieldKind::ReplaceWith);
            return;
        case FieldKind::ReplaceWith:
            // Here `text` is the replacement and may be empty, unlike in the other two prompts.
            // Nothing in the piece changes yet; the replacement is handed to the card.
            if (all_matches(replace_text, false).empty()) {
                status = fmt::format("No \u201C{}\u201D to replace", replace_text);
                return;
            }
            screen = Screen::ReplaceCard{std::string(text), 0, true};
            return;
        default:
            return;
    }
}

}  // namespace qw
