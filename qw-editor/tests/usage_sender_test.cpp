/*
 * Sends queued usage events to a local fake HTTP server, or through a fake curl, and checks both
 * what was posted and what is left in the queue. A test fills counts-outbox.jsonl by hand or
 * through record_event, calls send_outbox_to and compares the requests with the file. Delivered
 * lines must be gone, while lines from a failed post or appended during one must still be there.
 * The switches that hold sending back are shared by the whole process, so the test that sets them
 * also resets them.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fake_curl.hpp"
#include "fake_http_server.hpp"
#include "qw/analytics/events.hpp"
#include "qw/analytics/sender.hpp"
#include "qw/analytics/usage_switch.hpp"
#include "usage_outbox.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace qw {
namespace {

constexpr const char* kKey = "phc_testkeytestkeytestkeytestkeytestkeytestkeyte";

using testing::base64_decoded;

// Doubled braces are fmt's escape for single ones: n = 1 without padding gives
// {"event":"e","properties":{"n":1,"pad":""}} and a line end. The padding only makes the line
// longer.
std::string event_line(int n, std::size_t padding = 0) {
    return fmt::format(R"({{"event":"e","properties":{{"n":{},"pad":"{}"}}}})", n,
                       std::string(padding, 'x')) +
           "\n";
}

class UsageSender : public test::TestHome {
  protected:
    void SetUp() override {
        test::TestHome::SetUp();
        usage.emplace(data);
        fs::create_directories(data);
    }
    void TearDown() override {
        usage.reset();
        test::TestHome::TearDown();
    }
    fs::path outbox() const { return data / "counts-outbox.jsonl"; }
    void send(const testing::FakeHttpServer& server) const { send_outbox_to(server.url(), kKey); }
    // The bodies the server was sent, parsed.
    static std::vector<json> bodies(const testing::FakeHttpServer& server) {
        // Holds every request since the server started, so a test that sends more than once has to
        // skip the earlier ones itself.
        std::vector<json> out;
        for (const std::string& request : server.requests()) {
            const json r = json::parse(request);
            EXPECT_EQ(r["method"], "POST");
            EXPECT_EQ(r["path"], "/batch/");
            EXPECT_EQ(r["content_type"], "application/json");
            out.push_back(json::parse(base64_decoded(r["body_base64"].get<std::string>())));
        }
        return out;
    }

    std::optional<test::ReleasedCopy> usage;
};

TEST_F(UsageSender, ABatchOfTheEventLinesThenAnEmptyOutbox) {
    testing::FakeHttpServer server(R"({"POST /batch/": {"status": 200, "body": "{}"}})");
    ASSERT_TRUE(server.running());
    const std::string e1 = R"({"event":"a","properties":{}})";
    const std::string e2 = R"({"event":"b","properties":{"n":2}})";
    const std::string e3 = R"({"event":"c","properties":{"s":"é"}})";
    // The mixed line ends and the blank line must not reach the batch. The body is later compared
    // as text, so the events have to be joined as they stand, with é unescaped, and not parsed and
    // written again.
    test::write_file(outbox(), e1 + "\n" + e2 + "\r\n\n" + e3 + "\n");
    test::write_file(data / "analytics-outbox.jsonl", "old");
    send(server);
    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const json r = json::parse(requests[0]);
    EXPECT_EQ(
        base64_decoded(r["body_base64"].get<std::string>()),
        std::string(R"({"api_key":")") + kKey + R"(","batch":[)" + e1 + "," + e2 + "," + e3 + "]}");
    EXPECT_EQ(test::read_file(outbox()), "");
    EXPECT_FALSE(fs::exists(data / "analytics-outbox.jsonl"));
}

TEST_F(UsageSender, AFailedPostOrNothingToSendLeavesTheOutboxAsItWas) {
    testing::FakeHttpServer server(R"({"POST /batch/": {"status": 500}})");
    const std::string events = event_line(1) + event_line(2);
    test::write_file(outbox(), events);
    send(server);
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(test::read_file(outbox()), events);

    // A file of nothing but line ends makes no request, so the count stays at the one failed post,
    // and the file isn't tidied either.
    test::write_file(outbox(), "\n\n\r\n");
    send(server);
    EXPECT_EQ(server.requests().size(), 1u) << "blank lines send nothing";
    EXPECT_EQ(test::read_file(outbox()), "\n\n\r\n");
}

TEST_F(UsageSender, AnEventAppendedWhileTheBatchIsOnItsWaySurvives) {
    // The held reply leaves 1500 ms in which the batch is out but not yet confirmed. The loop
    // below waits until the server has the request, so the new event comes after the batch was
    // read, and emptying the whole file on success would lose it.
    testing::FakeHttpServer server(R"({"POST /batch/": {"delay_ms": 1500}})");
    test::write_file(outbox(), event_line(1));
    std::thread sender([&] { send(server); });
    while (server.requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    record_event("later", "1.0");
    sender.join();
    const std::vector<json> left = usage->events();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]["event"], "later");
}

TEST_F(UsageSender, LargeOutboxesGoInBatchesOfWholeLines) {
    testing::FakeHttpServer server(R"({"POST /batch/": {"status": 200}})");
    // Lines are a little over 1000 bytes. The larger text needs three batches, so a batch filled
    // line by line closes somewhere between 400,000 and 600,000 bytes.
    const struct {
        std::size_t bytes;
        std::size_t batches;
    } rows[] = {{300 * 1000, 1}, {1200 * 1000, 3}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bytes);
        const std::size_t before = server.requests().size();
        std::string text;
        int n = 0;
        while (text.size() < row.bytes) text += event_line(n++, 1000);
        test::write_file(outbox(), text);
        send(server);
        std::vector<json> sent = bodies(server);
        sent.erase(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(before));
        EXPECT_EQ(sent.size(), row.batches);
        // Runs on across the batches, so a line lost, repeated or out of order breaks the
        // comparison from that event on.
        int next = 0;
        for (const json& body : sent) {
            EXPECT_EQ(body["api_key"], kKey);
            for (const json& event : body["batch"]) EXPECT_EQ(event["properties"]["n"], next++);
        }
        EXPECT_EQ(next, n) << "every line, once, in order";
        EXPECT_EQ(test::read_file(outbox()), "");
    }
}

TEST_F(UsageSender, CurlIsGivenTheBodyOnItsInputAndOnlyHttps) {
    const test::FakeCurl curl(root);
    test::write_file(outbox(), event_line(7));
    send_outbox_to("ftp://counts.example", kKey);
    EXPECT_FALSE(curl.ran()) << "no other scheme is posted to";
    const std::string said = test::standard_error_of(
        root / "stderr", [] { send_outbox_to("https://counts.example", kKey); });
    EXPECT_EQ(said, "") << "curl's standard error is discarded";

    const std::string argv = curl.arguments();
    EXPECT_EQ(argv,
              "-sf\n--connect-timeout\n10\n-m\n30\n-X\nPOST\n-H\nContent-Type: application/json\n"
              "--data-binary\n@-\n--proto\n=https\n--proto-redir\n=https\n"
              "https://counts.example/batch/\n");
    // Other processes can read a command line, so the key may only travel in the body, which curl
    // reads from its standard input (@-).
    EXPECT_EQ(argv.find(kKey), std::string::npos);
    EXPECT_EQ(test::read_file(curl.input),
              std::string(R"({"api_key":")") + kKey + R"(","batch":[)" +
                  event_line(7).substr(0, event_line(7).size() - 1) + "]}");
    EXPECT_EQ(test::read_file(outbox()), "");
}

TEST_F(UsageSender, AppendsFromOtherThreadsDuringSendsAreNeverLost) {
    testing::FakeHttpServer server(R"({"POST /batch/": {"status": 200}})");
    std::atomic<bool> done{false};
    std::vector<std::thread> writers;
    constexpr int kEach = 150;
    // Writer 0 uses the numbers 0 to 149 and writer 1 uses 1000 to 1149, so events can be told
    // apart. They are given as text but read back with get<int>, which needs them stored as JSON
    // numbers.
    for (int w = 0; w < 2; ++w)
        writers.emplace_back([w] {
            for (int i = 0; i < kEach; ++i)
                record_event("n", "1", {{"n", std::to_string(w * 1000 + i)}});
        });
    std::thread sender([&] {
        while (!done) send(server);
    });
    for (std::thread& t : writers) t.join();
    // Set only after the writers have finished, and the sender is joined before counting, so no
    // batch is still on its way when the posted events and those left over are added up.
    done = true;
    sender.join();
    // A multiset, so an event both posted and left in the outbox counts as 2 and fails.
    std::multiset<int> seen;
    for (const json& body : bodies(server))
        for (const json& event : body["batch"]) seen.insert(event["properties"]["n"].get<int>());
    for (const json& event : usage->events()) seen.insert(event["properties"]["n"].get<int>());
    EXPECT_EQ(seen.size(), 2u * kEach);
    for (int w = 0; w < 2; ++w)
        for (int i = 0; i < kEach; ++i) EXPECT_EQ(seen.count(w * 1000 + i), 1u) << w * 1000 + i;
}

TEST_F(UsageSender, NothingWhileOffOrInADevelopmentBuild) {
    testing::FakeHttpServer server(R"({"POST /batch/": {"status": 200}})");
    test::write_file(outbox(), event_line(1));
    test::write_file(data / "analytics-outbox.jsonl", "kept");
    // Each hold is lifted before the next is set, so every send below is stopped by one cause
    // alone. A stopped send must not delete the old outbox either.
    usage_switch().store(false);
    send(server);
    usage_switch().store(true);
    inject_usage_marks(UsageMarks{.development_build = true});
    send(server);
    inject_usage_marks(UsageMarks{});
    // The events wait while the usage notice does.
    usage_notice_waiting().store(true);
    send(server);
    usage_notice_waiting().store(false);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(test::read_file(outbox()), event_line(1));
    EXPECT_EQ(test::read_file(data / "analytics-outbox.jsonl"), "kept");
}

}  // namespace
}  // namespace qw
