/*
 * Checks what is left behind when the program dies: an entry in crash.log and a queued
 * "$exception" report. The death tests crash a child process after log_crashes has installed its
 * hooks, and the parent then reads the log from the data folder they share. Other tests call
 * write_crash_log directly, which returns to the caller, and look at the usage outbox. The last
 * ones try the backtrace filter and the JSON quoting on fixed text.
 */
#include "qw/storage/crash_log.hpp"

#include <fmt/format.h>
#include <signal.h>

#include <regex>
#include <stdexcept>
#include <thread>

#include "qw/analytics/usage.hpp"
#include "qw/fault.hpp"
#include "test_home.hpp"
#include "usage_outbox.hpp"

namespace fs = std::filesystem;

// Outside any anonymous namespace, so the frame has an exported name.
namespace qw::crash_test {
// Must not be inlined: a test looks for this function by name in the logged backtrace.
[[gnu::noinline]] void throw_boom() {
    throw std::runtime_error("boom");
}
// An exception that leaves a thread's function ends in std::terminate, so the join never gets to
// pass it on to the caller.
[[gnu::noinline]] void fail_in_thread() {
    std::thread(&throw_boom).join();
}
// The "$exception" line the crash hook queued.
[[gnu::noinline]] std::string report_from_here(const test::ReleasedCopy& usage) {
    write_crash_log("9.9", {"at here: oops", "oops", "here.cpp:3"});
    return usage.outbox_text().value_or("");
}
}  // namespace qw::crash_test

