/*
 * Checks how feature flags are found, refreshed and reported. A name can come from the QW_FLAGS
 * variable, from the flags file in the data folder, or from an answer posted for at /flags/, which
 * is then kept in both the map and that file. The FlagStore fixture starts a run with nothing
 * remembered, and its tests pair a small HTTP server with lookups through flag_enabled and
 * flag_variant. Environment, usage switch, marks and menu version are shared by the whole process,
 * so tests put back what they change or compare with a value taken beforehand. A last test swaps
 * the wall clock.
 */
#include "qw/analytics/flags.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "fake_http_server.hpp"
#include "qw/analytics/background_services.hpp"
#include "qw/analytics/identity.hpp"
#include "qw/analytics/usage_switch.hpp"
#include "qw/commands/menu.hpp"
#include "qw/edit/clock.hpp"
#include "usage_outbox.hpp"

namespace qw {
namespace {

// Each entry is checked twice, through flags_from_env and through the two lookups, so the lookups
// must agree with the parser. Blanks around an entry are dropped, but only the first colon splits
// it: "letters:a:b" gives the variant "a:b".
TEST(Flags, EnvironmentNamesFlagsAndVariants) {
    struct Case {
        const char* env;
        const char* name;
        bool named;
        // An empty variant and no variant differ here: "letters:" gives "", while a bare "lock"
        // gives nullopt.
        std::optional<std::string> variant;
    };
    const Case cases[] = {
        {"letters:corran,writing-back", "letters", true, "corran"},
        {"letters:corran,writing-back", "writing-back", true, std::nullopt},
        {" macros , lock ", "lock", true, std::nullopt},
        {"letters:", "letters", true, ""},
        {"letters:a:b", "letters", true, "a:b"},
        {"lock,lock:x", "lock", true, std::nullopt},  // the first entry decides
        {"locks", "lock", false, std::nullopt},
        {"", "lock", false, std::nullopt},
        {"\xff", "lock", false, std::nullopt},
        {"letters :corran", "letters", false, std::nullopt},  // the blank is part of the name
    };
    for (const auto& c : cases) {
        ::setenv("QW_FLAGS", c.env, 1);
        const auto found = flags_from_env(c.name);
        EXPECT_EQ(found.named, c.named) << c.env << " / " << c.name;
        EXPECT_EQ(found.variant, c.variant) << c.env << " / " << c.name;
        EXPECT_EQ(flag_enabled(c.name), c.named) << c.env;
        EXPECT_EQ(flag_variant(c.name), c.variant) << c.env;
    }
    ::unsetenv("QW_FLAGS");
    EXPECT_FALSE(flag_enabled("lock"));
}

// The flags as a released copy keeps them, from a fresh start of the run.
class FlagStore : public test::TestHome {
  protected:
    // The home has to be set up before the released copy is made in its data folder. Forgetting
    // the flags comes last, so the first lookup of a test reads the file that test wrote and not
    // an earlier test's map.
    void SetUp() override {
        test::TestHome::SetUp();
        ::unsetenv("QW_FLAGS");
        usage.emplace(data);
        forget_flags_for_tests();
    }
    void TearDown() override {
        forget_flags_for_tests();
        usage.reset();
        test::TestHome::TearDown();
    }
    void refresh(const testing::FakeHttpServer& server) const {
        refresh_flags_from(server.url(), kKey, 5);
    }
    // The map as the lookups see it, for the names these tests use.
    static FeatureFlags seen() {
        // Asks through the public lookups, so it also shows whether the flags are open to callers
        // at all. A flag outside these four names would go unnoticed; add the name here when a
        // test needs another.
        FeatureFlags out;
        for (const char* name : {"letters", "lock", "tour", "macros"})
            if (flag_enabled(name)) out.emplace(name, flag_variant(name));
        return out;
    }
    std::string flags_file() const { return test::read_file(data / "flags"); }

