/*
 * Turns plain text into a document of typed paragraphs and writes such a document back as text.
 * Import evens out the line ends, reads title and author near the top, cuts out the body between
 * its markers and splits it into blocks at empty lines. A repeated title and a contents list are
 * removed while the text is still in blocks; the remaining blocks then become paragraphs, and runs
 * of headings are demoted last, because that needs the finished sequence. Most comparisons use
 * normalized words, so case and punctuation do not matter there.
 */
#include "qw/text.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <optional>

#include "qw/headings.hpp"
#include "strings.hpp"
#include "unicode.hpp"

namespace qw {

namespace {

constexpr std::size_t HEADER_LINES = 40;     // lines searched for "Title:" and "Author:"
constexpr std::size_t CONTENTS_BLOCKS = 40;  // blocks searched for a contents heading
constexpr std::size_t PROSE_LINE = 60;       // characters of a wrapped line of prose
constexpr std::size_t SHORT_LINE = 60;       // bytes of a contents entry or matter line

// Entries must be lower case: is_matter_line compares them with words that normalize_words has
// already lowered.
constexpr std::array<std::string_view, 8> MATTER_WORDS = {"finale",     "preface",     "prelude",
                                                          "prologue",   "epilogue",    "appendix",
                                                          "conclusion", "introduction"};

// All views point into the string being imported, so a block is valid only while that string is
// alive and unchanged.
struct Block {
    std::string_view text;
    std::vector<std::string_view> lines;
    std::vector<std::string_view> non_blank;  // untrimmed
};

Block make_block(std::string_view text) {
    Block block{text, {}, {}};
    for (std::string_view line : str::split(text, "\n")) {
        if (line.ends_with('\r')) line.remove_suffix(1);
        block.lines.push_back(line);
        // The line is kept with its indent, which is_set_off_block tests later.
        if (!trim_white_space(line).empty()) block.non_blank.push_back(line);
    }
    return block;
}

bool is_heading(std::string_view text) {
    return classify_heading_line(text) != NOT_A_HEADING;
}

bool has_lower_case_letter(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (uni::is_lowercase(uni::next_char(text, i))) return true;
    }
    return false;
}

bool opens_set_off_line(std::string_view trimmed) {
    if (trimmed.empty()) return false;
    std::size_t i = 0;
    const char32_t c = uni::next_char(trimmed, i);
    return uni::is_uppercase(c) || c == U'"' || c == U'\'' || c == U'(' || c == U'\u201C' ||
           c == U'\u2018';
}

// Tests only what stands before the first ". ", such as "12" in "12. The Storm"; without that mark
// the line is no item.
bool is_numbered_item(std::string_view trimmed) {
    const std::size_t dot = trimmed.find(". ");
    return dot != std::string_view::npos && parse_number(trimmed.substr(0, dot));
}

// A block of short lines set off by an indent (a poem or a letter inside the prose).
bool is_set_off_block(const Block& block, std::string_view text) {
    const auto& lines = block.non_blank;
    const bool one_line = lines.size() == 1;
    // The last line is left out because a wrapped paragraph may end on a short one. Taking end() -
    // 1 needs at least one non-blank line, which import_text ensures by skipping blank pieces.
    const bool wrapped = std::all_of(lines.begin(), lines.end() - 1, [](std::string_view l) {
        return char_count(l) >= PROSE_LINE;
    });
    // Blocks without a lower-case letter, such as a heading in capitals, are left to the later
    // tests in append_block_paragraphs.
    const bool no_lower =
        std::none_of(block.lines.begin(), block.lines.end(), has_lower_case_letter);
    if (one_line || wrapped || no_lower) return false;
    // One line that fails a test rules out the whole block.
    for (std::string_view line : lines) {
        const std::string_view trimmed = trim_white_space(line);
        if (!line.starts_with("  ") && !line.starts_with('\t')) return false;
        if (!opens_set_off_line(trimmed)) return false;
        if (is_numbered_item(trimmed)) return false;
        // A gap of three spaces inside a line suggests columns rather than verse.
        if (trimmed.find("   ") != std::string_view::npos) return false;
    }
    return !is_scene_break_line(trim_white_space(block.text)) && !is_heading(text);
}

// The second argument is a set of single bytes, so it must hold ASCII only; a longer character
// would be matched byte by byte.
std::string_view trim_end_of(std::string_view text, std::string_view chars) {
    while (!text.empty() && chars.find(text.back()) != std::string_view::npos)
        text.remove_suffix(1);
    return text;
}

// Only the text is folded, so the needle must already be lower case. The result is a byte offset
// into the unchanged text, which lets the caller cut out the name with its capitals intact.
std::size_t find_ascii_no_case(std::string_view text, std::string_view lower_needle) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    const auto hit = std::search(text.begin(), text.end(), lower_needle.begin(), lower_needle.end(),
                                 [&](char a, char b) { return lower(a) == b; });
    return hit == text.end() ? std::string_view::npos
                             : static_cast<std::size_t>(hit - text.begin());
}

