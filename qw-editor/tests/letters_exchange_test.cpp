// The letters server exchange: requests, the lenient JSON reader, the fetch through real `curl`
// against the fake server, its budgets on a clock of the test's own, and the files it fills.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <map>

#include "fake_http_server.hpp"
#include "letters_fixture.hpp"
#include "qw/analytics/identity.hpp"
#include "qw/analytics/usage.hpp"
#include "qw/letters/base64.hpp"
#include "qw/letters/exchange.hpp"
#include "qw/letters/json_reader.hpp"
#include "qw/letters/requests.hpp"
#include "qw/letters/signatures.hpp"

namespace qw {
namespace {

namespace fs = std::filesystem;
using test::base64_of;
using test::png_of;
using test::read_file;
using test::write_file;

constexpr std::string_view kCopyId = "0123456789abcdef0123456789abcdef";

// One answer of the fake server, keyed by path.
std::string answer(std::string_view path, int status, std::string_view body = "") {
    return json_quote(path) + ":{\"status\":" + std::to_string(status) +
           ",\"body\":" + json_quote(body) + "}";
}
std::string answers(std::initializer_list<std::string> entries) {
    std::string out = "{";
    for (const std::string& e : entries) out += (out.size() > 1 ? "," : "") + e;
    return out + "}";
}
std::vector<std::string> request_paths(const testing::FakeHttpServer& server) {
    std::vector<std::string> paths;
    for (const std::string& line : server.requests()) {
        const auto members = read_json_object(line);
        if (!members) continue;
        if (const std::string* path = first_json_string(*members, "path")) paths.push_back(*path);
    }
    return paths;
}

std::string line_of(std::string_view id, std::string_view from, std::string_view text) {
    return letter_json_line(ReceivedLetter{std::string(id), std::string(from), std::string(text)});
}

TEST(LettersRequests, CurlArgumentVectors) {
    using V = std::vector<std::string>;
    EXPECT_EQ(curl_get_arguments("http://h/x", 30),
              (V{"curl", "-sf", "--connect-timeout", "5", "-m", "30", "--proto", "=http,https",
                 "--proto-redir", "=http,https", "http://h/x"}));
    EXPECT_EQ(curl_get_arguments("https://h/x", 3),
              (V{"curl", "-sf", "--connect-timeout", "3", "-m", "3", "--proto", "=https",
                 "--proto-redir", "=https", "https://h/x"}));
    EXPECT_EQ(curl_post_file_arguments("/d/letter 1.json", "https://h/letters-in"),
              (V{"curl", "-sf", "--connect-timeout", "10", "-m", "60", "-X", "POST", "-H",
                 "Content-Type: application/json", "--data-binary", "@/d/letter 1.json", "--proto",
                 "=https", "--proto-redir", "=https", "https://h/letters-in"}));
    // An address of any other kind (a file, an empty base) is never handed to curl.
    for (const char* url : {"u", "/letters-for/corran", "file:///etc/passwd", "ftp://h/x"}) {
        EXPECT_EQ(curl_get_arguments(url, 3), std::nullopt) << url;
        EXPECT_EQ(curl_post_file_arguments("/d/a.json", url), std::nullopt) << url;
    }
}

TEST(LettersRequests, ServersAndUrls) {
    EXPECT_EQ(letter_servers("http://127.0.0.1:8/"),
              std::vector<std::string>{"http://127.0.0.1:8"});
    EXPECT_EQ(letter_servers("http://127.0.0.1:8//"),
              std::vector<std::string>{"http://127.0.0.1:8"});
    EXPECT_EQ(letter_servers("///"), std::vector<std::string>{""});
    EXPECT_EQ(letter_servers(""), std::vector<std::string>{""});
    const std::vector<std::string> built_in = letter_servers(std::nullopt);
    ASSERT_EQ(built_in.size(), 2u);
    for (const std::string& base : built_in) {
        EXPECT_TRUE(base.starts_with("https://")) << base;
        EXPECT_FALSE(base.ends_with("/")) << base;
    }
    EXPECT_NE(built_in[0], built_in[1]);
    EXPECT_EQ(letter_servers("\xff"), built_in);  // not UTF-8: as if unset
    ::setenv("QW_LETTERS_URL", "http://a//", 1);
    EXPECT_EQ(letter_servers(), std::vector<std::string>{"http://a"});
    ::unsetenv("QW_LETTERS_URL");
    EXPECT_EQ(letter_servers(), built_in);

    const std::vector<std::string> bases{"a", "b"};
    EXPECT_EQ(letter_urls(bases, "letters-for", "corran", "c"),
              (std::vector<std::string>{"a/letters-for/corran", "b/letters-for/corran",
                                        "a/letters-for/c", "b/letters-for/c"}));
    EXPECT_EQ(letter_urls(bases, "letters-for", "corran", ""),
              (std::vector<std::string>{"a/letters-for/corran", "b/letters-for/corran"}));
}

std::optional<std::string> json_string(std::string_view text) {
    JsonCursor cursor{text};
    return read_json_string(cursor);
}

TEST(LettersJson, Strings) {
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {R"("plain")", "plain"},
        {R"("\u00e9")", "\u00e9"},
        {R"("\uD83D\uDE00")", "\U0001F600"},
        {R"("\uD800\u0041")", "\U00010041"},  // the second half's low bits, whatever it is
        {R"("\uDC00")", "\uFFFD"},
        {R"("\uD83Dx")", "\uFFFD"},     // the character read by the check is dropped
        {R"("\uD83D"x")", "\uFFFDx"},   // even a quotation mark...
        {R"("\uD83D")", std::nullopt},  // ...so this one never closes
        {R"("\u+041")", "A"},
        {R"("\u-041")", std::nullopt},
        {R"("\u00E9\u004a")", "\u00e9J"},
        {R"("\uzzzz")", std::nullopt},
        {R"("\u41")", std::nullopt},  // the closing mark is one of the four
        {R"("\q\/\"\\")", "q/\"\\"},
        {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
        {"\"a\tb\nc\"", "a\tb\nc"},  // raw control characters kept
        {R"("open)", std::nullopt},
        {R"("ends\)", std::nullopt},
        {R"(x"")", std::nullopt},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(json_string(text), want) << text;
}

TEST(LettersJson, LetterLines) {
    struct Case {
        std::string line;
        std::optional<ReceivedLetter> want;
    };
    const auto letter = [](std::string id, std::string from, std::string text) {
        return std::optional(ReceivedLetter{std::move(id), std::move(from), std::move(text)});
    };
    const Case cases[] = {
        {R"({"id":"a","text":"b"})", letter("a", "", "b")},
        {R"({,,"id":"a" "text":"b",})", letter("a", "", "b")},
        {"  {\u00A0\"id\" : \"a\" ,\"from\":\"Corran\",\"text\":\"b\"} and more",
         letter("a", "Corran", "b")},
        {R"({"id":"a","from":3,"text":"b"})", letter("a", "", "b")},
        {R"({"id":"b","id":"c","text":"x"})", letter("b", "", "x")},
        {R"({"id":5,"text":"x"})", std::nullopt},
        {R"({"id":5,"id":"a","text":"x"})", std::nullopt},  // the first "id" decides
        {R"({})", std::nullopt},
        {R"({"id":"a"})", std::nullopt},
        {R"({"id":"a","text":"b")", std::nullopt},
        {R"(["id","a"])", std::nullopt},
        {"", std::nullopt},
        {"{\"id\":\"" + std::string(61, 'a') + "\",\"text\":\"x\"}", std::nullopt},
        {"{\"id\":\"" + std::string(60, 'a') + "\",\"text\":\"x\"}",
         letter(std::string(60, 'a'), "", "x")},
        {R"({"id":"Ab-9","text":"x"})", letter("Ab-9", "", "x")},
        {R"({"id":"a_b","text":"x"})", std::nullopt},
        {R"({"id":"a/b","text":"x"})", std::nullopt},
        {R"({"id":"a\nb","text":"x"})", std::nullopt},
        {R"({"id":"a\tb","text":"x"})", std::nullopt},
        {R"({"id":"","text":"x"})", std::nullopt},
        {R"({"id":"a","n":{"x":1},"text":"b"})", std::nullopt},
        {R"({"id":"a","n":{"x":1,"text":"b"}})", letter("a", "", "b")},
        // An array is passed over only to its first comma; what follows is no key.
        {R"({"id":"a","n":[1,2],"text":"b"})", std::nullopt},
        {R"({"id":"a","n":[1],"text":"b"})", letter("a", "", "b")},
    };
    for (const Case& c : cases) {
        const std::optional<ReceivedLetter> got = parse_letter_json(c.line);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.line;
        if (!got) continue;
        EXPECT_EQ(got->id, c.want->id) << c.line;
        EXPECT_EQ(got->from, c.want->from) << c.line;
        EXPECT_EQ(got->text, c.want->text) << c.line;
    }
}

TEST(LettersJson, LineForm) {
    EXPECT_EQ(line_of("a-1", "Ilvane", "Dear you,\n\t\"hi\" \u00e9"),
              "{\"id\":\"a-1\",\"from\":\"Ilvane\",\"text\":\"Dear you,\\n\\u0009\\\"hi\\\" "
              "\u00e9\"}\n");
}

TEST(LettersBase64, LenientDecoding) {
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"QUJDRA", "ABCD"},
        {"QUJDRA==", "ABCD"},
        {"QU=JD", "ABC"},
        {"QU\r\n JD\t\fRA", "ABCD"},
        {"", ""},
        {"QU*JD", std::nullopt},
        {"QUJD\xc3\xa9", std::nullopt},
        {"-_", std::nullopt},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(decode_lenient_base64(text), want) << text;
}

class LettersFetch : public test::LettersTest {
  protected:
    fs::path posted() const { return data / "letters-posted"; }
};

TEST_F(LettersFetch, NobodysCopyAsksNothing) {
    copy_of(nullptr, "Corran Smith");
    testing::FakeHttpServer server(answers({answer("*", 200, "")}));
    ASSERT_TRUE(server.running());
    ::setenv("QW_LETTERS_URL", server.url().c_str(), 1);
    EXPECT_EQ(sync_letters(5), (std::pair<bool, std::size_t>{true, 0}));
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(LettersFetch, SignaturesFirstAndNoLettersMeansNotReached) {
    copy_of("letters", "Ilvane Rose");
    const std::string signatures =
        "{\"corran\":" + json_quote(base64_of(png_of(4, 2))) + ",\"corran-lines\":\"3\"}";
    testing::FakeHttpServer server(answers({answer("/signatures/ilvane", 200, signatures)}));
    ASSERT_TRUE(server.running());
    ::setenv("QW_LETTERS_URL", (server.url() + "//").c_str(), 1);
    EXPECT_EQ(sync_letters(5), (std::pair<bool, std::size_t>{false, 0}));
    // The copy's own address is asked after the writer's, with the id the copy keeps.
    EXPECT_EQ(request_paths(server),
              (std::vector<std::string>{"/signatures/ilvane", "/letters-for/ilvane",
                                        "/letters-for/" + copy_id()}));
    EXPECT_EQ(read_file(signatures_dir().value() / "corran.png"), png_of(4, 2));
    EXPECT_FALSE(fs::exists(posted()));
}

TEST_F(LettersFetch, TheCopyIdAnswersWhenThePersonFails) {
    testing::FakeHttpServer server(answers({
        answer("/letters-for/corran", 500, "no"),
        answer("/letters-for/" + std::string(kCopyId), 200, line_of("x-1", "Ilvane", "Dear C")),
        answer("/opened-for/" + std::string(kCopyId), 200, "x-0\n"),
    }));
    ASSERT_TRUE(server.running());
    const LettersExchange exchange{{server.url()}, "corran", std::string(kCopyId), curl_get, [] {
                                       return std::chrono::steady_clock::now();
                                   }};
    EXPECT_EQ(sync_letters(exchange, 5), (std::pair<bool, std::size_t>{true, 1}));
    EXPECT_EQ(read_file(posted()), line_of("x-1", "Ilvane", "Dear C"));
    EXPECT_EQ(read_file(data / "letters-opened-elsewhere"), "x-0\n");
    const std::string c(kCopyId);
    EXPECT_EQ(
        request_paths(server),
        (std::vector<std::string>{"/signatures/corran", "/signatures/" + c, "/letters-for/corran",
                                  "/letters-for/" + c, "/opened-for/" + c}));
}

TEST_F(LettersFetch, OneLineForEachNewLetter) {
    copy_of("letters:corran", nullptr);
    write_file(posted(), line_of("kept", "Ilvane", "old"));
    const std::string reply =
        std::string(R"({"text":"Dear Corran,\n\t\"hi\"","extra":1,"from":"Ilvane","id":"new-1"})") +
        "\r\n" + R"({"id":"new-1","from":"Ilvane","text":"again"})" + "\n" +
        line_of("kept", "Ilvane", "old again") +
        R"({"id":7,"text":"numeric"})"
        "\n" +
        R"({"id":"forged\nkept","text":"x"})"
        "\n" +
        "not a letter\n" + R"({"id":"cut","text":"half)";
    testing::FakeHttpServer server(answers({answer("/letters-for/corran", 200, reply)}));
    ASSERT_TRUE(server.running());
    ::setenv("QW_LETTERS_URL", server.url().c_str(), 1);
    EXPECT_EQ(sync_letters(5), (std::pair<bool, std::size_t>{true, 1}));
    EXPECT_EQ(read_file(posted()), line_of("kept", "Ilvane", "old") +
                                       "{\"id\":\"new-1\",\"from\":\"Ilvane\",\"text\":\"Dear "
                                       "Corran,\\n\\u0009\\\"hi\\\"\"}\n");
    const std::vector<ReceivedLetter> letters = read_received_letters();
    ASSERT_EQ(letters.size(), 2u);
    EXPECT_EQ(letters[1].text, "Dear Corran,\n\t\"hi\"");
    // The same reply again brings nothing new.
    EXPECT_EQ(sync_letters(5), (std::pair<bool, std::size_t>{true, 0}));
}

