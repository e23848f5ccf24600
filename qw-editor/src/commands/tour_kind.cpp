// The kinds of guided tour and the saving of the tour's settings lists.
#include "qw/commands/tour_kind.hpp"

#include "qw/storage/settings.hpp"

namespace qw {

// Tours for a new version and for a lesson have no name, so callers must handle an empty result.
std::optional<std::string_view> tour_kind_name(TourKind kind) {
    switch (kind) {
        case TourKind::Novel:
            return "novel";
        case TourKind::Script:
            return "script";
        case TourKind::Journal:
            return "journal";
        case TourKind::Poems:
            return "poems";
        case TourKind::Letter:
            return "letter";
        case TourKind::NewInVersion:
        case TourKind::Lesson:
            break;
    }
    return std::nullopt;
}

// Returns success without writing when `saves_settings` is false, so the caller can't take success
// as proof of a save.
std::expected<void, std::string> save_list_setting(bool saves_settings, std::string_view key,
                                                   const std::vector<std::string>& list) {
    if (!saves_settings) return {};
    std::string joined;
    for (const std::string& item : list) {
        if (!joined.empty()) joined += ',';
        joined += item;
    }
    // The items a and b are stored as "a,b", and an empty list overwrites the key with an empty
    // value.
    return set_setting(key, joined);
}

}  // namespace qw
