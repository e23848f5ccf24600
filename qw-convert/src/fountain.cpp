/*
 * Converts between a Document and Fountain screenplay text, and judges whether a plain text is a
 * screenplay at all. Importing runs in a fixed order: line ends are unified, cut passages and then
 * notes are lifted out as extras, the title page becomes metadata, and the rest is split at empty
 * lines into blocks whose first line decides their kind. Exporting walks the paragraphs and adds a
 * forcing mark where bare text would be read back as another kind. Both directions rely on the
 * same escapes and on scene_heading_prefix, so a change to one side has to be matched on the
 * other.
 */
#include "qw/fountain.hpp"

#include <fmt/core.h>

#include <array>
#include <cstdint>
#include <optional>

#include "qw/docx_reader.hpp"
#include "strings.hpp"
#include "unicode.hpp"

namespace qw {

namespace {

using K = ParagraphKind;

// Per character, so a test for a letter or a lower-case letter looks at every one.
template <typename F>
bool any_char(std::string_view text, F&& test) {
    // next_char moves i on by one whole character, so the loop has no step of its own. An empty
    // text gives false.
    std::size_t i = 0;
    while (i < text.size()) {
        if (test(uni::next_char(text, i))) return true;
    }
    return false;
}

bool has_letter(std::string_view text) {
    return any_char(text, [](char32_t c) { return is_alphabetic(c); });
}

bool has_lowercase(std::string_view text) {
    return any_char(text, [](char32_t c) { return uni::is_lowercase(c); });
}

// Reads as a character cue: letters, none of them lower case.
bool in_capitals(std::string_view text) {
    // Text without letters, such as "1917" or an empty line, does not count as capitals although
    // it has no lower-case letter either.
    return has_letter(text) && !has_lowercase(text);
}

// A cue's name is in capitals; its extension in brackets ("(cont'd)", "(on the phone)") may not be.
bool reads_as_cue(std::string_view line) {
    // With no bracket, find gives npos and the whole line is tested. A line such as "(quietly)"
    // leaves an empty name and so is no cue.
    return in_capitals(line.substr(0, line.find('(')));
}

std::optional<char32_t> first_char(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::size_t i = 0;
    return uni::next_char(text, i);
}

std::optional<char32_t> last_char(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // Steps back to the start of the last character: outside ASCII it takes several bytes, and
    // decoding has to begin at the first of them.
    std::size_t i = prev_char_boundary(text, text.size());
    return uni::next_char(text, i);
}

// No character, as at the start or end of a text, counts as neither.
bool is_letter_or_digit(std::optional<char32_t> c) {
    return c && is_alphanumeric(*c);
}

// The second argument must already be in lower case, because only the first is folded. Bytes
// outside A-Z are compared as they stand.
bool ascii_equal_ignoring_case(std::string_view a, std::string_view lower) {
    if (a.size() != lower.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char c = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (c != lower[i]) return false;
    }
    return true;
}

std::string normalise_line_ends(std::string_view text) {
    // The pair goes first: replacing "\r" alone would turn "\r\n" into two line feeds, and so make
    // an empty line that ends a block.
    return str::replace_all(str::replace_all(text, "\r\n", "\n"), "\r", "\n");
}

// ---------------------------------------------------------------- writing

bool reads_as_something_else(std::string_view plain) {
    // Leading white space is skipped because the reader also trims a line before it looks for a
    // forcing mark.
    const std::string_view start = uni::trim_start(plain);
    if (!start.empty() &&
        std::string_view("#=.>~!@").find(start.front()) != std::string_view::npos) {
        return true;
    }
    // Action such as "BANG" could pass for a cue or a transition, and "Est. 1920" for a scene
    // heading, so paragraph_line puts "!" before both.
    return in_capitals(plain) || scene_heading_prefix(plain);
}

// The scene argument is the number last given to a heading and is raised here, so one counter has
// to serve the whole document.
std::string paragraph_line(const Paragraph& p, bool numbered, std::uint64_t& scene) {
    const std::string plain = p.text();
    switch (p.kind) {
        case K::Part:
        case K::Chapter:
            // Parts and chapters share one mark, and reading it gives a chapter. The text goes out
            // without escapes or emphasis, as the reader takes the text of a "#" line literally
            // too.
            return "# " + plain;
        case K::SceneBreak:
            return "===";
        case K::SceneHeading: {
            std::string line = runs_to_fountain(p.runs, true);
            // "The hall" has no heading prefix and becomes ".THE HALL"; "int. hall" has one and
            // goes out as plain "INT. HALL".
            if (!scene_heading_prefix(plain)) line.insert(0, ".");
            // A heading of nothing but white space gets no number and uses none up: the first
            // heading with text ends in " #1#".
            if (numbered && !trim_white_space(plain).empty()) {
                line += fmt::format(" #{}#", ++scene);
            }
            return line;
        }
        case K::Character: {
            std::string line = runs_to_fountain(p.runs, true);
            // A cue such as "47" has no letters to be in capitals, so the reader needs the "@" to
            // know it.
            return has_letter(plain) ? line : "@" + line;
        }
        case K::Parenthetical:
            return runs_to_fountain(p.runs, false);
        case K::Dialogue: {
            // An empty line would end the speech: a line of two spaces keeps it going.
            std::string line = runs_to_fountain(p.runs, false);
            return line.empty() ? "  " : line;
        }
        case K::Transition: {
            std::string line = runs_to_fountain(p.runs, true);
            // "Cut to:" is written as "CUT TO:" and known by its ending; "Fade out." has no such
            // ending and needs the ">".
            return uni::to_upper(uni::trim_end(plain)).ends_with("TO:") ? line : "> " + line;
        }
        default: {
            std::string line = runs_to_fountain(p.runs, false);
            return reads_as_something_else(plain) ? "!" + line : line;
        }
    }
}

bool in_speech(ParagraphKind kind) {
    return kind == K::Character || kind == K::Parenthetical || kind == K::Dialogue;
}

// ---------------------------------------------------------------- reading

constexpr std::array<std::string_view, 11> TITLE_PAGE_KEYS = {
    "title",      "credit", "author", "authors", "source",   "notes",
    "draft date", "draft",  "date",   "contact", "copyright"};

// The lower-cased, trimmed text before the first ":" when it is a title-page key.
std::optional<std::string> title_page_key(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string key = uni::to_lower(trim_white_space(line.substr(0, colon)));
    for (std::string_view k : TITLE_PAGE_KEYS) {
        if (key == k) return key;
    }
    return std::nullopt;
}

bool starts_indented(std::string_view line) {
    return line.starts_with('\t') || line.starts_with(' ');
}

void read_title_page(std::string_view page, Metadata& metadata) {
    std::optional<std::string> current;
    for (std::string_view line : str::split(page, "\n")) {
        const std::size_t colon = line.find(':');
        // An indented line carries on the value above it even if it holds a colon, so only an
        // unindented one can start a key. Keys outside TITLE_PAGE_KEYS are stored as well; that
        // list serves to recognise a title page.
        if (!starts_indented(line) && colon != std::string_view::npos) {
            std::string key = uni::to_lower(trim_white_space(line.substr(0, colon)));
            // export_fountain writes the "draft" entry under the name "Draft date", so both
            // spellings have to land in one entry.
            if (key == "draft date") key = "draft";
            const std::string_view value = trim_white_space(line.substr(colon + 1));
            // A key with nothing after it leaves the metadata alone but still becomes current, so
            // the lines below it can supply the value.
            if (!value.empty()) metadata[key] = fountain_plain_text(value);
            current = std::move(key);
            continue;
        }
        if (!current || trim_white_space(line).empty()) continue;
        std::string& value = metadata[*current];
        // Title lines join into one title, while other values keep their line breaks as " / ":
        // "Author: A" with an indented "B" below gives "A / B", which export_fountain splits into
        // two lines again.
        if (!value.empty()) value += *current == "title" ? " " : " / ";
        value += fountain_plain_text(line);
    }
}

Paragraph paragraph_of(ParagraphKind kind, std::string_view text) {
    Paragraph p;
    p.kind = kind;
    p.runs = fountain_to_runs(text);
    return p;
}

std::string_view trim_chars(std::string_view text, std::string_view chars) {
    const std::size_t start = text.find_first_not_of(chars);
    // Text made up of nothing but these characters comes back empty. Past this test a last
    // character to keep exists too, so the length below is at least one.
    if (start == std::string_view::npos) return {};
    return text.substr(start, text.find_last_not_of(chars) - start + 1);
}

std::string_view cut_leading(std::string_view text, char c) {
    while (text.starts_with(c)) text.remove_prefix(1);
    return text;
}

std::string_view cut_trailing(std::string_view text, char c) {
    while (text.ends_with(c)) text.remove_suffix(1);
    return text;
}

// Reads as a scene heading where a passage looks for its scene: a heading prefix, or one
// leading ".".
bool reads_as_scene_heading(std::string_view trimmed) {
    return scene_heading_prefix(trimmed) ||
           (trimmed.starts_with('.') && !trimmed.starts_with(".."));
}

// A block cut where lines of white space stand after a scene heading or before one, as an empty
// line would cut it: other programs leave such lines, and the heading would otherwise be read
// into a speech. Anywhere else they stay, as empty lines of dialogue inside a speech.
std::vector<std::string_view> cut_around_headings(std::string_view block) {
    const std::vector<std::string_view> lines = str::split(block, "\n");
    const auto white = [&lines](std::size_t i) { return trim_white_space(lines[i]).empty(); };
    const auto heading = [&lines](std::size_t i) {
        return reads_as_scene_heading(trim_white_space(lines[i]));
    };
    // Gives the lines from the first index up to, but not including, the second as one view. The
    // offsets come from the addresses of the line views, so these must point into the block
    // itself, and the range must hold at least one line.
    const auto span = [&lines, block](std::size_t from, std::size_t to) {
        const std::size_t start = static_cast<std::size_t>(lines[from].data() - block.data());
        const std::size_t end =
            static_cast<std::size_t>(lines[to - 1].data() - block.data()) + lines[to - 1].size();
        return block.substr(start, end - start);
    };
    std::vector<std::string_view> blocks;
    std::size_t start = 0;  // the current block's first line
    std::size_t i = 0;
    while (i < lines.size()) {
        if (!white(i)) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < lines.size() && white(end)) ++end;
        // The white lines run from i up to end. They cut if a heading follows, or if the current
        // block is one line and that line is a heading. With "ANNA", "Hello.", a line of spaces
        // and "INT. HALL", the cue and its speech form one block and the heading the next; the
        // white line belongs to neither.
        if ((end < lines.size() && heading(end)) || (i == start + 1 && heading(start))) {
            if (i > start) blocks.push_back(span(start, i));
            start = end;
        }
        i = end;
    }
    if (start < lines.size()) blocks.push_back(span(start, lines.size()));
    return blocks;
}

// Gathers the result while blocks are fed in script order. That order matters: scene holds the
// text of the latest heading, empty before the first, and each synopsis is filed under it.
struct Reader {
    Document document;
    std::vector<ImportExtra> extras;
    std::string scene;