TEST_F(LettersFetch, ALineCutShortIsEndedBeforeTheBatch) {
    copy_of("letters:corran", nullptr);
    write_file(posted(), line_of("kept", "", "old") + R"({"id":"bro)");
    testing::FakeHttpServer server(
        answers({answer("/letters-for/corran", 200, line_of("n", "", "new"))}));
    ASSERT_TRUE(server.running());
    ::setenv("QW_LETTERS_URL", server.url().c_str(), 1);
    EXPECT_EQ(sync_letters(5), (std::pair<bool, std::size_t>{true, 1}));
    EXPECT_EQ(read_file(posted()),
              line_of("kept", "", "old") + "{\"id\":\"bro\n" + line_of("n", "", "new"));
    ASSERT_EQ(read_received_letters().size(), 2u);
}

long peak_resident_kib() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST_F(LettersFetch, AReplyPastItsCapIsNoReply) {
    copy_of("letters:corran", nullptr);
    // Sixteen times the cap, streamed by the server: held whole it would show in the peak.
    const std::size_t times = kLettersReplyCap * 16;
    testing::FakeHttpServer server(
        "{\"/letters-for/corran\":{\"body_repeat\":{\"text\":\"x\",\"times\":" +
        std::to_string(times) + "}}}");
    ASSERT_TRUE(server.running());
    ::setenv("QW_LETTERS_URL", server.url().c_str(), 1);
    const long before = peak_resident_kib();
    EXPECT_EQ(sync_letters(20), (std::pair<bool, std::size_t>{false, 0}));
    const long grown_mib = (peak_resident_kib() - before) / 1024;
    EXPECT_LT(grown_mib, static_cast<long>(times >> 20) / 2);
    EXPECT_FALSE(fs::exists(posted()));
}