// The set-off test comes first because it needs the separate lines and their indents, and it
// yields one paragraph per line. The tests after it work on the block joined into a single line
// and yield at most one paragraph.
void append_block_paragraphs(const Block& block, std::vector<Paragraph>& out) {
    const std::string text = collapse_spaces(block.text);
    if (is_set_off_block(block, text)) {
        for (std::string_view line : block.non_blank) {
            out.push_back(
                Paragraph{ParagraphKind::BlockQuote, underscore_runs(trim_white_space(line))});
        }
        return;
    }
    if (text.starts_with("[Illustration")) {
        // Only chapter names survive from illustration captions. No lower-casing can turn a
        // non-ASCII character into these ASCII letters, so an ASCII search finds the place.
        const std::size_t at = find_ascii_no_case(text, "chapter ");
        if (at != std::string_view::npos) {
            // For "[Illustration: CHAPTER IV.]" the hit is at byte 15 and the closing "." and "]"
            // are stripped, leaving "CHAPTER IV".
            const std::string_view rest = trim_end_of(std::string_view(text).substr(at), " .]");
            out.push_back(Paragraph::make(ParagraphKind::Chapter, rest));
        }
        return;
    }
    if (is_scene_break_line(text)) {
        out.push_back(Paragraph{ParagraphKind::SceneBreak, {}});
        return;
    }
    const std::uint8_t heading = classify_heading_line(text);
    // The cast relies on the results 1 and 2 having the same numbers as the matching paragraph
    // kinds, so neither side can be renumbered alone. Any other result falls through to a body
    // paragraph.
    if (heading == 1 || heading == 2) {
        out.push_back(Paragraph::make(static_cast<ParagraphKind>(heading), trim_end_of(text, ".")));
        return;
    }
    out.push_back(Paragraph{ParagraphKind::Body, underscore_runs(text)});
}

// A value that normalizes to nothing counts as missing, so a title made only of punctuation is
// never compared.
std::optional<std::string> key_of(const Metadata& metadata, const std::string& name) {
    const auto it = metadata.find(name);
    if (it == metadata.end()) return std::nullopt;
    std::string key = normalize_words(it->second);
    if (key.empty()) return std::nullopt;
    return key;
}

// Drops the title and author lines that many books repeat at their start.
void drop_repeated_title(std::vector<Block>& blocks, const Metadata& metadata) {
    const auto title = key_of(metadata, "title");
    const auto author = key_of(metadata, "author");
    if (!title && !author) return;
    // With the author "A. Writer", the lines "A. Writer", "By A. Writer" and a lone "by" all count
    // as repeats. Lines without words count too, so they do not stop a block from being dropped. A
    // missing title equals no line.
    auto repeats = [&](std::string_view line) {
        const std::string words = normalize_words(line);
        if (words.empty() || words == title) return true;
        return author &&
               (words == *author || words == fmt::format("by {}", *author) || words == "by");
    };
    std::size_t drop = 0;
    while (drop < blocks.size()) {
        const Block& b = blocks[drop];
        // A block with no words at all, such as "* * *", must end the search here, since each of
        // its lines would pass as a repeat.
        if (normalize_words(b.text).empty() ||
            !std::all_of(b.lines.begin(), b.lines.end(), repeats)) {
            break;
        }
        ++drop;
    }
    blocks.erase(blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(drop));
}

