#pragma once
// What must reach the letters server is first written as a file of its own in the data folder:
// a posted letter in "letters-out", a receipt for an opened letter in "letters-opened-out". A
// sender thread posts the files and removes each one a server took, so nothing is lost while the
// network is down and nothing accepted goes twice.
#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qw/document.hpp"
#include "qw/letters/correspondents.hpp"
#include "qw/letters/exchange.hpp"  // is_letter_id, the rule both queues keep

namespace qw {

// "{seconds}-{pid}-{n}", then queued as `queue_letter` does.
std::expected<std::string, std::string> new_letter_id(std::string_view from,
                                                      const Correspondent& to, const Document& doc,
                                                      std::string_view version);
// Writes the letter into "letters-out" (unless its file is there already) and starts the
// sender; the id, or the text to show the writer.
std::expected<std::string, std::string> queue_letter(std::string_view id, std::string_view from,
                                                     const Correspondent& to, const Document& doc,
                                                     std::string_view version);

// Today as the long date heading without its weekday: "3 March 2026".
std::string today_short_date();
// The same for a moment in seconds since 1970 and a UTC offset.
std::string short_date(std::int64_t moment, std::int64_t offset);

// Queues a receipt for the server's letter `id` opened at `opened`, read by `who` ("corran" or
// "ilvane"); quietly nothing when the id is not a letter's, it was sent before or waits already.
void queue_opened_receipt(std::string_view id, std::int64_t opened, std::string_view who);

// The folder's "*.json" entries (the extension exactly "json"), sorted by path; empty when it
// can't be read.
std::vector<std::filesystem::path> json_files_in(const std::filesystem::path& folder);

// Starts the sender thread "letters" when anything waits to be sent and no sender runs; one
// that can't start leaves the state at 2.
void send_waiting_letters();

// The sender's body: posts each letter to "{base}/letters" (the first base that takes it) and
// removes it with its ".for" file, stopping at the first letter no base takes; then the receipts.
// `letters_url` is "QW_LETTERS_URL" as it was when the thread started.
void send_letters_thread(const std::vector<std::filesystem::path>& letters,
                         const std::vector<std::filesystem::path>& receipts,
                         const std::optional<std::string>& letters_url);

// Posts each receipt to "{base}/letters/opened", notes a taken one in "letters-opened-sent" and
// removes it; false at the first receipt no base took (the rest stay).
bool send_opened_receipts(const std::vector<std::filesystem::path>& receipts,
                          const std::vector<std::string>& bases);

// For tests: while set, a sender that would start is refused as a thread that can't be made.
void refuse_letters_sender_for_tests(bool refuse);

// 0 idle, 1 a sender runs, 2 the last sender left something unsent (or could not start).
std::atomic<std::uint8_t>& letters_sender_state();

}  // namespace qw