    void scene_heading(std::string_view line) {
        std::string_view text = cut_leading(line, '.');
        const std::size_t number = text.find(" #");
        // A number between marks is dropped from the text and remembered as a setting: "INT. HALL
        // #12#" becomes "INT. HALL" with scene numbers on. The number itself is not kept, and
        // export counts from 1.
        if (number != std::string_view::npos && uni::trim_end(text).ends_with('#')) {
            text = text.substr(0, number);
            document.metadata["scenenumbers"] = "on";
        }
        Paragraph p = paragraph_of(K::SceneHeading, trim_white_space(text));
        // Has to be read before p is moved into the document on the next line.
        scene = p.text();
        document.paragraphs.push_back(std::move(p));
    }

    void action_lines(const std::vector<std::string_view>& lines) {
        for (std::string_view line : lines) {
            std::string_view text = uni::trim_start(line);
            if (text.starts_with('~')) text.remove_prefix(1);  // a lyric
            text = trim_white_space(text);
            if (!text.empty()) document.paragraphs.push_back(paragraph_of(K::Action, text));
        }
    }

    // The first test that matches wins, so their order is part of the grammar: "===" comes before
    // "=", centred text before a ">" transition, and "!" before the tests for capitals. The number
    // of lines matters as well: a cue needs a line of speech below it, so a lone line in capitals
    // that is no heading or transition ends up as action.
    void block(std::string_view text) {
        const std::vector<std::string_view> lines = str::split(text, "\n");
        const std::string_view first = trim_white_space(lines.front());
        const std::size_t n = lines.size();
        if (first.empty()) {
            action_lines(lines);
        } else if (first == "===") {
            document.paragraphs.push_back(Paragraph::make(K::SceneBreak, ""));
        } else if (first.starts_with('=')) {
            for (std::string_view line : lines) {
                const std::string_view t = trim_white_space(line);
                if (!t.starts_with('=')) continue;
                const std::string_view synopsis = trim_white_space(t.substr(1));
                if (!synopsis.empty()) {
                    extras.push_back({scene, std::string(synopsis), "synopsis"});
                }
            }
        } else if (first.starts_with('!')) {
            for (std::string_view line : lines) {
                std::string_view t = trim_white_space(line);
                // Takes one mark only, so action that itself starts with "!" survives: "!Hey" is
                // exported as "!!Hey" and read back as "!Hey".
                if (t.starts_with('!')) t.remove_prefix(1);
                t = trim_white_space(t);
                if (!t.empty()) document.paragraphs.push_back(paragraph_of(K::Action, t));
            }
        } else if (first.size() > 1 && first.starts_with("[[")) {
            // A note that was never closed.
        } else if (first.starts_with('.') && n == 1 && !first.starts_with("..")) {
            // Text opening with an ellipsis, such as "...and then", fails the test for a single
            // dot and so is not forced into a heading.
            scene_heading(first);
        } else if (first.starts_with('#')) {
            document.paragraphs.push_back(
                Paragraph::make(K::Chapter, trim_white_space(cut_leading(first, '#'))));
        } else if (n == 1 && scene_heading_prefix(first)) {
            scene_heading(first);
        } else if (first.starts_with('>') && first.ends_with('<')) {
            // Centred text, one line or several; a line without the marks is action.
            for (std::string_view line : lines) {
                const std::string_view t = trim_white_space(line);
                if (t.starts_with('>') && t.ends_with('<')) {
                    document.paragraphs.push_back(
                        paragraph_of(K::Action, trim_white_space(trim_chars(t, "><"))));
                } else {
                    action_lines({line});
                }
            }
        } else if (n == 1 && (first.starts_with('>') ||
                              (in_capitals(first) && first.size() > 2 && first.ends_with("TO:")))) {
            document.paragraphs.push_back(
                paragraph_of(K::Transition, trim_white_space(cut_leading(first, '>'))));
        } else if (n > 1 && (first.starts_with('@') || reads_as_cue(first))) {
            // A "^" after a cue asks for speech beside the previous one. It is dropped here, so
            // the two speeches are stored one after the other.
            const std::string_view cue = cut_trailing(cut_leading(first, '@'), '^');
            document.paragraphs.push_back(paragraph_of(K::Character, trim_white_space(cue)));
            for (std::size_t i = 1; i < n; ++i) {
                const std::string_view t = trim_white_space(lines[i]);
                // A white line stays as dialogue without text, unlike in action_lines, because
                // paragraph_line writes an empty line of speech as two spaces.
                document.paragraphs.push_back(
                    paragraph_of(t.starts_with('(') ? K::Parenthetical : K::Dialogue, t));
            }
        } else {
            action_lines(lines);
        }
    }
};

// The scene heading a passage followed: the last line of the text kept so far that stands first
// or after an empty line and reads as a heading. Complete lines are looked at once only, so many
// passages in a long script cost no more than one pass.
class SceneTracker {
  public:
    // The argument must be the same text as in the last call with more added at its end, since
    // only the offset of the first unread line is remembered. An offset, unlike a view, still
    // holds when the string's storage moves.
    std::string scene_of(std::string_view kept) {
        while (true) {
            const std::size_t end = kept.find('\n', scanned_);
            if (end == std::string_view::npos) break;
            heading_of(kept.substr(scanned_, end - scanned_), after_empty_, scene_);
            scanned_ = end + 1;
        }
        // The last line has no line feed yet and may still grow, so it is judged on copies and
        // read again next time. For "INT. HALL [[note]]" the kept text ends in "INT. HALL ", which
        // is already the note's scene.
        std::string scene = scene_;
        bool after_empty = after_empty_;
        std::string_view last = kept.substr(scanned_);
        if (!last.empty()) heading_of(last, after_empty, scene);
        return scene;
    }

