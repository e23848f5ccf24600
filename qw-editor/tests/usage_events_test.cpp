/*
 * Records usage events through the public functions and reads them back as JSON lines from the
 * outbox in a test's own data folder. The fixture holds a ReleasedCopy, which switches recording
 * on and drains counts left in the process, so a test starts with an empty session. Single events
 * go to the outbox when recorded, while screens, scrolls and commands add up in memory until
 * record_session writes them out. The last tests take away what recording depends on and expect no
 * outbox at all.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qw/analytics/background_services.hpp"
#include "qw/analytics/events.hpp"
#include "qw/analytics/feedback.hpp"
#include "qw/analytics/identity.hpp"
#include "qw/analytics/scroll_count.hpp"
#include "qw/analytics/session.hpp"
#include "qw/analytics/usage.hpp"
#include "qw/analytics/usage_switch.hpp"
#include "qw/edit/clock.hpp"
#include "usage_outbox.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace qw {
namespace {

class UsageEvents : public test::TestHome {
  protected:
    void SetUp() override {
        test::TestHome::SetUp();
        usage.emplace(data);
    }
    // The copy goes first because its destructor still reads and rewrites the outbox under `data`,
    // which belongs to the base fixture.
    void TearDown() override {
        usage.reset();
        set_wall_clock(previous_wall);
        test::TestHome::TearDown();
    }
    // A missing outbox reads as empty text, so comparisons here can't tell it from an empty file.
    std::string outbox() const { return usage->outbox_text().value_or(""); }

    std::optional<test::ReleasedCopy> usage;
    // Setting a clock hands back the one in force; it is kept from construction so that TearDown
    // can undo whatever clock a test sets.
    WallClock previous_wall = set_wall_clock(nullptr);
};

// One second before 2027 in UTC, so a slip in the rounding or the time zone would change the year
// in the expected line.
std::chrono::system_clock::time_point last_second_of_2026() {
    return std::chrono::system_clock::time_point(std::chrono::seconds(1798761599));
}

TEST_F(UsageEvents, TheLineItsMembersAndTheBareNumberRule) {
    set_wall_clock(&last_second_of_2026);
    // "42" and "0" come out as bare numbers; "007" has leading zeros, "-3" a sign and "" no
    // digits, so these stay strings. The tab in the last value must be escaped to keep the line
    // valid JSON.
    record_event("tried", "1.2.3",
                 {{"a", "42"}, {"b", "0"}, {"c", "007"}, {"d", "-3"}, {"e", ""}, {"f", "x\ty"}});
    const std::string id = counts_id();
    EXPECT_EQ(outbox(), R"({"event":"tried","timestamp":"2026-12-31T23:59:59Z","properties":{)"
                        R"("distinct_id":")" + id + R"(","version":"1.2.3","system":"linux",)"
                        R"("a":42,"b":0,"c":"007","d":"-3","e":"","f":"x\u0009y"}})"
                        "\n");
}

TEST_F(UsageEvents, ATestRunMarksItsEventsAndPersonProperties) {
    // emplace destroys the fixture's first copy before it builds this one, so the old destructor's
    // reset of the marks can't wipe out the test-run marks.
    usage.emplace(data, /*test_run=*/true);
    record_opened("2.0");
    const std::string line = outbox();
    // The closing braces are part of the search, so `$set` has to be the last property and
    // `test_run` the last member inside it.
    EXPECT_NE(line.find(R"("system":"linux","internal":true,"test_run":true,"$set":{)"
                        R"("channel":"stable","internal":true,"$internal_or_test_user":true,)"
                        R"("test_run":true}}})"),
              std::string::npos)
        << line;
    // The channel follows the settings file at the time of the call: "betas" there becomes "beta"
    // here.
    test::write_file(config / "settings", "updates = betas\n");
    EXPECT_TRUE(person_properties().starts_with(R"({"channel":"beta",)"));
}

TEST_F(UsageEvents, TimestampsInUtc) {
    // Times before 1970 are held at the epoch, 2000 is a leap year although it ends a century, and
    // the year grows to five digits after 9999.
    const std::pair<std::int64_t, const char*> rows[] = {
        {0, "1970-01-01T00:00:00Z"},
        {-5, "1970-01-01T00:00:00Z"},
        {951782400, "2000-02-29T00:00:00Z"},
        {1798761599, "2026-12-31T23:59:59Z"},
        {253402300800, "10000-01-01T00:00:00Z"},
    };
    for (const auto& [seconds, text] : rows) EXPECT_EQ(utc_timestamp(seconds), text) << seconds;
}

