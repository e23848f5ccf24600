/*
 * Queues feedback notes as files in an outbox and checks what a local HTTP server, or a `curl`
 * that only writes down its arguments, gets from them. A note is a JSON file, with a PNG of the
 * same stem beside it when a picture goes along; the sender posts the picture first, then the
 * note, and removes both once they are accepted. The sender ends Idle when the notes have gone and
 * Kept when one has to stay. Its state, the QW_FEEDBACK_URL variable, the test clock and the
 * injected failures belong to the whole process, so each test has to put back what it changes and
 * wait for the sender.
 */
#include "qw/analytics/feedback.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <thread>

#include "edit_fixture.hpp"
#include "fake_curl.hpp"
#include "fake_http_server.hpp"
#include "qw/analytics/background_services.hpp"
#include "qw/analytics/identity.hpp"
#include "qw/storage/files.hpp"
#include "qw/thread_start.hpp"
#include "usage_outbox.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace qw {
namespace {

using test::body;
using test::make_app;

// The server's answers are keyed by method and path, and "*" stands for any request.
constexpr const char* kAccepting = R"({"*": {"status": 200}})";
constexpr const char* kRefusing = R"({"*": {"status": 500}})";

// One logged request: its path, content type and body.
struct Posted {
    std::string path;
    std::string type;
    std::string body;
};

std::vector<Posted> posted(const testing::FakeHttpServer& server) {
    std::vector<Posted> out;
    // The log has one line of JSON for each request, in the order they came, so the places in the
    // result show what was posted first.
    for (const std::string& line : server.requests()) {
        const json r = json::parse(line);
        // An EXPECT, because the ASSERT macros return without a value and can't be used in a
        // function that returns one.
        EXPECT_EQ(r["method"], "POST");
        out.push_back({r["path"], r["content_type"],
                       testing::base64_decoded(r["body_base64"].get<std::string>())});
    }
    return out;
}

class FeedbackNotes : public test::EditorTest {
  protected:
    void SetUp() override {
        test::EditorTest::SetUp();
        // The sender outlives the App that started it. One still at work from an earlier test
        // would mix its requests and its state into this one.
        ASSERT_NE(wait_for_sender(), FeedbackSenderState::Busy);
        ::setenv("QW_FEEDBACK_URL", "http://127.0.0.1:9", 1);
    }
    void TearDown() override {
        // The sender must stop before the variable goes, since without a usable address the
        // built-in endpoints are taken, and before the base class takes down the data folder it
        // reads.
        wait_for_sender();
        // An empty function lifts the refusal, which a test that stopped at a failed ASSERT could
        // have left on.
        refuse_thread_starts_for_tests({});
        ::unsetenv("QW_FEEDBACK_URL");
        test::EditorTest::TearDown();
    }
    // Waits for the sender to stop (for at most a minute); the state it left.
    static FeedbackSenderState wait_for_sender() {
        // 6000 rounds of 10 ms make the minute. A sender that is still running then comes back as
        // Busy, which fails the caller's check.
        for (int i = 0; i < 6000 && feedback_sender_state() == FeedbackSenderState::Busy; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return feedback_sender_state();
    }
    // Has to come before a note is queued, because queueing starts the sender.
    void send_to(const testing::FakeHttpServer& server, std::string_view path = "/notes") {
        ::setenv("QW_FEEDBACK_URL", (server.url() + std::string(path)).c_str(), 1);
    }
    fs::path outbox() const { return data / "feedback" / "outbox"; }
    fs::path picture() const { return data / "feedback" / "picture.png"; }
    std::set<std::string> outbox_names() const {
        std::set<std::string> names;
        std::error_code ec;
        // With the error code a missing folder gives an iterator already at its end, so no outbox
        // reads as an empty one instead of throwing.
        for (const auto& entry : fs::directory_iterator(outbox(), ec))
            names.insert(entry.path().filename().string());
        return names;
    }
    // An app that can take a picture and is asked to; a test of a note without one turns
    // `screenshot_wanted` off.
    App writing_app() const {
        App app = make_app({body("")});
        app.version = "1.2.3";
        app.settings.author = "Ann Test";
        app.can_take_picture = true;
        app.screenshot_wanted = true;
        return app;
    }
};

TEST_F(FeedbackNotes, BlanksAndLineFeedsQueueNothingAndDeleteAWaitingPicture) {
    App app = writing_app();
    test::write_file(picture(), "png");
    // Nothing is left of this text once the blanks at its ends are cut, so it ends like a note
    // given up: no file, no thanks and nothing for a later tick to report.
    app.queue_feedback_note(" \n\t \n ");
    EXPECT_FALSE(fs::exists(picture()));
    EXPECT_TRUE(outbox_names().empty());
    EXPECT_FALSE(app.status);
    EXPECT_FALSE(app.timed_message);
    EXPECT_FALSE(app.feedback_pending);
}

TEST_F(FeedbackNotes, TheNoteGoesAfterItsPictureToTheOneEndpointGiven) {
    testing::FakeHttpServer server(kAccepting);
    send_to(server);
    App app = writing_app();
    const test::ReleasedCopy usage(data);
    test::write_file(picture(), "the picture");
    // The blanks at both ends are cut, while the quotes and the line feed inside stay and are
    // escaped in the JSON.
    app.queue_feedback_note("  He said \"hi\"\nthen left  ");
    EXPECT_EQ(app.timed_message->text, "Thank you");
    EXPECT_TRUE(app.feedback_pending);
    EXPECT_EQ(wait_for_sender(), FeedbackSenderState::Idle);
    EXPECT_TRUE(outbox_names().empty());
    EXPECT_FALSE(fs::exists(picture()));

    const std::vector<Posted> sent = posted(server);
    ASSERT_EQ(sent.size(), 2u);
    // The picture is the first request and the note the second, so a note that says it has a
    // picture comes after it.
    const json note = json::parse(sent[1].body);
    const std::string id = note["id"];
    // The note's id names the picture under the endpoint's path, and this is what ties the two
    // together.
    EXPECT_EQ(sent[0].path, "/notes/" + id + ".png");
    EXPECT_EQ(sent[0].type, "image/png");
    EXPECT_EQ(sent[0].body, "the picture");
    EXPECT_EQ(sent[1].path, "/notes");
    EXPECT_EQ(sent[1].type, "application/json");
    // The build text changes from build to build, so only its two ends are checked and the whole
    // is put back into the body expected below.
    const std::string build = note["build"];
    EXPECT_TRUE(build.starts_with("Quenwick ")) << build;
    EXPECT_TRUE(build.ends_with(" UTC")) << build;
    // Compared as text, not as parsed JSON, so the order of the fields and the line feed at the
    // end are held too.
    EXPECT_EQ(sent[1].body,
              R"({"id":")" + id + R"(","copy":")" + copy_id() +
                  R"(","name":"Ann Test","version":"1.2.3","build":)" + json(build).dump() +
                  R"(,"system":"linux x86_64","layout":")" + std::string(app.preset().id) +
                  R"(","picture":true,"text":"He said \"hi\"\nthen left"})" + "\n");
    const std::vector<json> events = usage.named("feedback sent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["properties"]["picture"], "yes");
}

