#pragma once
// Namespaces and the declaration every part of a written Word package shares.
#include <string_view>

namespace qw::docx {

inline constexpr std::string_view DECLARATION =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
inline constexpr std::string_view NS_W =
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr std::string_view NS_R =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The character style of text the program adds to a paragraph (a continued cue's mark): the
// reader leaves it out, as the program adds it again.
inline constexpr std::string_view ADDED_TEXT_STYLE_ID = "AddedText";
inline constexpr std::string_view ADDED_TEXT_STYLE_NAME = "Added Text";

}  // namespace qw::docx
