// The copy's two identities and the usage switch.
#include "qw/analytics/identity.hpp"

#include <fmt/format.h>
#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "qw/analytics/background_services.hpp"
#include "qw/analytics/usage_switch.hpp"
#include "qw/hash.hpp"
#include "qw/storage/files.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/settings.hpp"
#include "qw/unicode.hpp"

namespace fs = std::filesystem;

namespace qw {

namespace {

// Never destroyed: the usage thread may ask for an id after main's statics are gone.
std::timed_mutex& copy_id_lock() {
    static auto* m = new std::timed_mutex;
    return *m;
}
// When both locks are needed this one comes first: counts_id_in holds it while it calls
// copy_id_in. Taking them the other way round could deadlock.
std::timed_mutex& counts_id_lock() {
    static auto* m = new std::timed_mutex;
    return *m;
}

struct RandomSource {
    std::mutex mutex;
    std::function<std::uint64_t()> source;
};
RandomSource& random_source() {
    static auto* s = new RandomSource;
    return *s;
}

// Each thread has its own key, so drawing numbers needs no lock.
struct ThreadKey {
    bool drawn = false;
    std::uint64_t k0 = 0, k1 = 0;
};

void draw_key(ThreadKey& key) {
    std::array<std::uint64_t, 2> words{};
    auto* bytes = reinterpret_cast<unsigned char*>(words.data());
    std::size_t have = 0;
    while (have < sizeof words) {
        // The call may return fewer bytes than asked for, or be interrupted by a signal, so the
        // loop asks for the rest until both words are full.
        const ssize_t got = ::getrandom(bytes + have, sizeof words - have, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            break;
        }
        have += static_cast<std::size_t>(got);
    }
    key.k0 = words[0];
    key.k1 = words[1];
    key.drawn = true;
}

// Hashes the time and the process id under the thread's key. A forked child starts with the same
// key, but its process id gives it other numbers.
std::uint64_t hashed_number() {
    thread_local ThreadKey key;
    if (!key.drawn) draw_key(key);
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    const std::uint64_t low = nanos < 0 ? 0 : static_cast<std::uint64_t>(nanos);
    SipHasher13 hasher(key.k0, key.k1);
    hasher.write_u64_le(low);
    hasher.write_u64_le(0);  // the high half of the 128-bit count
    const auto pid = static_cast<std::uint32_t>(::getpid());
    // Lowest byte first: process id 4660, or 0x1234, goes in as 34 12 00 00.
    const std::array<char, 4> pid_bytes{
        static_cast<char>(pid & 0xff), static_cast<char>((pid >> 8) & 0xff),
        static_cast<char>((pid >> 16) & 0xff), static_cast<char>((pid >> 24) & 0xff)};
    hasher.write(std::string_view(pid_bytes.data(), pid_bytes.size()));
    ++key.k0;  // two numbers in the same nanosecond still differ
    return hasher.finish();
}

bool is_ascii_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Takes the lock, waiting for as long as it takes, or for at most `limit` when one is given.
bool take(std::timed_mutex& lock, std::optional<std::chrono::milliseconds> limit) {
    if (!limit) {
        lock.lock();
        return true;
    }
    // On success the lock is held when this returns, and the caller must adopt it in a guard so
    // that it is released.
    return try_for(*limit, [&] { return lock.try_lock(); });
}

// A missing, unreadable or malformed file all give nullopt, upon which the callers draw a new id
// and write over it.
std::optional<std::string> stored_id(const fs::path& file) {
    std::expected<std::string, int> text = read_utf8_file(file);
    if (!text) return std::nullopt;
    return valid_stored_id(*text);
}

// A failed save isn't reported: the caller returns the id it drew either way.
void save_id(const fs::path& file, std::string_view id) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    // The ids name this copy to the servers: nobody else reads them.
    (void)write_atomically(file, id, mode_t{0600});
}

// Nullopt means the lock wasn't had in time; an empty string means there is no data folder.
// Reading, drawing and saving happen under one lock, so two threads can't each draw a first id.
std::optional<std::string> copy_id_in(std::optional<std::chrono::milliseconds> limit) {
    std::timed_mutex& lock = copy_id_lock();
    if (!take(lock, limit)) return std::nullopt;
    std::lock_guard guard(lock, std::adopt_lock);
    const std::optional<fs::path> data = data_dir();
    if (!data) return std::string();
    const fs::path file = *data / "copy-id";
    if (std::optional<std::string> id = stored_id(file)) return id;
    std::string id = new_id();
    save_id(file, id);
    return id;
}

// The flags on without a variant stay on once the copy has a counts id of its own.
void keep_flags(const fs::path& data) {
    const fs::path kept = data / "flags-kept";
    std::error_code ec;
    // A list already there is left alone, and an error while looking counts as there, so an
    // earlier list isn't overwritten by mistake.
    if (fs::exists(kept, ec) || ec) return;
    std::expected<std::string, int> flags = read_utf8_file(data / "flags");
    if (!flags) return;
    std::string names;
    std::string_view rest = *flags;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = trim_white_space(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // From "look:dark" and "tour" only "tour" is kept. refresh_flags_from adds these names to
        // every answer it accepts.
        if (line.empty() || line.find(':') != std::string_view::npos) continue;
        if (!names.empty()) names += '\n';
        names += line;
    }
    (void)write_atomically(kept, names);
}

// Works as copy_id_in does, with two more steps before a first id is saved: the current flags are
// kept, and the new id is compared with the copy id.
std::optional<std::string> counts_id_in(std::optional<std::chrono::milliseconds> limit) {
    std::timed_mutex& lock = counts_id_lock();
    if (!take(lock, limit)) return std::nullopt;
    std::lock_guard guard(lock, std::adopt_lock);
    const std::optional<fs::path> data = data_dir();
    if (!data) return std::string();
    const fs::path file = *data / "counts-id";
    if (std::optional<std::string> id = stored_id(file)) return id;
    // Must come before save_id: once "counts-id" holds a valid id, calls return above and don't
    // reach this.
    keep_flags(*data);
    const std::optional<std::string> copy = copy_id_in(limit);
    // Nothing is saved without the copy id to compare with; the next call starts over.
    if (!copy) return std::nullopt;
    std::string id = new_id();
    while (id == *copy) id = new_id();
    save_id(file, id);
    return id;
}

}  // namespace

