#include "qw/hyphen.hpp"

#include <hyphen.h>
#include <unicode/utf8.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "hash_mix.hpp"
#include "qw/fault.hpp"
#include "qw/shared_caches.hpp"
#include "shared_cache.hpp"

extern "C" const unsigned char qw_hyphen_en_gb[];
extern "C" const unsigned char qw_hyphen_en_gb_end[];

namespace qw {

struct HyphenationPatterns {
    HyphenDict* dict = nullptr;
};

namespace {

HyphenationPatterns* load_embedded() {
    const auto size = static_cast<std::size_t>(qw_hyphen_en_gb_end - qw_hyphen_en_gb);
    // fmemopen only reads through the pointer in "r" mode.
    FILE* file = fmemopen(const_cast<unsigned char*>(qw_hyphen_en_gb), size, "r");
    if (file == nullptr) internal_fault("embedded en-gb patterns");
    HyphenDict* dict = hnj_hyphen_load_file(file);
    std::fclose(file);
    if (dict == nullptr || dict->utf8 == 0) internal_fault("embedded en-gb patterns");
    dict->lhmin = static_cast<char>(hyphen_min_chars);
    dict->rhmin = static_cast<char>(hyphen_min_chars);
    // Never freed: threads that are never joined may still hyphenate at exit.
    return new HyphenationPatterns{dict};
}

using HyphenCache = SharedCache<std::size_t>;

// Never destroyed: threads that are never joined may still hyphenate at exit.
HyphenCache& hyphen_cache() {
    static HyphenCache* cache = new HyphenCache(hyphen_cache_limit);
    return *cache;
}

SharedCacheKey cache_key(std::string_view segment) {
    return {hash_mix(std::hash<std::string_view>{}(segment), 0), 0, 0, segment};
}

thread_local bool t_offsets_gone = false;

// Where the view handed out lives until the thread's next call.
struct LastOffsets {
    std::vector<std::size_t> offsets;
    ~LastOffsets() { t_offsets_gone = true; }
};

std::vector<std::size_t>& this_thread_offsets() {
    if (t_offsets_gone) internal_fault("hyphen cache used while its thread ends");
    thread_local LastOffsets last;
    return last.offsets;
}

}  // namespace

const HyphenationPatterns& load_hyphenation_patterns() {
    static const HyphenationPatterns* patterns = load_embedded();
    return *patterns;
}

std::vector<std::size_t> hyphenate_word(std::string_view segment) {
    std::vector<std::size_t> offsets;
    if (segment.empty()) return offsets;
    HyphenDict* dict = load_hyphenation_patterns().dict;

    // libhyphen scans for a terminating NUL as well as honouring the size.
    const std::string word(segment);
    std::vector<char> hyphens(word.size() + 5, '\0');
    char** rep = nullptr;
    int* pos = nullptr;
    int* cut = nullptr;
    const int min = static_cast<int>(hyphen_min_chars);
    hnj_hyphen_hyphenate3(dict, word.c_str(), static_cast<int>(word.size()), hyphens.data(),
                          nullptr, &rep, &pos, &cut, min, min, min, min);

    // With a UTF-8 dictionary the answer is indexed by character: entry i is odd when a hyphen
    // may follow character i. Its own minima count ligature characters as two or three, so the
    // minima are counted here again in characters.
    std::vector<std::size_t> char_ends;  // byte offset after each character
    char_ends.reserve(word.size());
    for (std::size_t i = 0; i < word.size();) {
        UChar32 c;
        U8_NEXT(word.data(), i, word.size(), c);
        (void)c;
        char_ends.push_back(i);
    }
    const std::size_t chars = char_ends.size();
    for (std::size_t i = 0; i + 1 < chars && i < hyphens.size(); ++i) {
        if ((hyphens[i] & 1) == 0) continue;
        if (rep != nullptr && rep[i] != nullptr) continue;  // a spelling change: not offered
        const std::size_t before = i + 1;
        if (before < hyphen_min_chars || chars - before < hyphen_min_chars) continue;
        offsets.push_back(char_ends[i]);
    }

    if (rep != nullptr) {
        for (std::size_t i = 0; i < word.size(); ++i) std::free(rep[i]);
        std::free(rep);
    }
    std::free(pos);
    std::free(cut);
    return offsets;
}

std::span<const std::size_t> hyphenate_cached_view(std::string_view segment) {
    std::vector<std::size_t>& offsets = this_thread_offsets();
    const SharedCacheKey found_by = cache_key(segment);
    HyphenCache& cache = hyphen_cache();
    const auto copy = [&](std::span<const std::size_t> stored) {
        offsets.assign(stored.begin(), stored.end());
    };
    if (!cache.find(found_by, copy)) {
        offsets = hyphenate_word(segment);
        cache.insert(found_by, offsets);
    }
    return offsets;
}

std::vector<std::size_t> hyphenate_cached(std::string_view segment) {
    const std::span<const std::size_t> offsets = hyphenate_cached_view(segment);
    return {offsets.begin(), offsets.end()};
}

std::size_t hyphen_cache_size() {
    return hyphen_cache().size();
}

void clear_shared_hyphen_cache() {
    hyphen_cache().clear();
}

}  // namespace qw
