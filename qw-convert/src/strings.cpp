/*
 * Cuts and rebuilds text by exact byte sequences, with a cursor that jumps past each hit, so
 * matches never overlap and inserted text is not searched again. The views from split point into
 * the caller's text, which must outlive them.
 */
#include "strings.hpp"

namespace qw::str {

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (true) {
        const std::size_t hit = text.find(from, at);
        if (hit == std::string_view::npos) break;
        out.append(text.substr(at, hit - at));
        out.append(to);
        at = hit + from.size();
    }
    out.append(text.substr(at));
    return out;
}

std::vector<std::string_view> split(std::string_view text, std::string_view sep) {
    std::vector<std::string_view> pieces;
    std::size_t at = 0;
    while (true) {
        const std::size_t hit = text.find(sep, at);
        if (hit == std::string_view::npos) break;
        pieces.push_back(text.substr(at, hit - at));
        at = hit + sep.size();
    }
    // The rest goes in even when empty, so "a," split at "," gives "a" and "".
    pieces.push_back(text.substr(at));
    return pieces;
}

}  // namespace qw::str
