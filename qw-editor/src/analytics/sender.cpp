// Sending the usage outbox: only what the service accepted leaves it.
#include "qw/analytics/sender.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "outbox.hpp"
#include "qw/analytics/background_services.hpp"
#include "qw/analytics/events.hpp"
#include "qw/analytics/usage_switch.hpp"
#include "qw/storage/files.hpp"
#include "qw/storage/folders.hpp"
#include "qw/update/curl.hpp"

#ifndef QW_ANALYTICS_URL
#error "QW_ANALYTICS_URL names the usage-statistics service"
#endif
#ifndef QW_ANALYTICS_KEY
#error "QW_ANALYTICS_KEY is the usage-statistics service's project key"
#endif

namespace fs = std::filesystem;

namespace qw {

namespace {

constexpr std::uint64_t kBatchSeconds = 30;

// The batch of whole event lines starting at `from`: its body's events joined with commas, and
// the offset just past the last line it took. A line that doesn't open with "{" is cut with
// the sent ones but never sent.
struct Batch {
    std::string events;
    std::size_t end = 0;
};

// Takes lines until the next event would make the joined text longer than kBatchBytes; that line
// is left for the call that starts at `end`. From 0, the text "{a}\nxx\n{b}" gives the events
// "{a},{b}" and the end 10: the middle line is passed over but lies before the end.
Batch next_batch(std::string_view text, std::size_t from) {
    Batch batch{.end = from};
    std::size_t at = from;
    while (at < text.size()) {
        std::size_t feed = text.find('\n', at);
        // A last line without a line feed runs to the end of the text; the min below then keeps
        // `at` from going one past it.
        if (feed == std::string_view::npos) feed = text.size();
        std::string_view line = text.substr(at, feed - at);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.starts_with('{')) {
            // The 1 is the joining comma. The first event is taken whatever its length, since an
            // empty batch would stop the sender at that line for good.
            if (!batch.events.empty() && batch.events.size() + 1 + line.size() > kBatchBytes) break;
            if (!batch.events.empty()) batch.events += ',';
            batch.events += line;
        }
        at = std::min(feed + 1, text.size());
        batch.end = at;
    }
    return batch;
}

bool is_continuation_byte(char c) {
    // In UTF-8 the bytes after a character's first have the form 10xxxxxx.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Cuts the first `sent` bytes from the outbox under its lock, keeping what was appended since.
void cut_sent(const fs::path& path, std::size_t sent) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return;
    // The file is read again under the lock, because lines may have been appended while the
    // batches were being posted.
    if (lock_outbox(fd, std::nullopt)) {
        std::string now;
        char buffer[65536];
        bool read_ok = true;
        while (true) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) read_ok = false;
            if (got <= 0) break;
            now.append(buffer, static_cast<std::size_t>(got));
        }
        std::string kept;
        // Appends go to the end, so new lines lie past `sent`: with 100 bytes sent and 140 there
        // now, the last 40 are kept. A file shorter than `sent`, or one where the cut would fall
        // inside a character, is no longer the text that was sent, and nothing of it is kept.
        if (read_ok && now.size() >= sent &&
            (sent == now.size() || !is_continuation_byte(now[sent])))
            kept = now.substr(sent);
        if (::ftruncate(fd, 0) == 0) {
            std::string_view rest = kept;
            off_t offset = 0;
            while (!rest.empty()) {
                // Reading has moved the descriptor's position to the old end, so the writes name
                // their own offset, counted from 0.
                const ssize_t wrote = ::pwrite(fd, rest.data(), rest.size(), offset);
                if (wrote < 0 && errno == EINTR) continue;
                if (wrote <= 0) break;
                rest.remove_prefix(static_cast<std::size_t>(wrote));
                offset += wrote;
            }
        }
    }
    ::close(fd);
}

}  // namespace

std::string_view analytics_endpoint() {
    return QW_ANALYTICS_URL;
}

std::string_view analytics_key() {
    return QW_ANALYTICS_KEY;
}

// Posts the outbox batch by batch from one reading of the file, then cuts what was accepted in a
// single step. This function holds no lock during the posts, so a slow network doesn't hold up the
// threads that append.
void send_outbox_to(std::string_view endpoint, std::string_view key) {
    if (!usage_recording() || usage_notice_waiting().load()) return;
    const std::optional<fs::path> data = data_dir();
    if (!data) return;
    std::error_code ec;
    fs::remove(*data / "analytics-outbox.jsonl", ec);
    const fs::path path = *data / "counts-outbox.jsonl";
    const std::expected<std::string, int> text = read_file_bytes(path);
    if (!text) return;
    const std::string url = std::string(endpoint) + "/batch/";
    std::size_t sent = 0;
    while (true) {
        const Batch batch = next_batch(*text, sent);
        if (batch.events.empty()) break;
        std::string body = "{\"api_key\":\"";
        body += key;
        body += "\",\"batch\":[";
        body += batch.events;
        body += "]}";
        // The first failure ends the sending. `sent` still covers the batches accepted before it,
        // so these are cut and the rest waits for the next call.
        if (!curl_post_json(url, std::move(body), kBatchSeconds)) break;
        sent = batch.end;
    }
    if (sent > 0) cut_sent(path, sent);
}

void send_outbox() {
    send_outbox_to(analytics_endpoint(), analytics_key());
}

}  // namespace qw
