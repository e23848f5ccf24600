#pragma once
// The signed update list: where it is fetched from, the key that proves it, the strict signature
// check, the list's reading, and the address of a package it names.
#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qw/process.hpp"
#include "qw/update/semantic_version.hpp"
#include "qw/update/update_services.hpp"

namespace qw {

struct UpdateList {
    SemanticVersion version;
    std::map<std::string, ListEntry> entries;  // by platform name
};

// The bases to ask, in order, without a trailing "/": "QW_UPDATE_URL" alone when it is set (and
// is UTF-8), else the website, its second host and, in a development build, the makers' own
// server. Read afresh at each call.
std::vector<std::string> update_servers();

// Whether an "http://" address may be asked at all: only when "QW_UPDATE_URL" is set or a
// development build has its own server.
bool plain_http_allowed();

// The `curl` protocol arguments for an address of the updater; none when it may not be asked.
std::optional<std::vector<std::string>> update_protocol_arguments(std::string_view url);

// The key text lists are checked with: the build's, or "QW_UPDATE_PUBLIC_KEY" (trimmed, not
// empty) in a test run.
std::string update_key_text();

// The base that last served a list that verified; none until one did.
std::optional<std::string> last_good_server();

struct CurlLimits {
    std::uint64_t connect_seconds = 20;
    std::uint64_t max_seconds = 30;
};

// The `curl` command for an address of the updater: its limits, then `more`, then the address;
// none when the address may not be asked.
std::optional<ChildCommand> update_curl_command(std::string_view url, const CurlLimits& limits,
                                                std::vector<std::string> more = {});

// The reply's bytes, held whole in memory: at most `curl_fetch_limit_bytes`, past which the
// fetch fails as any other.
inline constexpr std::size_t curl_fetch_limit_bytes = std::size_t{1} << 20;
std::expected<std::string, std::string> curl_fetch(std::string_view url, std::uint64_t seconds);
std::expected<std::string, std::string> curl_fetch_within(std::string_view url,
                                                          const CurlLimits& limits);

// An Ed25519 public key of the makers.
using UpdateKey = std::array<unsigned char, 32>;

// The key text as a key: "bad key" when it isn't 32 bytes of standard Base64, "signature error:"
// and why when those bytes are no key a signature can be checked with.
std::expected<UpdateKey, std::string> decode_update_key(std::string_view key_text);

// The strict check: a signature of exactly 64 bytes over exactly these bytes, with a canonical
// S, an R of more than small order, and R as the key and S recompute it.
bool signature_holds(std::string_view message, std::string_view signature, const UpdateKey& key);

// The byte offset of the first byte that begins no well-formed UTF-8 sequence; none for text.
std::optional<std::size_t> first_bad_utf8_byte(std::string_view bytes);

// Checks the signature over the list's exact bytes, then reads the list.
std::expected<UpdateList, std::string> parse_signed_list(std::string_view list,
                                                         std::string_view signature,
                                                         std::string_view key_text);

// Where the highest list version seen on each channel ("stable", "beta") is kept across runs,
// so that an older list served again is refused: lists carry no dates. The program hands in its
// data folder's; without a store no list is refused as old.
struct ListVersionStore {
    std::function<std::optional<std::string>(std::string_view channel)> read;
    std::function<void(std::string_view channel, std::string_view version)> write;
};
void keep_list_versions_with(ListVersionStore store);

// The channel's list from the first base that serves one that verifies and is no older than
// the newest seen. `refused`, when given, is set when the error returned is that of a list that
// came and failed its check.
std::expected<UpdateList, std::string> fetch_update_list(bool beta, std::uint64_t seconds);
std::expected<UpdateList, std::string> fetch_update_list_from(const std::vector<std::string>& bases,
                                                              bool beta, const CurlLimits& limits,
                                                              bool* refused = nullptr);

// The address of a package a list names: a full address as it is, else the remembered base (or
// the first of `bases`) and the path.
std::string package_url(std::string_view path);
std::string package_url_over(std::string_view path, const std::optional<std::string>& remembered,
                             const std::vector<std::string>& bases);

}  // namespace qw
