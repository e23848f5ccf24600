// The fetch from the letters server and the two files it fills.
#include "qw/letters/exchange.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <unordered_set>

#include "qw/analytics/background_services.hpp"
#include "qw/analytics/usage.hpp"
#include "qw/letters/base64.hpp"
#include "qw/letters/correspondents.hpp"
#include "qw/letters/json_reader.hpp"
#include "qw/letters/signatures.hpp"
#include "qw/ornament.hpp"
#include "qw/png_header.hpp"
#include "qw/storage/files.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/settings.hpp"
#include "qw/storage/text.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

namespace fs = std::filesystem;

// The most lines of an "opened-for" reply looked at.
constexpr std::size_t kOpenedLinesLooked = 10'000;

// Part seconds are cut off, so 2.9 seconds count as 2. A clock that steps back gives 0, since a
// negative count would turn into a huge unsigned one.
std::uint64_t whole_seconds_since(const LettersClock& now,
                                  std::chrono::steady_clock::time_point start) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now() - start).count();
    return elapsed < 0 ? 0 : static_cast<std::uint64_t>(elapsed);
}

// The error is dropped here; a folder that could not be made shows up when the write into it
// fails.
void make_folder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
}

// A line that does not parse is passed over, so one damaged line does not cost the letters around
// it.
std::vector<ReceivedLetter> letters_of(std::string_view text) {
    std::vector<ReceivedLetter> letters;
    for (std::string_view line : split_lines(text))
        if (std::optional<ReceivedLetter> letter = parse_letter_json(line))
            letters.push_back(std::move(*letter));
    return letters;
}

std::optional<fs::path> letters_posted_path() {
    const std::optional<fs::path> data = data_dir();
    if (!data) return std::nullopt;
    return *data / "letters-posted";
}

// A picture the painters will draw: a PNG whose header passes the size rule.
bool usable_picture(const std::string& bytes) {
    return png_header_allowed(
        std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
}

// A failed read counts as different, which makes the caller write the file.
bool file_holds(const fs::path& path, std::string_view bytes) {
    const std::expected<std::string, int> old = read_file_bytes(path, bytes.size());
    return old && *old == bytes;
}

// The first answer among the URLs, each asked within what is left of `budget` whole seconds
// counted from `start`; URLs met once it is spent are not asked.
std::optional<std::string> first_reply_within(const std::vector<std::string>& urls,
                                              std::chrono::steady_clock::time_point start,
                                              std::uint64_t budget, std::size_t cap,
                                              const LettersExchange& exchange) {
    for (const std::string& url : urls) {
        const std::uint64_t spent = whole_seconds_since(exchange.now, start);
        // This also keeps the unsigned subtraction below from wrapping. With a budget of 10 and 4
        // seconds spent, the next URL gets 6.
        if (spent >= budget) continue;
        if (std::optional<std::string> reply = exchange.request(url, budget - spent, cap))
            return reply;
    }
    return std::nullopt;
}

}  // namespace

// Adds the text at the end of the file and starts it on a line of its own. False can still mean
// that part of the text was written; the next call then puts a newline after the broken piece, so
// new lines do not run into it.
bool append_lines(const fs::path& path, std::string text) {
    // Opened for reading too, because the last byte is looked at before anything is added.
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    char last = '\n';
    // An empty file, a failed seek or a failed read all count as ending in a newline, so nothing
    // is put in front of the text.
    if (size > 0 && ::pread(fd, &last, 1, size - 1) != 1) last = '\n';
    if (last != '\n') text.insert(text.begin(), '\n');
    bool ok = write_all(fd, text);
    // Success is reported only once the data has been synced; the close below runs whatever
    // happened before it.
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    return ok;
}

// One to 60 ASCII letters, digits or hyphens. With no white space allowed, an id fits on one line
// of the opened-elsewhere file and survives the trimming there.
bool is_letter_id(std::string_view id) {
    if (id.empty() || id.size() > 60) return false;
    for (const char c : id) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (!ok) return false;
    }
    return true;
}

