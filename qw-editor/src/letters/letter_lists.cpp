// The editor's letter lists: the makers' letters and the letters from the letters server, read
// or not yet read, built afresh from the data folder at every call.
#include <tuple>
#include <unordered_set>

#include "qw/edit/utilities.hpp"
#include "qw/letters/exchange.hpp"
#include "qw/letters/letters.hpp"
#include "qw/letters/letters_text.hpp"
#include "qw/letters/records.hpp"
#include "qw/letters/signatures.hpp"
#include "qw/text_format.hpp"
#include "qw/tools/journal.hpp"
#include "qw/update/semantic_version.hpp"
#include "qw/whatsnew/release_notes.hpp"

namespace qw {

namespace {

using Release = std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>;

// Major, minor and patch: a pre-release or build of a version counts as that version.
std::optional<Release> release_of(std::string_view version) {
    const std::optional<SemanticVersion> v = parse_semantic_version(version);
    // Text that doesn't parse as a version gives no release, and read_letters then holds the part
    // back from the unread list.
    if (!v) return std::nullopt;
    return Release{v->major, v->minor, v->patch};
}

// The lines of a record file whose whole line is an id.
std::unordered_set<std::string_view> id_lines(std::string_view text) {
    // The set holds views into the text rather than copies, so the text must outlive it. That is
    // why read_letters keeps read_text and elsewhere_text as named locals.
    std::unordered_set<std::string_view> ids;
    for (std::string_view line : split_lines(text)) ids.insert(line);
    return ids;
}

}  // namespace

// Builds one of two lists, unread (only_read false) or read. The makers' parts come first, in file
// order, then the received letters in the order they are stored. The version matters only to the
// unread list, and the name only to the makers' letters.
std::vector<Letter> read_letters(std::string_view version, const std::optional<std::string>& name,
                                 bool only_read) {
    const std::string letters = letters_file_text("letters");
    const std::string read_text = letters_file_text("letters-read");
    const std::string dates = letters_file_text("letters-dates");
    const std::string opened = letters_file_text("letters-opened");
    const std::string sent_notes = letters_file_text("sent-notes");
    const std::unordered_set<std::string_view> read = id_lines(read_text);
    const std::optional<Release> running = release_of(version);

    std::vector<Letter> list;
    for (const LettersPart& part : letters_parts(letters)) {
        if (!is_letter_part(part)) continue;
        std::string id;
        // A letter's id is its note ids joined by single spaces: notes a1 and b2 give "a1 b2". The
        // records are looked up by this whole string, so joining the ids otherwise would make
        // letters already read come back as unread.
        for (const std::string& note : part.note_ids) {
            if (!id.empty()) id += ' ';
            id += note;
        }
        if (!only_read) {
            // Numbers are compared, not text: with 1.4.2 running, a part for 1.10.0 waits and one
            // for 1.4.0 passes. If either version doesn't parse, the part waits too. Read letters
            // skip this test, so a lower running version doesn't hide them.
            const std::optional<Release> release = release_of(part.version);
            if (!release || !running || *release > *running) continue;
        }
        if (read.contains(id) != only_read) continue;
        const std::string body = filled_letter_body(part, name, sent_notes);
        std::string date;
        // An unread letter bears today's date. A read one takes its kept date, then the release
        // date of its version, and today's only when it has neither.
        if (!only_read) {
            date = today_heading();
        } else if (const std::optional<std::string_view> kept = first_tab_record(id, dates)) {
            date = std::string(*kept);
        } else if (std::optional<std::string> released =
                       part.version.empty() ? std::nullopt : release_date_text(part.version)) {
            date = std::move(*released);
        } else {
            date = today_heading();
        }
        Document doc = letter_piece_text(body, date);
        if (only_read) add_opened_label(doc, id, opened, dates);
        list.push_back(Letter{std::move(id), std::move(doc)});
    }

    const std::string elsewhere_text = read_opened_elsewhere();
    const std::unordered_set<std::string_view> elsewhere = id_lines(elsewhere_text);
    for (const ReceivedLetter& letter : read_received_letters()) {
        // The prefix belongs to the id kept in "letters-read". The list of letters opened
        // elsewhere holds the bare id, so the two lookups use different strings.
        std::string id = "post:" + letter.id;
        const bool opened_elsewhere = elsewhere.contains(letter.id);
        // A letter opened elsewhere counts as read whatever "letters-read" says. For the others
        // that record decides.
        if (opened_elsewhere ? !only_read : read.contains(id) != only_read) continue;
        Document doc = received_letter_signed(letter);
        if (only_read) {
            add_opened_label(doc, id, opened, dates);
            // The label from this folder's own records wins, and the general one only fills the
            // gap.
            if (opened_elsewhere && !doc.metadata.contains("opened"))
                doc.metadata["opened"] = "Opened elsewhere";
        }
        list.push_back(Letter{std::move(id), std::move(doc)});
    }
    return list;
}

std::vector<Letter> unread_letters(std::string_view version,
                                   const std::optional<std::string>& name) {
    // The first group of the partition goes ahead of the second, so open_letters shows its first
    // letter before the makers'.
    auto [posted, makers] = partition_letters(read_letters(version, name, false));
    for (Letter& letter : makers) posted.push_back(std::move(letter));
    return std::move(posted);
}

// Reverses the order that read_letters builds: received letters from the last to the first, then
// the makers' likewise. The empty version has no effect, as the release test is skipped for read
// letters.
std::vector<Document> read_letters_newest_first(const std::optional<std::string>& name) {
    std::vector<Document> docs;
    std::vector<Letter> read = read_letters("", name, true);
    for (auto it = read.rbegin(); it != read.rend(); ++it) docs.push_back(std::move(it->doc));
    return docs;
}

}  // namespace qw