TEST_F(UsageEvents, ASessionRecordsItsCountsOnceInNameOrder) {
    EXPECT_FALSE(usage_session_due(std::chrono::nanoseconds(0))) << "nothing counted yet";
    note_screen("desk", "desk");
    note_screen("desk", "desk");
    EXPECT_TRUE(usage_session_due(std::chrono::nanoseconds(0)));
    record_session("1.0");
    std::vector<json> events = usage->events();
    ASSERT_EQ(events.size(), 2u) << outbox();
    EXPECT_EQ(events[0]["event"], "session");
    EXPECT_EQ(events[0]["properties"]["scrolls"], 0);
    EXPECT_EQ(events[0]["properties"]["$set"]["channel"], "stable");
    EXPECT_EQ(events[1]["event"], "screen");
    EXPECT_EQ(events[1]["properties"]["screen"], "desk");
    EXPECT_EQ(events[1]["properties"]["visits"], 1) << "staying on a screen is one visit";

    record_session("1.0");
    EXPECT_EQ(usage->events().size(), 2u) << "a second recording has nothing to record";

    // Leaves only the second session's events for the next read.
    fs::remove(data / "counts-outbox.jsonl");
    // Three times onto the desk from the menu, a wheel turn and counted commands.
    for (int i = 0; i < 3; ++i) note_screen("menu", "desk");
    // The 7 isn't added up: this one call shows as a single scroll in "session 1".
    count_scroll(7);
    // The paragraph kind is dropped, so Chapter and Body together make "Style 2".
    count_feature_use(Command::with_kind(Command::Tag::Style, ParagraphKind::Chapter));
    count_feature_use(Command::plain(Command::Tag::Save));
    count_feature_use(Command::with_kind(Command::Tag::Style, ParagraphKind::Body));
    count_tour_tick("save");
    record_session("1.0");
    events = usage->events();
    std::vector<std::string> summary;
    for (const json& e : events) {
        const json& p = e["properties"];
        if (e["event"] == "session") summary.push_back("session " + p["scrolls"].dump());
        if (e["event"] == "screen")
            summary.push_back(p["screen"].get<std::string>() + " " + p["visits"].dump());
        if (e["event"] == "feature used")
            summary.push_back(p["feature"].get<std::string>() + " " + p["times"].dump());
    }
    // Each menu-to-desk call visits both screens, hence three each. Save comes before Style
    // although Style was counted first.
    EXPECT_EQ(summary, (std::vector<std::string>{"session 1", "desk 3", "menu 3", "Save 1",
                                                 "Style 2", "tour save 1"}));
}

TEST_F(UsageEvents, FaultMessagesLoseWhatTheyQuote) {
    // In the first row the apostrophe of "can't" opens a quote that never closes, so everything
    // after it is cut and the file name can't slip through.
    const std::pair<const char*, const char*> rows[] = {
        {R"(can't open "/home/w/Secret.qw" now)", "can'"},
        {R"(no file "/home/w/Secret.qw" here)", R"(no file "…" here)"},
        {"a `tick` and 'tock' left", "a `…` and '…' left"},
        {"nothing quoted", "nothing quoted"},
    };
    for (const auto& [message, shortened] : rows)
        EXPECT_EQ(shortened_fault_message(message), shortened) << message;
    // Each é takes two bytes in UTF-8, so a limit of 300 bytes would keep only 150 of them.
    std::string long_message;
    for (int i = 0; i < 400; ++i) long_message += "é";
    std::string expected;
    for (int i = 0; i < 300; ++i) expected += "é";
    EXPECT_EQ(shortened_fault_message(long_message), expected) << "characters, not bytes";
}