// The id and the text are required, and the id must pass is_letter_id. A missing or non-string
// sender becomes an empty string instead of losing the letter.
std::optional<ReceivedLetter> parse_letter_json(std::string_view line) {
    const std::optional<std::vector<JsonMember>> members = read_json_object(line);
    if (!members) return std::nullopt;
    const std::string* id = first_json_string(*members, "id");
    if (!id || !is_letter_id(*id)) return std::nullopt;
    const std::string* text = first_json_string(*members, "text");
    if (!text) return std::nullopt;
    const std::string* from = first_json_string(*members, "from");
    return ReceivedLetter{*id, from ? *from : std::string(), *text};
}

// Writes the form parse_letter_json reads back, one letter to a line.
std::string letter_json_line(const ReceivedLetter& letter) {
    return "{\"id\":" + json_quote(letter.id) + ",\"from\":" + json_quote(letter.from) +
           ",\"text\":" + json_quote(letter.text) + "}\n";
}

std::vector<ReceivedLetter> read_received_letters() {
    const std::optional<fs::path> path = letters_posted_path();
    if (!path) return {};
    const std::expected<std::string, int> text = read_utf8_file(*path);
    if (!text) return {};
    return letters_of(*text);
}

std::optional<fs::path> opened_elsewhere_path() {
    const std::optional<fs::path> data = data_dir();
    if (!data) return std::nullopt;
    return *data / "letters-opened-elsewhere";
}

std::string read_opened_elsewhere() {
    const std::optional<fs::path> path = opened_elsewhere_path();
    if (!path) return {};
    std::expected<std::string, int> text = read_utf8_file(*path);
    return text ? std::move(*text) : std::string();
}

