// The makers' letters text: its parts, their placeholders, the letter piece each becomes, and
// keeping the text that the update server sends.
#include "qw/letters/letters_text.hpp"

#include <fmt/format.h>

#include <charconv>

#include "qw/edit/utilities.hpp"
#include "qw/letters/letters_loop.hpp"
#include "qw/letters/records.hpp"
#include "qw/storage/files.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/labels.hpp"
#include "qw/storage/text.hpp"
#include "qw/text.hpp"
#include "qw/tools/journal.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

namespace fs = std::filesystem;

// A quotation of a note stops before the word that would take it past this many characters.
constexpr std::size_t kQuotationChars = 45;

// Parts are divided where a line starts with these signs. What follows them on that line belongs
// to the next part, and at the very start of the text they divide nothing, as no line feed comes
// before them.
constexpr std::string_view kSeparator = "\n===";

// The pieces between occurrences of `separator`, empty ones kept.
std::vector<std::string_view> cut_at(std::string_view text, std::string_view separator) {
    // The pieces are views into the text, which must outlive them. There is one piece more than
    // there are separators, so empty text gives a single empty piece and callers can rely on at
    // least one.
    std::vector<std::string_view> pieces;
    for (std::size_t at = text.find(separator); at != std::string_view::npos;
         at = text.find(separator)) {
        pieces.push_back(text.substr(0, at));
        text.remove_prefix(at + separator.size());
    }
    pieces.push_back(text);
    return pieces;
}

std::string_view strip_line_feeds(std::string_view text) {
    while (text.starts_with('\n')) text.remove_prefix(1);
    while (text.ends_with('\n')) text.remove_suffix(1);
    return text;
}

// A header line's key and the text after its colon: "% " and a key before the first ":".
std::optional<std::pair<std::string_view, std::string_view>> header_line(std::string_view line) {
    // The key must match exactly, with no space before the colon. A line with another key isn't a
    // header and becomes part of the body. The text after the colon is returned untrimmed.
    if (!line.starts_with("% ")) return std::nullopt;
    line.remove_prefix(2);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view key = line.substr(0, colon);
    if (key != "version" && key != "note" && key != "notes") return std::nullopt;
    return std::pair{key, line.substr(colon + 1)};
}

// An optional "+" or "-" and decimal digits, within 64 bits.
std::optional<std::int64_t> signed_decimal(std::string_view text) {
    // from_chars takes a "-" but refuses a "+".
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        // Without this, "+-5" would lose its plus sign and be read as -5.
        if (text.starts_with('-')) return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text, so "12a" and an empty text are both refused.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The words of a date as "letters-dates" keeps it, split at white space and commas.
std::vector<std::string_view> date_words(std::string_view text) {
    std::vector<std::string_view> words;
    for (std::string_view word : split_white_space(text))
        for (std::string_view piece : cut_at(word, ","))
            if (!piece.empty()) words.push_back(piece);
    return words;
}

}  // namespace

// Returns a part for each piece between separators, even one without notes or body. Callers use
// is_letter_part to pick out the letters.
std::vector<LettersPart> letters_parts(std::string_view text) {
    std::vector<LettersPart> parts;
    for (std::string_view piece : cut_at(text, kSeparator)) {
        LettersPart part;
        std::vector<std::string_view> body;
        // A piece after a separator starts with a line feed. Left in, it would give an empty first
        // line, which counts as body and would turn the headers below it into plain text.
        for (std::string_view line : split_lines(strip_line_feeds(piece))) {
            // Headers count only above the body: after the first other line, even a blank one, a
            // line such as "% note: a1" is text of the letter.
            const auto header = body.empty() ? header_line(line) : std::nullopt;
            if (!header) {
                body.push_back(line);
            } else if (header->first == "version") {
                part.version = std::string(trim_white_space(header->second));
            } else {
                // Ids may be set apart by spaces, commas or both, so "a1, b2" gives a1 and b2.
                // Further note lines add to the list, whereas a second version line replaces the
                // first.
                for (std::string_view spaced : cut_at(header->second, " "))
                    for (std::string_view id : cut_at(spaced, ","))
                        if (!id.empty()) part.note_ids.emplace_back(id);
            }
        }
        std::string joined;
        for (std::size_t i = 0; i < body.size(); ++i) {
            if (i > 0) joined += '\n';
            joined += body[i];
        }
        part.body = std::string(trim_white_space(joined));
        parts.push_back(std::move(part));
    }
    return parts;
}

// Without a note id the letter would have an empty id and couldn't be recorded as read.
bool is_letter_part(const LettersPart& part) {
    return !part.note_ids.empty() && !part.body.empty();
}

std::string quoted_note(std::string_view sent_notes, std::string_view id) {
    const std::optional<std::string_view> rest = first_tab_record(id, sent_notes);
    // A note that isn't on record, or has no text, still gives words that fit into a sentence.
    if (!rest || rest->empty()) return "your note";
    std::string quotation;
    std::size_t chars = 0;
    for (std::string_view word : split_white_space(*rest)) {
        const std::size_t word_chars = char_count(word);
        // The space before the word is not weighed: the quotation may reach one past the limit.
        if (chars + word_chars > kQuotationChars) break;
        if (!quotation.empty()) {
            quotation += ' ';
            ++chars;
        }
        quotation += word;
        chars += word_chars;
    }
    // The ellipsis is added even when the whole note fits within the limit.
    return fmt::format("\u201c{}\u2026\u201d", quotation);
}