  private:
    static void heading_of(std::string_view line, bool& after_empty, std::string& scene) {
        const std::string_view t = trim_white_space(line);
        if (after_empty && reads_as_scene_heading(t)) scene = std::string(cut_leading(t, '.'));
        // Set after the test above, which asks about the line before this one.
        after_empty = t.empty();
    }

    std::string scene_;
    bool after_empty_ = true;  // the first line counts as standing after an empty one
    std::size_t scanned_ = 0;
};

// A candidate emphasis mark of fountain_to_runs.
struct Mark {
    // A view into the text given to fountain_to_runs, so it must not outlive that text.
    std::string_view kind;  // "*", "**", "***" or "_"
    bool can_open = false;
    bool can_close = false;
    bool paired = false;
};

}  // namespace

std::string fountain_escape(std::string_view text) {
    std::string out = str::replace_all(text, "\\", "\\\\");
    out = str::replace_all(out, "*", "\\*");
    out = str::replace_all(out, "_", "\\_");
    return str::replace_all(out, "[[", "[\\[");
}

bool scene_heading_prefix(std::string_view text) {
    constexpr std::array<std::string_view, 8> prefixes = {"INT.",    "EXT.", "EST.", "INT./EXT.",
                                                          "INT/EXT", "I/E",  "INT ", "EXT "};
    // Only the start matters, but case mapping may change lengths: map a generous prefix.
    std::size_t end = 0;
    // Twelve characters are enough, as the longest prefix has nine. "int. hall" matches, while
    // "Interior" does not: "INT" needs a dot, a space or "/EXT" after it.
    for (int i = 0; i < 12 && end < text.size(); ++i) uni::next_char(text, end);
    const std::string upper = uni::to_upper(text.substr(0, end));
    for (std::string_view prefix : prefixes) {
        if (upper.starts_with(prefix)) return true;
    }
    return false;
}

