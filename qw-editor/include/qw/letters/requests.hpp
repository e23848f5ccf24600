#pragma once
// Where the letters server is and how every request to it is made: `curl` run on an argument
// vector, never through a shell.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qw {

// The most each reply may hold; past it the reply counts as none, so a runaway server can't
// fill the memory that also holds the writer's unsaved words.
inline constexpr std::size_t kLettersReplyCap = std::size_t{32} << 20;
inline constexpr std::size_t kSignaturesReplyCap = std::size_t{8} << 20;
inline constexpr std::size_t kOpenedReplyCap = std::size_t{1} << 20;

// The bases tried in order: the value of "QW_LETTERS_URL" without its trailing "/"s, alone; the
// two built-in bases when it is unset or not UTF-8.
std::vector<std::string> letter_servers(std::optional<std::string_view> letters_url);
// The same from this process's "QW_LETTERS_URL".
std::vector<std::string> letter_servers();
// The text of "QW_LETTERS_URL"; none when it is unset.
std::optional<std::string> letters_url_value();

// "{base}/{segment}/{who}" for every base, then "{base}/{segment}/{copy id}" for every base when
// the copy id is not empty.
std::vector<std::string> letter_urls(const std::vector<std::string>& bases,
                                     std::string_view segment, std::string_view who,
                                     std::string_view copy_id);
// The same for this copy: its own correspondent's id, its copy id and its bases.
std::vector<std::string> letter_urls(std::string_view segment);

// `curl`'s arguments for fetching `url` within `timeout_seconds`, held to the protocols the
// address allows; none for an address that is not asked at all (not "http://" or "https://").
std::optional<std::vector<std::string>> curl_get_arguments(std::string_view url,
                                                           std::uint64_t timeout_seconds);
// `curl`'s arguments for posting the file's bytes as JSON to `url`, under the same rule.
std::optional<std::vector<std::string>> curl_post_file_arguments(const std::filesystem::path& file,
                                                                 std::string_view url);

// The reply's bytes when `curl` ends well within the time-out and the reply stays within the
// cap; none on any failure (an address not allowed, no `curl`, an HTTP error, a time-out, a
// reply past the cap).
std::optional<std::string> curl_get(std::string_view url, std::uint64_t timeout_seconds,
                                    std::size_t reply_cap);
// Posts the file's bytes; true when `curl` ends well (never for an address not allowed).
bool curl_post_file(const std::filesystem::path& file, std::string_view url);

// A request as the fetch makes it: URL, time-out in whole seconds and reply cap.
using LettersRequest =
    std::function<std::optional<std::string>(std::string_view, std::uint64_t, std::size_t)>;
// The clock the fetch's budgets are counted on.
using LettersClock = std::function<std::chrono::steady_clock::time_point()>;

}  // namespace qw
