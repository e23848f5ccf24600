// Folder checks, folders and paths as the messages show them, and file names from titles.
#include "qw/tools/paths.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include "qw/app.hpp"
#include "qw/storage/bring_in.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/text.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace fs = std::filesystem;

namespace {

// The longest stem a title gives, in characters.
constexpr std::size_t kStemChars = 80;

// The characters Windows refuses in file names; "/" also separates folders elsewhere. Keeping to
// them on every system lets a piece's file be copied between systems.
bool is_forbidden(char32_t c) {
    switch (c) {
        case U'/':
        case U'\\':
        case U':':
        case U'*':
        case U'?':
        case U'"':
        case U'<':
        case U'>':
        case U'|':
            return true;
        default:
            return false;
    }
}

bool is_control(char32_t c) {
    // The ASCII controls, then DEL (127) and the second control block (128 to 159).
    return c < 32 || (c >= 127 && c <= 159);
}

// Strips any mix of the given characters from both ends, and gives an empty view when nothing else
// is left. The result points into `text`, so it must not outlive it.
std::string_view strip_chars(std::string_view text, std::string_view chars) {
    const std::size_t first = text.find_first_not_of(chars);
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(chars);
    return text.substr(first, last - first + 1);
}

// The byte offset after the first `count` characters.
std::size_t byte_offset_of_char(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t n = 0; n < count && at < text.size(); ++n)
        at += decode_utf8_at(text, at).bytes;
    return at;
}

}  // namespace

bool writing_folder_is_writable(const fs::path& folder) {
    return folder_is_writable(folder);
}

// Gives the sentence to show when the folder can't be used, or nothing when it can. This is more
// than a check: a missing folder is made along the way.
std::optional<std::string> folder_check_message(const fs::path& folder, std::string_view what,
                                                std::string_view closing) {
    const std::string name = folder_name(folder);
    std::error_code ec;
    const fs::file_status st = fs::status(folder, ec);
    // Tested before making the folder, which would fail on a file as well but lead to the less
    // helpful sentence below.
    if (fs::exists(st) && !fs::is_directory(st))
        return fmt::format("“{}” is a file, not a folder, so your {} can't go there. {}", name,
                           what, closing);
    // An existing folder is no error here, so the same call serves both cases.
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec))
        return fmt::format("Quenwick couldn't make a folder “{}” there. {}", name, closing);
    // A read-only folder passes the tests above, so writing is tried separately.
    if (!write_probe_succeeds(folder))
        return fmt::format("Quenwick isn't allowed to write in “{}”. {}", name, closing);
    return std::nullopt;
}

std::string folder_name(const fs::path& folder) {
    // The last element that names something: a trailing separator gives an empty element and
    // "a/b/." ends in "b" as well.
    fs::path last;
    for (const fs::path& element : folder) {
        if (element.empty() || (element == "." && !last.empty())) continue;
        last = element;
    }
    // A root, "." or ".." has no name of its own to show, so another routine words it.
    if (last.empty() || last == "." || last == ".." || last == folder.root_path() ||
        last == folder.root_directory())
        return folder_display_name(folder);
    return path_text(last);
}

std::string tilde_path(const fs::path& path) {
    const std::string text = path_text(path);
    const std::optional<fs::path> home = home_dir();
    if (!home || home->empty()) return text;
    const std::string home_text = path_text(*home);
    // By whole components: "/home/ann" is not the start of "/home/anna", and a home written
    // with a trailing "/" still holds "/home/ann/Writing".
    const PathComponents inner = path_components(text);
    const PathComponents outer = path_components(home_text);
    // The length must be compared first: std::equal reads as many names from `inner` as `outer`
    // has.
    if (inner.absolute != outer.absolute || inner.names.size() < outer.names.size()) return text;
    if (!std::equal(outer.names.begin(), outer.names.end(), inner.names.begin())) return text;
    std::string out = "~";
    // Only the names below home are added, so home itself gives "~" and a file in its Writing
    // folder "~/Writing/a.qw".
    for (std::size_t i = outer.names.size(); i < inner.names.size(); ++i) {
        out += '/';
        out += inner.names[i];
    }
    return out;
}

