/*
 * Decodes, encodes, measures, trims, splits and case-maps UTF-8 text held in plain byte strings.
 * The walks over characters rest on one strict decoder, whose lenient wrapper turns a bad byte
 * into the replacement character with a length of one, so loops over malformed input still move
 * forward and end. Display widths are summed over grapheme clusters found by utf8proc, while
 * character properties and non-ASCII case mapping come from ICU. Functions that return a
 * string_view hand back slices of the caller's text, which must outlive them. The state kept
 * between calls is one ICU case map per thread.
 */
#include "qw/unicode.hpp"

#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <utf8proc.h>

#include <memory>

#include "qw/fault.hpp"

namespace qw {

namespace {

// Continuation bytes have the form 10xxxxxx, 0x80 to 0xBF, so the top two bits tell them from
// ASCII and lead bytes.
bool is_continuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

}  // namespace

// Decodes the first character and ignores what follows it; empty, truncated or ill-formed input
// gives nullopt. For E2 82 AC, cp goes from 0x2 to 0x82 to 0x20AC, with a length of 3.
std::optional<Utf8Char> decode_utf8_strict(std::string_view text) {
    if (text.empty()) return std::nullopt;
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b0 = at(0);
    if (b0 < 0x80) return Utf8Char{b0, 1};
    std::size_t len = 0;
    char32_t cp = 0;
    // The second byte's range excludes overlongs, surrogates and values above U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    // C0 and C1 could only begin overlong forms of ASCII, so two-byte leads start at C2.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
        // E0 followed by 80 to 9F would encode a value below 0x800, and ED followed by A0 would
        // give 0xD800, the first surrogate.
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
        // F0 followed by 80 to 8F would stay below 0x10000, and F4 followed by 90 would give
        // 0x110000.
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return std::nullopt;
    }
    // This must come before any later byte is read, because at() does no bounds check.
    if (text.size() < len) return std::nullopt;
    const unsigned char b1 = at(1);
    // lo and hi stay within 80 to BF, so this test also proves that the second byte is a
    // continuation byte.
    if (b1 < lo || b1 > hi) return std::nullopt;
    cp = (cp << 6) | (b1 & 0x3F);
    for (std::size_t i = 2; i < len; ++i) {
        if (!is_continuation(at(i))) return std::nullopt;
        cp = (cp << 6) | (at(i) & 0x3F);
    }
    return Utf8Char{cp, len};
}

// The offset must not exceed text.size(), or substr throws. At the very end it still answers a
// one-byte replacement character, so callers that loop have to test for the end themselves.
Utf8Char decode_utf8_at(std::string_view text, std::size_t offset_bytes) {
    if (auto c = decode_utf8_strict(text.substr(offset_bytes))) return *c;
    return Utf8Char{replacement_character, 1};
}

// Surrogates and values above 0x10FFFF are swapped first, so a bad code point can't put ill-formed
// bytes into the output. 0xE9 takes the two-byte branch: C0 | 3 is C3 and 80 | 29 is A9.
void append_utf8(std::string& out, char32_t cp) {
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = replacement_character;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Both ends are boundaries, even in empty text, and an offset past the end is not. Inside the text
// the byte's form alone decides; nothing is decoded.
bool is_char_boundary(std::string_view text, std::size_t offset_bytes) {
    if (offset_bytes == 0 || offset_bytes == text.size()) return true;
    if (offset_bytes > text.size()) return false;
    return !is_continuation(static_cast<unsigned char>(text[offset_bytes]));
}

// Moves at least one byte unless it is already at the end. In "aéb", offset 1 steps over the
// continuation byte at 2 and gives 3.
std::size_t next_char_boundary(std::string_view text, std::size_t offset_bytes) {
    if (offset_bytes >= text.size()) return text.size();
    std::size_t i = offset_bytes + 1;
    while (i < text.size() && !is_char_boundary(text, i)) ++i;
    return i;
}

// An offset past the end is clamped to text.size(), not to the start of the last character, and 0
// stays 0.
std::size_t prev_char_boundary(std::string_view text, std::size_t offset_bytes) {
    if (offset_bytes > text.size()) return text.size();
    if (offset_bytes == 0) return 0;
    std::size_t i = offset_bytes - 1;
    while (i > 0 && !is_char_boundary(text, i)) --i;
    return i;
}

// A byte that can't be decoded counts as one character, so E2 82 without its third byte counts as
// 2.
std::size_t char_count(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); i += decode_utf8_at(text, i).bytes) ++n;
    return n;
}