// Tries at least once, even with a limit of zero, then every 5 ms or so. With a limit of 12 ms the
// tries fall at about 0, 5, 10 and 15, so it can run slightly past the limit.
bool try_for(std::chrono::milliseconds limit, const std::function<bool()>& attempt) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (true) {
        if (attempt()) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Accepts what new_id writes, two halves of 16 hex digits, and allows white space around it, such
// as a line feed at the end. Upper-case digits pass and are kept as they are.
std::optional<std::string> valid_stored_id(std::string_view stored) {
    const std::string_view id = trim_white_space(stored);
    if (id.size() != 32) return std::nullopt;
    for (char c : id)
        if (!is_ascii_hex(c)) return std::nullopt;
    return std::string(id);
}

std::uint64_t random_number() {
    RandomSource& s = random_source();
    {
        std::lock_guard guard(s.mutex);
        // Called with the mutex held: a source must not call random_number or set_random_source
        // itself.
        if (s.source) return s.source();
    }
    return hashed_number();
}

// An empty function brings the hashed numbers back.
void set_random_source(std::function<std::uint64_t()> source) {
    RandomSource& s = random_source();
    std::lock_guard guard(s.mutex);
    s.source = std::move(source);
}

// Each half is padded to 16 digits, so 1 and 255 give 0000000000000001 followed by
// 00000000000000ff. Equal halves are drawn again, so a source that always returns one number would
// never let this end.
std::string new_id() {
    while (true) {
        const std::uint64_t first = random_number();
        const std::uint64_t second = random_number();
        if (first != second) return fmt::format("{:016x}{:016x}", first, second);
    }
}

// Without a limit the lock is always had, so an empty result means there is no data folder.
std::string copy_id() {
    return copy_id_in(std::nullopt).value_or(std::string());
}

std::string counts_id() {
    return counts_id_in(std::nullopt).value_or(std::string());
}

std::optional<std::string> counts_id_within(std::chrono::milliseconds limit) {
    return counts_id_in(limit);
}

// Copies the saved setting into the atomic that usage_recording and flags_service_off read, so
// neither has to load the settings.
void load_usage_switch() {
    usage_switch().store(Settings::load().usage);
}

std::optional<std::string> usage_notice() {
    const Settings settings = Settings::load();
    if (!settings.usage || settings.usage_told) return std::nullopt;
    // Set as the text is handed out: refresh_flags_from sends nothing until usage_notice_shown
    // clears it, so whoever shows the notice must call that.
    usage_notice_waiting().store(true);
    return std::string(
        "Usage statistics are on (never your writing): Settings can switch them off");
}

void usage_notice_shown() {
    // The exchange lets one call through for each waiting notice; a call with none waiting writes
    // no setting.
    if (usage_notice_waiting().exchange(false)) (void)set_setting("usage_told", "on");
}

}  // namespace qw
