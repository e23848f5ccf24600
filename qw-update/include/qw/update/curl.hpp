#pragma once
// Talking to the program's servers through `curl`: the one rule for which addresses may be
// fetched or posted to, and posting a JSON body.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qw {

// The protocol arguments for an address: HTTPS only for an "https://" one; HTTP or HTTPS for an
// "http://" one, which callers take only from a test variable, the development server setting
// or an endpoint a test hands in. None for any other scheme: it is not fetched or posted to.
std::optional<std::vector<std::string>> curl_protocol_arguments(std::string_view url);

// POSTs `body` as JSON to `url`, allowing `limit_seconds` in all (at most 10 to connect). The
// body goes on standard input, never the command line. The answer's text on success; none
// when `curl` can't start, the address isn't allowed, the request fails, or the answer passes
// the 1 MiB that any fetched answer may take.
std::optional<std::string> curl_post_json(std::string_view url, std::string body,
                                          std::uint64_t limit_seconds);

}  // namespace qw
