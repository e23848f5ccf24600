// Posted letters: which pieces are letters and which of those went, their own "Posted letters"
// folder beside the writing, and how a posted letter reads back: to whom, and when.
#include <fmt/format.h>
#include <sys/stat.h>

#include <charconv>
#include <system_error>

#include "qw/app.hpp"
#include "qw/letters/correspondents.hpp"
#include "qw/letters/letters.hpp"
#include "qw/preset.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/open_lock.hpp"
#include "qw/storage/waste_paper.hpp"
#include "qw/text_format.hpp"
#include "qw/tools/journal.hpp"
#include "qw/unicode.hpp"

namespace qw {
namespace fs = std::filesystem;

namespace {

// Works from a document's metadata: its preset says whether it is a letter, and a non-blank
// "posted" value says that it went. file_posted_letters goes through folders with that test and
// moves each match by way of posted_letters_path. For reading back, posted_date and
// posted_to_and_when both take the day from posted_words, and read_posted_letter joins the parsed
// document, its date and the file's modification time. Dates are kept as text and worked out again
// whenever they are needed.
constexpr std::string_view kPostedFolder = "Posted letters";

// The view points into the document's own metadata, so it lasts only while that entry is left
// alone. A missing key reads the same as an empty value.
std::string_view metadata_of(const Document& doc, const std::string& key) {
    const auto it = doc.metadata.find(key);
    return it == doc.metadata.end() ? std::string_view() : std::string_view(it->second);
}

// A preset name that by_name doesn't know makes the piece no letter, rather than an error.
bool is_letter(const Document& doc) {
    const auto it = doc.metadata.find("preset");
    if (it == doc.metadata.end()) return false;
    const Preset* preset = Preset::by_name(it->second);
    return preset && preset->letter;
}

// The words of a "posted" value, split at white space and at commas.
std::vector<std::string_view> date_words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t start = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const Utf8Char c = decode_utf8_at(text, at);
        if (c.code_point == U',' || is_white_space(c.code_point)) {
            // Separators in a row make no empty words: in "March, 2025" the space after the comma
            // finds at equal to start.
            if (at > start) words.push_back(text.substr(start, at - start));
            start = at + c.bytes;
        }
        at += c.bytes;
    }
    if (at > start) words.push_back(text.substr(start));
    return words;
}

template <class Number>
std::optional<Number> whole_number(std::string_view word) {
    Number n{};
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), n);
    // The whole word has to be a number, so "3rd" is refused although from_chars reads its 3. A
    // number too large for the type is refused too.
    if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return n;
}

// The month is a view into the "posted" value, so a PostedDay mustn't outlive the document it was
// read from.
struct PostedDay {
    std::uint32_t day = 0;
    std::string_view month;
    std::int64_t year = 0;
};

// The last three words of "posted": day, English month name, year.
std::optional<PostedDay> posted_words(const Document& doc) {
    const auto it = doc.metadata.find("posted");
    if (it == doc.metadata.end()) return std::nullopt;
    const std::vector<std::string_view> words = date_words(it->second);
    if (words.size() < 3) return std::nullopt;
    const std::size_t n = words.size();
    // Counting from the end lets a weekday stand in front: "Monday, 3 March 2025" has four words,
    // and the day is words[1]. The month is passed on as written, unchecked here.
    const std::optional<std::uint32_t> day = whole_number<std::uint32_t>(words[n - 3]);
    const std::optional<std::int64_t> year = whole_number<std::int64_t>(words[n - 1]);
    if (!day || !year) return std::nullopt;
    return PostedDay{*day, words[n - 2], *year};
}

bool regular_file(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

}  // namespace

// Any words in "posted" count, even ones that posted_words can't read as a date. Such a letter is
// still filed away, but shows no day.
bool letter_is_posted(const Document& doc) {
    return is_letter(doc) && !trim_white_space(metadata_of(doc, "posted")).empty();
}

// Compares first names only, whatever their case: "Dear Anna Bell," is cut to "Anna Bell", and its
// "Anna" matches a name given as "anna" or "Anna Smith". Only the first salutation in the document
// is looked at.
bool unposted_letter_to(const Document& doc, std::string_view name) {
    if (!is_letter(doc) || letter_is_posted(doc)) return false;
    const Paragraph* salutation = nullptr;
    for (const Paragraph& paragraph : doc.paragraphs)
        if (paragraph.kind == ParagraphKind::Salutation) {
            salutation = &paragraph;
            break;
        }
    // A letter that names nobody yet may be to anyone.
    if (!salutation) return true;
    const std::string text = salutation->text();
    std::string_view line = trim_white_space(text);
    // An opening that doesn't begin with "Dear" is taken to name nobody, so it fits any name.
    if (line.size() < 4 || !line.starts_with("Dear")) return true;
    std::string_view rest = trim_white_space(line.substr(4));
    while (!rest.empty() && rest.back() == ',') rest.remove_suffix(1);
    // Taking the commas off can bare a space, as in "Anna ,".
    rest = trim_white_space(rest);
    if (rest.empty()) return true;
    const std::vector<std::string_view> to = split_white_space(rest);
    const std::vector<std::string_view> asked = split_white_space(name);
    // A blank name matches no letter that names somebody, though a letter naming nobody has
    // already been accepted above.
    if (asked.empty()) return false;
    return to_lower(to.front()) == to_lower(asked.front());
}

