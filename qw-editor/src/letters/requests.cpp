// Requests to the letters server.
#include "qw/letters/requests.hpp"

#include <cstdlib>

#include "qw/analytics/background_services.hpp"
#include "qw/letters/correspondents.hpp"
#include "qw/process.hpp"
#include "qw/storage/settings.hpp"
#include "qw/storage/text.hpp"
#include "qw/update/curl.hpp"

namespace qw {

namespace {

// curl keeps its own time; this only ends a curl that has stopped keeping it.
constexpr std::chrono::seconds kCurlBackstop{5};

// The arguments, then the protocols the address allows and the address; none when it allows
// none.
std::optional<std::vector<std::string>> ending_in(std::vector<std::string> argv,
                                                  std::string_view url) {
    std::optional<std::vector<std::string>> protocols = curl_protocol_arguments(url);
    // No allowed protocols means no command at all, so both curl callers give up before starting a
    // child.
    if (!protocols) return std::nullopt;
    argv.insert(argv.end(), protocols->begin(), protocols->end());
    argv.emplace_back(url);
    return argv;
}

}  // namespace

// Copied into a string because a later change to the environment may overwrite what getenv points
// to. An unset variable gives nullopt, which is not the same as one set to nothing.
std::optional<std::string> letters_url_value() {
    const char* value = std::getenv("QW_LETTERS_URL");
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::vector<std::string> letter_servers(std::optional<std::string_view> letters_url) {
    // A value that isn't valid UTF-8 is passed over, and the built-in pair is used. A usable one
    // replaces both built-in servers instead of joining them.
    if (letters_url && is_valid_utf8(*letters_url)) {
        std::string_view base = *letters_url;
        while (!base.empty() && base.back() == '/') base.remove_suffix(1);
        // Trailing slashes are gone by now because letter_urls puts in its own.
        return {std::string(base)};
    }
    return {std::string("https://") + QW_PRODUCT_HOST, QW_LETTERS_BASE};
}

std::vector<std::string> letter_servers() {
    const std::optional<std::string> value = letters_url_value();
    return letter_servers(value ? std::optional<std::string_view>(*value) : std::nullopt);
}

// Goes through all the servers for the reader first, then again for the copy. Bases A and B with
// segment s, reader w and copy c give A/s/w, B/s/w, A/s/c, B/s/c. An empty copy id leaves out the
// second pair. The parts are joined as given, with no escaping.
std::vector<std::string> letter_urls(const std::vector<std::string>& bases,
                                     std::string_view segment, std::string_view who,
                                     std::string_view copy_id) {
    std::vector<std::string> urls;
    auto add_all = [&](std::string_view last) {
        for (const std::string& base : bases)
            urls.push_back(base + "/" + std::string(segment) + "/" + std::string(last));
    };
    add_all(who);
    if (!copy_id.empty()) add_all(copy_id);
    return urls;
}

// Settings are loaded on each call, so a changed author shows in the next set of addresses.
std::vector<std::string> letter_urls(std::string_view segment) {
    const Settings settings = Settings::load();
    return letter_urls(letter_servers(), segment, own_correspondent(settings.author).id, copy_id());
}

std::optional<std::vector<std::string>> curl_get_arguments(std::string_view url,
                                                           std::uint64_t timeout_seconds) {
    // Connecting may take at most 5 seconds of the whole: a timeout of 20 gives 5 to connect and
    // 20 in all, a timeout of 3 gives 3 for both. With -f an HTTP error status makes curl fail, so
    // an error page isn't taken for a reply.
    return ending_in({"curl", "-sf", "--connect-timeout",
                      std::to_string(std::min<std::uint64_t>(timeout_seconds, 5)), "-m",
                      std::to_string(timeout_seconds)},
                     url);
}

std::optional<std::vector<std::string>> curl_post_file_arguments(const std::filesystem::path& file,
                                                                 std::string_view url) {
    // The @ has curl read the body from the file, and --data-binary sends it byte for byte, final
    // newline included, where plain --data would strip newlines.
    return ending_in({"curl", "-sf", "--connect-timeout", "10", "-m", "60", "-X", "POST", "-H",
                      "Content-Type: application/json", "--data-binary", "@" + file.string()},
                     url);
}

// A child that couldn't be run and a curl that failed both give nullopt, while a successful reply
// with no body gives an empty string.
std::optional<std::string> curl_get(std::string_view url, std::uint64_t timeout_seconds,
                                    std::size_t reply_cap) {
    std::optional<std::vector<std::string>> argv = curl_get_arguments(url, timeout_seconds);
    if (!argv) return std::nullopt;
    ChildCommand command;
    command.argv = std::move(*argv);
    command.out = {ChildOutput::Capture};
    command.err = {ChildOutput::Discard};
    // Set past curl's own limit so that curl normally ends first: a timeout of 20 gives the child
    // 25 seconds.
    command.timeout = std::chrono::seconds(timeout_seconds) + kCurlBackstop;
    command.capture_limit = reply_cap;
    std::expected<ChildResult, std::string> result = run_child(command);
    if (!result || !result->ok()) return std::nullopt;
    return std::move(result->out);
}

// True means only that curl succeeded, since the server's answer is discarded. The file is left
// where it is, so clearing it away is up to the caller.
bool curl_post_file(const std::filesystem::path& file, std::string_view url) {
    std::optional<std::vector<std::string>> argv = curl_post_file_arguments(file, url);
    if (!argv) return false;
    ChildCommand command;
    command.argv = std::move(*argv);
    command.out = {ChildOutput::Discard};
    command.err = {ChildOutput::Discard};
    // The 60 has to match the -m value in curl_post_file_arguments; if only that one grew, this
    // limit could cut off a slow upload.
    command.timeout = std::chrono::seconds(60) + kCurlBackstop;
    const std::expected<ChildResult, std::string> result = run_child(command);
    return result && result->ok();
}

}  // namespace qw