std::string filled_letter_body(const LettersPart& part, const std::optional<std::string>& name,
                               std::string_view sent_notes) {
    std::string body = part.body;
    if (name) {
        body = replace_all(body, "{name}", *name);
    } else {
        // Must come before the bare placeholder is filled, or the greeting would turn into "Dear
        // writer," instead of "Hello,".
        body = replace_all(body, "Dear {name},", "Hello,");
        body = replace_all(body, "{name}", "writer");
    }
    // For the id a1 this fills {note:a1}. The plain {note} below is a different text, so neither
    // replacement touches the other, and it stands for the first note of the part.
    for (const std::string& id : part.note_ids)
        body = replace_all(body, fmt::format("{{note:{}}}", id), quoted_note(sent_notes, id));
    if (!part.note_ids.empty())
        body = replace_all(body, "{note}", quoted_note(sent_notes, part.note_ids.front()));
    return body;
}

// Writes the letter as marked-up text and parses that. The body "Dear Ann,", "Hello." and
// "Yours,\nBo", with blank lines between, gives a date, a salutation, one paragraph, a closing and
// a signature.
Document letter_piece_text(std::string_view body, std::string_view date) {
    std::vector<std::string_view> paragraphs;
    for (std::string_view piece : cut_at(body, "\n\n"))
        if (std::string_view trimmed = trim_white_space(piece); !trimmed.empty())
            paragraphs.push_back(trimmed);

    // The texts go in as they stand: the makers' markup takes effect.
    std::string text = fmt::format("% preset: letter\n{{Date}}{}\n", date);
    // Only a single line ending in a comma is a salutation. It is taken out before the closing is
    // looked for, so one paragraph can't serve as both.
    if (!paragraphs.empty() && paragraphs.front().find('\n') == std::string_view::npos &&
        paragraphs.front().ends_with(',')) {
        text += fmt::format("{{Salutation}}{}\n", paragraphs.front());
        paragraphs.erase(paragraphs.begin());
    }
    // These stand when the last paragraph doesn't look like a closing, so the piece has a closing
    // and a signature either way.
    std::string_view closing = "With love,";
    std::string_view signature = "Corran";
    std::optional<std::string_view> second_line;
    if (!paragraphs.empty()) {
        const std::vector<std::string_view> lines = cut_at(paragraphs.back(), "\n");
        // A closing is a last paragraph of two or three lines whose first ends in a comma: the
        // closing, the name and perhaps a line below it. Otherwise the paragraph stays in the
        // body.
        if ((lines.size() == 2 || lines.size() == 3) && lines[0].ends_with(',')) {
            closing = lines[0];
            signature = lines[1];
            if (lines.size() == 3) second_line = lines[2];
            // The closing and signature are views into the body and not into this list, so they
            // stay valid after the paragraph is removed.
            paragraphs.pop_back();
        }
    }
    for (std::string_view paragraph : paragraphs) text += collapse_spaces(paragraph) + "\n";
    text += fmt::format("{{Closing}}{}\n{{Signature}}{}\n", closing, signature);
    if (second_line) text += fmt::format("{{Signature}}{{i}}{}{{/i}}\n", *second_line);
    return Document::parse(text);
}

// Prefers the exact time in the opened record. If that is missing or isn't a number, it tries the
// day in the dates record. When neither can be read, the document is left without a label.
void add_opened_label(Document& doc, std::string_view id, std::string_view opened,
                      std::string_view dates, std::int64_t now, std::int64_t offset) {
    if (const std::optional<std::string> value = tab_record_value(id, opened))
        if (const std::optional<std::int64_t> seconds = signed_decimal(*value)) {
            doc.metadata["opened"] = "Opened " + date_and_time_label(*seconds, now, offset);
            return;
        }
    const std::optional<std::string> value = tab_record_value(id, dates);
    if (!value) return;
    const std::vector<std::string_view> words = date_words(*value);
    // The words are counted from the end, so a weekday in front is ignored: "Monday, 3 March 2025"
    // has four words, of which the last three are day, month and year. Fewer than three can't make
    // a date.
    if (words.size() <= 2) return;
    const std::optional<std::int64_t> year = signed_decimal(words.back());
    // The upper limit matches the cast to 32 bits below.
    const std::optional<std::uint64_t> day_of_month =
        parse_unsigned(words[words.size() - 3], UINT32_MAX);
    if (!year || !day_of_month) return;
    const std::optional<std::int64_t> day =
        days_since_epoch(*year, words[words.size() - 2], static_cast<std::uint32_t>(*day_of_month));
    if (!day) return;
    doc.metadata["opened"] = "Opened " + weekday_date_label(*day, local_day(now, offset));
}

void add_opened_label(Document& doc, std::string_view id, std::string_view opened,
                      std::string_view dates) {
    // If the clock can't be read, the time 0 is used.
    add_opened_label(doc, id, opened, dates, unix_seconds_now().value_or(0), local_utc_offset());
}

// Returns true only when new text was written, so a caller can tell whether the letters may have
// changed.
bool store_letters_text(std::string_view text) {
    const std::optional<fs::path> data = data_dir();
    if (!data) return false;
    const fs::path path = *data / "letters";
    // The same text isn't written again. A file that is missing or can't be read as UTF-8 counts
    // as different and goes on to the write.
    if (const std::expected<std::string, int> held = read_utf8_file(path); held && *held == text)
        return false;
    std::error_code ec;
    // The error is not looked at here: if the folder couldn't be made, the write below fails and
    // gives the answer.
    fs::create_directories(*data, ec);
    // A write that failed changed nothing: the old text stays, and so do the letters shown.
    return write_atomically(path, text).has_value();
}

}  // namespace qw
