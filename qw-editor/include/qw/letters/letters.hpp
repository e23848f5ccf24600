#pragma once
// The letters the editor keeps and shows, and the two correspondents' signatures.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "qw/document.hpp"

namespace qw {

struct Letter {
    std::string id;
    Document doc;
};

// One row of the Posted letters list.
struct PostedLetter {
    std::filesystem::path path;
};

// The letters view's state.
struct LettersView {
    std::size_t page = 0;
};

// The letter being answered as it is shown beside the writing.
struct AnsweredLetter {
    std::optional<std::string> id;
};

// A correspondent's signature picture in the data folder.
struct SignaturePicture {
    std::filesystem::path path;
    double height_lines = 0.0;
};

// The ids of the letters already shown in this run; the editor leaves them out when it reloads.
struct SeenLetters {
    std::mutex mutex;
    std::unordered_set<std::string> ids;
};
SeenLetters& letters_seen_this_run();

// On a correspondent's copy, moves the posted letters of these folders into their own folder.
void file_posted_letters(const std::vector<std::filesystem::path>& folders);

// Whether this copy of the program is the first correspondent's.
bool copy_is_corran();

// The letters already read, newest first, for the words of the writer's name.
std::vector<Document> read_letters_newest_first(
    const std::optional<std::vector<std::string>>& name);
// Records a letter as opened, once.
void mark_letter_opened(std::string_view id);
// How long the window must be left idle, after the last look, before letters are looked for
// again.
std::chrono::nanoseconds letters_pause();

std::optional<SignaturePicture> signature_for(std::string_view correspondent_id);

// Whether the letter is the sample letter every copy can receive.
bool is_sample_letter(const Document& letter);

// Which correspondent a signature names by first name (case ignored): 0 the first, 1 the
// second; none for anyone else.
std::optional<int> correspondent_of_signature(std::string_view signature);

// The correspondents' ids.
inline constexpr std::string_view kFirstCorrespondentId = "corran";
inline constexpr std::string_view kSecondCorrespondentId = "ilvane";

}  // namespace qw
