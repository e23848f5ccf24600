// Folders as the messages name them.
#include "qw/tools/paths.hpp"

#include <vector>

#include "qw/storage/folders.hpp"
#include "qw/storage/text.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace fs = std::filesystem;

std::string folder_name(const fs::path& folder) {
    // The last element that names something: a trailing separator gives an empty element and
    // "a/b/." ends in "b" as well.
    fs::path last;
    for (const fs::path& element : folder) {
        if (element.empty() || (element == "." && !last.empty())) continue;
        last = element;
    }
    if (last.empty() || last == "." || last == ".." || last == folder.root_path() ||
        last == folder.root_directory())
        return folder_display_name(folder);
    return path_text(last);
}

std::string file_stem_for_title(std::string_view title) {
    std::string_view text = trim_white_space(title);
    while (text.ends_with(".qw")) text.remove_suffix(3);

    std::vector<char32_t> chars;
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Char c = decode_utf8_at(text, at);
        at += c.bytes;
        const char32_t cp = c.code_point;
        const bool forbidden =
            cp < 32 || (cp >= 127 && cp <= 159) ||
            std::u32string_view(U"/\\:*?\"<>|").find(cp) != std::u32string_view::npos;
        chars.push_back(forbidden ? U'-' : cp);
    }
    std::size_t first = 0;
    while (first < chars.size() && chars[first] == U'.') ++first;
    chars.erase(chars.begin(), chars.begin() + static_cast<std::ptrdiff_t>(first));

    constexpr std::size_t most = 80;
    if (chars.size() > most) {
        chars.resize(most);
        // Back to the last space, which goes too; no space at all keeps the 80.
        for (std::size_t i = most; i-- > 0;)
            if (chars[i] == U' ') {
                chars.resize(i);
                break;
            }
    }

    std::string stem;
    for (char32_t cp : chars) append_utf8(stem, cp);
    std::string_view kept = trim_white_space(stem);
    while (!kept.empty() && (kept.front() == '.' || kept.front() == '-' || kept.front() == ' '))
        kept.remove_prefix(1);
    while (!kept.empty() && (kept.back() == '.' || kept.back() == '-' || kept.back() == ' '))
        kept.remove_suffix(1);
    if (kept.empty()) return "Untitled";
    return std::string(kept);
}

}  // namespace qw
