// The letters outbox: the two queues and their files, and the sender posting them through real
// `curl` to the fake server.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "fake_http_server.hpp"
#include "letters_fixture.hpp"
#include "qw/analytics/usage.hpp"
#include "qw/edit/clock.hpp"
#include "qw/letters/exchange.hpp"
#include "qw/letters/json_reader.hpp"
#include "qw/letters/outbox.hpp"

namespace qw {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

// SetUp writes this id with a line feed after it, and the queue files must carry it without one,
// as the "copy" member of a letter and of a receipt.
constexpr std::string_view kCopyId = "0123456789abcdef0123456789abcdef";
// 3 March 2026, noon UTC: the same day in every time zone of the machines the tests run on.
constexpr std::int64_t kMarchThirdNoon = 1772496000 + 12 * 3600;

// A plain function, because set_wall_clock takes its address. Every call returns the same moment,
// so ids and the "sent" date don't depend on when the tests run.
std::chrono::system_clock::time_point march_third_noon() {
    return std::chrono::system_clock::time_point(std::chrono::seconds(kMarchThirdNoon));
}

// Picked by position, so it hangs on the order of CORRESPONDENTS: the letter file test expects
// "to":"ilvane" from it.
const Correspondent& ilvane() {
    return CORRESPONDENTS[1];
}

Document letter() {
    return Document::parse("Dear Ilvane,\n\nThe rain has stopped.\n");
}

// Queues into the fixture's data folder while the sender is refused, so the files stay there to be
// looked at. A refused start still leaves 2 in the sender's state, which is how a test sees that
// queueing asked for one.
class LettersOutbox : public test::LettersTest {
  protected:
    void SetUp() override {
        LettersTest::SetUp();
        copy_of("letters:corran", "Corran Smith");
        write_file(data / "copy-id", std::string(kCopyId) + "\n");
        // The clock in use before is kept so that TearDown can put it back for later tests.
        previous_wall = set_wall_clock(&march_third_noon);
        // The queues start the sender; these tests only look at what they leave.
        refuse_letters_sender_for_tests(true);
        // The state reads 0 when the sender has nothing to report, 1 while it runs, and 2 when it
        // couldn't start or a post was refused. It is cleared here because a 2 left from an
        // earlier test would pass for a start asked by this one.
        letters_sender_state().store(0);
    }
    // Undoes in reverse what SetUp switched, before the base fixture takes down its own things.
    void TearDown() override {
        refuse_letters_sender_for_tests(false);
        set_wall_clock(previous_wall);
        LettersTest::TearDown();
    }

    fs::path out() const { return data / "letters-out"; }
    fs::path receipts() const { return data / "letters-opened-out"; }

