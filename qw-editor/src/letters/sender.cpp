// The sender: a short-lived thread "letters" that posts the queued letters and receipts and
// removes each file a server took. At most one runs at a time; a file queued while it runs waits
// for the next turn.
#include <pthread.h>

#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "qw/letters/exchange.hpp"
#include "qw/letters/outbox.hpp"
#include "qw/letters/requests.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/text.hpp"

namespace qw {
namespace fs = std::filesystem;

namespace {

enum : std::uint8_t { kIdle = 0, kRunning = 1, kFailed = 2 };

std::atomic<bool>& sender_refused() {
    static auto* refused = new std::atomic<bool>(false);
    return *refused;
}

// The first base whose `{base}/{segment}` takes the file.
bool posted_to_any(const fs::path& file, const std::vector<std::string>& bases,
                   std::string_view segment) {
    for (const std::string& base : bases)
        if (curl_post_file(file, base + "/" + std::string(segment))) return true;
    return false;
}

void remove_quietly(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

}  // namespace

void refuse_letters_sender_for_tests(bool refuse) {
    sender_refused().store(refuse);
}

void send_waiting_letters() {
    const std::optional<fs::path> data = data_dir();
    if (!data) return;
    std::vector<fs::path> letters = json_files_in(*data / "letters-out");
    std::vector<fs::path> receipts = json_files_in(*data / "letters-opened-out");
    if (letters.empty() && receipts.empty()) return;
    std::atomic<std::uint8_t>& state = letters_sender_state();
    if (state.exchange(kRunning) == kRunning) return;
    std::optional<std::string> letters_url = letters_url_value();
    if (sender_refused().load()) {
        state.store(kFailed);
        return;
    }
    // qw-editor has no hold on the shell's thread starter: the thread is made, named and
    // detached here, and one that can't start leaves the files for the next turn.
    try {
        std::thread thread([letters = std::move(letters), receipts = std::move(receipts),
                            letters_url = std::move(letters_url)] {
            send_letters_thread(letters, receipts, letters_url);
        });
        (void)pthread_setname_np(thread.native_handle(), "letters");
        thread.detach();
    } catch (const std::system_error&) {
        state.store(kFailed);
    }
}

void send_letters_thread(const std::vector<fs::path>& letters,
                         const std::vector<fs::path>& receipts,
                         const std::optional<std::string>& letters_url) {
    const std::vector<std::string> bases =
        letter_servers(letters_url ? std::optional<std::string_view>(*letters_url) : std::nullopt);
    bool failed = false;
    for (const fs::path& letter : letters) {
        if (!posted_to_any(letter, bases, "letters")) {
            // The rest keep their order for a later turn.
            failed = true;
            break;
        }
        remove_quietly(letter);
        fs::path addressed = letter;
        remove_quietly(addressed.replace_extension(".for"));
    }
    if (!send_opened_receipts(receipts, bases)) failed = true;
    (void)letters_sender_state().exchange(failed ? kFailed : kIdle);
}

bool send_opened_receipts(const std::vector<fs::path>& receipts,
                          const std::vector<std::string>& bases) {
    for (const fs::path& receipt : receipts) {
        if (!posted_to_any(receipt, bases, "letters/opened")) return false;
        const std::string id = receipt.stem().string();
        if (is_valid_utf8(id))
            if (const std::optional<fs::path> data = data_dir())
                (void)append_lines(*data / "letters-opened-sent", id + "\n");
        remove_quietly(receipt);
    }
    return true;
}

}  // namespace qw
