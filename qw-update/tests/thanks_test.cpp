/*
 * Tests fetching a signed thank-you text by its id: the id and the public key are checked before
 * anything is asked for, then servers are tried in turn until one gives a text that its ".sig"
 * proves. One fake server plays several, each with a folder such as "/a" or "/b". Tests add texts
 * through serve_signed, or through serve with a signature of their own, and the request log shows
 * how far a fetch went.
 */
#include "qw/update/thanks.hpp"

#include <gtest/gtest.h>

#include "fake_http_server.hpp"
#include "update_fixtures.hpp"

namespace qw {
namespace {

namespace fs = std::filesystem;
using testing::FakeHttpServer;
using testing::ScopedEnv;
using testing::TempDir;
using testing::TestKey;

constexpr std::string_view id = "0123456789abcdef0123456789abcdef";
// The carriage return, the letters beyond ASCII and the space and blank line at the end would each
// show up a fetch that trims or converts the text.
constexpr std::string_view thanks_text = "Dear writer,\r\nthank you: café ✓ \n\n";

// A key of the test's own, and a server that holds thank-you texts (and their signatures) under
// as many bases as a test asks for, each base a folder of its own on the one server.
struct Thanks : ::testing::Test {
    // Members are built in the order they stand in, so `key` has to come before `test_key` and
    // `server` before `served_here`, which read them while being built.
    TestKey key = testing::make_test_key();
    TempDir dir;
    ScopedEnv test_run{"QW_TEST_RUN", "1"};
    ScopedEnv test_key{"QW_UPDATE_PUBLIC_KEY", key.public_text};
    FakeHttpServer server{"{}"};
    // Plain HTTP is only for an address that came from "QW_UPDATE_URL".
    ScopedEnv served_here{"QW_UPDATE_URL", server.url()};
    // Holds what was published since the last clear, one string for each call of publish, which
    // sends the full set every time. Its size also numbers the files serve writes, so after a
    // clear the next text overwrites "served-0".
    std::vector<std::string> answers;

    void SetUp() override { ASSERT_TRUE(server.running()); }

    UpdateKey update_key() const { return *decode_update_key(key.public_text); }