std::string runs_to_fountain(const std::vector<Run>& runs, bool upper_case) {
    std::string out;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Run& run = runs[i];
        const std::string text = upper_case ? uni::to_upper(run.text) : run.text;
        // Underlining shares the mark of italics, so it reads back as italics.
        const bool emphasised = run.italic || run.underline;
        const bool strong = run.bold;
        const std::string_view core_view = trim_white_space(text);
        if ((!emphasised && !strong) || core_view.empty()) {
            out += fountain_escape(text);
            continue;
        }
        // Marks go round the core only, since fountain_to_runs lets no mark open before white
        // space or close after it: an italic " hello " becomes " _hello_ ".
        const std::size_t core_start = static_cast<std::size_t>(core_view.data() - text.data());
        const std::string_view lead = std::string_view(text).substr(0, core_start);
        const std::string_view trail = std::string_view(text).substr(core_start + core_view.size());
        // "_" beside a letter or digit reads as part of a word, so there the mark is "*".
        bool touches = lead.empty() && is_letter_or_digit(last_char(out));
        // Italic "un" followed by plain "happy" gives "*un*happy". Written "_un_happy", the second
        // mark would stand between two letters and be read as text.
        if (!touches && trail.empty() && i + 1 < runs.size()) {
            touches = is_letter_or_digit(first_char(runs[i + 1].text));
        }
        const std::string_view mark = touches ? "*" : "_";
        std::string core = fountain_escape(core_view);
        if (emphasised) core = fmt::format("{}{}{}", mark, core, mark);
        // Round a core marked with "*" this makes "***x***", which reads back as one mark for bold
        // and italic together.
        if (strong) core = "**" + core + "**";
        out.append(lead);
        out += core;
        out.append(trail);
    }
    return out;
}