    static constexpr const char* kKey = "phc_testkeytestkeytestkeytestkeytestkeytestkeyte";
    // Optional so that it can be built once the home exists and destroyed before the home is taken
    // down.
    std::optional<test::ReleasedCopy> usage;
};

TEST_F(FlagStore, OffWithStatisticsOffOrInADevelopmentBuildWhateverTheFileHolds) {
    test::write_file(data / "flags", "lock\nletters:corran");
    usage_switch().store(false);
    EXPECT_FALSE(flag_enabled("lock"));
    EXPECT_EQ(flag_variant("letters"), std::nullopt);
    usage_switch().store(true);
    // A test_run mark closes the lookups as well, which the test's name leaves out. The last two
    // checks show that the earlier refusals were not remembered: the same file answers as soon as
    // the marks are cleared.
    inject_usage_marks(UsageMarks{.development_build = true});
    EXPECT_FALSE(flag_enabled("lock"));
    inject_usage_marks(UsageMarks{.test_run = true});
    EXPECT_EQ(flag_variant("letters"), std::nullopt);
    inject_usage_marks(UsageMarks{});
    EXPECT_TRUE(flag_enabled("lock"));
    EXPECT_EQ(flag_variant("letters"), "corran");
}

TEST_F(FlagStore, TheFileIsReadOnceARunALaterLineWinning) {
    // The blank line is skipped and the carriage return dropped. The second "letters" replaces
    // "corran" with no variant, the reverse of QW_FLAGS, where the first entry decides. In "lock:
    // x" the blank after the colon stays in the variant.
    test::write_file(data / "flags", "letters:corran\r\n  \nletters\nlock: x");
    EXPECT_EQ(seen(), (FeatureFlags{{"letters", std::nullopt}, {"lock", " x"}}));
    test::write_file(data / "flags", "tour");
    EXPECT_FALSE(flag_enabled("tour")) << "the file is not read again";
    EXPECT_TRUE(flag_enabled("letters"));
}

// A disabled flag is left out, and an empty variant reads as none, unlike in QW_FLAGS. Flag pieces
// count only after a flags marker, so the bare object with a key gives nothing.
TEST(FlagAnswers, AreReadByTheirMarkers) {
    struct Case {
        const char* answer;
        FeatureFlags flags;
    };
    const Case cases[] = {
        {R"({"flags":{"tour":{"key":"tour","enabled":false,"variant":null},)"
         R"("lock":{"key":"lock","enabled":true,"variant":null}}})",
         {{"lock", std::nullopt}}},
        {R"({"flags":{"macros":{"key":"macros","enabled":true,"variant":"b"}}})",
         {{"macros", "b"}}},
        {R"({"flags":{"a":{"key":"a","enabled":true,"variant":""}}})", {{"a", std::nullopt}}},
        {R"({"flags":{"a":{"key":"a","enabled":true},"b":{"key":"b","enabled":true}},)"
         R"("flags":{"c":{"key":"c","enabled":true}}})",
         {{"a", std::nullopt}, {"b", std::nullopt}}},  // the second flags marker ends the region
        {R"({"flags":{"a":{"key":"a","enabled":true,"variant":"x"},"a":{"key":"a","enabled":true}}})",
         {{"a", std::nullopt}}},  // a later piece replaces an earlier one
        {R"({"key":"a","enabled":true})", {}},
        {R"({"error":"no"})", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(flags_from_answer(c.answer), c.flags) << c.answer;
    // Whole lines are sorted by byte, not names: "a-b" comes before "a:x" because '-' is lower
    // than ':', although the name "a" is the shorter one. No newline follows the last line.
    EXPECT_EQ(flags_file_text({{"a", "x"}, {"a-b", std::nullopt}, {"Z", std::nullopt}}),
              "Z\na-b\na:x");
}

TEST_F(FlagStore, ServedAnswersAreKeptInTheMapAndTheFile) {
    struct Case {
        const char* kept;  // "flags-kept", or none
        const char* answer;
        FeatureFlags flags;
        const char* file;
    };
    // The second case shows an answer's own entry, with variant "b", standing over the kept name.
    // In the third the answer holds no flags, so both flags come from flags-kept, trimmed and
    // without the blank line.
    const Case cases[] = {
        {nullptr,
         R"({"flags":{"tour":{"key":"tour","enabled":false,"variant":null},)"
         R"("lock":{"key":"lock","enabled":true,"variant":null}}})",
         {{"lock", std::nullopt}},
         "lock"},
        {"macros\n",
         R"({"flags":{"macros":{"key":"macros","enabled":true,"variant":"b"}}})",
         {{"macros", "b"}},
         "macros:b"},
        {" lock \n\nmacros",
         R"({"error":"not now"})",
         {{"lock", std::nullopt}, {"macros", std::nullopt}},
         "lock\nmacros"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // The map and flags-kept outlive a case, so both are cleared or the next case would start
        // with the last one's flags.
        forget_flags_for_tests();
        std::error_code ec;
        std::filesystem::remove(data / "flags-kept", ec);
        if (c.kept) test::write_file(data / "flags-kept", c.kept);
        // The server's script is itself JSON, so dump() turns the answer into a quoted, escaped
        // string. The doubled braces are literal ones for fmt.
        testing::FakeHttpServer server(
            fmt::format(R"({{"POST /flags/": {{"body": {}}}}})", nlohmann::json(c.answer).dump()));
        refresh(server);
        ASSERT_EQ(server.requests().size(), 1u);
        EXPECT_EQ(nlohmann::json::parse(server.requests()[0])["path"], "/flags/?v=2");
        EXPECT_EQ(seen(), c.flags);
        EXPECT_EQ(flags_file(), c.file);
    }
}

// Both refreshes post, but only the first changes the map, from empty to "lock". The version is
// compared with `before` because earlier tests may have moved it.
TEST_F(FlagStore, TheSameAnswerTwiceMovesTheMenuVersionOnce) {
    testing::FakeHttpServer server(
        R"({"POST /flags/": {"body": "{\"flags\":{\"lock\":{\"key\":\"lock\",\"enabled\":true}}}"}})");
    const std::uint64_t before = menu_version_now();
    refresh(server);
    refresh(server);
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(menu_version_now(), before + 1);
    EXPECT_TRUE(flag_enabled("lock"));
}

TEST_F(FlagStore, AFailedPostOrTheSwitchOffChangesNothing) {
    test::write_file(data / "flags", "letters:corran");
    // This lookup loads the file, so `before` is taken with the flags already in place.
    EXPECT_TRUE(flag_enabled("letters"));
    const std::uint64_t before = menu_version_now();
    // The body is a well-formed answer with no flags; the status alone must keep it from replacing
    // "letters".
    testing::FakeHttpServer refusing(
        R"({"POST /flags/": {"status": 500, "body": "{\"flags\":{}}"}})");
    refresh(refusing);
    EXPECT_EQ(refusing.requests().size(), 1u);
    EXPECT_EQ(flag_variant("letters"), "corran");
    EXPECT_EQ(flags_file(), "letters:corran");

    testing::FakeHttpServer answering(R"({"POST /flags/": {"body": "{\"flags\":{}}"}})");
    usage_switch().store(false);
    refresh(answering);
    // Turned on again before the checks, since the lookups answer nothing while the switch is off.
    usage_switch().store(true);
    EXPECT_TRUE(answering.requests().empty());
    EXPECT_EQ(flags_file(), "letters:corran");
    EXPECT_EQ(flag_variant("letters"), "corran");
    EXPECT_EQ(menu_version_now(), before);
}

TEST_F(FlagStore, AnOverlongOrGarbledAnswerOrAWaitingNoticeLeavesTheFlagsAsTheyWere) {
    test::write_file(data / "flags", "letters:corran");
    EXPECT_TRUE(flag_enabled("letters"));
    const std::uint64_t before = menu_version_now();
    // The first repeats 10 bytes 200,000 times, 2,000,000 in all against a limit of 1,048,576. The
    // last is cut off before its closing braces, so its enabled "lock" must not be taken.
    const char* answers[] = {
        // Past the 1 MiB an answer may take, though it begins like one.
        R"({"POST /flags/": {"body_repeat": {"text": "{\"flags\":{", "times": 200000}}})",
        R"({"POST /flags/": {"body": "<html>Bad gateway</html>"}})",
        R"({"POST /flags/": {"body": "{\"flags\":{\"lock\":{\"key\":\"lock\",\"enabled\":true"}})",
    };
    for (const char* answer : answers) {
        testing::FakeHttpServer server(answer);
        refresh(server);
        // The post did go out, so it is the answer that was turned down; with the notice waiting,
        // further down, no request is made.
        EXPECT_EQ(server.requests().size(), 1u) << answer;
        EXPECT_EQ(flags_file(), "letters:corran") << answer;
        EXPECT_EQ(flag_variant("letters"), "corran") << answer;
        EXPECT_FALSE(flag_enabled("lock")) << answer;
    }
    // Until the writer has seen the usage notice, nothing is asked.
    testing::FakeHttpServer answering(R"({"POST /flags/": {"body": "{\"flags\":{}}"}})");
    usage_notice_waiting().store(true);
    refresh(answering);
    usage_notice_waiting().store(false);
    EXPECT_TRUE(answering.requests().empty());
    EXPECT_EQ(menu_version_now(), before);
}