TEST_F(LettersFetch, WithoutCurlNothingIsReachedOrWritten) {
    copy_of("letters:corran", nullptr);
    testing::FakeHttpServer server(answers({answer("*", 200, line_of("n", "", "new"))}));
    ASSERT_TRUE(server.running());
    ::setenv("QW_LETTERS_URL", server.url().c_str(), 1);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (root / "no-programs").c_str(), 1);
    const auto result = sync_letters(5);
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(result, (std::pair<bool, std::size_t>{false, 0}));
    // Nothing of the letters is written; the copy's id may be, as on any start.
    std::vector<std::string> written;
    if (fs::exists(data))
        for (const auto& e : fs::recursive_directory_iterator(data))
            written.push_back(fs::relative(e.path(), data).string());
    EXPECT_TRUE(written.empty() || written == std::vector<std::string>{"copy-id"})
        << written.size() << " files, first " << (written.empty() ? "" : written.front());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(LettersFetch, WithoutADataFolderLettersAreFetchedNotKept) {
    copy_of("letters:corran", nullptr);
    testing::FakeHttpServer server(
        answers({answer("/letters-for/corran", 200, line_of("n", "", "new"))}));
    ASSERT_TRUE(server.running());
    ::setenv("QW_LETTERS_URL", server.url().c_str(), 1);
    ::unsetenv("QW_DATA_DIR");
    ::unsetenv("HOME");
    EXPECT_EQ(sync_letters(5), (std::pair<bool, std::size_t>{true, 0}));
    EXPECT_EQ(request_paths(server).back(), "/letters-for/corran");
}

