/*
 * Answers whether a feature flag is on and with which variant: first from the QW_FLAGS environment
 * variable, then, unless the service is off, from a store filled from the "flags" file. A refresh
 * posts the copy's id and properties, picks the flags out of the reply by text search, adds the
 * names in "flags-kept", writes "flags" and replaces the store. The store and the set of reported
 * names each have a lock, and neither is held during a request or while an event is recorded. The
 * marks for development, test and internal copies are worked out here too, and can be injected.
 */
#include "qw/analytics/flags.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <vector>

#include "qw/analytics/background_services.hpp"
#include "qw/analytics/events.hpp"
#include "qw/analytics/sender.hpp"
#include "qw/analytics/usage.hpp"
#include "qw/analytics/usage_switch.hpp"
#include "qw/commands/menu.hpp"
#include "qw/storage/files.hpp"
#include "qw/storage/folders.hpp"
#include "qw/unicode.hpp"
#include "qw/update/curl.hpp"

namespace fs = std::filesystem;

namespace qw {

namespace {

// -1: the real marks; otherwise the injected ones, a bit each.
std::atomic<int>& injected_marks() {
    // Allocated once and not freed, so a thread still running at exit can go on reading it.
    static auto* marks = new std::atomic<int>(-1);
    return *marks;
}

// One bit each, so that they combine: a development build on an internal copy is 1 | 4 = 5.
enum : int { DevelopmentMark = 1, TestRunMark = 2, InternalMark = 4 };

// Nullopt means nothing is injected and the caller must find the real answer. With 5 injected, the
// test-run mark gives 5 & 2 = 0, a definite false.
std::optional<bool> injected(int mark) {
    const int marks = injected_marks().load(std::memory_order_relaxed);
    if (marks < 0) return std::nullopt;
    return (marks & mark) != 0;
}

}  // namespace

// Replaces all three marks at once: one left false is forced to false and doesn't fall back to the
// real answer. Nullopt brings the real answers back.
void inject_usage_marks(std::optional<UsageMarks> marks) {
    int bits = -1;
    if (marks)
        bits = (marks->development_build ? DevelopmentMark : 0) |
               (marks->test_run ? TestRunMark : 0) | (marks->internal ? InternalMark : 0);
    injected_marks().store(bits);
}

bool is_development_build() {
    if (auto mark = injected(DevelopmentMark)) return *mark;
#ifdef QW_DEVELOPMENT_BUILD
    return true;
#else
    return false;
#endif
}

bool is_internal_copy() {
    if (auto mark = injected(InternalMark)) return *mark;
    // Worked out once, on the first call without injected marks; later changes to the environment
    // or the marker file go unseen until the next start.
    static const bool answer = [] {
        const char* value = std::getenv("QW_INTERNAL");
        // A variable that is set but empty counts as not set.
        if (value != nullptr && *value != '\0') return true;
        std::error_code error;
        if (std::filesystem::exists("/etc/quenwick/internal", error)) return true;
        // A test run counts as internal, so its events carry both marks.
        return is_test_run();
    }();
    return answer;
}

bool is_test_run() {
    if (auto mark = injected(TestRunMark)) return *mark;
    static const bool answer = [] {
        const char* value = std::getenv("QW_TEST_RUN");
        if (value != nullptr && *value != '\0') return true;
        const auto config = config_dir();
        // Without a config folder there is no marker file to look for, so only the variable can
        // mark a test run.
        if (!config) return false;
        std::error_code error;
        return std::filesystem::exists(*config / "test-run", error);
    }();
    return answer;
}

// Looks the name up in a comma-separated list of "name" or "name:variant". With "tour, look:dark",
// "tour" is named without a variant and "look" has the variant "dark". The first match wins. White
// space around an entry is dropped, but not next to its colon: "look :dark" doesn't name "look".
FlagFromEnv flags_from_env(std::string_view name) {
    const char* value = std::getenv("QW_FLAGS");
    if (value == nullptr) return {};
    std::string_view rest = value;
    // The whole value is checked before any entry is read, so one bad byte anywhere voids the
    // list, even for names ahead of it.
    for (std::size_t at = 0; at < rest.size();) {
        const auto ch = decode_utf8_strict(rest.substr(at));
        if (!ch) return {};  // not valid Unicode: names nothing
        at += ch->bytes;
    }
    while (true) {
        const auto comma = rest.find(',');
        std::string_view entry = trim_white_space(rest.substr(0, comma));
        const auto colon = entry.find(':');
        // Without a colon the position is npos, and substr then takes the whole entry as the name.
        const std::string_view entry_name = entry.substr(0, colon);
        if (entry_name == name) {
            FlagFromEnv found{.named = true};
            if (colon != std::string_view::npos)
                found.variant = std::string(entry.substr(colon + 1));
            return found;
        }
        if (comma == std::string_view::npos) return {};
        rest.remove_prefix(comma + 1);
    }
}

namespace {

// Holds back both the stored flags and the refresh. Flags from the environment are looked up
// before this is asked, so they work even with the service off.
bool flags_service_off() {
    return !usage_switch().load(std::memory_order_relaxed) || is_development_build() ||
           is_test_run();
}

// The flags of this copy, loaded from "flags" at most once a run. Never destroyed: the letters
// threads may ask after main's statics are gone.
struct FlagStore {
    // Guards both fields below; load_flags counts on its caller to hold it.
    std::mutex lock;
    bool loaded = false;
    FeatureFlags flags;
};
FlagStore& flag_store() {
    static auto* store = new FlagStore;
    return *store;
}

// Names already reported in this run, under a lock apart from the store's, so reporting a flag
// doesn't wait for a store that is being loaded.
struct ReportedFlags {
    std::mutex lock;
    std::set<std::string, std::less<>> names;
};
ReportedFlags& reported_flags() {
    static auto* reported = new ReportedFlags;
    return *reported;
}

std::optional<fs::path> data_file(std::string_view name) {
    const std::optional<fs::path> data = data_dir();
    if (!data) return std::nullopt;
    return *data / name;
}

// Each line that holds more than white space, without a carriage return before its line feed.
template <class Each>
void for_each_line(std::string_view text, Each each) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        // Trimming serves only the test for blank lines: `each` gets the line with its spaces, and
        // the reader of "flags-kept" trims names itself.
        if (!trim_white_space(line).empty()) each(line);
    }
}

