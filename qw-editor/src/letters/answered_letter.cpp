// The letter being answered, shown beside the writing.
#include "qw/letters/answered_letter.hpp"

#include <sys/stat.h>

#include <unordered_set>

#include "qw/app.hpp"
#include "qw/hash.hpp"
#include "qw/storage/folders.hpp"
#include "qw/text_format.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

// The first word, lower-cased with full case mapping; empty without a word.
std::string folded_first_word(std::string_view text) {
    const std::vector<std::string_view> words = split_white_space(text);
    return words.empty() ? std::string() : to_lower(words.front());
}

}  // namespace

// Picks the letter to show from those already seen: names are tried in order, and the first one
// whose first word equals a sender's first word decides. If no name matches, the seen letter
// latest in received is returned; if none was seen, nothing is.
std::optional<ReceivedLetter> answered_letter_by_name(std::span<const ReceivedLetter> received,
                                                      std::string_view seen_letters,
                                                      std::span<const std::string> names) {
    std::unordered_set<std::string_view> seen;
    for (std::string_view line : split_lines(seen_letters))
        seen.insert(line.substr(0, line.find('\t')));
    std::vector<const ReceivedLetter*> candidates;
    // Walking backwards puts the last received first, so it wins among letters from the same
    // sender.
    for (auto it = received.rbegin(); it != received.rend(); ++it)
        if (seen.contains("post:" + it->id)) candidates.push_back(&*it);
    if (candidates.empty()) return std::nullopt;
    for (const std::string& name : names) {
        const std::string wanted = folded_first_word(name);
        if (wanted.empty()) continue;
        // An earlier name outranks a later letter: with letters from Bo, Ann, Bo and the names
        // Ann, Bo, Ann's is chosen.
        for (const ReceivedLetter* letter : candidates)
            if (folded_first_word(letter->from) == wanted) return *letter;
    }
    return *candidates.front();
}

// Condenses the presence, size and modification time of four files into one number, so a caller
// can notice a change by comparing stamps. Contents are not read, so a rewrite that keeps both
// size and time gives the same stamp.
std::uint64_t letters_state_stamp() {
    const std::optional<std::filesystem::path> data = data_dir();
    SipHasher13 hasher;
    for (const char* name :
         {"letters-posted", "letters-opened", "letters-read", "letters-opened-elsewhere"}) {
        struct stat st {};
        if (!data || ::stat((*data / name).c_str(), &st) != 0) {
            // The 0 or 1 written first tells a missing file from an empty one. Without a data
            // folder all four count as missing.
            hasher.write_u64_le(0);
            continue;
        }
        hasher.write_u64_le(1);
        hasher.write_u64_le(static_cast<std::uint64_t>(st.st_size));
        // A time before 1970 has no reading in seconds since then.
        if (st.st_mtim.tv_sec < 0) {
            hasher.write_u64_le(0);
            continue;
        }
        hasher.write_u64_le(1);
        hasher.write_u64_le(static_cast<std::uint64_t>(st.st_mtim.tv_sec));
        const auto nanos = static_cast<std::uint32_t>(st.st_mtim.tv_nsec);
        // The bytes are laid out lowest first by shifting, so the stamp doesn't depend on the
        // machine's byte order: 0x01020304 is hashed as 04 03 02 01.
        const char bytes[4] = {
            static_cast<char>(nanos & 0xFF), static_cast<char>(nanos >> 8 & 0xFF),
            static_cast<char>(nanos >> 16 & 0xFF), static_cast<char>(nanos >> 24 & 0xFF)};
        hasher.write(std::string_view(bytes, 4));
    }
    return hasher.finish();
}

}  // namespace qw