    WallClock previous_wall = nullptr;
};

// The clock stands still and the process is the same, so only the last part of the id can tell the
// two letters apart.
TEST_F(LettersOutbox, NewIdsOfOneSecondDiffer) {
    const auto first = new_letter_id("Corran Smith", ilvane(), letter(), "1.29.1");
    const auto second = new_letter_id("Corran Smith", ilvane(), letter(), "1.29.1");
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    // An id is the seconds, the process id and a count, joined by hyphens: 1772539200-4321-7 in
    // process 4321, for example.
    const std::string stem = fmt::format("{}-{}-", kMarchThirdNoon, ::getpid());
    for (const std::string& id : {*first, *second}) {
        EXPECT_TRUE(id.starts_with(stem)) << id;
        EXPECT_TRUE(is_letter_id(id)) << id;
        // Making an id also queues the letter under it, so each id has its file already.
        EXPECT_TRUE(fs::is_regular_file(out() / (id + ".json"))) << id;
    }
    // What follows the stem must be a plain number; stoull throws on anything that doesn't begin
    // with one.
    const auto count = [&](const std::string& id) { return std::stoull(id.substr(stem.size())); };
    EXPECT_EQ(count(*second), count(*first) + 1);
}

TEST_F(LettersOutbox, RefusedLetters) {
    // Each breaks the id rule in its own way: one character too long, a space, nothing at all, a
    // path out of the folder, an underscore. The id becomes a file name, so "../x" must not get
    // that far.
    for (const std::string& id : {std::string(61, 'a'), std::string("two words"), std::string(""),
                                  std::string("../x"), std::string("a_b")}) {
        const auto queued = queue_letter(id, "Corran Smith", ilvane(), letter(), "1.29.1");
        ASSERT_FALSE(queued) << id;
        EXPECT_EQ(queued.error(), "not a letter's id") << id;
    }
    // Sixty characters is the longest id taken; the 61 above are one too many.
    EXPECT_TRUE(queue_letter(std::string(60, 'a'), "Corran Smith", ilvane(), letter(), "1"));
    ::unsetenv("QW_DATA_DIR");
    ::unsetenv("HOME");
    // The id "a" is a good one, so the error can only come from the lack of a data folder.
    const auto homeless = queue_letter("a", "Corran Smith", ilvane(), letter(), "1.29.1");
    ASSERT_FALSE(homeless);
    EXPECT_EQ(homeless.error(), "no folder for Quenwick's own things");
    letters_sender_state().store(0);
    // With starts refused, asking for a sender would leave 2. The state stays 0, so the call
    // returns before it asks.
    send_waiting_letters();  // nothing to list without a data folder
    EXPECT_EQ(letters_sender_state().load(), 0);
}

TEST_F(LettersOutbox, TheLetterFileIsOneLine) {
    const Document doc = letter();
    const auto queued = queue_letter("abc-1", "Corran Smith", ilvane(), doc, "1.29.1");
    ASSERT_TRUE(queued);
    EXPECT_EQ(*queued, "abc-1");
    const std::string line = read_file(out() / "abc-1.json");
    // The members are compared in their exact order and without spaces. The date comes from the
    // pinned clock, and json_quote escapes the line feeds of the text, which keeps the whole
    // letter on one line.
    EXPECT_EQ(line, std::string(R"({"id":"abc-1","copy":")") + std::string(kCopyId) +
                        R"(","from":"Corran Smith","to":"ilvane","version":"1.29.1",)" +
                        R"("sent":"3 March 2026","text":)" + json_quote(doc.to_text()) + "}\n");
    // The other copy reads back exactly the text that was queued.
    const auto received = parse_letter_json(line.substr(0, line.size() - 1));
    ASSERT_TRUE(received);
    EXPECT_EQ(received->text, doc.to_text());
    // The sender was asked to start (and refused, as these tests ask).
    EXPECT_EQ(letters_sender_state().load(), 2);
}

// Queueing an id whose file is waiting succeeds without touching the file. The file holds no real
// letter here, so a rewrite would show in its text as well as in its identity.
TEST_F(LettersOutbox, AWaitingLetterIsNotRewrittenAndTheSenderStillStarts) {
    write_file(out() / "abc-1.json", "waiting\n");
    const auto before = test::file_identity(out() / "abc-1.json");
    const auto queued = queue_letter("abc-1", "Corran Smith", ilvane(), letter(), "1.29.1");
    ASSERT_TRUE(queued);
    EXPECT_EQ(read_file(out() / "abc-1.json"), "waiting\n");
    EXPECT_EQ(test::file_identity(out() / "abc-1.json"), before);
    EXPECT_EQ(letters_sender_state().load(), 2);
}

TEST_F(LettersOutbox, Receipts) {
    queue_opened_receipt("x", 1772496000, "corran");
    EXPECT_EQ(read_file(receipts() / "x.json"), R"({"id":"x","opened":1772496000,"copy":")" +
                                                    std::string(kCopyId) + R"(","who":"corran"})" +
                                                    "\n");
    EXPECT_EQ(letters_sender_state().load(), 2);

    // One that waits already, or went already, is not queued again.
    write_file(receipts() / "x.json", "waiting\n");
    // The later opening time would show in the file if the waiting receipt were written over.
    queue_opened_receipt("x", 1772499999, "corran");
    EXPECT_EQ(read_file(receipts() / "x.json"), "waiting\n");
    // The last id has no line feed after it and must still count as sent.
    write_file(data / "letters-opened-sent", "w\ny\nz");
    for (const char* id : {"y", "z"}) {
        queue_opened_receipt(id, 1772496000, "corran");
        EXPECT_FALSE(fs::exists(receipts() / fmt::format("{}.json", id))) << id;
    }
    // Not a letter's id: nothing at all.
    for (const std::string& id : {std::string(61, 'a'), std::string("a b"), std::string("../q")})
        queue_opened_receipt(id, 1772496000, "corran");
    // The bad ids report nothing to the caller, so the folder is checked instead: x.json is still
    // the one receipt in it.
    EXPECT_EQ(json_files_in(receipts()), std::vector<fs::path>{receipts() / "x.json"});
}