std::string export_fountain(const Document& document) {
    constexpr std::array<std::pair<const char*, std::string_view>, 4> keys = {{
        {"title", "Title"},
        {"author", "Author"},
        {"draft", "Draft date"},
        {"contact", "Contact"},
    }};
    std::string out;
    bool title_page = false;
    for (const auto& [key, name] : keys) {
        // Only the entries listed in keys reach the title page, in that order; a missing one
        // leaves no line.
        const auto it = document.metadata.find(key);
        if (it == document.metadata.end()) continue;
        // Each part of a value joined by " / " goes on an indented line of its own.
        out += fmt::format("{}: {}\n", name,
                           str::replace_all(fountain_escape(it->second), " / ", "\n    "));
        title_page = true;
    }
    // The empty line ends the title page on import; without it the script would be read as part of
    // its values.
    if (title_page) out += '\n';

    const auto numbering = document.metadata.find("scenenumbers");
    const bool numbered = numbering != document.metadata.end() && numbering->second == "on";
    std::size_t count = document.paragraphs.size();
    // Paragraphs without runs at the end are left out, so the file does not close on blank lines
    // or bare marks. A scene break stands for itself without any text and stops the cut.
    while (count > 0) {
        const Paragraph& last = document.paragraphs[count - 1];
        if (!last.runs.empty() || last.kind == K::SceneBreak) break;
        --count;
    }
    std::uint64_t scene = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const Paragraph& p = document.paragraphs[i];
        // An empty line would end a speech, so a cue, "(softly)" and the reply stand on
        // consecutive lines. A new cue does not carry a speech on and gets its gap.
        const bool speech_goes_on = i > 0 &&
                                    (p.kind == K::Parenthetical || p.kind == K::Dialogue) &&
                                    in_speech(document.paragraphs[i - 1].kind);
        if (i > 0 && !speech_goes_on) out += '\n';
        out += paragraph_line(p, numbered, scene);
        out += '\n';
    }
    return out;
}