// Adds the ids from the reply that the file does not hold yet and returns how many were added.
// Zero means nothing new or a failed append.
std::size_t store_opened_elsewhere(const fs::path& path, std::string_view reply) {
    const std::expected<std::string, int> current = read_utf8_file(path);
    const std::string_view held = current ? std::string_view(*current) : std::string_view();
    // The set holds views into `current` and `text`, so neither may change while it is in use.
    std::unordered_set<std::string_view> known;
    for (std::string_view line : split_lines(held)) known.insert(line);

    const std::string text = utf8_lossy(reply);
    std::string added;
    std::size_t count = 0;
    std::string_view rest = text;
    // Blank and unusable lines count towards the limit too.
    for (std::size_t looked = 0; looked < kOpenedLinesLooked; ++looked) {
        const std::size_t end = rest.find('\n');
        const std::string_view id = trim_white_space(rest.substr(0, end));
        // The id is checked before it enters the set, and the insertion also catches an id
        // repeated within the reply itself.
        if (is_letter_id(id) && known.insert(id).second) {
            added.append(id);
            added += '\n';
            ++count;
        }
        // The last line may lack its newline; substr has then already taken all that was left.
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    if (count == 0) return 0;
    make_folder(path.parent_path());
    return append_lines(path, std::move(added)) ? count : 0;
}

// Each URL gets the full timeout, so several silent servers take several times as long. Every
// failure is quiet, because the letters are fetched whether or not the pictures came.
void fetch_signatures(const std::vector<std::string>& urls, std::uint64_t timeout_seconds,
                      const LettersRequest& request) {
    std::optional<std::string> reply;
    for (const std::string& url : urls)
        if ((reply = request(url, timeout_seconds, kSignaturesReplyCap))) break;
    // The first reply ends the search even if it turns out not to be JSON; the URLs after it are
    // not asked.
    if (!reply) return;
    const std::optional<std::vector<JsonMember>> members = read_json_object(utf8_lossy(*reply));
    // Frees the raw reply, which the parsed members no longer need, before the pictures are
    // decoded.
    reply.reset();
    if (!members) return;
    const std::optional<fs::path> dir = signatures_dir();
    if (!dir) return;
    make_folder(*dir);

    std::string sizes;
    for (const Correspondent& who : CORRESPONDENTS) {
        const std::string* encoded = first_json_string(*members, who.id);
        const std::string* height = first_json_string(*members, std::string(who.id) + "-lines");
        // A picture is of use only together with its line count, so a correspondent lacking either
        // is skipped.
        if (!encoded || !height) continue;
        const std::optional<std::string> picture = decode_lenient_base64(*encoded);
        // Only what the typesetter and the painters will take is kept; anything else leaves the
        // old picture in place.
        if (!picture || !usable_picture(*picture) || !signature_lines(*height)) continue;
        const fs::path file = *dir / (std::string(who.id) + ".png");
        // An unchanged picture is not written again.
        if (!file_holds(file, *picture)) (void)write_atomically(file, *picture);
        sizes += std::string(who.id) + "\t" + std::string(trim_white_space(*height)) + "\n";
    }
    // When nothing was accepted, the old sizes file stays.
    if (!sizes.empty()) (void)write_atomically(*dir / "sizes", sizes);
}

// Returns whether the exchange went through and how many letters were added. The flag is false
// only when letter URLs exist and none of them gave a reply; a local problem with the files still
// gives true, with a count of 0.
std::pair<bool, std::size_t> sync_letters(const LettersExchange& exchange,
                                          std::uint64_t timeout_seconds) {
    const std::uint64_t T = timeout_seconds;
    const std::vector<std::string> letter_list =
        letter_urls(exchange.bases, "letters-for", exchange.own_id, exchange.copy_id);
    if (letter_list.empty()) return {true, 0};
    // Taken before the signatures are fetched, so the time they use comes off the letters' share.
    // With T at 30 and 12 seconds spent on signatures, the letters have 18 left.
    const auto start = exchange.now();

    fetch_signatures(letter_urls(exchange.bases, "signatures", exchange.own_id, exchange.copy_id),
                     std::min<std::uint64_t>(T, 10), exchange.request);

    std::optional<std::string> reply =
        first_reply_within(letter_list, start, T, kLettersReplyCap, exchange);
    if (!reply) return {false, 0};
    const std::optional<fs::path> posted = letters_posted_path();
    if (!posted) return {true, 0};

    // Ids already in the file are loaded first; the insertion below then refuses both letters
    // stored earlier and repeats within this reply.
    std::unordered_set<std::string> known;
    for (ReceivedLetter& letter : read_received_letters()) known.insert(std::move(letter.id));
    const std::string text = utf8_lossy(*reply);
    reply.reset();
    // New letters are gathered and appended in one call, so `added` is reported only if the whole
    // batch was stored.
    std::string batch;
    std::size_t added = 0;
    for (std::string_view line : split_lines(text)) {
        const std::optional<ReceivedLetter> letter = parse_letter_json(line);
        if (!letter || !known.insert(letter->id).second) continue;
        batch += letter_json_line(*letter);
        ++added;
    }
    if (!batch.empty()) {
        make_folder(posted->parent_path());
        if (!append_lines(*posted, std::move(batch))) return {true, 0};
    }

    if (!exchange.copy_id.empty()) {
        const std::optional<fs::path> opened = opened_elsewhere_path();
        std::vector<std::string> opened_urls;
        for (const std::string& base : exchange.bases)
            opened_urls.push_back(base + "/opened-for/" + exchange.copy_id);
        const std::uint64_t spent = whole_seconds_since(exchange.now, start);
        // At most 10 seconds, and at least 1 even when the time is used up. With T at 20, 3
        // seconds spent gives 10, 15 spent gives 5, and 25 spent gives 1.
        const std::uint64_t budget = spent < T ? std::min<std::uint64_t>(T - spent, 10) : 1;
        if (opened)
            if (std::optional<std::string> list = first_reply_within(
                    opened_urls, exchange.now(), budget, kOpenedReplyCap, exchange))
                store_opened_elsewhere(*opened, *list);
    }
    return {true, added};
}

// A copy that is no correspondent reports success without asking any server. The others run the
// exchange with the real request function and the steady clock.
std::pair<bool, std::size_t> sync_letters(std::uint64_t timeout_seconds) {
    const Settings settings = Settings::load();
    if (!copy_is_correspondent(settings.author)) return {true, 0};
    LettersExchange exchange{letter_servers(), std::string(own_correspondent(settings.author).id),
                             copy_id(), curl_get, [] { return std::chrono::steady_clock::now(); }};
    return sync_letters(exchange, timeout_seconds);
}

}  // namespace qw
