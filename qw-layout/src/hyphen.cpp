#include "qw/hyphen.hpp"

#include <hyphen.h>
#include <unicode/utf8.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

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

struct TransparentHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept {
        return std::hash<std::string_view>{}(s);
    }
};

using HyphenCacheMap =
    std::unordered_map<std::string, std::vector<std::size_t>, TransparentHash, std::equal_to<>>;

thread_local bool t_cache_gone = false;

struct HyphenCache {
    HyphenCacheMap map;
    ~HyphenCache() { t_cache_gone = true; }
};

HyphenCacheMap& this_thread_cache() {
    if (t_cache_gone) internal_fault("hyphen cache used while its thread ends");
    thread_local HyphenCache cache;
    return cache.map;
}

using SharedHyphenCache =
    SharedCache<std::string, std::vector<std::size_t>, TransparentHash, std::equal_to<>>;

// Never destroyed: threads that are never joined may still hyphenate at exit.
SharedHyphenCache& shared_hyphen_cache() {
    static SharedHyphenCache* cache = new SharedHyphenCache(hyphen_cache_limit);
    return *cache;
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
    HyphenCacheMap& cache = this_thread_cache();
    if (auto it = cache.find(segment); it != cache.end()) return it->second;
    if (cache.size() > hyphen_cache_limit) cache.clear();
    // Another thread may have hyphenated it: the layout threads share what they find.
    SharedHyphenCache& shared = shared_hyphen_cache();
    std::optional<std::vector<std::size_t>> found = shared.find(segment);
    std::vector<std::size_t> offsets = found ? std::move(*found) : hyphenate_word(segment);
    if (!found) shared.insert(std::string(segment), offsets);
    return cache.emplace(std::string(segment), std::move(offsets)).first->second;
}

std::vector<std::size_t> hyphenate_cached(std::string_view segment) {
    const std::span<const std::size_t> offsets = hyphenate_cached_view(segment);
    return {offsets.begin(), offsets.end()};
}

std::size_t hyphen_cache_size() {
    return this_thread_cache().size();
}

std::size_t shared_hyphen_cache_size() {
    return shared_hyphen_cache().size();
}

void clear_shared_hyphen_cache() {
    shared_hyphen_cache().clear();
}

}  // namespace qw