bool looks_like_screenplay(std::string_view text) {
    if (text.find("*** START OF") != std::string_view::npos) return false;
    constexpr std::array<std::string_view, 7> prefixes = {
        "INT. ", "EXT. ", "INT./EXT. ", "INT/EXT. ", "I/E. ", "I/E ", "EST. "};
    const std::string normal = normalise_line_ends(text);
    const std::vector<std::string_view> lines = str::split(normal, "\n");
    std::size_t headings = 0;
    bool after_empty = true;
    bool fade_in = false;
    for (std::string_view line : lines) {
        const std::string_view t = trim_white_space(line);
        // Stricter than scene_heading_prefix, because the kind of text is still unknown: the
        // prefix must be in capitals with a space after it, on a line of at most 119 bytes that is
        // first or follows an empty one.
        if (after_empty && t.size() <= 119 && !has_lowercase(t)) {
            for (std::string_view prefix : prefixes) {
                if (t.starts_with(prefix)) {
                    ++headings;
                    break;
                }
            }
        }
        after_empty = t.empty();
        if (ascii_equal_ignoring_case(t, "fade in:")) fade_in = true;
    }
    std::size_t title_lines = 0;
    for (std::string_view line : lines) {
        // Stops at the first empty line, so a text that begins with one has no title lines here.
        if (trim_white_space(line).empty()) break;
        if (!starts_indented(line) && title_page_key(line)) ++title_lines;
    }
    // A lone heading needs a second sign beside it: a "fade in:" line in any case, or two
    // title-page keys.
    return headings >= 2 || (headings == 1 && (fade_in || title_lines >= 2));
}