TEST_F(UsageEvents, AFaultKeepsThirtyFrames) {
    std::string backtrace;
    for (int i = 0; i < 40; ++i) backtrace += fmt::format("  {}: qw::frame{}()\n", i, i);
    record_crash("3.1", R"(lost "Zanzibarquux")", "a.cpp:9", backtrace);
    const std::vector<json> faults = usage->named("$exception");
    ASSERT_EQ(faults.size(), 1u);
    const json& properties = faults[0]["properties"];
    EXPECT_EQ(properties["$exception_level"], "fatal");
    const json& exception = properties["$exception_list"][0];
    EXPECT_EQ(exception["type"], "panic");
    EXPECT_EQ(exception["value"], R"(lost "…" at a.cpp:9)");
    EXPECT_EQ(exception["mechanism"], json::parse(R"({"handled":false,"type":"panic"})"));
    const json& frames = exception["stacktrace"]["frames"];
    ASSERT_EQ(frames.size(), 30u);
    // Frame 29 in the last place shows that the first thirty are kept in backtrace order, with
    // their leading numbers stripped.
    EXPECT_EQ(frames[29]["function"], "qw::frame29()");
    EXPECT_EQ(frames[0]["lang"], "c++");
    EXPECT_EQ(frames[0]["in_app"], true);
}

TEST_F(UsageEvents, EveryBuilderAsTheTableSays) {
    // Three pages count as several and two don't; in the next event one wheel turn is enough for
    // "turned", with `turns` still 0.
    record_printed_page(
        {.version = "1.0", .via = "menu bar", .pages = 3, .left_by = "esc"});
    record_printed_page({.version = "1.0", .via = "key", .pages = 2, .wheel_turns = 1,
                         .left_by = "enter"});
    record_document_started("1.0", "new");
    record_export("1.0", "docx", false);
    record_tour_ended("1.0", "put away", "save");
    record_feedback_sent("1.0", true);
    record_flag_called_event("dropcap-lines", "spread", "1.0");
    record_named("1.0");
    record_event("layout chosen", "1.0");
    std::vector<std::string> lines;
    for (const json& e : usage->events()) {
        json p = e["properties"];
        // Erasing a missing key does nothing, so events with and without `$set` go through the
        // same loop. The dump sorts its keys, so these rows don't check the order in the file.
        for (const char* common : {"distinct_id", "version", "system", "$set"}) p.erase(common);
        lines.push_back(e["event"].get<std::string>() + " " + p.dump());
    }
    const std::vector<std::string> expected = {
        R"(printed page {"left_by":"esc","several_pages":"yes","stuck_keys":0,"turned":"no","turns":0,"via":"menu bar","wheel_turns":0})",
        R"(printed page {"left_by":"enter","several_pages":"no","stuck_keys":0,"turned":"yes","turns":0,"via":"key","wheel_turns":1})",
        R"(document started {"how":"new"})",
        R"(exported {"format":"docx","ok":"no"})",
        R"(tour ended {"at":"save","how":"put away"})",
        R"(feedback sent {"picture":"yes"})",
        R"($feature_flag_called {"$feature_flag":"dropcap-lines","$feature_flag_response":"spread"})",
        R"(named {})",
        R"(layout chosen {})",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(UsageEvents, NothingIsRecordedWhileOffOrInADevelopmentBuild) {
    test::write_file(data / "analytics-outbox.jsonl", "left alone\n");
    auto everything = [] {
        record_event("x", "1");
        record_opened("1");
        record_named("1");
        record_document_started("1", "new");
        record_export("1", "text", true);
        record_tour_ended("1", "done", "");
        record_feedback_sent("1", false);
        record_flag_called_event("a", "b", "1");
        record_printed_page({.version = "1"});
        record_crash("1", "m", "l", "0: qw::f()\n");
        note_screen("desk", "menu");
        count_feature_use(Command::plain(Command::Tag::Save));
        count_tour_tick("x");
        count_scroll(1);
        record_session("1");
    };
    // Each condition is tried alone: first the switch off with a released copy's marks, then a
    // development build with the switch on. The marks change before the switch comes back on, so
    // nothing can be recorded in between.
    usage_switch().store(false);
    everything();
    EXPECT_FALSE(usage_session_due(std::chrono::nanoseconds(0)));
    inject_usage_marks(UsageMarks{.development_build = true});
    usage_switch().store(true);
    everything();
    EXPECT_FALSE(usage_session_due(std::chrono::nanoseconds(0)));
    EXPECT_FALSE(fs::exists(data / "counts-outbox.jsonl"));
    EXPECT_EQ(test::read_file(data / "analytics-outbox.jsonl"), "left alone\n");
}

TEST_F(UsageEvents, NoDataFolderRecordsNothing) {
    ::unsetenv("QW_DATA_DIR");
    ::unsetenv("HOME");
    // With neither variable set there is no place to derive a data folder from, and the call must
    // not create the fixture's one either.
    record_event("x", "1");
    EXPECT_FALSE(fs::exists(data));
}

}  // namespace
}  // namespace qw
