/*
 * Checks FNV-1a against known values, and SipHash-1-3 for agreement between its streaming and
 * one-shot forms.
 */
#include "qw/hash.hpp"

#include <gtest/gtest.h>

#include <string>

#include "qw/fnv1a.hpp"

namespace {

std::uint64_t fnv(std::string_view s) {
    qw::Fnv1a h;
    h.bytes(s);
    return h.value();
}

TEST(Fnv1a, KnownValues) {
    EXPECT_EQ(fnv(""), 0xcbf29ce484222325ULL);
    EXPECT_EQ(fnv("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(fnv("foobar"), 0x85944171f73967e8ULL);
}

// Lengths 0 to 40 with every cut cross the 8-byte blocks SipHash works in at each position, so
// bytes left over between writes are tested too.
TEST(SipHash13, StreamingMatchesOneShotAtEveryCut) {
    std::string msg;
    for (int i = 0; i < 40; ++i) msg.push_back(static_cast<char>(i * 7 + 1));
    for (std::size_t len = 0; len <= msg.size(); ++len) {
        std::string_view whole(msg.data(), len);
        const auto expected = qw::siphash13(whole);
        for (std::size_t cut = 0; cut <= len; ++cut) {
            qw::SipHasher13 h;
            h.write(whole.substr(0, cut));
            h.write(whole.substr(cut));
            ASSERT_EQ(h.finish(), expected) << len << " cut at " << cut;
        }
    }
}

TEST(SipHash13, KeysAndLengthMatter) {
    EXPECT_NE(qw::siphash13("abc"), qw::siphash13("abc", 1, 0));
    // The explicit length keeps the zero byte, which would otherwise end the literal.
    EXPECT_NE(qw::siphash13(std::string_view("\0", 1)), qw::siphash13(""));
}

TEST(SipHash13, U64IsLittleEndian) {
    qw::SipHasher13 a;
    // The lowest byte, 01, must be hashed first.
    a.write_u64_le(0x0807060504030201ULL);
    EXPECT_EQ(a.finish(), qw::siphash13("\x01\x02\x03\x04\x05\x06\x07\x08"));
}

}  // namespace
