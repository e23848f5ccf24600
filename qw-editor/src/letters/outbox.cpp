// The two queues of the letters outbox: letters posted from the editor and receipts for letters
// opened here. Each item is one whole file, written atomically, so the sender never reads half
// of one.
#include "qw/letters/outbox.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <system_error>

#include "qw/analytics/identity.hpp"
#include "qw/analytics/usage.hpp"
#include "qw/edit/clock.hpp"
#include "qw/storage/files.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/labels.hpp"
#include "qw/text_format.hpp"
#include "qw/tools/journal.hpp"

namespace qw {
namespace fs = std::filesystem;

namespace {

// Writes letters and opened-receipts as single lines of JSON under the data folder, then calls
// send_waiting_letters. new_letter_id makes a fresh id and passes it to queue_letter, while
// queue_opened_receipt is given the id of the letter it reports on. The id becomes the file name,
// so both queues check it with is_letter_id before building a path, and both leave an already
// queued file as it is. Trouble with a letter comes back as error text; trouble with a receipt
// just ends the call.
constexpr std::string_view kNoDataFolder = "no folder for Quenwick's own things";

// Allocated once and never freed, so the counter stays usable while other statics are being
// destroyed at exit.
std::atomic<std::uint64_t>& letter_id_counter() {
    static auto* counter = new std::atomic<std::uint64_t>(0);
    return *counter;
}

bool regular_file_at(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

}  // namespace

// Kept on the heap for the whole run, like the id counter, so code that is still running at exit
// never touches a destroyed atomic.
std::atomic<std::uint8_t>& letters_sender_state() {
    static auto* state = new std::atomic<std::uint8_t>(0);
    return *state;
}

// Drops everything through the first comma and space: "Monday, 3 March 2025" becomes "3 March
// 2025". A heading without ", " comes back whole.
std::string short_date(std::int64_t moment, std::int64_t offset) {
    std::string heading = date_heading(moment, offset);
    if (auto comma = heading.find(", "); comma != std::string::npos) heading.erase(0, comma + 2);
    return heading;
}

// A clock set before 1970 is read as 0, so the date never comes from a negative moment.
std::string today_short_date() {
    return short_date(std::max<std::int64_t>(wall_seconds_now(), 0), local_utc_offset());
}

std::expected<std::string, std::string> new_letter_id(std::string_view from,
                                                      const Correspondent& to, const Document& doc,
                                                      std::string_view version) {
    // Seconds, process id and counter together: two letters in one second might be
    // 1700000000-4321-0 and 1700000000-4321-1. The counter separates letters within a process, the
    // process id separates copies running side by side.
    const std::string id =
        fmt::format("{}-{}-{}", std::max<std::int64_t>(wall_seconds_now(), 0),
                    static_cast<long long>(::getpid()), letter_id_counter().fetch_add(1));
    return queue_letter(id, from, to, doc, version);
}

std::expected<std::string, std::string> queue_letter(std::string_view id, std::string_view from,
                                                     const Correspondent& to, const Document& doc,
                                                     std::string_view version) {
    if (!is_letter_id(id)) return std::unexpected(std::string("not a letter's id"));
    const auto data = data_dir();
    if (!data) return std::unexpected(std::string(kNoDataFolder));
    const fs::path folder = *data / "letters-out";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return std::unexpected(ec.message());
    const fs::path file = folder / fmt::format("{}.json", id);
    // A letter already queued under this id is not rewritten, so its first text stays, and the
    // call still succeeds.
    if (!regular_file_at(file)) {
        // Doubled braces are literal ones to fmt. json_quote has to supply the quotation marks as
        // well as the escapes, since the template has none around its values.
        const std::string line =
            fmt::format(
                R"({{"id":{},"copy":{},"from":{},"to":{},"version":{},"sent":{},"text":{}}})",
                json_quote(id), json_quote(copy_id()), json_quote(from), json_quote(to.id),
                json_quote(version), json_quote(today_short_date()), json_quote(doc.to_text())) +
            "\n";
        if (auto written = write_atomically(file, line); !written)
            return std::unexpected(written.error());
    }
    // Reached also when the file was there before, so queueing the same id again gives a waiting
    // letter another try.
    send_waiting_letters();
    return std::string(id);
}

void queue_opened_receipt(std::string_view id, std::int64_t opened, std::string_view who) {
    if (!is_letter_id(id)) return;
    const auto data = data_dir();
    if (!data) return;
    const fs::path folder = *data / "letters-opened-out";
    const fs::path file = folder / fmt::format("{}.json", id);
    std::error_code ec;
    // The link itself is looked at, not its target, so even a dangling link under this name counts
    // as queued.
    if (fs::exists(fs::symlink_status(file, ec))) return;
    // A receipt that already went is listed here by its id, one to a line. When the list can't be
    // read, the receipt is queued anyway.
    if (const auto sent = read_text_file(*data / "letters-opened-sent")) {
        std::string_view rest = *sent;
        while (!rest.empty()) {
            const auto end = rest.find('\n');
            // On a last line without a newline, end is npos and substr takes all that is left, so
            // that id is still compared before the loop breaks.
            if (rest.substr(0, end) == id) return;
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end + 1);
        }
    }
    const std::string line =
        fmt::format(R"({{"id":{},"opened":{},"copy":{},"who":{}}})", json_quote(id), opened,
                    json_quote(copy_id()), json_quote(who)) +
        "\n";
    fs::create_directories(folder, ec);
    if (ec) return;
    if (write_atomically(file, line)) send_waiting_letters();
}

// Sorted because a directory lists its entries in no set order. The order is that of the text, not
// of the numbers: 1700000000-5-10 comes before 1700000000-5-2. A missing folder gives an empty
// list, and an error partway keeps what was found until then.
std::vector<fs::path> json_files_in(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        if (path.extension() == ".json" && path.stem() != "") files.push_back(path);
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace qw