// Under the flags lock.
void load_flags(FlagStore& store) {
    if (store.loaded) return;
    // Set before the file is read, so a missing or unreadable file isn't tried again at every
    // question. A refresh can still fill the store later.
    store.loaded = true;
    const std::optional<fs::path> file = data_file("flags");
    if (!file) return;
    const std::expected<std::string, int> text = read_utf8_file(*file);
    if (!text) return;
    for_each_line(*text, [&](std::string_view line) {
        // Splits at the first colon: "look:a:b" is the flag "look" with the variant "a:b". If a
        // name comes twice, the later line wins.
        const std::size_t colon = line.find(':');
        std::optional<std::string> variant;
        if (colon != std::string_view::npos) variant = std::string(line.substr(colon + 1));
        store.flags.insert_or_assign(std::string(line.substr(0, colon)), std::move(variant));
    });
}

// The text after `marker` in `piece` up to the next double quote (or the piece's end).
std::string_view quoted_after(std::string_view piece, std::size_t marker_end) {
    const std::string_view rest = piece.substr(marker_end);
    return rest.substr(0, rest.find('"'));
}

// A plain write: "flags" is rewritten after every answer and read only at the next start.
void write_plainly(const fs::path& path, std::string_view bytes) {
    // A failed open leaves just the file behind; the caller still puts the new flags in the store
    // for this run.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return;
    (void)write_all(fd, bytes);
    ::close(fd);
}

}  // namespace

// A text search, not a JSON parser: it needs replies without a space after a colon, and each
// flag's "key" ahead of its other members. From "key":"look","enabled":true,"variant":"dark" it
// takes the flag "look" with the variant "dark".
FeatureFlags flags_from_answer(std::string_view answer) {
    static constexpr std::string_view kFlags = "\"flags\":";
    static constexpr std::string_view kKey = "\"key\":\"";
    static constexpr std::string_view kOn = "\"enabled\":true";
    static constexpr std::string_view kVariant = "\"variant\":\"";
    FeatureFlags flags;
    const std::size_t first = answer.find(kFlags);
    if (first == std::string_view::npos) return flags;
    std::string_view region = answer.substr(first + kFlags.size());
    // Stops at a second "flags" member, if there is one, so that nothing after it is read as a
    // flag.
    region = region.substr(0, region.find(kFlags));
    std::size_t at = region.find(kKey);
    while (at != std::string_view::npos) {
        const std::size_t start = at + kKey.size();
        const std::size_t next = region.find(kKey, start);
        // Runs from one key to just before the next, so an "enabled" or "variant" found in it
        // belongs to this flag and not to its neighbour.
        const std::string_view piece =
            region.substr(start, next == std::string_view::npos ? next : next - start);
        // Moves on before the `continue` below; otherwise a flag that is off would keep the loop
        // on the same piece for ever.
        at = next;
        if (piece.find(kOn) == std::string_view::npos) continue;
        std::optional<std::string> variant;
        // An empty variant is treated as none.
        if (const std::size_t v = piece.find(kVariant); v != std::string_view::npos)
            if (const std::string_view text = quoted_after(piece, v + kVariant.size());
                !text.empty())
                variant = std::string(text);
        flags.insert_or_assign(std::string(piece.substr(0, piece.find('"'))), std::move(variant));
    }
    return flags;
}