TEST_F(FlagStore, TheRequestIsTheTemplateWithTheCountsIdQuoted) {
    testing::FakeHttpServer server(R"({"POST /flags/": {"body": "{}"}})");
    refresh(server);
    ASSERT_EQ(server.requests().size(), 1u);
    const nlohmann::json request = nlohmann::json::parse(server.requests()[0]);
    EXPECT_EQ(request["content_type"], "application/json");
    // Compared as text and not as parsed JSON, so field order and spacing count too. The id is
    // asked for after the refresh and must be the one that was sent.
    EXPECT_EQ(testing::base64_decoded(request["body_base64"].get<std::string>()),
              std::string(R"({"api_key":")") + kKey + R"(","distinct_id":")" + counts_id() +
                  R"(","person_properties":{"channel":"stable"}})");
}

// Reports are counted by flag name alone: the second call has another response but is dropped, and
// "spread" stays. Three calls therefore leave two events.
TEST_F(FlagStore, AFlagsAnswerIsReportedOnceARun) {
    record_flag_called("dropcap-lines", "spread", "1.2");
    record_flag_called("dropcap-lines", "other", "1.2");
    record_flag_called("lock", "true", "1.2");
    const std::vector<nlohmann::json> events = usage->named("$feature_flag_called");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["properties"]["$feature_flag"], "dropcap-lines");
    EXPECT_EQ(events[0]["properties"]["$feature_flag_response"], "spread");
    EXPECT_EQ(events[0]["properties"]["version"], "1.2");
    EXPECT_EQ(events[1]["properties"]["$feature_flag"], "lock");
}

std::chrono::system_clock::time_point fixed_wall() {
    return std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
}

// set_wall_clock hands back the clock it replaces, which must be set again or later tests would
// see a frozen time. The last check holds because real time is already past the fixed second.
TEST(Clock, WallClockCanBeReplaced) {
    const auto before = set_wall_clock(&fixed_wall);
    EXPECT_EQ(wall_seconds_now(), 1'700'000'000);
    set_wall_clock(before);
    EXPECT_GT(wall_seconds_now(), 1'700'000'000);
}

}  // namespace
}  // namespace qw