namespace {

bool is_pictographic(char32_t cp) {
    const auto bound = utf8proc_get_property(static_cast<utf8proc_int32_t>(cp))->boundclass;
    return bound == UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC ||
           bound == UTF8PROC_BOUNDCLASS_E_BASE || bound == UTF8PROC_BOUNDCLASS_E_BASE_GAZ ||
           bound == UTF8PROC_BOUNDCLASS_E_ZWG;
}

// The width of one cluster, given its code points.
std::size_t cluster_width(const std::u32string& cluster) {
    // front() needs a non-empty cluster; for_each_cluster measures a cluster only after a code
    // point has been pushed into it.
    const char32_t base = cluster.front();
    bool emoji = false;
    for (std::size_t i = 1; i < cluster.size(); ++i) {
        const char32_t c = cluster[i];
        // U+FE0F asks for emoji presentation and U+1F3FB to U+1F3FF are skin tones. The joiner
        // U+200D counts only after a pictographic base, because some scripts use it between
        // ordinary letters.
        if (c == 0xFE0F || (c >= 0x1F3FB && c <= 0x1F3FF) || (c == 0x200D && is_pictographic(base)))
            emoji = true;
    }
    if (emoji) return 2;
    std::size_t width = 0;
    for (const char32_t c : cluster) {
        const int w = utf8proc_charwidth(static_cast<utf8proc_int32_t>(c));
        // Zero-width marks add nothing, so e followed by U+0301 measures 1 + 0 = 1.
        if (w > 0) width += static_cast<std::size_t>(w);
    }
    return width;
}

// Calls `each(cluster_end_bytes, width)` for every cluster in order until it answers false.
template <class Each>
void for_each_cluster(std::string_view text, Each each) {
    std::u32string cluster;
    // utf8proc keeps context here for rules that look further back than one pair, such as flags
    // made of two regional indicators. It has to see the adjacent pairs in order, so it lives for
    // the whole walk and starts at 0 for each text.
    utf8proc_int32_t state = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const Utf8Char c = decode_utf8_at(text, i);
        if (!cluster.empty() &&
            utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(cluster.back()),
                                             static_cast<utf8proc_int32_t>(c.code_point), &state)) {
            // i still points at the character that begins the next cluster, which is the byte just
            // past the finished one.
            if (!each(i, cluster_width(cluster))) return;
            cluster.clear();
        }
        cluster.push_back(c.code_point);
        i += c.bytes;
    }
    // No break follows the last cluster, so it is reported here; the answer no longer matters.
    if (!cluster.empty()) each(i, cluster_width(cluster));
}

}  // namespace

std::size_t display_width(std::string_view text) {
    std::size_t width = 0;
    for_each_cluster(text, [&](std::size_t, std::size_t w) {
        width += w;
        return true;
    });
    return width;
}

// Gives the byte length of the longest run of whole clusters that fits. For "a日b" and 2 columns
// the answer is 1, since 1 + 2 exceeds 2 and a wide character is not halved.
std::size_t display_width_prefix(std::string_view text, std::size_t columns) {
    std::size_t width = 0;
    std::size_t bytes = 0;
    for_each_cluster(text, [&](std::size_t end, std::size_t w) {
        if (width + w > columns) return false;
        width += w;
        bytes = end;
        return true;
    });
    return bytes;
}

bool is_white_space(char32_t cp) {
    return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_WHITE_SPACE);
}

bool is_alphabetic(char32_t cp) {
    return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_ALPHABETIC);
}

bool is_non_starter(char32_t cp) {
    return u_getCombiningClass(static_cast<UChar32>(cp)) != 0;
}

// Letter numbers and other numbers count beside decimal digits, so Ⅻ and ½ are numeric.
bool is_numeric(char32_t cp) {
    const auto type = u_charType(static_cast<UChar32>(cp));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_alphanumeric(char32_t cp) {
    if (cp < 0x80) {
        return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9');
    }
    return is_alphabetic(cp) || is_numeric(cp);
}

// The forward pass eats text that is all white space, leaving start equal to end and an empty
// view.
std::string_view trim_white_space(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        const Utf8Char c = decode_utf8_at(text, start);
        if (!is_white_space(c.code_point)) break;
        start += c.bytes;
    }
    std::size_t end = text.size();
    while (end > start) {
        const std::size_t prev = prev_char_boundary(text, end);
        if (!is_white_space(decode_utf8_at(text, prev).code_point)) break;
        end = prev;
    }
    return text.substr(start, end - start);
}