    // Serves `text` with `signature` at "{base}/updates/thanks/{name}.txt" and its ".sig".
    void serve(std::string_view base, std::string_view name, std::string_view text,
               std::string_view signature) {
        const std::string path = fmt::format("{}/updates/thanks/{}.txt", base, name);
        const fs::path file = dir.path / fmt::format("served-{}", answers.size());
        testing::write_bytes(file, text);
        testing::write_bytes(fs::path(file.string() + ".sig"), signature);
        publish(fmt::format("\"{}\": {}, \"{}.sig\": {}", path, testing::file_answer(file), path,
                            testing::file_answer(fs::path(file.string() + ".sig"))));
    }
    // Adds the answers to those served already.
    void publish(std::string more) {
        answers.push_back(std::move(more));
        std::string all;
        for (const std::string& a : answers) all += (all.empty() ? "" : ", ") + a;
        server.answer("{" + all + "}");
    }
    void serve_signed(std::string_view base, std::string_view name, std::string_view text) {
        serve(base, name, text, key.sign(text));
    }
};

TEST_F(Thanks, AnIdThatIsNotThirtyTwoHexadecimalDigitsAsksForNothing) {
    const std::string ids[] = {
        std::string(id.substr(1)),           // 31
        std::string(id) + "0",               // 33
        "0123456789abcdeg0123456789abcdef",  // a "g"
        "",
        "0123456789abcdef/../0123456789ab",
    };
    for (const std::string& bad : ids) {
        // The text is served and well signed under the bad id too, so a missing text can't explain
        // the empty result. The last id is 32 characters long: its characters rule it out, not its
        // length.
        serve_signed("", bad, thanks_text);
        EXPECT_FALSE(is_thanks_id(bad)) << bad;
        EXPECT_EQ(fetch_thanks(bad, 5), std::nullopt) << bad;
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(Thanks, TheIdIsAskedForAsItIsWrittenAndTheTextComesBackWhole) {
    // Mixed case shows that the id goes into the path unchanged; one turned to lower case would
    // miss the text served here.
    const std::string capitals = "0123456789ABCDEF0123456789abcDEF";
    serve_signed("", capitals, thanks_text);
    EXPECT_EQ(fetch_thanks(capitals, 5), std::string(thanks_text));
    EXPECT_EQ(testing::requests_for(server, fmt::format("/updates/thanks/{}.txt", capitals)), 1u);
    EXPECT_EQ(testing::requests_for(server, fmt::format("/updates/thanks/{}.txt.sig", capitals)),
              1u);
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(Thanks, AKeyThatIsNoKeyAsksForNothing) {
    serve_signed("", id, thanks_text);
    const std::string keys[] = {
        "not Base64 at all",
        "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA==",  // 31 bytes
        "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=",  // 32 bytes, a point of small order
    };
    for (const std::string& k : keys) {
        // Takes the place of the fixture's good key for this turn of the loop. The served text is
        // well signed, so the empty request log shows that the key is refused before any fetch.
        ScopedEnv bad_key("QW_UPDATE_PUBLIC_KEY", k);
        EXPECT_EQ(fetch_thanks(id, 5), std::nullopt) << k;
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(Thanks, ATextThatDoesNotProveItselfSendsTheFetchOnToTheNextServer) {
    const std::string not_utf8 = "Dear writer,\n\xff\xfe thank you\n";
    struct Case {
        std::string_view what;
        std::function<void(Thanks&)> serve_first;
    };
    const Case cases[] = {
        {"signed but not UTF-8", [&](Thanks& t) { t.serve_signed("/a", id, not_utf8); }},
        {"a bad signature",
         [](Thanks& t) {
             std::string signature = t.key.sign(thanks_text);
             // One flipped bit keeps the signature's length, so the check of the signature itself
             // has to refuse it. The next case drops the first byte instead.
             signature[10] ^= 1;
             t.serve("/a", id, thanks_text, signature);
         }},
        {"a signature of 63 bytes",
         [](Thanks& t) { t.serve("/a", id, thanks_text, t.key.sign(thanks_text).substr(1)); }},
        {"signed by another key",
         [](Thanks& t) {
             t.serve("/a", id, thanks_text, testing::make_test_key().sign(thanks_text));
         }},
        {"no text at all", nullptr},
    };
    const std::string path = fmt::format("updates/thanks/{}.txt", id);
    for (const Case& c : cases) {
        // Without the clear, publish would send the previous case's answers again along with the
        // new ones. The empty set is sent by hand because the last case has no `serve_first` to
        // replace what the server holds.
        answers.clear();
        server.answer("{}");
        if (c.serve_first) c.serve_first(*this);
        // Asking "/a" alone first proves that it gives no text; the second fetch then shows that
        // the search moves on to "/b".
        EXPECT_EQ(fetch_signed_text_from({server.url() + "/a"}, path, 5, update_key()),
                  std::nullopt)
            << c.what;
        serve_signed("/b", id, thanks_text);
        EXPECT_EQ(fetch_signed_text_from({server.url() + "/a", server.url() + "/b"}, path, 5,
                                         update_key()),
                  std::string(thanks_text))
            << c.what;
    }
    EXPECT_EQ(testing::requests_for(server, "/b/" + path), std::size(cases));
}

TEST_F(Thanks, TheFirstGoodTextEndsTheFetchAndTheListsServerIsNeitherAskedNorRemembered) {
    // A list served from "/c" makes that the server remembered for packages.
    const fs::path list =
        testing::signed_list_file(dir.path, "stable.txt", "version = 9.0.0\n", key);
    publish(fmt::format("\"/c/updates/stable.txt\": {}, \"/c/updates/stable.txt.sig\": {}",
                        testing::file_answer(list),
                        testing::file_answer(fs::path(list.string() + ".sig"))));
    ASSERT_TRUE(fetch_update_list_from({server.url() + "/c"}, false, CurlLimits{5, 5}));
    ASSERT_EQ(last_good_server(), server.url() + "/c");

    // All three folders hold a well signed text, so the result tells which one was used, and a
    // missing request can't be put down to a missing text.
    serve_signed("/c", id, "the list's server's text");
    serve_signed("/a", id, thanks_text);
    serve_signed("/b", id, "another text");
    const std::string path = fmt::format("updates/thanks/{}.txt", id);
    EXPECT_EQ(
        fetch_signed_text_from({server.url() + "/a", server.url() + "/b"}, path, 5, update_key()),
        std::string(thanks_text));
    EXPECT_EQ(last_good_server(), server.url() + "/c");
    EXPECT_EQ(testing::requests_for(server, "/c/" + path), 0u);
    EXPECT_EQ(testing::requests_for(server, "/b/" + path), 0u);
}

}  // namespace
}  // namespace qw