// Each non-blank line must read as a heading or a matter line, so a list set in one block passes,
// while a single line of prose ends the list.
bool is_contents_entry(const Block& block) {
    return std::all_of(block.non_blank.begin(), block.non_blank.end(), [](std::string_view line) {
        const std::string_view trimmed = trim_white_space(line);
        return is_heading(trimmed) || is_matter_line(trimmed);
    });
}

void drop_contents(std::vector<Block>& blocks) {
    const std::size_t search = std::min(blocks.size(), CONTENTS_BLOCKS);
    std::size_t heading = search;
    for (std::size_t i = 0; i < search; ++i) {
        const std::string words = normalize_words(blocks[i].text);
        // The words must make up the whole block; "Contents." matches, a block that goes on with
        // entries does not.
        if (words == "contents" || words == "table of contents") {
            heading = i;
            break;
        }
    }
    if (heading == search) return;
    std::size_t end = heading + 1;  // one past the last entry
    while (end < blocks.size() && is_contents_entry(blocks[end])) ++end;
    // A contents heading with no entries after it is left in place.
    if (end == heading + 1) return;

    // The list often runs straight into the book's first heading: keep that one.
    std::size_t keep_from = end;
    // If the block after the list is itself a heading, the book starts there and the whole list
    // goes. Otherwise the last entry may be the heading of the text that follows. With the
    // contents heading at 0, a part at 4, a chapter at 5 and prose at 6, end is 6 and keep_from
    // becomes 4, so blocks 0 to 3 are erased.
    if (end < blocks.size() && !is_heading(collapse_spaces(blocks[end].text))) {
        const Block& last = blocks[end - 1];
        if (is_single_line(last.text) && (classify_heading_line(collapse_spaces(last.text)) == 2 ||
                                          is_matter_line(trim_white_space(last.text)))) {
            keep_from = end - 1;
            // Makes sure that the block before the last entry is an entry too, and not the
            // contents heading.
            if (end - 1 > heading + 1) {
                const Block& before = blocks[end - 2];
                if (is_single_line(before.text) &&
                    classify_heading_line(collapse_spaces(before.text)) == 1) {
                    keep_from = end - 2;
                }
            }
        }
    }
    blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(heading),
                 blocks.begin() + static_cast<std::ptrdiff_t>(keep_from));
}

bool is_part_or_chapter(const Paragraph& p) {
    return p.kind == ParagraphKind::Part || p.kind == ParagraphKind::Chapter;
}

// Three or more headings in a row are a list, not headings: only the last (or a Part and
// its Chapter at the end) stays a heading.
void demote_heading_runs(std::vector<Paragraph>& paragraphs) {
    std::size_t i = 0;
    while (i < paragraphs.size()) {
        if (!is_part_or_chapter(paragraphs[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < paragraphs.size() && is_part_or_chapter(paragraphs[end])) ++end;
        if (end - i >= 3) {
            std::size_t keep = end - 1;
            if (paragraphs[end - 2].kind == ParagraphKind::Part &&
                paragraphs[end - 1].kind == ParagraphKind::Chapter) {
                keep = end - 2;
            }
            // For chapter, chapter, part, chapter starting at 0, end is 4 and keep is 2: the first
            // two become body paragraphs with their text unchanged.
            for (std::size_t k = i; k < keep; ++k) paragraphs[k].kind = ParagraphKind::Body;
        }
        i = end;
    }
}

bool is_speech_kind(ParagraphKind kind) {
    return kind == ParagraphKind::Character || kind == ParagraphKind::Parenthetical ||
           kind == ParagraphKind::Dialogue;
}

}  // namespace

// Punctuation is removed without leaving a space, so "Don't Stop!" becomes "dont stop". Both sides
// of a comparison must pass through here to match.
std::string normalize_words(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t at = i;
        const char32_t c = uni::next_char(text, i);
        if (is_alphanumeric(c) || is_white_space(c)) kept.append(text.substr(at, i - at));
    }
    return collapse_spaces(uni::to_lower(kept));
}

std::string collapse_spaces(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::string_view word : uni::split_white_space(text)) {
        if (!out.empty()) out += ' ';
        out.append(word);
    }
    return out;
}

bool is_single_line(std::string_view text) {
    return trim_white_space(text).find('\n') == std::string_view::npos;
}

