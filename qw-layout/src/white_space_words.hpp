#pragma once
// Words of a text cut at Unicode white space, for the short texts of page furniture.
#include <string>
#include <string_view>
#include <vector>

#include "qw/unicode.hpp"

namespace qw {

inline std::vector<std::string_view> white_space_words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t word_start = 0;
    bool in_word = false;
    std::size_t at = 0;
    while (at < text.size()) {
        Utf8Char c = decode_utf8_at(text, at);
        const bool space = is_white_space(c.code_point);
        if (space && in_word) words.push_back(text.substr(word_start, at - word_start));
        if (!space && !in_word) word_start = at;
        in_word = !space;
        at += c.bytes;
    }
    if (in_word) words.push_back(text.substr(word_start));
    return words;
}

}  // namespace qw
