#include "unicode.hpp"

#include <unicode/ucasemap.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <memory>

#include "qw/fault.hpp"

namespace qw::uni {

bool is_valid_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Plain ASCII is by far the most common case; pass it without decoding.
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const auto c = decode_utf8_strict(bytes.substr(i, 4));
        if (!c) return false;
        i += c->bytes;
    }
    return true;
}

namespace {

struct CaseMapCloser {
    void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

UCaseMap* case_map() {
    // A case map is not safe to share between threads; each thread keeps its own.
    thread_local std::unique_ptr<UCaseMap, CaseMapCloser> map = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCaseMap* m = ucasemap_open("", 0, &status);
        if (U_FAILURE(status) || m == nullptr) internal_fault("ICU case map could not be opened");
        return std::unique_ptr<UCaseMap, CaseMapCloser>(m);
    }();
    return map.get();
}

using CaseFn = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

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
        const bool lower = fn == ucasemap_utf8ToLower;
        for (char& ch : out) {
            if (lower && ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
            if (!lower && ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        }
        return out;
    }
    std::string out(text.size() + text.size() / 2 + 8, '\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = fn(case_map(), out.data(), static_cast<int32_t>(out.size()), text.data(),
                   static_cast<int32_t>(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.assign(static_cast<std::size_t>(n), '\0');
        status = U_ZERO_ERROR;
        n = fn(case_map(), out.data(), n, text.data(), static_cast<int32_t>(text.size()), &status);
    }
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

std::string_view trim_start(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t next = i;
        if (!is_white_space(next_char(text, next))) break;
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
        if (!is_white_space(next_char(text, at)) || at != end) break;
        end = start;
    }
    return text.substr(0, end);
}

std::vector<std::string_view> split_white_space(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    std::size_t word_start = std::string_view::npos;
    while (i < text.size()) {
        const std::size_t at = i;
        const bool space = is_white_space(next_char(text, i));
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

}  // namespace qw::uni