std::string take_passages(std::string_view text, std::string_view open, std::string_view close,
                          std::string_view kind, std::vector<ImportExtra>& extras) {
    std::string kept;
    SceneTracker tracker;
    while (true) {
        const std::size_t at = text.find(open);
        if (at == std::string_view::npos) break;
        kept.append(text.substr(0, at));
        const std::size_t end = text.find(close, at + open.size());
        if (end == std::string_view::npos) {
            // Without a closer, the opener and all that follows stay in the text.
            text.remove_prefix(at);
            break;
        }
        const std::string_view passage =
            trim_white_space(text.substr(at + open.size(), end - at - open.size()));
        if (!passage.empty()) {
            // The kept text ends just where the passage stood, which is how the tracker finds its
            // scene. The passage is not added to it, so the text on either side joins up.
            extras.push_back({tracker.scene_of(kept), std::string(passage), std::string(kind)});
        }
        text.remove_prefix(end + close.size());
    }
    kept.append(text);
    return kept;
}

std::vector<Run> fountain_to_runs(std::string_view text) {
    // First the text as pieces: plain text (escapes read) and candidate marks.
    struct Piece {
        std::string text;
        bool mark = false;
    };
    // Marked pieces and the entries of marks are added together and in the same order; the last
    // loop relies on this when it steps through both with next_mark.
    std::vector<Piece> pieces;
    std::vector<Mark> marks;
    const auto plain = [&pieces](std::string_view t) {
        if (pieces.empty() || pieces.back().mark) pieces.push_back({});
        pieces.back().text.append(t);
    };
    const auto white_at = [&text](std::size_t at) {
        std::size_t i = at;
        return is_white_space(uni::next_char(text, i));
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // An escaped character goes straight into plain text and cannot act as a mark. A backslash
        // before any other character, or at the very end, is ordinary text.
        if (c == '\\' && i + 1 < text.size() &&
            std::string_view("*[\\_").find(text[i + 1]) != std::string_view::npos) {
            plain(text.substr(i + 1, 1));
            i += 2;
            continue;
        }
        if (c == '*' || c == '_') {
            // Up to three stars make one mark, so "****" is read as "***" and then "*".
            std::size_t len = 1;
            if (c == '*') {
                while (len < 3 && i + len < text.size() && text[i + len] == '*') ++len;
            }
            const std::size_t after = i + len;
            const bool open = after < text.size() && !white_at(after);
            const bool close = i > 0 && !white_at(prev_char_boundary(text, i));
            bool word_inside = false;
            if (c == '_' && i > 0 && after < text.size()) {
                std::size_t before = prev_char_boundary(text, i);
                std::size_t next = after;
                // An underscore between letters or digits belongs to the word, as in "snake_case",
                // and stays text.
                word_inside = is_alphanumeric(uni::next_char(text, before)) &&
                              is_alphanumeric(uni::next_char(text, next));
            }
            const std::string_view kind = text.substr(i, len);
            if (word_inside || (!open && !close)) {
                plain(kind);
            } else {
                marks.push_back({kind, open, close});
                pieces.push_back({std::string(kind), true});
            }
            i = after;
            continue;
        }
        const std::size_t start = i;
        uni::next_char(text, i);
        plain(text.substr(start, i - start));
    }

    // Pair the marks: a closer takes the nearest opener of its kind, and the openers above that
    // one are left unpaired.
    std::vector<std::size_t> openers;
    for (std::size_t m = 0; m < marks.size(); ++m) {
        bool closed = false;
        // A mark that could do either closes first, and opens only if it found nothing to close.
        // In "*a*b*" the second star ends the italics begun by the first; the third finds no
        // opener and stays text.
        if (marks[m].can_close) {
            for (std::size_t s = openers.size(); s-- > 0;) {
                if (marks[openers[s]].kind == marks[m].kind) {
                    marks[openers[s]].paired = true;
                    marks[m].paired = true;
                    // Drops the matched opener and those above it, so pairs cannot cross: in "**a
                    // *b** c*" the "**" pair holds and both single stars are left as text.
                    openers.resize(s);
                    closed = true;
                    break;
                }
            }
        }
        if (!closed && marks[m].can_open) openers.push_back(m);
    }

    // Each mark keeps its own italic state, so "_*x*_" stays italic after the inner pair closes.
    std::vector<Run> runs;
    bool bold = false;
    bool star_italic = false;
    bool underscore_italic = false;
    std::size_t next_mark = 0;
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        const bool italic = star_italic || underscore_italic;
        if (!pieces[p].mark) {
            push_run(runs, pieces[p].text, bold, italic, false);
            continue;
        }
        const Mark& mark = marks[next_mark++];
        if (!mark.paired) {
            push_run(runs, pieces[p].text, bold, italic, false);
        } else if (mark.kind == "**") {
            bold = !bold;
        } else if (mark.kind == "***") {
            bold = !bold;
            star_italic = !star_italic;
        } else if (mark.kind == "_") {
            underscore_italic = !underscore_italic;
        } else {
            star_italic = !star_italic;
        }
    }
    return runs;
}

