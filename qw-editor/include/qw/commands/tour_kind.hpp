#pragma once
// The kinds of guided tour, named as the settings lists keep them, and how those lists are saved.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qw {

enum class TourKind : std::uint8_t {
    Novel = 0,
    Script = 1,
    Journal = 2,
    Poems = 3,
    Letter = 4,
    NewInVersion = 5,
    Lesson = 6,
};

// "novel", "script", "journal", "poems", "letter"; none for the tours that no kind of piece has.
std::optional<std::string_view> tour_kind_name(TourKind kind);

// Writes the list joined with "," under the key when the App saves settings; callers ignore the
// result, as they do every failed settings write.
std::expected<void, std::string> save_list_setting(bool saves_settings, std::string_view key,
                                                   const std::vector<std::string>& list);

}  // namespace qw