namespace qw {
namespace {

using test::read_file;

// Counts overlapping matches too, since the search resumes one byte after the last hit: "aa"
// occurs twice in "aaa".
int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class CrashLog : public test::TestHome {
  protected:
    std::string log() const { return read_file(data / "crash.log"); }
    // The version is fixed in the pattern, so a test using this has to pass "1.2.3" to
    // log_crashes. An entry is a header line, the description, numbered frames and one blank line.
    void expect_one_entry(const std::string& description) {
        const std::string text = log();
        EXPECT_EQ(count(text, "Quenwick "), 1) << text;
        EXPECT_TRUE(std::regex_search(
            text, std::regex("^Quenwick 1\\.2\\.3, at [0-9]+ \\(seconds since 1970\\):\n")))
            << text;
        EXPECT_NE(text.find(":\n" + description + "\n"), std::string::npos) << text;
        // Exactly one blank line closes an entry, which keeps appended entries apart.
        EXPECT_TRUE(text.ends_with("\n\n")) << text;
        EXPECT_FALSE(text.ends_with("\n\n\n")) << text;
        // Frame 0 must be there, so an entry with an empty backtrace fails.
        EXPECT_TRUE(std::regex_search(text, std::regex("\n +0: "))) << text;
    }
};

// EXPECT_EXIT wants a verdict on the exit status. How the child ends is left open here; the tests
// judge its error output and the log.
auto any_death = [](int) { return true; };

TEST_F(CrashLog, UncaughtExceptionOnAnotherThread) {
    EXPECT_EXIT(
        {
            log_crashes("1.2.3");
            crash_test::fail_in_thread();
        },
        any_death, "boom");
    expect_one_entry("uncaught exception of type std::runtime_error: boom");
    // The throwing function is still in the trace, so the log was written before the stack was
    // unwound.
    EXPECT_NE(log().find(": qw::crash_test::throw_boom()\n"), std::string::npos) << log();
}

// Ending the process after the fault must not set off another hook and add a second entry.
TEST_F(CrashLog, InternalFaultWritesOneEntry) {
    EXPECT_EXIT(
        {
            log_crashes("1.2.3");
            internal_fault("broken invariant");
        },
        any_death, "broken invariant");
    expect_one_entry("internal fault: broken invariant");
}

// The expected line holds Linux's number and wording for SIGSEGV. The empty pattern accepts any
// error output.
TEST_F(CrashLog, FatalSignal) {
    EXPECT_EXIT(
        {
            log_crashes("1.2.3");
            ::raise(SIGSEGV);
        },
        any_death, "");
    expect_one_entry("fatal signal 11: Segmentation fault");
}

TEST_F(CrashLog, EntriesAreAppended) {
    for (int i = 0; i < 2; ++i)
        EXPECT_EXIT(
            {
                log_crashes("1.2.3");
                internal_fault("again");
            },
            any_death, "");
    EXPECT_EQ(count(log(), "Quenwick 1.2.3, at "), 2);
}

// With both variables unset there is nowhere to write. The child's unsetenv calls do not reach
// this process, so they are repeated below for the direct call, which has to return quietly.
// Throwing an int also covers an exception that has no what().
TEST_F(CrashLog, NothingWithoutADataFolder) {
    EXPECT_EXIT(
        {
            ::unsetenv("QW_DATA_DIR");
            ::unsetenv("HOME");
            log_crashes("1.2.3");
            std::thread([] { throw 42; }).join();
        },
        any_death, "");
    EXPECT_FALSE(fs::exists(data));
    test::ReleasedCopy usage(data);
    ::unsetenv("QW_DATA_DIR");
    ::unsetenv("HOME");
    write_crash_log("1.2.3", {"x", "x", "f:1"});
    EXPECT_FALSE(fs::exists(data));
}

TEST_F(CrashLog, ReportCarriesTheProgramsOwnFrames) {
    test::ReleasedCopy usage(data);
    const std::string frames = crash_test::report_from_here(usage);
    // The raw string needs the delimiter j because the text itself contains a bracket followed by
    // a quotation mark. The [abi:cxx11] tag comes from libstdc++ for a function that returns
    // std::string.
    EXPECT_NE(
        frames.find(
            R"j({"function":"qw::crash_test::report_from_here[abi:cxx11](qw::test::ReleasedCopy const&)","platform":"custom","lang":"c++","in_app":true})j"),
        std::string::npos)
        << frames;
    EXPECT_EQ(frames.find("log_crashes"), std::string::npos) << frames;
    const std::vector<nlohmann::json> faults = usage.named("$exception");
    ASSERT_EQ(faults.size(), 1u);
    const nlohmann::json& properties = faults[0]["properties"];
    // The value joins the second and third fields given to write_crash_log with " at "; the first
    // does not appear in it.
    EXPECT_EQ(properties["$exception_list"][0]["value"], "oops at here.cpp:3");
    EXPECT_EQ(properties["version"], "9.9");
}

// Frames 0 to 3 belong to crash handling and are dropped. Lines without a valid frame number go
// too: the "at" lines, -5, x6 and 4294967296, which is one more than 32 bits hold.
TEST(CrashFrames, FilterAndLimit) {
    std::string bt =
        "   0: qw::log_crashes_detail::log_fault(qw::FaultInfo const&)\n"
        "             at /bin/q+0x10\n"
        "   1: std::terminate()\n"
        "   2: __cxa_throw\n"
        "   3: _Unwind_RaiseException\n"
        "   4: qw::App::save()\n"
        "      at src/a.cpp: 12\n"
        "  -5: negative\n"
        "  x6: not a number\n"
        "4294967296: too big\n"
        "   7: main\n";
    // This adds 42 frames to the two that survive above, 44 in all. The limit of 30 leaves room
    // for 28 of them, f8 to f35.
    for (int i = 8; i < 50; ++i) bt += fmt::format("{}: qw::f{}()\n", i, i);
    const auto frames = crash_frames(bt);
    ASSERT_EQ(frames.size(), 30u);
    EXPECT_EQ(frames[0], "qw::App::save()");
    EXPECT_EQ(frames[1], "main");
    EXPECT_EQ(frames[2], "qw::f8()");
    EXPECT_EQ(frames[29], "qw::f35()");
    // The entry point main is not marked as the program's own, while a name starting with
    // quenwick_ is. The quotation marks in the second name must come out escaped.
    EXPECT_EQ(crash_frame_json("main"),
              R"({"function":"main","platform":"custom","lang":"c++","in_app":false})");
    EXPECT_EQ(
        crash_frame_json("quenwick_run \"x\""),
        R"({"function":"quenwick_run \"x\"","platform":"custom","lang":"c++","in_app":true})");
}

TEST(JsonQuote, EscapesWhatJsonNeeds) {
    EXPECT_EQ(json_quote("a\"b\\c\n\t\x01\xc3\xa9"), "\"a\\\"b\\\\c\\n\\u0009\\u0001\xc3\xa9\"");
    // Only the quotation mark, the backslash and the line feed have short escapes; every other
    // control character is written as \u and four lower-case digits, DEL and the rest as they are.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"\t", "\"\\u0009\""}, {"\r", "\"\\u000d\""},   {"\b", "\"\\u0008\""},
        {"\f", "\"\\u000c\""}, {"\x1f", "\"\\u001f\""}, {"\x7f", "\"\x7f\""},
        {"\xc3\xa9", "\"\xc3\xa9\""}, {"\"", "\"\\\"\""},  {"\\", "\"\\\\\""},
        {"\n", "\"\\n\""},     {"", "\"\""},
    };
    for (const auto& [text, quoted] : cases) EXPECT_EQ(json_quote(text), quoted) << text;
}

}  // namespace
}  // namespace qw