// The names are written out of order and come back sorted, which fixes the order of sending. The
// suffix must match in case and end the name, and ".json" alone doesn't count. A half-written
// "c.json.writing" is therefore never taken for a letter.
TEST_F(LettersOutbox, JsonFilesIn) {
    for (const char* name : {"m.json", "a.json", "b.JSON", "c.json.writing", ".json", "d.jsonx"})
        write_file(out() / name, "{}\n");
    EXPECT_EQ(json_files_in(out()), (std::vector<fs::path>{out() / "a.json", out() / "m.json"}));
    EXPECT_TRUE(json_files_in(data / "missing").empty());
}

TEST(LettersShortDate, DayMonthYearWithoutTheWeekday) {
    // The offset is in seconds and is added before the day is taken: noon less 13 hours is 23:00
    // on 2 March, and noon plus 12 hours is midnight, already 4 March.
    const std::tuple<std::int64_t, std::int64_t, std::string_view> cases[] = {
        {kMarchThirdNoon, 0, "3 March 2026"},
        {kMarchThirdNoon, -13 * 3600, "2 March 2026"},
        {kMarchThirdNoon, 12 * 3600, "4 March 2026"},
        {0, 0, "1 January 1970"},
    };
    for (const auto& [moment, offset, expected] : cases)
        EXPECT_EQ(short_date(moment, offset), expected) << moment << " " << offset;
}

// The sender through real `curl` and the fake server.
class LettersSender : public LettersOutbox {
  protected:
    // The base SetUp refuses the sender, so the refusal can be lifted only after it has run.
    void SetUp() override {
        LettersOutbox::SetUp();
        refuse_letters_sender_for_tests(false);
    }

    // Starts the fake server and points this copy at it.
    void serve(const std::string& answers) {
        // The answers are a JSON object from "METHOD path" to one answer, or to a list of answers
        // used one after the other.
        server = std::make_unique<testing::FakeHttpServer>(answers);
        ASSERT_TRUE(server->running());
        ::setenv("QW_LETTERS_URL", server->url().c_str(), 1);
    }

    // Queues the letter without starting a sender.
    std::string queued(std::string_view id) {
        // Queueing would start a thread at once, so starts are refused for its length. That leaves
        // 2 in the state, which is cleared so that the test sees only what its own send does.
        // Returns the file's text to compare with the posted body, or an empty string if queueing
        // failed.
        refuse_letters_sender_for_tests(true);
        const auto queued = queue_letter(id, "Corran Smith", ilvane(), letter(), "1.29.1");
        refuse_letters_sender_for_tests(false);
        letters_sender_state().store(0);
        return queued ? read_file(out() / fmt::format("{}.json", id)) : std::string();
    }
    void receipt(std::string_view id) {
        refuse_letters_sender_for_tests(true);
        queue_opened_receipt(id, 1772496000, "corran");
        refuse_letters_sender_for_tests(false);
        letters_sender_state().store(0);
    }

    // The requests the server saw: "METHOD path" and the body.
    std::vector<std::pair<std::string, std::string>> requests() const {
        // The server records each request as a line of JSON. A line that doesn't parse or lacks
        // one of the three members is left out, and bodies stay in base64, so tests encode what
        // they expect. Needs serve() first, as there is no server before it.
        std::vector<std::pair<std::string, std::string>> seen;
        for (const std::string& line : server->requests()) {
            const auto members = read_json_object(line);
            if (!members) continue;
            const std::string* method = first_json_string(*members, "method");
            const std::string* path = first_json_string(*members, "path");
            const std::string* body = first_json_string(*members, "body_base64");
            if (method && path && body) seen.emplace_back(*method + " " + *path, *body);
        }
        return seen;
    }

    std::unique_ptr<testing::FakeHttpServer> server;
};

// The key is quoted but the value goes in as raw JSON; the caller adds the braces and the commas
// between answers.
std::string answer(std::string_view key, std::string_view value) {
    return json_quote(key) + ":" + std::string(value);
}

