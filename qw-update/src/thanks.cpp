/*
 * Fetches texts from the update servers and hands one on only when its detached signature verifies
 * under the update key and its bytes are UTF-8. For a thanks text the id is checked first, then
 * the key is decoded, then the servers are tried in order. Failures come back as an empty
 * optional, without a reason.
 */
#include "qw/update/thanks.hpp"

#include <fmt/format.h>

namespace qw {
namespace {

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

bool is_thanks_id(std::string_view id) {
    // An empty id ends here too, so the loop below meets exactly 32 characters.
    if (id.size() != 32) return false;
    for (char c : id)
        if (!is_hex_digit(c)) return false;
    return true;
}

std::optional<std::string> fetch_thanks(std::string_view copy, std::uint64_t seconds) {
    // Anything else could make the path ask for another file of the server's.
    if (!is_thanks_id(copy)) return std::nullopt;
    const std::string path = fmt::format("updates/thanks/{}.txt", copy);
    const std::expected<UpdateKey, std::string> key = decode_update_key(update_key_text());
    if (!key) return std::nullopt;
    return fetch_signed_text(path, seconds, *key);
}

std::optional<std::string> fetch_signed_text(std::string_view path, std::uint64_t seconds,
                                             const UpdateKey& key) {
    return fetch_signed_text_from(update_servers(), path, seconds, key);
}

std::optional<std::string> fetch_signed_text_from(const std::vector<std::string>& bases,
                                                  std::string_view path, std::uint64_t seconds,
                                                  const UpdateKey& key) {
    // A server that fails at one step is passed over, so a bad signature from the first still lets
    // the second answer.
    for (const std::string& base : bases) {
        const std::string url = fmt::format("{}/{}", base, path);
        std::expected<std::string, std::string> text = curl_fetch(url, seconds);
        if (!text) continue;
        const std::expected<std::string, std::string> signature =
            curl_fetch(fmt::format("{}.sig", url), seconds);
        if (!signature || !signature_holds(*text, *signature, key)) continue;
        if (first_bad_utf8_byte(*text)) continue;
        return std::move(*text);
    }
    return std::nullopt;
}

}  // namespace qw