TEST_F(LettersFetch, CurlPostsTheFile) {
    testing::FakeHttpServer server(
        answers({answer("POST /letters-in", 201), answer("/broken", 500)}));
    ASSERT_TRUE(server.running());
    write_file(root / "out" / "a.json", "{\"id\":\"a\"}\n");
    EXPECT_TRUE(curl_post_file(root / "out" / "a.json", server.url() + "/letters-in"));
    EXPECT_FALSE(curl_post_file(root / "out" / "a.json", server.url() + "/broken"));
    const auto lines = server.requests();
    ASSERT_FALSE(lines.empty());
    const auto first = read_json_object(lines.front());
    ASSERT_TRUE(first);
    EXPECT_EQ(*first_json_string(*first, "method"), "POST");
    EXPECT_EQ(*first_json_string(*first, "content_type"), "application/json");
    EXPECT_EQ(*first_json_string(*first, "body_base64"), base64_of("{\"id\":\"a\"}\n"));
}

// A server played on a clock of the test's own: each request takes the seconds the table gives
// and answers when it has a reply.
struct TimedServer {
    struct Step {
        std::uint64_t takes = 0;
        std::optional<std::string> reply;
    };
    std::map<std::string, Step> steps;
    std::chrono::steady_clock::time_point now{};
    struct Asked {
        std::string url;
        std::uint64_t timeout;
        std::size_t cap;
        bool operator==(const Asked&) const = default;
    };
    std::vector<Asked> asked;

