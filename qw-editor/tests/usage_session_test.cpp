// Usage statistics over a whole session of the editor: what the writer does is counted, never
// what they write.
#include <gtest/gtest.h>

#include <set>

#include "key_press.hpp"
#include "qw/analytics/session.hpp"
#include "qw/analytics/usage.hpp"
#include "qw/app.hpp"
#include "usage_outbox.hpp"
#include "writing_fixture.hpp"

namespace fs = std::filesystem;

namespace qw {
namespace {

class UsageSession : public test::PieceTest {
  protected:
    void TearDown() override {
        usage.reset();
        test::PieceTest::TearDown();
    }
    // Called once the piece is open, so the counting starts at a point the test picks and not in
    // the set-up.
    void start_counting() { usage.emplace(data); }
    static void send(App& app, std::string_view typed) {
        // Goes byte by byte, so the text has to be ASCII: a longer UTF-8 sequence would arrive as
        // several wrong characters.
        for (char c : typed) app.handle_key(test::press("", Key::typed(static_cast<char32_t>(c))));
    }
    std::optional<test::ReleasedCopy> usage;
};

TEST_F(UsageSession, TheOutboxNeverHoldsTheWritingItsTitleOrTheWritersName) {
    test::write_file(writing / "Quiet Harbour.qw", "% title: Quiet Harbour\nThe tide.\n");
    App app = open(writing / "Quiet Harbour.qw");
    app.version = "1.0";
    start_counting();
    send(app, " Zanzibarquux");
    app.handle_key(test::press("Ctrl", Key::typed(U's')));
    app.handle_key(test::press("Ctrl", Key::typed(U'b')));
    app.export_piece("docx", writing / "Quiet Harbour.docx", false);
    app.prompt_enter(FieldKind::YourName, 0, "Ann Writer");
    // The message carries the typed word and the title, so the recorded crash has to leave them
    // out.
    record_crash("1.0", "couldn't read \"Zanzibarquux\" in Quiet Harbour's page", "view.cpp:12", "");
    record_session("1.0");

    const std::string outbox = usage->outbox_text().value_or("");
    std::set<std::string> names;
    for (const nlohmann::json& event : usage->events()) names.insert(event["event"]);
    // Comes before the search for secrets, since an outbox with no events would pass that one
    // without proving anything.
    for (const char* recorded : {"exported", "named", "$exception", "session", "feature used"})
        EXPECT_TRUE(names.count(recorded)) << recorded << " in:\n" << outbox;
    // The title and the name are looked for word by word, so a part of either is caught as well.
    for (const char* secret : {"Zanzibarquux", "Quiet", "Harbour", "Ann", "Writer", "tide"})
        EXPECT_EQ(outbox.find(secret), std::string::npos) << secret << " in:\n" << outbox;
}

TEST_F(UsageSession, SwitchingStatisticsOffRecordsTheSessionThenNothingMore) {
    test::write_file(writing / "Piece.qw", "Words.\n");
    App app = open(writing / "Piece.qw");
    start_counting();
    app.handle_key(test::press("Ctrl", Key::typed(U'b')));
    app.handle_key(test::press("Ctrl", Key::typed(U'i')));
    ASSERT_TRUE(app.settings.usage);
    app.run_command(Command::plain(Command::Tag::ToggleUsage));
    EXPECT_FALSE(app.settings.usage);
    // The session event is written as part of switching off, because nothing is recorded once the
    // setting is false.
    EXPECT_EQ(usage->named("session").size(), 1u);
    const std::optional<std::string> after = usage->outbox_text();

    app.handle_key(test::press("Ctrl", Key::typed(U'b')));
    send(app, "more");
    // Even a direct call adds nothing, and comparing the whole text would show an added or altered
    // line.
    record_session("1.0");
    EXPECT_EQ(usage->outbox_text(), after) << "nothing more is queued";
}

}  // namespace
}  // namespace qw