std::string fountain_plain_text(std::string_view text) {
    std::string out;
    // Paired marks vanish and escapes are resolved, while an unpaired mark stays in the result.
    for (const Run& run : fountain_to_runs(trim_white_space(text))) out += run.text;
    return out;
}

ImportedFile import_fountain(std::string_view text) {
    Reader reader;
    const std::string normal = normalise_line_ends(text);
    // Cut passages go first, so a note inside one stays part of its text and is not listed
    // separately.
    std::string rest = take_passages(normal, "/*", "*/", "cut passage", reader.extras);
    rest = take_passages(rest, "[[", "]]", "note", reader.extras);
    // Set before the title page is read, so a "preset" key there replaces it.
    reader.document.metadata["preset"] = "bbc-screenplay";

    // The views below all point into rest, which must stay unchanged until the last block is read.
    std::string_view script = rest;
    // Blank lines, and the lines a note stood on, may come before the title page's keys.
    std::string_view title_page = script;
    while (!title_page.empty()) {
        const std::size_t line_end = title_page.find('\n');
        if (line_end == std::string_view::npos ||
            !trim_white_space(title_page.substr(0, line_end)).empty()) {
            break;
        }
        title_page.remove_prefix(line_end + 1);
    }
    if (title_page_key(title_page.substr(0, title_page.find('\n')))) {
        const std::size_t end = title_page.find("\n\n");
        read_title_page(title_page.substr(0, end), reader.document.metadata);
        // With no empty line after it, the title page takes up the whole text and the script is
        // empty.
        script = end == std::string_view::npos ? std::string_view() : title_page.substr(end + 2);
    }
    for (std::string_view block : str::split(script, "\n\n")) {
        // Three line feeds in a row leave one at the start of the next block. Left there, it would
        // give the block an empty first line, and a speech would be read as action.
        block = trim_chars(block, "\n");
        if (trim_white_space(block).empty()) continue;
        for (std::string_view part : cut_around_headings(block)) reader.block(part);
    }
    return {std::move(reader.document), std::move(reader.extras)};
}

}  // namespace qw