// Matches whole words: "Preface to the Second Edition" counts, "Prefaces" does not. The length
// limit keeps prose that merely mentions such a word from matching.
bool is_matter_line(std::string_view line) {
    if (line.size() >= SHORT_LINE) return false;
    const std::string words = normalize_words(line);
    for (std::string_view word : str::split(words, " ")) {
        if (std::find(MATTER_WORDS.begin(), MATTER_WORDS.end(), word) != MATTER_WORDS.end()) {
            return true;
        }
    }
    return false;
}

std::vector<Run> underscore_runs(std::string_view text) {
    // An odd number of underscores cannot pair up, so the text stays one plain run with its
    // underscores kept.
    if (std::count(text.begin(), text.end(), '_') % 2 != 0) return {Run{std::string(text)}};
    std::vector<Run> runs;
    bool italic = false;
    for (std::string_view piece : str::split(text, "_")) {
        if (!piece.empty()) runs.push_back(Run{std::string(piece), false, italic, false});
        // Switches after empty pieces too: "_b_" splits into "", "b" and "", and only because the
        // first one switches does "b" come out italic.
        italic = !italic;
    }
    return runs;
}

Document import_text(std::string_view input) {
    // The pair must go first; replacing "\r" alone would turn each "\r\n" into two line ends and
    // so into a false block break.
    std::string text = str::replace_all(input, "\r\n", "\n");
    text = str::replace_all(text, "\r", "\n");
    text = str::replace_all(text, "\f", "\n\n");

    Document document;
    const auto lines = str::split(text, "\n");
    // Searches the whole text from its top, not just the body, since these lines usually stand
    // before the start marker. A later match overwrites an earlier one.
    for (std::size_t i = 0; i < lines.size() && i < HEADER_LINES; ++i) {
        if (lines[i].starts_with("Title:")) {
            document.metadata["title"] = std::string(trim_white_space(lines[i].substr(6)));
        } else if (lines[i].starts_with("Author:")) {
            document.metadata["author"] = std::string(trim_white_space(lines[i].substr(7)));
        }
    }

    std::size_t begin = 0;
    if (const std::size_t start = text.find("*** START OF"); start != std::string::npos) {
        const std::size_t newline = text.find('\n', start);
        // The body starts on the line after the marker; if the marker's line is the last one, the
        // whole text is used from 0.
        begin = newline == std::string::npos ? 0 : newline + 1;
    }
    std::size_t end = text.find("*** END OF");
    if (end == std::string::npos) end = text.size();
    // An end marker found before the body's start gives an empty body; without this the
    // subtraction below would wrap around.
    end = std::max(end, begin);
    const std::string_view body = std::string_view(text).substr(begin, end - begin);

    std::vector<Block> blocks;
    // A line holding only spaces does not part two blocks; it stays inside one and is left out of
    // its non_blank lines.
    for (std::string_view piece : str::split(body, "\n\n")) {
        if (trim_white_space(piece).empty()) continue;
        blocks.push_back(make_block(piece));
    }
    drop_repeated_title(blocks, document.metadata);
    drop_contents(blocks);
    for (const Block& block : blocks) append_block_paragraphs(block, document.paragraphs);
    demote_heading_runs(document.paragraphs);
    return document;
}

std::string export_text(const Document& document) {
    std::string out;
    std::optional<ParagraphKind> previous;
    for (const Paragraph& p : document.paragraphs) {
        // Skipped paragraphs, here and when empty below, do not touch previous, so the spacing
        // depends on the last paragraph actually written.
        if (p.kind == ParagraphKind::PullQuote) continue;
        std::string line;
        if (p.kind == ParagraphKind::SceneBreak) {
            line = "* * *";
        } else {
            line = std::string(trim_white_space(p.text()));
            if (line.empty()) continue;
        }
        if (previous) {
            // Character, parenthetical and dialogue follow each other on adjacent lines; the next
            // character gets an empty line before it, as that kind is not in the second test.
            const bool close =
                is_speech_kind(*previous) &&
                (p.kind == ParagraphKind::Parenthetical || p.kind == ParagraphKind::Dialogue);
            out += close ? "\n" : "\n\n";
        }
        out += line;
        previous = p.kind;
    }
    if (!out.empty()) out += '\n';
    return out;
}

}  // namespace qw