    LettersExchange exchange(std::string copy_id) {
        return {{"a", "b"},
                "corran",
                std::move(copy_id),
                [this](std::string_view url, std::uint64_t timeout, std::size_t cap) {
                    asked.push_back({std::string(url), timeout, cap});
                    const Step step = steps[std::string(url)];
                    now += std::chrono::seconds(std::min(step.takes, timeout));
                    return step.reply;
                },
                [this] { return now; }};
    }
};

TEST_F(LettersFetch, SignaturesThatUseUpTheTimeLeaveNoLetterRequest) {
    TimedServer server;
    for (const char* url : {"a/signatures/corran", "b/signatures/corran"})
        server.steps[url] = {6, {}};
    EXPECT_EQ(sync_letters(server.exchange(""), 10), (std::pair<bool, std::size_t>{false, 0}));
    using A = TimedServer::Asked;
    EXPECT_EQ(server.asked, (std::vector<A>{{"a/signatures/corran", 10, kSignaturesReplyCap},
                                            {"b/signatures/corran", 10, kSignaturesReplyCap}}));
}

TEST_F(LettersFetch, EachRequestGetsWhatIsLeft) {
    using A = TimedServer::Asked;
    const std::string c(kCopyId);
    {
        TimedServer server;
        server.steps["a/signatures/corran"] = {3, {}};
        server.steps["a/letters-for/corran"] = {20, {}};
        server.steps["b/letters-for/corran"] = {2, ""};
        server.steps["a/opened-for/" + c] = {3, {}};
        EXPECT_EQ(sync_letters(server.exchange(c), 30), (std::pair<bool, std::size_t>{true, 0}));
        EXPECT_EQ(server.asked, (std::vector<A>{{"a/signatures/corran", 10, kSignaturesReplyCap},
                                                {"b/signatures/corran", 10, kSignaturesReplyCap},
                                                {"a/signatures/" + c, 10, kSignaturesReplyCap},
                                                {"b/signatures/" + c, 10, kSignaturesReplyCap},
                                                {"a/letters-for/corran", 27, kLettersReplyCap},
                                                {"b/letters-for/corran", 7, kLettersReplyCap},
                                                {"a/opened-for/" + c, 5, kOpenedReplyCap},
                                                {"b/opened-for/" + c, 2, kOpenedReplyCap}}));
    }
    {
        // The letters' reply came as the time ran out: the opened list still gets a second.
        TimedServer server;
        server.steps["a/letters-for/corran"] = {5, ""};
        server.steps["a/opened-for/" + c] = {1, {}};
        EXPECT_EQ(sync_letters(server.exchange(c), 5), (std::pair<bool, std::size_t>{true, 0}));
        ASSERT_FALSE(server.asked.empty());
        EXPECT_EQ(server.asked.back(), (A{"a/opened-for/" + c, 1, kOpenedReplyCap}));
    }
}

