#include "qw/hyphen.hpp"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <thread>
#include <vector>

#include "qw/shared_caches.hpp"

namespace qw {
namespace {

using Offsets = std::vector<std::size_t>;

TEST(Hyphenate, PatternPointsAsByteOffsetsWithThreeCharacterMinima) {
    struct Case {
        const char* word;
        Offsets offsets;
    };
    const Case cases[] = {
        // Two-byte "é": the character positions 4, 6 and 7 are bytes 5, 7 and 8.
        {"élaboration", {5, 7, 8}},
        {"operate", {4}},
        {"difficult", {3, 5}},
        {"hyphenation", {6, 7}},
        {"table", {}},
        {"", {}},
        {"ab", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(hyphenate_word(c.word), c.offsets) << c.word;
}

TEST(Hyphenate, MinimaCountLigatureCharactersAsOne) {
    // The dictionary counts "ﬁ" as two characters; here it is one, so "ﬁn" is too short to
    // stand before a hyphen.
    for (std::size_t o : hyphenate_word("ﬁnancial")) {
        EXPECT_GE(o, std::string("ﬁna").size());
        EXPECT_LE(o, std::string("ﬁnancial").size() - 3);
    }
}

TEST(HyphenCache, HitsReturnWhatTheMissStoredAndCountOnce) {
    clear_shared_hyphen_cache();
    EXPECT_EQ(hyphen_cache_size(), 0u);
    EXPECT_EQ(hyphenate_cached("élaboration"), (Offsets{5, 7, 8}));
    EXPECT_EQ(hyphenate_cached("élaboration"), (Offsets{5, 7, 8}));
    EXPECT_EQ(hyphen_cache_size(), 1u);
    // Case-sensitive keys.
    hyphenate_cached("Élaboration");
    EXPECT_EQ(hyphen_cache_size(), 2u);
    // The view stays as it was given until this thread's next call.
    const std::span<const std::size_t> view = hyphenate_cached_view("élaboration");
    std::thread([] { hyphenate_cached_view("hyphenation"); }).join();
    EXPECT_EQ(Offsets(view.begin(), view.end()), (Offsets{5, 7, 8}));
}

// What one thread hyphenated, the others find; each gets what the patterns give.
TEST(HyphenCache, ThreadsShareWhatTheyHyphenate) {
    const std::vector<std::string> words = {"consideration", "acquaintance",  "understanding",
                                            "extraordinary", "establishment", "disagreeable"};
    clear_shared_hyphen_cache();
    std::vector<Offsets> expected;
    for (const std::string& word : words) expected.push_back(hyphenate_word(word));
    std::thread([&] { hyphenate_cached(words[0]); }).join();
    const std::size_t before = hyphen_cache_size();
    EXPECT_EQ(before, 1u);
    std::vector<std::vector<Offsets>> found(6);
    {
        std::vector<std::jthread> threads;
        for (std::size_t t = 0; t < found.size(); ++t)
            threads.emplace_back([&, t] {
                for (std::size_t k = 0; k < words.size(); ++k)
                    found[t].push_back(hyphenate_cached(words[(k + t) % words.size()]));
            });
    }
    for (std::size_t t = 0; t < found.size(); ++t)
        for (std::size_t k = 0; k < words.size(); ++k)
            EXPECT_EQ(found[t][k], expected[(k + t) % words.size()]) << t << " " << k;
    EXPECT_EQ(hyphen_cache_size(), before + words.size() - 1);
}

TEST(HyphenCache, MissOverTheLimitEmptiesIt) {
    std::string word = "aaaaaa";
    // Distinct words until the cache holds one more than the limit.
    for (std::size_t i = 0; hyphen_cache_size() <= hyphen_cache_limit; ++i) {
        std::size_t n = i;
        for (std::size_t k = 0; k < word.size(); ++k, n /= 26) {
            word[k] = static_cast<char>('a' + n % 26);
        }
        hyphenate_cached(word);
    }
    EXPECT_EQ(hyphen_cache_size(), hyphen_cache_limit + 1);
    hyphenate_cached(word);  // a hit changes nothing
    EXPECT_EQ(hyphen_cache_size(), hyphen_cache_limit + 1);
    EXPECT_EQ(hyphenate_cached("élaboration"), (Offsets{5, 7, 8}));
    EXPECT_EQ(hyphen_cache_size(), 1u);
}

}  // namespace
}  // namespace qw