std::expected<fs::path, std::string> posted_letters_path(const fs::path& piece) {
    const fs::path parent = piece.parent_path();
    // A bare file name has an empty parent, so the current folder stands in for it.
    return move_to_free_name(piece, (parent.empty() ? fs::path(".") : parent) / kPostedFolder);
}

std::size_t file_posted_letters(const std::vector<fs::path>& folders,
                                const std::optional<std::string>& writer,
                                const std::optional<fs::path>& open) {
    // Nothing is moved unless this copy's writer is one of the correspondents.
    if (folders.empty() || !copy_is_correspondent(writer)) return 0;
    std::size_t moved = 0;
    for (const fs::path& folder : folders) {
        // Listed first: the moves change the folder being read.
        std::vector<fs::path> entries;
        std::error_code ec;
        // Subfolders aren't entered, so letters already in "Posted letters" are left alone unless
        // that folder is itself in the list.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            entries.push_back(it->path());
        for (const fs::path& entry : entries) {
            if (entry.extension() != ".qw" || !regular_file(entry)) continue;
            // A piece open in this editor or in another is passed over, so its file doesn't move
            // while someone is writing in it.
            if (open && paths_equal(entry, *open)) continue;
            if (is_open_elsewhere(entry)) continue;
            const std::expected<std::string, std::string> text = read_text_file(entry);
            if (!text) continue;
            if (!letter_is_posted(Document::parse(*text))) continue;
            // A failed move isn't counted and doesn't stop the rest; the letter stays in place for
            // a later call.
            if (posted_letters_path(entry)) ++moved;
        }
    }
    return moved;
}

std::optional<std::int64_t> posted_date(const Document& doc) {
    const std::optional<PostedDay> posted = posted_words(doc);
    if (!posted) return std::nullopt;
    return days_since_epoch(posted->year, posted->month, posted->day);
}

std::pair<std::string, std::optional<std::string>> posted_to_and_when(
    const Document& letter, const std::optional<std::string>& writer) {
    std::string to(trim_white_space(metadata_of(letter, "posted-to")));
    // A letter with no "posted-to" is taken to be to this writer's other correspondent.
    if (to.empty()) to = other_correspondent_name(writer);

    const std::optional<PostedDay> posted = posted_words(letter);
    if (!posted) return {std::move(to), std::nullopt};
    const std::optional<std::string_view> weekday =
        weekday_of(posted->year, posted->month, posted->day);
    if (!weekday) return {std::move(to), std::nullopt};
    const std::string today = today_heading();
    // The year is what follows the last space of today's heading. The view points into today,
    // which is why that string is kept in a variable.
    const std::string_view this_year = std::string_view(today).substr(today.rfind(' ') + 1);
    // The year is left out while it is the current one: 3 March 2025 reads "Monday 3 March" during
    // 2025 and "Monday 3 March 2025" afterwards.
    if (whole_number<std::int64_t>(this_year) == posted->year)
        return {std::move(to), fmt::format("{} {} {}", *weekday, posted->day, posted->month)};
    return {std::move(to),
            fmt::format("{} {} {} {}", *weekday, posted->day, posted->month, posted->year)};
}

std::optional<PostedLetter> read_posted_letter(const fs::path& path) {
    const std::expected<std::string, std::string> text = read_text_file(path);
    if (!text) return std::nullopt;
    PostedLetter letter;
    letter.path = path;
    letter.doc = Document::parse(*text);
    // A date that can't be read becomes 0, so 0 doesn't tell a missing date from day zero.
    letter.posted = posted_date(letter.doc).value_or(0);
    struct stat st {};
    // A failed stat doesn't lose the letter; its modification time just keeps the defaults.
    if (::stat(path.c_str(), &st) == 0) {
        letter.modified_seconds = st.st_mtim.tv_sec;
        letter.modified_nanos = st.st_mtim.tv_nsec;
    }
    return letter;
}

}  // namespace qw
