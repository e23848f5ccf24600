#pragma once
// The one fetch from the letters server: new letters into "letters-posted", the letters opened
// on another copy into "letters-opened-elsewhere", the signatures into "signatures". It runs on
// the letters loop's thread; the editor only reads the files it leaves.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qw/letters/requests.hpp"

namespace qw {

// One letter the server delivered to this copy.
struct ReceivedLetter {
    std::string id;
    std::string from;  // empty when the server gave none
    std::string text;  // the piece text, as the sender's copy queued it
};

// 1 to 60 characters, each an ASCII letter, an ASCII digit or "-". Ids become record keys and
// file names, so nothing else is taken from outside.
bool is_letter_id(std::string_view id);

// One line of a reply or of "letters-posted"; none when it is not a letter with a sound id.
std::optional<ReceivedLetter> parse_letter_json(std::string_view line);
// The letter's line of "letters-posted", its line feed included.
std::string letter_json_line(const ReceivedLetter& letter);

// Every letter of "letters-posted" in file order; lines that don't read are skipped.
std::vector<ReceivedLetter> read_received_letters();

// The letters' one way of appending to their files: `text` added to the file (made when missing)
// and flushed to disk, starting on a line of its own when the file's last line was cut short.
// False when any step fails.
bool append_lines(const std::filesystem::path& path, std::string text);

std::optional<std::filesystem::path> opened_elsewhere_path();
// The whole of "letters-opened-elsewhere"; empty when it can't be read.
std::string read_opened_elsewhere();
// Adds the reply's sound ids that the file lacks; the number added (0 also when writing fails).
std::size_t store_opened_elsewhere(const std::filesystem::path& path, std::string_view reply);

// Fetches the pictures and heights from the first URL that answers and stores the usable ones.
void fetch_signatures(const std::vector<std::string>& urls, std::uint64_t timeout_seconds,
                      const LettersRequest& request);

// Everything the fetch needs from outside, so that its budgets can be tested on a clock of
// the test's own.
struct LettersExchange {
    std::vector<std::string> bases;
    std::string own_id;
    std::string copy_id;  // empty: this copy has none yet
    LettersRequest request;
    LettersClock now;
};

// One fetch within `timeout_seconds`: (whether a server answered, how many letters were added).
std::pair<bool, std::size_t> sync_letters(const LettersExchange& exchange,
                                          std::uint64_t timeout_seconds);
// The same for this copy, through `curl`; a copy that belongs to no correspondent asks nothing.
std::pair<bool, std::size_t> sync_letters(std::uint64_t timeout_seconds);

}  // namespace qw