TEST_F(LettersSender, AcceptedLettersGoWithTheirForFiles) {
    serve("{" + answer("POST /letters", R"({"status":200})") + "}");
    const std::string first = queued("a-1");
    const std::string second = queued("b-2");
    write_file(out() / "a-1.for", "ilvane\n");
    send_waiting_letters();
    ASSERT_TRUE(wait_for_letters_sender());
    EXPECT_EQ(letters_sender_state().load(), 0);
    // An accepted letter takes its ".for" file with it, so nothing at all may be left.
    EXPECT_TRUE(fs::is_empty(out()));
    using R = std::vector<std::pair<std::string, std::string>>;
    // Letters go in name order, and the body is the file byte for byte, its last line feed
    // included.
    EXPECT_EQ(requests(), (R{{"POST /letters", test::base64_of(first)},
                             {"POST /letters", test::base64_of(second)}}));
}

TEST_F(LettersSender, ARefusedLetterHoldsBackTheLettersNotTheReceipts) {
    serve("{" + answer("POST /letters", R"({"status":500})") + "," +
          answer("POST /letters/opened", R"([{"status":200},{"status":503}])") + "}");
    (void)queued("a-1");
    (void)queued("b-2");
    receipt("r1");
    receipt("r2");
    receipt("r3");
    send_waiting_letters();
    ASSERT_TRUE(wait_for_letters_sender());
    // The run goes on to the receipts after the refused letter, yet still ends as 2.
    EXPECT_EQ(letters_sender_state().load(), 2);
    EXPECT_EQ(json_files_in(out()),
              (std::vector<fs::path>{out() / "a-1.json", out() / "b-2.json"}));
    // The first receipt was taken and noted; the second was refused and the third not tried.
    EXPECT_EQ(read_file(data / "letters-opened-sent"), "r1\n");
    EXPECT_EQ(json_files_in(receipts()),
              (std::vector<fs::path>{receipts() / "r2.json", receipts() / "r3.json"}));
    std::vector<std::string> asked;
    for (const auto& [request, body] : requests()) asked.push_back(request);
    // Three requests for five waiting files: a-1 is refused and b-2 isn't tried, then r1 is taken,
    // r2 refused and r3 isn't tried.
    EXPECT_EQ(asked, (std::vector<std::string>{"POST /letters", "POST /letters/opened",
                                               "POST /letters/opened"}));
    // A receipt that went is never queued again.
    receipt("r1");
    EXPECT_FALSE(fs::exists(receipts() / "r1.json"));
}

TEST_F(LettersSender, OneSenderAtATime) {
    // The delay keeps the sender busy for at least 1.4 seconds over two letters, long enough for
    // the calls below to find it running.
    serve("{" + answer("POST /letters", R"({"status":200,"delay_ms":700})") + "}");
    (void)queued("a-1");
    (void)queued("b-2");
    send_waiting_letters();
    // The state is already 1 when the call returns, not first when the thread gets going.
    EXPECT_EQ(letters_sender_state().load(), 1);
    // Started again while it runs: no second thread; a letter queued now waits its turn.
    send_waiting_letters();
    ASSERT_TRUE(queue_letter("c-3", "Corran Smith", ilvane(), letter(), "1.29.1"));
    ASSERT_TRUE(wait_for_letters_sender());
    EXPECT_EQ(letters_sender_state().load(), 0);
    // The letter queued during the run is not picked up by it, so a final 0 means that the run
    // went well, not that the folder is empty.
    EXPECT_EQ(requests().size(), 2u);
    EXPECT_EQ(json_files_in(out()), std::vector<fs::path>{out() / "c-3.json"});
}

TEST_F(LettersSender, ASenderThatCannotStartLeavesTheFiles) {
    serve("{" + answer("POST /letters", R"({"status":200})") + "}");
    (void)queued("a-1");
    // Set after queued(), which lifts the refusal on its way out.
    refuse_letters_sender_for_tests(true);
    send_waiting_letters();
    EXPECT_EQ(letters_sender_state().load(), 2);
    EXPECT_TRUE(fs::exists(out() / "a-1.json"));
    EXPECT_TRUE(requests().empty());
    // The next turn goes on as usual.
    refuse_letters_sender_for_tests(false);
    // The 2 left by the failed start doesn't stand in the way of the next one.
    send_waiting_letters();
    ASSERT_TRUE(wait_for_letters_sender());
    EXPECT_EQ(letters_sender_state().load(), 0);
    EXPECT_FALSE(fs::exists(out() / "a-1.json"));
}

}  // namespace
}  // namespace qw