// The form load_flags reads back, such as "look:dark", a line feed, then "tour". Sorting makes
// equal flags give equal text whatever order the map keeps, and the last line has no line feed.
std::string flags_file_text(const FeatureFlags& flags) {
    std::vector<std::string> lines;
    lines.reserve(flags.size());
    for (const auto& [name, variant] : flags)
        lines.push_back(variant ? name + ':' + *variant : name);
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) text += '\n';
        text += line;
    }
    return text;
}

// The environment can only turn a flag on: a name missing from QW_FLAGS falls through to the
// store.
bool flag_enabled(std::string_view name) {
    if (flags_from_env(name).named) return true;
    if (flags_service_off()) return false;
    FlagStore& store = flag_store();
    std::lock_guard guard(store.lock);
    load_flags(store);
    return store.flags.find(name) != store.flags.end();
}

// Nullopt stands both for a flag that is off and for one that is on without a variant;
// flag_enabled tells the two apart.
std::optional<std::string> flag_variant(std::string_view name) {
    if (auto from_env = flags_from_env(name); from_env.named) return from_env.variant;
    if (flags_service_off()) return std::nullopt;
    FlagStore& store = flag_store();
    std::lock_guard guard(store.lock);
    load_flags(store);
    const auto found = store.flags.find(name);
    if (found == store.flags.end()) return std::nullopt;
    return found->second;
}

void refresh_flags_from(std::string_view endpoint, std::string_view key, std::uint64_t seconds) {
    // Nothing is sent while the usage notice still waits to be shown; usage_notice_shown lifts
    // that.
    if (flags_service_off() || usage_notice_waiting().load()) return;
    // The key goes between the quotes as it is, so it must hold no character that JSON would
    // escape; the id is quoted by json_quote.
    const std::string body =
        fmt::format(R"({{"api_key":"{}","distinct_id":{},"person_properties":{}}})", key,
                    json_quote(counts_id()), person_properties());
    const std::optional<std::string> answer =
        curl_post_json(std::string(endpoint) + "/flags/?v=2", body, seconds);
    if (!answer) return;
    // Only a JSON object is an answer: a garbled or cut reply leaves the flags as they were kept.
    const std::string_view reply = trim_white_space(*answer);
    if (!reply.starts_with('{') || !reply.ends_with('}')) return;
    FeatureFlags flags = flags_from_answer(reply);
    if (const std::optional<fs::path> kept = data_file("flags-kept"))
        if (const std::expected<std::string, int> text = read_utf8_file(*kept))
            for_each_line(*text, [&](std::string_view line) {
                // Adds only names the answer lacks: a flag that came with a variant keeps it.
                flags.try_emplace(std::string(trim_white_space(line)));
            });
    if (const std::optional<fs::path> file = data_file("flags"))
        write_plainly(*file, flags_file_text(flags));
    FlagStore& store = flag_store();
    std::lock_guard guard(store.lock);
    // Equal flags leave the menu version alone. A store not loaded yet is filled even so, which
    // sets `loaded` and spares a later read of the file.
    if (store.loaded && store.flags == flags) return;
    store.flags = std::move(flags);
    store.loaded = true;
    bump_menu_version();
}

void refresh_flags(std::uint64_t seconds) {
    refresh_flags_from(analytics_endpoint(), analytics_key(), seconds);
}

void refresh_flags_background() {
    refresh_flags(15);
}

void record_flag_called(std::string_view name, std::string_view response,
                        std::string_view version) {
    {
        ReportedFlags& reported = reported_flags();
        std::lock_guard guard(reported.lock);
        // The name is marked before the event is recorded, so of several threads just one reports
        // it, and a later call with another response is ignored. The lock ends with this block
        // because recording can wait on the counts id's lock.
        if (!reported.names.emplace(name).second) return;
    }
    record_flag_called_event(name, response, version);
}

// The next question reads "flags" again and each flag can be reported anew. The locks are taken
// one after the other, not together; injected marks stay as they are.
void forget_flags_for_tests() {
    {
        FlagStore& store = flag_store();
        std::lock_guard guard(store.lock);
        store.loaded = false;
        store.flags.clear();
    }
    ReportedFlags& reported = reported_flags();
    std::lock_guard guard(reported.lock);
    reported.names.clear();
}

// In a test run the flags service is off, so there only QW_FLAGS naming "tour" lets tours through.
bool tours_allowed() {
    return !is_test_run() || flag_enabled("tour");
}

}  // namespace qw