namespace {

// Lets unique_ptr close the map through ICU when its thread ends.
struct CaseMapCloser {
    void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

UCaseMap* case_map() {
    // A case map is not safe to share between threads; each thread keeps its own.
    thread_local std::unique_ptr<UCaseMap, CaseMapCloser> map = [] {
        // This runs once per thread, on the first call. The thread keeps ownership, so callers
        // must not close the pointer.
        UErrorCode status = U_ZERO_ERROR;
        UCaseMap* m = ucasemap_open("", 0, &status);
        if (U_FAILURE(status) || m == nullptr) internal_fault("ICU case map could not be opened");
        return std::unique_ptr<UCaseMap, CaseMapCloser>(m);
    }();
    return map.get();
}

using CaseFn = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

// Pure ASCII is mapped byte by byte without ICU. A single byte of 0x80 or more sends the whole
// text to ICU, where a mapping may change the length.
std::string map_case(std::string_view text, CaseFn fn) {
    bool ascii = true;
    for (unsigned char b : text) {
        if (b >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        std::string out(text);
        // Any function other than ucasemap_utf8ToLower is treated as uppercasing here, so a third
        // kind of mapping would need its own branch.
        const bool lower = fn == ucasemap_utf8ToLower;
        for (char& ch : out) {
            if (lower && ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
            if (!lower && ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        }
        return out;
    }
    // The slack lets most growing mappings fit at the first try: 10 bytes of text get 10 + 5 + 8 =
    // 23.
    std::string out(text.size() + text.size() / 2 + 8, '\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = fn(case_map(), out.data(), static_cast<int32_t>(out.size()), text.data(),
                   static_cast<int32_t>(text.size()), &status);
    // On overflow ICU returns the full length needed, so the second call gets exactly that much.
    // The status has to be reset first, because ICU functions do nothing when handed a failure.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.assign(static_cast<std::size_t>(n), '\0');
        status = U_ZERO_ERROR;
        n = fn(case_map(), out.data(), n, text.data(), static_cast<int32_t>(text.size()), &status);
    }
    // A failed mapping gives back the text unchanged rather than a partly filled buffer.
    if (U_FAILURE(status)) return std::string(text);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

}  // namespace

std::string to_lower(std::string_view text) {
    return map_case(text, ucasemap_utf8ToLower);
}
std::string to_upper(std::string_view text) {
    return map_case(text, ucasemap_utf8ToUpper);
}

bool is_lowercase(char32_t c) {
    return u_isULowercase(static_cast<UChar32>(c));
}
bool is_uppercase(char32_t c) {
    return u_isUUppercase(static_cast<UChar32>(c));
}

namespace {

// The character at byte `i`, moving `i` past it.
char32_t read_char(std::string_view text, std::size_t& i) {
    const Utf8Char c = decode_utf8_at(text, i);
    i += c.bytes;
    return c.code_point;
}

}  // namespace

std::string_view trim_start(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t next = i;
        if (!is_white_space(read_char(text, next))) break;
        i = next;
    }
    return text.substr(i);
}

std::string_view trim_end(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        std::size_t start = end - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        std::size_t at = start;
        // at != end means the decoded character stops short of the end, so the last byte is a
        // stray one. For a space followed by 80, start falls back to the space, at is one past it,
        // and trimming stops.
        if (!is_white_space(read_char(text, at)) || at != end) break;
        end = start;
    }
    return text.substr(0, end);
}

std::vector<std::string_view> split_white_space(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    // npos means that no word is open, so leading, trailing and repeated white space produce no
    // empty words.
    std::size_t word_start = std::string_view::npos;
    while (i < text.size()) {
        const std::size_t at = i;
        const bool space = is_white_space(read_char(text, i));
        if (space) {
            if (word_start != std::string_view::npos)
                words.push_back(text.substr(word_start, at - word_start));
            word_start = std::string_view::npos;
        } else if (word_start == std::string_view::npos) {
            word_start = at;
        }
    }
    if (word_start != std::string_view::npos) words.push_back(text.substr(word_start));
    return words;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        Utf8Char c = decode_utf8_at(bytes, i);
        // A replacement character really present in the input decodes to the same code point; the
        // strict decoder tells it from a bad byte, so it is copied at its full length.
        if (c.code_point == replacement_character && !decode_utf8_strict(bytes.substr(i)))
            append_utf8(out, replacement_character);
        else
            out.append(bytes.substr(i, c.bytes));
        i += c.bytes;
    }
    return out;
}

}  // namespace qw