TEST_F(FeedbackNotes, WithThePictureChoiceOffTheNoteGoesWithoutIt) {
    // A server that refuses leaves the note in the outbox, where its file can be looked at.
    testing::FakeHttpServer server(kRefusing);
    send_to(server);
    App app = writing_app();
    app.screenshot_wanted = false;
    test::write_file(picture(), "the picture");
    app.queue_feedback_note("No picture");
    EXPECT_EQ(wait_for_sender(), FeedbackSenderState::Kept);
    // The waiting picture is deleted although it was not sent, so it can't go along with a later
    // note.
    EXPECT_FALSE(fs::exists(picture()));
    const std::set<std::string> names = outbox_names();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(names.begin()->ends_with(".json"));
    EXPECT_NE(test::read_file(outbox() / *names.begin()).find(R"("picture":false,)"),
              std::string::npos);
    EXPECT_EQ(posted(server).size(), 1u) << "one endpoint, tried once";
}

TEST_F(FeedbackNotes, ARefusedPictureMovesTheNoteOnToTheNextEndpoint) {
    testing::FakeHttpServer server(R"({"POST /a/*": {"status": 500}, "*": {"status": 200}})");
    test::write_file(outbox() / "100-1.json", "{}\n");
    test::write_file(outbox() / "100-1.png", "png");
    // Called directly, without the thread, so the requests are all in the log when it returns.
    send_feedback_outbox(outbox(), {server.url() + "/a", server.url() + "/b"});
    const std::vector<Posted> sent = posted(server);
    // /a refuses the picture, so the note is not posted there; /b gets the picture again and then
    // the note, which makes three requests.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].path, "/a/100-1.png");
    EXPECT_EQ(sent[1].path, "/b/100-1.png");
    EXPECT_EQ(sent[2].path, "/b");
    EXPECT_TRUE(outbox_names().empty());
    EXPECT_EQ(feedback_sender_state(), FeedbackSenderState::Idle);
}

TEST_F(FeedbackNotes, AFirstNoteThatCannotGoHoldsBackTheRestAndThePictureAloneNeverGoes) {
    testing::FakeHttpServer server(kRefusing);
    test::write_file(outbox() / "100-1.json", "{}\n");
    // No note has the stem 150-1, so this picture belongs to nothing. Its name falls between the
    // two notes, where the sender has to step over it.
    test::write_file(outbox() / "150-1.png", "stray");
    test::write_file(outbox() / "200-1.json", "{}\n");
    send_feedback_outbox(outbox(), {server.url()});
    EXPECT_EQ(posted(server).size(), 1u) << "the second note is not tried";
    EXPECT_EQ(feedback_sender_state(), FeedbackSenderState::Kept);

    App app = writing_app();
    // Set by hand because these notes did not come through `queue_feedback_note`; without it the
    // tick has nothing to report.
    app.feedback_pending = true;
    app.tick(std::chrono::seconds(0));
    ASSERT_TRUE(app.timed_message);
    EXPECT_EQ(app.timed_message->text,
              "Thank you. Your note goes as soon as it can (it's kept safe meanwhile)");
    EXPECT_FALSE(app.feedback_pending);
    app.timed_message.reset();
    app.tick(std::chrono::seconds(0));
    EXPECT_FALSE(app.timed_message) << "said once";

    // The log goes on across the change of answers: one refused request and two accepted ones make
    // the three below.
    server.answer(kAccepting);
    send_feedback_outbox(outbox(), {server.url()});
    const std::vector<Posted> sent = posted(server);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].path, "/") << "the second note, after the first";
    EXPECT_EQ(outbox_names(), std::set<std::string>{"150-1.png"});
}

TEST_F(FeedbackNotes, TwoNotesInOneSecondAreBothKeptAndSent) {
    // The clock stands still so that both notes ask for the same name. A name is the second and
    // the process id, and the later note takes the next second that is free, 1800000001.
    const auto wall = set_wall_clock([] {
        return std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));
    });
    // With no thread both files stay in the outbox long enough to be read.
    refuse_thread_starts_for_tests([](std::string_view what) { return what == "feedback"; });
    App app = writing_app();
    app.queue_feedback_note("First");
    app.queue_feedback_note("Second");
    // Put back before the checks, because a failed ASSERT would leave the clock standing for the
    // tests after it.
    set_wall_clock(wall);
    EXPECT_EQ(feedback_sender_state(), FeedbackSenderState::Kept) << "no thread could start";
    const std::set<std::string> names = outbox_names();
    ASSERT_EQ(names.size(), 2u);
    const std::string pid = std::to_string(::getpid());
    EXPECT_EQ(names, (std::set<std::string>{"1800000000-" + pid + ".json",
                                             "1800000001-" + pid + ".json"}));

    refuse_thread_starts_for_tests({});
    testing::FakeHttpServer server(kAccepting);
    send_to(server);
    // Sends what earlier runs left, with no new note needed. The lower second goes first, so the
    // notes arrive in the order they were written.
    start_feedback_sender();
    EXPECT_EQ(wait_for_sender(), FeedbackSenderState::Idle);
    const std::vector<Posted> sent = posted(server);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(json::parse(sent[0].body)["text"], "First");
    EXPECT_EQ(json::parse(sent[1].body)["text"], "Second");
}

TEST_F(FeedbackNotes, ANoteQueuedWhileThePostHangsIsPostedOnce) {
    // The first request is held for 1500 ms, which leaves time to queue the second note while the
    // sender is busy with the first.
    testing::FakeHttpServer server(R"({"*": [{"delay_ms": 1500}, {"status": 200}]})");
    send_to(server);
    App app = writing_app();
    app.queue_feedback_note("First");
    while (server.requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The sender already at work has to pick this note up before it stops. A second sender beside
    // it could post "First" again.
    app.queue_feedback_note("Second");
    EXPECT_EQ(wait_for_sender(), FeedbackSenderState::Idle);
    // A multiset, so that a note posted twice shows; a set would hide it.
    std::multiset<std::string> texts;
    for (const Posted& p : posted(server)) texts.insert(json::parse(p.body)["text"]);
    EXPECT_EQ(texts, (std::multiset<std::string>{"First", "Second"}));
    EXPECT_TRUE(outbox_names().empty());
}

TEST_F(FeedbackNotes, AFailedWriteReopensTheFieldWithTheTextAndKeepsThePicture) {
    App app = writing_app();
    (void)copy_id();  // made before the writes fail
    test::write_file(picture(), "the picture");
    // Fails at the rename, the step that would give the finished file its name, so no note may
    // appear in the outbox.
    inject_atomic_write_failure(AtomicWriteStep::Rename, EACCES);
    app.queue_feedback_note("Keep me ");
    // Cleared before the first ASSERT, which could otherwise return with the failure still in
    // force for later tests.
    inject_atomic_write_failure(AtomicWriteStep::None, 0);
    ASSERT_TRUE(app.status);
    EXPECT_TRUE(app.status->starts_with("Couldn't keep the note to send: ")) << *app.status;
    const auto* field = app.screen.get<Screen::Field>();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->kind, FieldKind::Feedback);
    // The text comes back as it was typed, with the blank at its end that a queued note would
    // lose.
    EXPECT_EQ(field->field.text, "Keep me ");
    EXPECT_TRUE(app.screenshot_wanted);
    EXPECT_FALSE(app.feedback_pending);
    // The picture has to survive, since the writer can send the reopened note again.
    EXPECT_EQ(test::read_file(picture()), "the picture");
    EXPECT_TRUE(outbox_names().empty());
}

TEST_F(FeedbackNotes, EndpointsAreTheGivenOneOrTheBuiltInHttpsOnes) {
    ::setenv("QW_FEEDBACK_URL", "http://127.0.0.1:1/x", 1);
    EXPECT_EQ(feedback_endpoints(), std::vector<std::string>{"http://127.0.0.1:1/x"});
    ::setenv("QW_FEEDBACK_URL", "\xff", 1);
    // The byte ff is never valid in UTF-8, so the variable counts as not given.
    EXPECT_EQ(feedback_endpoints(), built_in_feedback_endpoints(true));
    const std::vector<std::string> release = built_in_feedback_endpoints(false);
    EXPECT_EQ(release, (std::vector<std::string>{"https://quenwick.example/feedback",
                                                 "https://tunnel.quenwick.example/feedback"}));
    // A development build may try its development server first; the rest are the same.
    const std::vector<std::string> development = built_in_feedback_endpoints(true);
    ASSERT_GE(development.size(), 2u);
    // The release addresses must be the last two of the development list, in the same order,
    // whether or not another stands before them.
    EXPECT_TRUE(std::equal(release.begin(), release.end(), development.end() - 2));
}

TEST_F(FeedbackNotes, CurlPostsTheFileByNameAndItsErrorsGoNowhere) {
    const test::FakeCurl curl(root);
    test::write_file(root / "note.json", "{}");
    // An address that isn't https is refused before `curl` is started, which the missing argument
    // file shows.
    EXPECT_FALSE(curl_post_file_as(root / "note.json", "file:///etc/passwd", "text/plain"));
    EXPECT_FALSE(curl.ran());
    bool accepted = false;
    const std::string said = test::standard_error_of(root / "stderr", [&] {
        accepted = curl_post_file_as(root / "note.json", "https://x.example/feedback",
                                     "application/json");
    });
    EXPECT_TRUE(accepted);
    EXPECT_EQ(said, "");
    // -f makes an HTTP error status a failure, which is how a refusal is seen. The @ has `curl`
    // read the file itself, --data-binary sends its bytes unchanged, and the two =https options
    // hold the request and any redirect to that protocol.
    EXPECT_EQ(curl.arguments(),
              "-sf\n--connect-timeout\n10\n-m\n60\n-X\nPOST\n-H\nContent-Type: application/json\n"
              "--data-binary\n@" + (root / "note.json").string() +
                  "\n--proto\n=https\n--proto-redir\n=https\nhttps://x.example/feedback\n");
}

}  // namespace
}  // namespace qw