// Turns typed text into a folder: quotes around a pasted path go first, then "~" is replaced by
// home, and any other relative path is taken from home, not from the program's working directory.
// Without a known home the text is used as typed.
fs::path resolve_typed_folder(std::string_view typed) {
    const std::string_view text = strip_chars(typed, "\"'");
    const std::optional<fs::path> home = home_dir();
    if (home && text.starts_with('~')) {
        std::string_view rest = text.substr(1);
        // Joining home with a path that starts with "/" would throw home away, so "~/Writing" must
        // be joined as "Writing".
        while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\'))
            rest.remove_prefix(1);
        return rest.empty() ? *home : *home / fs::path(rest);
    }
    const fs::path as_typed{std::string(text)};
    if (home && as_typed.is_relative()) return *home / as_typed;
    return as_typed;
}

std::string quote_for_shell(std::string_view text) {
    bool plain = true;
    for (std::size_t i = 0; i < text.size() && plain;) {
        const Utf8Char c = decode_utf8_at(text, i);
        i += c.bytes;
        plain = is_alphanumeric(c.code_point) || c.code_point == U'-' || c.code_point == U'_' ||
                c.code_point == U'.' || c.code_point == U':' || c.code_point == U'/';
        // Bytes that don't decode also force quoting.
        if (c.code_point == replacement_character) plain = false;
    }
    if (plain) return std::string(text);
    std::string out = "'";
    for (const char c : text) {
        // Nothing can be escaped inside a shell's single quotes, so the quote is closed, an
        // escaped one added and a new one opened: it's becomes 'it'\''s'. Going byte by byte is
        // fine, as no multi-byte UTF-8 character contains this byte.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    out += '\'';
    return out;
}

// Each forbidden or control character becomes one "-", so "a:b?" gives "a-b-".
std::string replace_forbidden_characters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8_at(text, i);
        if (is_forbidden(c.code_point) || is_control(c.code_point))
            out += '-';
        else
            out.append(text.substr(i, c.bytes));
        i += c.bytes;
    }
    return out;
}

// Listed in order of appearance, repeats included. Control characters are not listed, though the
// replacement above changes them too.
std::vector<char32_t> forbidden_characters_in(std::string_view text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8_at(text, i);
        if (is_forbidden(c.code_point)) out.push_back(c.code_point);
        i += c.bytes;
    }
    return out;
}

// For example, "..My Book: Part 1.qw" loses its ending, then becomes "..My Book- Part 1" and
// finally "My Book- Part 1". The ending goes first, while its dot is still at the end of the
// title.
std::string file_stem_for_title(std::string_view title) {
    // 1 and 2.
    std::string_view trimmed = trim_white_space(title);
    while (trimmed.ends_with(".qw")) trimmed.remove_suffix(3);
    // 3 and 4.
    std::string stem = replace_forbidden_characters(trimmed);
    // Leading dots would hide the file on Unix. A stem of dots alone finds no other character, and
    // the minimum then erases all of it.
    stem.erase(0, std::min(stem.find_first_not_of('.'), stem.size()));
    // 5. Counted in characters; a long name may pass the file system's byte limit, which the
    // callers' own sentences then report.
    if (char_count(stem) > kStemChars) {
        stem.resize(byte_offset_of_char(stem, kStemChars));
        // Goes back to the last space so the name doesn't stop in the middle of a word; a stem
        // without spaces keeps its 80 characters.
        const std::size_t space = stem.rfind(' ');
        if (space != std::string::npos) stem.resize(space);
    }
    // 6 and 7.
    std::string out(strip_chars(trim_white_space(stem), ".- "));
    if (out.empty()) return "Untitled";
    return out;
}

fs::path App::piece_folder_made() const {
    fs::path folder = folder_of_piece();
    std::error_code ec;
    // A folder that can't be made is left to whoever writes there, which reports it.
    fs::create_directories(folder, ec);
    return folder;
}

// Only builds the path; nothing is made on disk.
fs::path writing_folder_in(const fs::path& folder) {
    return folder / "Writing";
}

}  // namespace qw
