#include "qw/update/update_list.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "fake_http_server.hpp"
#include "update_fixtures.hpp"

namespace qw {
namespace {

using testing::FakeHttpServer;
using testing::ScopedEnv;
using testing::TempDir;
using testing::TestKey;

constexpr std::string_view good_list =
    "version = 9.0.0\n"
    "linux-x86_64 = https://example.org/q-9.tar.gz 0123abcd 1000\n"
    "linux-x86_64-appimage = /pkg/Quenwick-9.0.0.AppImage 99ff 2048\n";

// The Base64 of 32 bytes.
std::string base64_of(const std::string& bytes) {
    // Room for 44 characters and the closing NUL. That fits 31 and 33 bytes as well as 32, since
    // each length fills eleven groups of four; a wrong-sized key therefore looks right until it's
    // decoded.
    std::string text(sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(),
                      reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    // Cuts off the NUL that sodium_bin2base64 writes, which would otherwise count as part of the
    // key's text.
    text.resize(text.find('\0'));
    return text;
}

// Each case breaks one step, or two at once to show which is checked first, so the exact error
// text proves where the reading stopped.
TEST(SignedList, EachFaultStopsAtItsOwnStepWithItsOwnText) {
    const TestKey key = testing::make_test_key();
    const TestKey other = testing::make_test_key();
    const std::string signature = key.sign(good_list);
    std::string changed(good_list);
    // Turns the size 2048 into 2098: the last three characters are "4", "8" and the newline. The
    // text still reads as a list, so only the signature can refuse it.
    changed[changed.size() - 3] = '9';
    // The identity point: of small order, so no key at all.
    std::string identity(32, '\0');
    // Ed25519 keeps the y coordinate with its lowest byte first, so a 1 and 31 zero bytes stand
    // for y = 1.
    identity[0] = 1;
    // The first line takes bytes 0 to 15 and "name = caf" 16 to 25, which puts the lone 0xC3 at
    // byte 26. It opens a two-byte character, but a newline follows it. The case signs this very
    // text, so the error comes from the UTF-8 check and not from the signature.
    const std::string not_utf8 = "version = 9.0.0\nname = caf\xc3\n";
    struct Case {
        std::string_view what;
        std::string list;
        std::string signature;
        std::string key;
        std::string error;  // empty: the list reads
    };
    const Case cases[] = {
        {"good", std::string(good_list), signature, key.public_text, ""},
        {"63-byte signature", std::string(good_list), signature.substr(0, 63), key.public_text,
         "signature error"},
        {"65-byte signature", std::string(good_list), signature + "x", key.public_text,
         "signature error"},
        {"one changed byte", changed, signature, key.public_text,
         "the list isn't signed by Quenwick"},
        {"another key's signature", std::string(good_list), other.sign(good_list), key.public_text,
         "the list isn't signed by Quenwick"},
        {"key not Base64", std::string(good_list), signature, "not a key!", "bad key"},
        {"key of 31 bytes", std::string(good_list), signature, base64_of(std::string(31, 'k')),
         "bad key"},
        {"key of 33 bytes", std::string(good_list), signature, base64_of(std::string(33, 'k')),
         "bad key"},
        // A bad key is refused before the signature's size is looked at.
        {"bad key and short signature", std::string(good_list), "", "???", "bad key"},
        {"small-order key", std::string(good_list), std::string(64, '\0'), base64_of(identity),
         "signature error: the key isn't a point of the curve"},
        {"not UTF-8", not_utf8, key.sign(not_utf8), key.public_text,
         "the list isn't UTF-8 text: byte 26 begins no character"},
    };
    for (const Case& c : cases) {
        const std::expected<UpdateList, std::string> read =
            parse_signed_list(c.list, c.signature, c.key);
        if (c.error.empty()) {
            // The error is read only when the assertion fails, as GoogleTest evaluates the
            // streamed part just then; a result that holds a list has no error to read.
            ASSERT_TRUE(read) << c.what << ": " << read.error();
            EXPECT_EQ(version_text(read->version), "9.0.0");
            // Must come before at(), which throws for a key that isn't there.
            ASSERT_EQ(read->entries.size(), 2u);
            const ListEntry& image = read->entries.at("linux-x86_64-appimage");
            EXPECT_EQ(image.location, "/pkg/Quenwick-9.0.0.AppImage");
            EXPECT_EQ(image.sha256, "99ff");
            EXPECT_EQ(image.size, 2048u);
        } else {
            ASSERT_FALSE(read) << c.what;
            EXPECT_EQ(read.error(), c.error) << c.what;
        }
    }
}

TEST(SignedList, LinesReadByTheListsRules) {
    const TestKey key = testing::make_test_key();
    struct Case {
        std::string_view what;
        std::string list;
        // Null in the cases that expect an error; the loop calls it only when `error` is empty.
        std::function<void(const UpdateList&)> check;
        std::string error;
    };
    // An ignored line drops only its own entry, while a missing or malformed version fails the
    // whole list. The size 18446744073709551616 is 2^64, one more than 64 bits hold.
    const Case cases[] = {
        {"CRLF reads as LF", "version = 9.0.0\r\nlinux-x86_64 = p/q.tar.gz ab 12\r\n",
         [](const UpdateList& l) {
             EXPECT_EQ(l.entries.at("linux-x86_64").location, "p/q.tar.gz");
             EXPECT_EQ(l.entries.at("linux-x86_64").size, 12u);
         },
         ""},
        {"four parts and a unit are ignored lines",
         "version=9.0.0\na = p ab 12 more\nb = p ab 12kB\nc = p ab\nd = p ab -1\n",
         [](const UpdateList& l) { EXPECT_TRUE(l.entries.empty()); }, ""},
        {"capitals in a digest are lower-cased, a size may carry +",
         "version = 9.0.0\nlinux-x86_64 = p ABCDEF01 +12\n",
         [](const UpdateList& l) {
             EXPECT_EQ(l.entries.at("linux-x86_64").sha256, "abcdef01");
             EXPECT_EQ(l.entries.at("linux-x86_64").size, 12u);
         },
         ""},
        {"a later line of the same key replaces the entry; the last version counts",
         "version = 8.0.0\nk = first aa 1\nversion = 9.0.0-rc.1+b7\nk = second bb 2",
         [](const UpdateList& l) {
             EXPECT_EQ(version_text(l.version), "9.0.0-rc.1+b7");
             // The replacing line also ends the text without a newline, so a last line counts
             // without one.
             EXPECT_EQ(l.entries.at("k").location, "second");
         },
         ""},
        {"Unicode white space around keys and between parts",
         "\u2003version\u00a0= 9.0.0\nk =\u2002p\u3000aa\t7\u2003\n",
         [](const UpdateList& l) {
             EXPECT_EQ(l.entries.at("k").location, "p");
             EXPECT_EQ(l.entries.at("k").size, 7u);
         },
         ""},
        {"a size past 64 bits is an ignored line",
         "version = 9.0.0\nk = p aa 18446744073709551616\n",
         [](const UpdateList& l) { EXPECT_TRUE(l.entries.empty()); }, ""},
        {"version 1.2 fails the list whatever else it holds",
         "version = 1.2\nlinux-x86_64 = p ab 12\n", nullptr,
         "\"1.2\" isn't a version: it needs three numbers, as in 1.2.3"},
        {"Version with a capital is an ordinary key", "Version = 1.0.0\n", nullptr, "no version"},
        {"an empty list", "", nullptr, "no version"},
    };
    for (const Case& c : cases) {
        // Signs every text with the key it's checked against, the empty one too, so that a failure
        // can only come from reading the lines.
        const std::expected<UpdateList, std::string> read =
            parse_signed_list(c.list, key.sign(c.list), key.public_text);
        if (c.error.empty()) {
            ASSERT_TRUE(read) << c.what << ": " << read.error();
            c.check(*read);
        } else {
            ASSERT_FALSE(read) << c.what;
            EXPECT_EQ(read.error(), c.error) << c.what;
        }
    }
}

TEST(UpdateKey, TheTestKeyCountsOnlyInATestRun) {
    // Read inside a lambda so that QW_TEST_RUN is unset just for this call and has its former
    // value again afterwards.
    const std::string built_in = [] {
        ScopedEnv no_test("QW_TEST_RUN", std::nullopt);
        return update_key_text();
    }();
    EXPECT_EQ(built_in.size(), 44u);
    // The build's key is a real key whose private half nobody has, so every list meets the
    // signature check and fails there.
    EXPECT_TRUE(decode_update_key(built_in));
    const TestKey key = testing::make_test_key();
    // The signature is a good one, but by the test key; checked against the built-in key it must
    // fail.
    EXPECT_EQ(parse_signed_list(good_list, key.sign(good_list), built_in).error(),
              "the list isn't signed by Quenwick");
    // The space and the newline around the key must be trimmed, as the comparison with the bare
    // key below shows.
    ScopedEnv given("QW_UPDATE_PUBLIC_KEY", " " + key.public_text + "\n");
    {
        ScopedEnv no_test("QW_TEST_RUN", std::nullopt);
        EXPECT_EQ(update_key_text(), built_in);
    }
    {
        // Set but empty counts the same as unset.
        ScopedEnv empty_test("QW_TEST_RUN", "");
        EXPECT_EQ(update_key_text(), built_in);
    }
    ScopedEnv test("QW_TEST_RUN", "1");
    EXPECT_EQ(update_key_text(), key.public_text);
    // A key of nothing but spaces falls back to the built-in one even in a test run. The two
    // objects for this variable undo themselves in reverse order, so the value from before the
    // test comes back last.
    ScopedEnv spaces("QW_UPDATE_PUBLIC_KEY", "   ");
    EXPECT_EQ(update_key_text(), built_in);
}

TEST(UpdateServers, TheTestBaseAloneOrTheBuiltInOnes) {
    {
        // Unset on purpose, as the environment the tests run in may carry an address of its own.
        ScopedEnv none("QW_UPDATE_URL", std::nullopt);
        const std::vector<std::string> bases = update_servers();
        ASSERT_GE(bases.size(), 2u);
        EXPECT_EQ(bases[0], "https://quenwick.example");
        EXPECT_TRUE(bases[1].starts_with("https://"));
        // The package path "//p" with nothing remembered: the first base, one "/", the path.
        EXPECT_EQ(package_url_over("//p", std::nullopt, bases), "https://quenwick.example/p");
    }
    ScopedEnv slashes("QW_UPDATE_URL", "http://127.0.0.1:9///");
    EXPECT_EQ(update_servers(), std::vector<std::string>{"http://127.0.0.1:9"});
    // The variable still replaces the built-in bases when it holds only slashes: one base comes
    // back, with all of them trimmed.
    ScopedEnv only_slashes("QW_UPDATE_URL", "///");
    EXPECT_EQ(update_servers(), std::vector<std::string>{""});
}

TEST(UpdateServers, CurlIsToldTheLimitsAndNeverToLeaveTheAddresssScheme) {
    // The extra arguments go between the limits and the scheme rules. The "=" in "=https" allows
    // that scheme alone, and --proto-redir holds redirects to it too, which matters because -L
    // follows them.
    const std::optional<ChildCommand> download =
        update_curl_command("https://quenwick.example/p/Q.AppImage", CurlLimits{20, 1800},
                            {"-o", "/tmp/x/Q.AppImage"});
    ASSERT_TRUE(download);
    EXPECT_EQ(download->argv,
              (std::vector<std::string>{"curl", "-fsSL", "--connect-timeout", "20", "--max-time",
                                        "1800", "-o", "/tmp/x/Q.AppImage", "--proto", "=https",
                                        "--proto-redir", "=https",
                                        "https://quenwick.example/p/Q.AppImage"}));
    // The helper's own limit only backs up curl's.
    EXPECT_EQ(download->timeout, std::chrono::seconds(1805));
    // No command is made at all for these. The capitals of "HTTPS" show that the scheme is
    // compared letter by letter.
    for (const std::string_view url : {"file:///etc/hostname", "ftp://x/p", "HTTPS://x/p", "/p"})
        EXPECT_FALSE(update_curl_command(url, CurlLimits{})) << url;
}

TEST(UpdateServers, PackageAddressesKeepFullOnesAndTakeTheRememberedBase) {
    // The remembered base is passed in here, so the result doesn't depend on what an earlier fetch
    // left behind.
    const std::vector<std::string> bases{"https://one.example", "https://two.example"};
    const std::optional<std::string> remembered("http://127.0.0.1:5");
    EXPECT_EQ(package_url_over("https://x.example/p.tar.gz", remembered, bases),
              "https://x.example/p.tar.gz");
    // Left as it stands, since it has a scheme; update_curl_command is what refuses to fetch it.
    EXPECT_EQ(package_url_over("ftp://x/p", std::nullopt, bases), "ftp://x/p");
    EXPECT_EQ(package_url_over("pkg/p.AppImage", std::nullopt, bases),
              "https://one.example/pkg/p.AppImage");
    // The remembered base goes before the first of the list, and three leading slashes become one.
    EXPECT_EQ(package_url_over("///pkg/p", remembered, bases), "http://127.0.0.1:5/pkg/p");
}

// Made anew for each test. `key` must stay above `test_key`, which is initialised from it, and the
// key in the variable counts only because QW_TEST_RUN is set too.
struct ServedLists : ::testing::Test {
    TestKey key = testing::make_test_key();
    TempDir dir;
    ScopedEnv test_run{"QW_TEST_RUN", "1"};
    ScopedEnv test_key{"QW_UPDATE_PUBLIC_KEY", key.public_text};
};

TEST_F(ServedLists, ABadlySignedListFallsToTheNextBaseWhichIsRemembered) {
    const TestKey stranger = testing::make_test_key();
    // Separate directories, as both lists have the same file name. This one is served whole, so
    // fetching it works and only its signature sends the search on to the second server.
    const auto bad = testing::signed_list_file(dir.path / "a", "list", good_list, stranger);
    const auto good = testing::signed_list_file(dir.path / "b", "list", good_list, key);
    FakeHttpServer first("{" + testing::list_answers(bad) + "}");
    FakeHttpServer second("{" + testing::list_answers(good) + "}");
    // A server that didn't start has port 0, and its url() would lead nowhere.
    ASSERT_TRUE(first.running() && second.running());
    // Both speak plain HTTP, which only an address from "QW_UPDATE_URL" may use.
    ScopedEnv served_here("QW_UPDATE_URL", first.url());

    const std::expected<UpdateList, std::string> list =
        fetch_update_list_from({first.url(), second.url()}, false, CurlLimits{5, 10});
    ASSERT_TRUE(list) << list.error();
    EXPECT_EQ(version_text(list->version), "9.0.0");
    EXPECT_EQ(last_good_server(), second.url());
    EXPECT_EQ(package_url("/pkg/p.AppImage"), second.url() + "/pkg/p.AppImage");

    // Both failing: the last base's error, and the remembered base stays the good one.
    const std::expected<UpdateList, std::string> none =
        fetch_update_list_from({second.url() + "/missing", first.url()}, false, CurlLimits{5, 10});
    ASSERT_FALSE(none);
    // The first base has no such path and would give "couldn't fetch"; this text shows that the
    // last base's error is the one kept.
    EXPECT_EQ(none.error(), "the list isn't signed by Quenwick");
    EXPECT_EQ(last_good_server(), second.url());
    EXPECT_EQ(fetch_update_list_from({}, false, CurlLimits{}).error(), "nowhere to look");
}

TEST_F(ServedLists, TheTestBaseIsAskedForTheChannelsList) {
    const auto beta = testing::signed_list_file(dir.path, "beta", "version = 9.1.0-beta.1\n", key);
    FakeHttpServer server("{" + testing::list_answers(beta, "beta") + "}");
    ASSERT_TRUE(server.running());
    // The slashes must be trimmed before the path is added, or the log wouldn't hold the paths
    // counted below.
    ScopedEnv base("QW_UPDATE_URL", server.url() + "///");
    const std::expected<UpdateList, std::string> list = fetch_update_list(true, 10);
    ASSERT_TRUE(list) << list.error();
    EXPECT_EQ(version_text(list->version), "9.1.0-beta.1");
    // The match includes the closing quote of the path, so the request for the ".sig" isn't
    // counted here.
    EXPECT_EQ(testing::requests_for(server, "/updates/beta.txt"), 1u);
    EXPECT_EQ(testing::requests_for(server, "/updates/beta.txt.sig"), 1u);
    // The stable one is missing there: the list's own address names the failure.
    EXPECT_EQ(fetch_update_list(false, 10).error(),
              fmt::format("couldn't fetch {}/updates/stable.txt", server.url()));
}

TEST_F(ServedLists, ASilentServerAnOverlongReplyOrAnotherSchemeFailTheFetch) {
    // The stable list's request is held without a reply, so the limit of 2 seconds ends it. "/big"
    // gives 2097152 bytes, 2 MiB, which is more than a fetch accepts.
    FakeHttpServer server(R"({"/updates/stable.txt": {"hold": true},
        "/big": {"body_repeat": {"text": "x", "times": 2097152}}})");
    ASSERT_TRUE(server.running());
    const std::expected<UpdateList, std::string> held =
        fetch_update_list_from({server.url()}, false, CurlLimits{2, 2});
    ASSERT_FALSE(held);
    EXPECT_EQ(held.error(), fmt::format("couldn't fetch {}/updates/stable.txt", server.url()));
    const std::string big = server.url() + "/big";
    EXPECT_EQ(curl_fetch_within(big, CurlLimits{5, 20}).error(), "couldn't fetch " + big);
    // A refused address gives the same text as a failed transfer, the one without a scheme
    // included.
    for (const std::string_view url : {"file:///etc/hostname", "ftp://127.0.0.1/x", "127.0.0.1"})
        EXPECT_EQ(curl_fetch(url, 5).error(), fmt::format("couldn't fetch {}", url));
}

}  // namespace
}  // namespace qw
