#pragma once
// The matcher's working forms, shared by finding and replacing: a needle lower-cased once, and
// a text lower-cased once per search with a map back to its bytes.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qw/tools/find.hpp"

namespace qw::find_detail {

struct Needle {
    std::u32string lower;  // every character's full lower-case mapping, in turn
    bool ascii = false;    // `lower` holds ASCII only
    bool first_alnum = false;
    bool last_alnum = false;

    static Needle of(std::string_view text);
};

// A text lower-cased character by character. An ASCII text keeps no tables: each byte is its own
// character and lower-cases to one.
struct FoldedText {
    std::string_view text;
    bool ascii = true;
    std::u32string lower;
    std::vector<std::size_t> owner;        // per lowered character: the text character it came from
    std::vector<std::size_t> starts;       // per text character: its first byte; then the size
    std::vector<std::size_t> first_lower;  // per text character: its first lowered character;
                                           // then the number of lowered characters

    // Refills the tables for `from`, which must outlive their use.
    void fold(std::string_view from);
};

// The first match starting at or after `from_bytes`.
std::optional<ByteRange> find_folded(const FoldedText& folded, const Needle& needle,
                                     bool words_only, std::size_t from_bytes);

}  // namespace qw::find_detail