TEST_F(LettersFetch, OpenedElsewhereAddsSoundNewIds) {
    const fs::path file = data / "letters-opened-elsewhere";
    write_file(file, "old\n");
    const std::string reply = "abc\n def \nx_y\n" + std::string(61, 'z') + "\nabc\nold\na b\n\n";
    EXPECT_EQ(store_opened_elsewhere(file, reply), 2u);
    EXPECT_EQ(read_file(file), "old\nabc\ndef\n");
    EXPECT_EQ(read_opened_elsewhere(), "old\nabc\ndef\n");
    EXPECT_EQ(store_opened_elsewhere(file, "abc\ndef"), 0u);
    EXPECT_EQ(read_file(file), "old\nabc\ndef\n");

    write_file(file, "old");
    EXPECT_EQ(store_opened_elsewhere(file, "new"), 1u);
    EXPECT_EQ(read_file(file), "old\nnew\n");

    // Only the first 10,000 lines are looked at.
    std::string many;
    for (int i = 0; i < 9'999; ++i) many += "x_y\n";
    EXPECT_EQ(store_opened_elsewhere(file, many + "last\nlater\n"), 1u);
    EXPECT_EQ(read_file(file), "old\nnew\nlast\n");

    const fs::path made = data / "deeper" / "list";
    EXPECT_EQ(store_opened_elsewhere(made, "a\n"), 1u);
    EXPECT_EQ(read_file(made), "a\n");
}

class SignatureFetch : public test::LettersTest {
  protected:
    void fetch(const std::string& reply) const {
        fetch_signatures({"a", "b"}, 10, [&](std::string_view url, std::uint64_t, std::size_t) {
            return url == "b" ? std::optional(reply) : std::nullopt;
        });
    }
    static std::string member(std::string_view key, std::string_view value) {
        return json_quote(key) + ":" + json_quote(value);
    }
};

TEST_F(SignatureFetch, StoresPicturesAndHeights) {
    const std::string corran = png_of(40, 10) + "z";  // Base64 ending in "=="
    std::string encoded = base64_of(corran);
    ASSERT_TRUE(encoded.ends_with("=="));
    for (std::size_t at = 10; at < encoded.size(); at += 12) encoded.insert(at, "\r\n ");
    fetch("{" + member("corran", encoded) + "," + member("corran-lines", " 3 ") + "," +
          member("ilvane", base64_of(png_of(8, 8))) + "," + member("ilvane-lines", "+2.5") +
          ",\"other\":1}");
    EXPECT_EQ(read_file(signatures() / "corran.png"), corran);
    EXPECT_EQ(read_file(signatures() / "ilvane.png"), png_of(8, 8));
    EXPECT_EQ(read_file(signatures() / "sizes"), "corran\t3\nilvane\t+2.5\n");
    EXPECT_EQ(signature_for("corran")->height_lines, 3.0);
    EXPECT_EQ(signature_for("ilvane")->height_lines, 2.5);
}

TEST_F(SignatureFetch, UnusablePicturesAndHeightsKeepTheOldPicture) {
    const std::string good = base64_of(png_of(8, 8));
    struct Case {
        const char* what;
        std::string corran;
        bool taken;
    };
    const std::string lines_of = ",\"corran-lines\":";
    const Case cases[] = {
        {"JPEG", member("corran", base64_of("\xff\xd8\xff\xe0 jfif")) + lines_of + "\"2\"", false},
        {"huge", member("corran", base64_of(png_of(60000, 60000))) + lines_of + "\"2\"", false},
        {"wide", member("corran", base64_of(png_of(8193, 1))) + lines_of + "\"2\"", false},
        {"no IHDR", member("corran", base64_of("\x89PNG\r\n\x1a\n")) + lines_of + "\"2\"", false},
        {"bad Base64", member("corran", good + "*") + lines_of + "\"2\"", false},
        {"number", member("corran", good) + lines_of + "2.5", false},
        {"no height", member("corran", good), false},
        {"inf", member("corran", good) + lines_of + "\"inf\"", false},
        {"nan", member("corran", good) + lines_of + "\"nan\"", false},
        {"0", member("corran", good) + lines_of + "\"0\"", false},
        {"9", member("corran", good) + lines_of + "\"9\"", false},
        {"1e9", member("corran", good) + lines_of + "\"1e9\"", false},
        {"forged line", member("corran", good) + lines_of + "\"2.5\\ncorran\\t8\"", false},
        {"8", member("corran", good) + lines_of + "\"8\"", true},
        {"+2.5", member("corran", good) + lines_of + "\"+2.5\"", true},
    };
    for (const Case& c : cases) {
        write_file(signatures() / "corran.png", "old picture");
        write_file(signatures() / "sizes", "corran\t3\nilvane\t2\n");
        fetch("{" + c.corran + "," + member("ilvane", good) + "," + member("ilvane-lines", "2") +
              "}");
        EXPECT_EQ(read_file(signatures() / "corran.png"), c.taken ? png_of(8, 8) : "old picture")
            << c.what;
        const std::string sizes = read_file(signatures() / "sizes");
        EXPECT_EQ(sizes.starts_with("corran\t"), c.taken) << c.what << ": " << sizes;
        EXPECT_TRUE(sizes.ends_with("ilvane\t2\n")) << c.what;
    }
    // With nobody usable "sizes" stays as it was.
    write_file(signatures() / "sizes", "corran\t3\n");
    fetch("{" + member("corran", base64_of("GIF89a")) + lines_of + "\"2\"}");
    EXPECT_EQ(read_file(signatures() / "sizes"), "corran\t3\n");
    fetch("not json");
    EXPECT_EQ(read_file(signatures() / "sizes"), "corran\t3\n");
}

TEST_F(SignatureFetch, TheSamePictureAgainLeavesTheFile) {
    const std::string reply =
        "{" + member("corran", base64_of(png_of(8, 8))) + "," + member("corran-lines", "2") + "}";
    fetch(reply);
    const auto before = test::file_identity(signatures() / "corran.png");
    ASSERT_NE(before.first, 0u);
    fetch(reply);
    EXPECT_EQ(test::file_identity(signatures() / "corran.png"), before);
}

}  // namespace
}  // namespace qw
