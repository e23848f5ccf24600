/*
 * Sends a JSON body with a `curl` child process and returns the reply as text, or nothing on any
 * failure. The URL's scheme decides which protocols `curl` may use, and a URL of another scheme is
 * refused before a process starts.
 */
#include "qw/update/curl.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "qw/process.hpp"
#include "qw/unicode.hpp"
#include "qw/update/update_list.hpp"

namespace qw {

std::optional<std::vector<std::string>> curl_protocol_arguments(std::string_view url) {
    if (url.starts_with("https://"))
        return std::vector<std::string>{"--proto", "=https", "--proto-redir", "=https"};
    if (url.starts_with("http://"))
        return std::vector<std::string>{"--proto", "=http,https", "--proto-redir", "=http,https"};
    return std::nullopt;
}

std::optional<std::string> curl_post_json(std::string_view url, std::string body,
                                          std::uint64_t limit_seconds) {
    std::optional<std::vector<std::string>> protocols = curl_protocol_arguments(url);
    if (!protocols) return std::nullopt;
    ChildCommand command;
    // `-f` turns an HTTP error status into a failed exit, so an error page isn't taken for the
    // answer. `@-` reads the body from standard input, which keeps it off the command line. A
    // limit of 30 seconds leaves 10 for connecting, and a limit of 4 leaves 4.
    command.argv = {"curl",
                    "-sf",
                    "--connect-timeout",
                    fmt::format("{}", std::min<std::uint64_t>(limit_seconds, 10)),
                    "-m",
                    fmt::format("{}", limit_seconds),
                    "-X",
                    "POST",
                    "-H",
                    "Content-Type: application/json",
                    "--data-binary",
                    "@-"};
    command.argv.insert(command.argv.end(), protocols->begin(), protocols->end());
    command.argv.emplace_back(url);
    command.in = ChildInput::of_bytes(std::move(body));
    command.out = ChildStream{ChildOutput::Capture};
    command.err = ChildStream{ChildOutput::Discard};
    // `curl` keeps its own limit; this one only ends a `curl` that hangs past it.
    command.timeout = std::chrono::seconds(limit_seconds + 5);
    // An answer is held whole in memory, so a longer one is refused like a failed request.
    command.capture_limit = curl_fetch_limit_bytes;
    std::expected<ChildResult, std::string> ran = run_child(command);
    if (!ran || !ran->ok()) return std::nullopt;
    return utf8_lossy(ran->out);
}

}  // namespace qw
