/*
 * Fetches the signed update list with curl, checks and parses it, and turns package paths into
 * full addresses. For each server in turn the list and its ".sig" are fetched, the signature is
 * verified over the raw bytes, the lines are read, and the version is held against the newest one
 * seen on that channel. The first server to pass all of this is remembered, and package_url()
 * builds on it afterwards. The remembered server and the version store belong to the whole
 * process, each under its own mutex.
 */
#include "qw/update/update_list.hpp"

#include <fmt/format.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "qw/process.hpp"
#include "qw/unicode.hpp"
#include "qw/update/curl.hpp"
#include "sodium_ready.hpp"

namespace qw {

// Steps through the text one decoded character at a time. A set result means bad text, even when
// the offset is 0: "ab" followed by the byte 0xFF gives 2, while a good or empty text gives
// nothing.
std::optional<std::size_t> first_bad_utf8_byte(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::optional<Utf8Char> c = decode_utf8_strict(bytes.substr(at));
        if (!c) return at;
        at += c->bytes;
    }
    return std::nullopt;
}

namespace {

// An environment variable as these rules read it: none when unset or not UTF-8.
std::optional<std::string> environment_text(const char* name) {
    const char* value = std::getenv(name);
    // The null test has to come first, since a string_view can't be made from a null pointer.
    if (value == nullptr || first_bad_utf8_byte(value)) return std::nullopt;
    return std::string(value);
}

// Paths are joined on with a "/" of their own, so "host//" has to become "host" first.
std::string without_trailing_slashes(std::string text) {
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

// True only in a development build whose server text isn't empty. It adds that server to
// update_servers() and also lets plain HTTP through.
bool development_server_configured() {
#ifdef QW_DEVELOPMENT_BUILD
    return std::strlen(QW_DEVELOPMENT_SERVER) > 0;
#else
    return false;
#endif
}

// The mutex guards the base, which stays empty until a list has passed every check.
struct RememberedServer {
    std::mutex mutex;
    std::optional<std::string> base;
};

// Never destroyed: the update threads are never joined.
RememberedServer& remembered_server() {
    static RememberedServer* const r = new RememberedServer;
    return *r;
}

void remember_good_server(const std::string& base) {
    RememberedServer& r = remembered_server();
    std::lock_guard lock(r.mutex);
    r.base = base;
}

// A decimal size with an optional "+" and nothing else.
std::optional<std::uint64_t> list_size(std::string_view text) {
    // std::from_chars takes no "+" itself. Only one is cut off, so "+12" gives 12 and "++12" fails
    // in the digit loop.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number past 64 bits sets the error code, so it is refused and doesn't wrap around.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Reads lines of the form "key = value". The line "linux-x86_64 = p/q.tar.gz ABCD 1200" gives that
// platform the location, the digest "abcd" and the size 1200. Lines of another shape are skipped,
// while a version that is missing or doesn't parse fails the whole list. When a key comes twice,
// the later line wins.
std::expected<UpdateList, std::string> read_list(std::string_view text) {
    std::optional<SemanticVersion> version;
    UpdateList list;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t feed = text.find('\n', from);
        std::string_view line = text.substr(
            from, feed == std::string_view::npos ? std::string_view::npos : feed - from);
        // Without another line feed this goes one past the end, which stops the loop. A text
        // ending in a feed gives one last empty line, skipped for want of an "=".
        from = feed == std::string_view::npos ? text.size() + 1 : feed + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        // The first "=" splits the line, so further ones stay in the value.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = trim_white_space(line.substr(0, equals));
        const std::string_view value = trim_white_space(line.substr(equals + 1));
        if (key == "version") {
            std::expected<SemanticVersion, std::string> parsed =
                parse_semantic_version_or_reason(value);
            if (!parsed) return std::unexpected(parsed.error());
            version = std::move(*parsed);
            continue;
        }
        const std::vector<std::string_view> parts = split_white_space(value);
        if (parts.size() != 3) continue;
        const std::optional<std::uint64_t> size = list_size(parts[2]);
        if (!size) continue;
        list.entries[std::string(key)] =
            ListEntry{std::string(parts[0]), to_lower(parts[1]), *size};
    }
    if (!version) return std::unexpected(std::string("no version"));
    list.version = std::move(*version);
    return list;
}

}  // namespace

std::vector<std::string> update_servers() {
    // A server named here replaces the built-in ones altogether; there is no falling back to them.
    if (std::optional<std::string> chosen = environment_text("QW_UPDATE_URL"))
        return {without_trailing_slashes(std::move(*chosen))};
    // The order counts: fetch_update_list_from() stops at the first server whose list passes, so
    // the later ones are only asked when those before them fail.
    std::vector<std::string> bases{std::string("https://") + QW_PRODUCT_HOST,
                                   std::string("https://") + QW_TUNNEL_HOST};
    if (development_server_configured())
        bases.push_back(without_trailing_slashes(QW_DEVELOPMENT_SERVER));
    return bases;
}

bool plain_http_allowed() {
    return environment_text("QW_UPDATE_URL").has_value() || development_server_configured();
}

// An empty result means the address must not be fetched. update_curl_command() passes it on, and
// curl_fetch_within() turns it into its "couldn't fetch" error.
std::optional<std::vector<std::string>> update_protocol_arguments(std::string_view url) {
    if (url.starts_with("http://") && !plain_http_allowed()) return std::nullopt;
    return curl_protocol_arguments(url);
}

// A key from the environment counts only while QW_TEST_RUN is set and not empty. If it is unset,
// blank or not UTF-8, the built-in key is used.
std::string update_key_text() {
    const char* test_run = std::getenv("QW_TEST_RUN");
    if (test_run != nullptr && *test_run != '\0') {
        if (std::optional<std::string> key = environment_text("QW_UPDATE_PUBLIC_KEY")) {
            const std::string_view trimmed = trim_white_space(*key);
            if (!trimmed.empty()) return std::string(trimmed);
        }
    }
    return QW_UPDATE_KEY;
}

std::optional<std::string> last_good_server() {
    RememberedServer& r = remembered_server();
    std::lock_guard lock(r.mutex);
    // The copy is made while the lock is still held.
    return r.base;
}

// Puts the common options first, then the caller's, then the protocol arguments, and the address
// last. The "f" in "-fsSL" makes an HTTP error a failure, so the page of a 404 isn't taken for a
// list. With a limit of 30 seconds the child process gets 35.
std::optional<ChildCommand> update_curl_command(std::string_view url, const CurlLimits& limits,
                                                std::vector<std::string> more) {
    std::optional<std::vector<std::string>> protocols = update_protocol_arguments(url);
    if (!protocols) return std::nullopt;
    ChildCommand command;
    command.argv = {"curl",
                    "-fsSL",
                    "--connect-timeout",
                    fmt::format("{}", limits.connect_seconds),
                    "--max-time",
                    fmt::format("{}", limits.max_seconds)};
    command.argv.insert(command.argv.end(), more.begin(), more.end());
    command.argv.insert(command.argv.end(), protocols->begin(), protocols->end());
    command.argv.emplace_back(url);
    // `curl` keeps its own limit; this one only ends a `curl` that hangs past it.
    command.timeout = std::chrono::seconds(limits.max_seconds + 5);
    return command;
}

std::expected<std::string, std::string> curl_fetch_within(std::string_view url,
                                                          const CurlLimits& limits) {
    const std::string refused = fmt::format("couldn't fetch {}", url);
    std::optional<ChildCommand> command = update_curl_command(url, limits);
    if (!command) return std::unexpected(refused);
    command->out = ChildStream{ChildOutput::Capture};
    command->err = ChildStream{ChildOutput::Discard};
    // The reply is held in memory, hence a cap on it.
    command->capture_limit = curl_fetch_limit_bytes;
    std::expected<ChildResult, std::string> ran = run_child(*command);
    // Two failures are told apart: when the child gives no result its own reason is passed on,
    // while a curl that ran without success gives the plain message.
    if (!ran) return std::unexpected(ran.error());
    if (!ran->ok()) return std::unexpected(refused);
    return std::move(ran->out);
}

std::expected<std::string, std::string> curl_fetch(std::string_view url, std::uint64_t seconds) {
    return curl_fetch_within(url, CurlLimits{20, seconds});
}

std::expected<UpdateKey, std::string> decode_update_key(std::string_view key_text) {
    if (!sodium_ready()) return std::unexpected(std::string("signature error: no verifier"));
    UpdateKey key{};
    std::size_t length = 0;
    // With no characters to ignore and no end pointer given, a stray character fails the decoding,
    // and the length test refuses a key that is too short. The 32 bytes of an Ed25519 key take 44
    // characters, the last one "=".
    if (sodium_base642bin(key.data(), key.size(), key_text.data(), key_text.size(), nullptr,
                          &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        length != key.size())
        return std::unexpected(std::string("bad key"));
    // Also refuses keys of small order, which would let many signatures pass.
    if (crypto_core_ed25519_is_valid_point(key.data()) != 1)
        return std::unexpected(std::string("signature error: the key isn't a point of the curve"));
    return key;
}

bool signature_holds(std::string_view message, std::string_view signature, const UpdateKey& key) {
    // The size is tested first because the verifying call reads crypto_sign_BYTES bytes, however
    // many the view holds. The signature is raw bytes, not text.
    if (signature.size() != crypto_sign_BYTES || !sodium_ready()) return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       reinterpret_cast<const unsigned char*>(message.data()),
                                       message.size(), key.data()) == 0;
}

// The signature is verified before a line is read, so read_list() only meets signed UTF-8 text. A
// signature of the wrong size gets its own error, apart from one of the right size that doesn't
// match.
std::expected<UpdateList, std::string> parse_signed_list(std::string_view list,
                                                         std::string_view signature,
                                                         std::string_view key_text) {
    std::expected<UpdateKey, std::string> key = decode_update_key(key_text);
    if (!key) return std::unexpected(key.error());
    if (signature.size() != crypto_sign_BYTES)
        return std::unexpected(std::string("signature error"));
    if (!signature_holds(list, signature, *key))
        return std::unexpected(std::string("the list isn't signed by Quenwick"));
    if (const std::optional<std::size_t> bad = first_bad_utf8_byte(list))
        return std::unexpected(
            fmt::format("the list isn't UTF-8 text: byte {} begins no character", *bad));
    return read_list(list);
}

namespace {

struct KeptListVersions {
    std::mutex mutex;
    ListVersionStore store;
};

// Never destroyed: the update threads are never joined.
KeptListVersions& kept_list_versions() {
    static KeptListVersions* const k = new KeptListVersions;
    return *k;
}

// Refuses a list older than the newest seen on its channel, and keeps a newer one's version.
std::expected<void, std::string> hold_list_version(std::string_view channel,
                                                   const SemanticVersion& version) {
    KeptListVersions& kept = kept_list_versions();
    // Held over the read, the comparison and the write, so two threads can't both read an old
    // version and then store the lower one last. The store's functions run under this lock and
    // must not call keep_list_versions_with(), which takes it too.
    std::lock_guard lock(kept.mutex);
    // Until a store with both functions is given, lists pass without this test.
    if (!kept.store.read || !kept.store.write) return {};
    const std::optional<std::string> seen_text = kept.store.read(channel);
    // A stored text that doesn't parse counts as none seen, and the new version is written over
    // it.
    const std::optional<SemanticVersion> seen =
        seen_text ? parse_semantic_version(trim_white_space(*seen_text)) : std::nullopt;
    if (seen && compare_update_order(version, *seen) < 0)
        return std::unexpected(fmt::format("the list ({}) is older than one seen before ({})",
                                           version_text(version), version_text(*seen)));
    // With 9.0.0 seen, 8.5.0 was refused above, 9.0.0 passes without a write and 9.1.0 is stored.
    if (!seen || compare_update_order(version, *seen) > 0)
        kept.store.write(channel, version_text(version));
    return {};
}

}  // namespace

void keep_list_versions_with(ListVersionStore store) {
    KeptListVersions& kept = kept_list_versions();
    std::lock_guard lock(kept.mutex);
    kept.store = std::move(store);
}

// The error text and the refused flag both speak of the last server tried: a bad signature from
// the first followed by no answer from the second leaves the flag false. On success the flag isn't
// written, so the caller has to set it beforehand. With no servers at all the error is "nowhere to
// look".
std::expected<UpdateList, std::string> fetch_update_list_from(const std::vector<std::string>& bases,
                                                              bool beta, const CurlLimits& limits,
                                                              bool* refused) {
    const std::string_view channel = beta ? "beta" : "stable";
    const std::string path = fmt::format("updates/{}.txt", channel);
    std::string error = "nowhere to look";
    bool came = false;
    for (const std::string& base : bases) {
        came = false;
        const std::string url = fmt::format("{}/{}", base, path);
        std::expected<std::string, std::string> list = curl_fetch_within(url, limits);
        if (!list) {
            error = std::move(list.error());
            continue;
        }
        std::expected<std::string, std::string> signature =
            curl_fetch_within(fmt::format("{}.sig", url), limits);
        if (!signature) {
            error = std::move(signature.error());
            continue;
        }
        // From here on a failure means that the server answered but its list was turned down.
        came = true;
        std::expected<UpdateList, std::string> parsed =
            parse_signed_list(*list, *signature, update_key_text());
        if (!parsed) {
            error = std::move(parsed.error());
            continue;
        }
        if (std::expected<void, std::string> held = hold_list_version(channel, parsed->version);
            !held) {
            error = std::move(held.error());
            continue;
        }
        // Comes after the version test, so a server still holding an older list doesn't become the
        // base for packages.
        remember_good_server(base);
        return parsed;
    }
    if (refused != nullptr) *refused = came;
    return std::unexpected(error);
}

std::expected<UpdateList, std::string> fetch_update_list(bool beta, std::uint64_t seconds) {
    return fetch_update_list_from(update_servers(), beta, CurlLimits{20, seconds});
}

// A path with "://" in it is already a full address and stays as it is. Others go under the
// remembered server or, before there is one, under the first: with the base "B", "//p/q" becomes
// "B/p/q".
std::string package_url_over(std::string_view path, const std::optional<std::string>& remembered,
                             const std::vector<std::string>& bases) {
    if (path.find("://") != std::string_view::npos) return std::string(path);
    const std::string base = remembered ? *remembered : bases.empty() ? std::string() : bases[0];
    while (path.starts_with('/')) path.remove_prefix(1);
    return fmt::format("{}/{}", base, path);
}

std::string package_url(std::string_view path) {
    return package_url_over(path, last_good_server(), update_servers());
}

}  // namespace qw
