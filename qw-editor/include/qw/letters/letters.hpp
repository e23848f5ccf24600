#pragma once
// The letters the editor keeps and shows.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "qw/document.hpp"
#include "qw/letters/signatures.hpp"

namespace qw {

struct Letter {
    std::string id;
    Document doc;
};

// A letter in a "Posted letters" folder: its posted day (0 when it has none), the file's
// modification time (0 when unreadable) and the parsed letter.
struct PostedLetter {
    std::filesystem::path path;
    std::int64_t posted = 0;
    std::int64_t modified_seconds = 0;
    std::int64_t modified_nanos = 0;
    Document doc;
};

// The letter being answered as it is shown beside the writing.
// The ids of the letters already shown in this run; the editor leaves them out when it reloads.
struct SeenLetters {
    std::mutex mutex;
    std::unordered_set<std::string> ids;
};
SeenLetters& letters_seen_this_run();

// A piece in a letter preset whose "posted" holds more than white space.
bool letter_is_posted(const Document& doc);
// An unposted letter that is, or may be, to `name`: its first salutation "Dear {name}" with
// the first words alike in any case, or no "Dear" salutation at all.
bool unposted_letter_to(const Document& doc, std::string_view name);
// Moves the piece (and its hidden backup) into "Posted letters" beside it under a free name;
// the new path, or the reason it stays.
std::expected<std::filesystem::path, std::string> posted_letters_path(
    const std::filesystem::path& piece);
// On a correspondent's copy, moves the posted letters lying in these folders (not their
// sub-folders) into their "Posted letters", leaving the open piece and pieces open in other
// windows; how many went.
std::size_t file_posted_letters(const std::vector<std::filesystem::path>& folders,
                                const std::optional<std::string>& writer,
                                const std::optional<std::filesystem::path>& open);
// The day "posted" names ("3 March 2026", read by its last three words), as days since 1970.
std::optional<std::int64_t> posted_date(const Document& doc);

struct App;
// Where letters are looked for: the open piece's folder (made when missing), the writing folder,
// then the earlier ones, a folder equal to the one before it dropped.
std::vector<std::filesystem::path> letter_folders(const App& app);
// A file of a "Posted letters" folder; none when it can't be read as text.
std::optional<PostedLetter> read_posted_letter(const std::filesystem::path& path);
// To whom the letter went and, when its posted date reads, when: "Tuesday 3 March", with the
// year added when it isn't this one.
std::pair<std::string, std::optional<std::string>> posted_to_and_when(
    const Document& letter, const std::optional<std::string>& writer);

// The letter just posted, waiting for the App that shows the piece it names (none: the start
// screen) to play its arrival from the page the preview showed.
struct WaitingLetter {
    Document letter;
    std::optional<std::filesystem::path> path;
    std::size_t page = 0;
};
// The one slot of the UI thread: a keep replaces what it held; a take gives the letter up only
// to the App it names.
void keep_waiting_letter(WaitingLetter waiting);
std::optional<WaitingLetter> take_waiting_letter(const std::optional<std::filesystem::path>& path);

// After posting, the piece to show next: the newest ".qw" file of the folders, in order, that
// is not open in another window; none when there is none.
std::optional<std::filesystem::path> next_piece_after_posting(
    const std::vector<std::filesystem::path>& folders);

// The editor's letters, read afresh from the data folder: the makers' letters of the "letters"
// text, then the letters from the letters server in the order they came. `only_read` off gives
// those not yet read (makers' letters only up to the running `version`), on those already read,
// each with its "opened" label. `name` is how the writer is greeted (none: "Hello,").
std::vector<Letter> read_letters(std::string_view version, const std::optional<std::string>& name,
                                 bool only_read);
// The letters not yet read, the letters from the server first.
std::vector<Letter> unread_letters(std::string_view version,
                                   const std::optional<std::string>& name);
// The letters already read, the last first.
std::vector<Document> read_letters_newest_first(const std::optional<std::string>& name);
// How long the window must be left idle, after the last look, before letters are looked for
// again.
std::chrono::nanoseconds letters_pause();

}  // namespace qw
