#pragma once
// Feature flags asked for by name, and the marks of this run that decide them.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace qw {

// Built without the release definition: decided at build time.
bool is_development_build();

// "QW_TEST_RUN" set and not empty, or a "test-run" entry in the config folder; decided once.
bool is_test_run();

// What "QW_FLAGS" says of one flag: not named, named, or named with a variant.
struct FlagFromEnv {
    bool named = false;
    std::optional<std::string> variant;  // the text after the first ':' of its entry
};

// "QW_INTERNAL" set and not empty, "/etc/quenwick/internal" present, or a test run; decided once.
bool is_internal_copy();

// For tests: the three marks above as the next calls give them, so that recording and sending
// can be tried as a released copy does them; none goes back to the real marks.
struct UsageMarks {
    bool development_build = false;
    bool test_run = false;
    bool internal = false;
};
void inject_usage_marks(std::optional<UsageMarks> marks);

FlagFromEnv flags_from_env(std::string_view name);

// Whether a feature flag is on, and its variant. "QW_FLAGS" decides first; otherwise every flag
// is off in a development build, in a test run or while usage statistics are off, and else the
// flags the service gave this copy decide, kept in "flags" and read from it once a run.
bool flag_enabled(std::string_view name);
std::optional<std::string> flag_variant(std::string_view name);

// The flags that are on, by name, each with its variant when it has one.
using FeatureFlags = std::map<std::string, std::optional<std::string>, std::less<>>;

// The flags an answer of the service turns on, read by searching its compact JSON text.
FeatureFlags flags_from_answer(std::string_view answer);
// "flags" as the refresh writes it: a line a flag ("name" or "name:variant") in byte order, no
// final line feed.
std::string flags_file_text(const FeatureFlags& flags);

// Asks `endpoint` + "/flags/?v=2" for this copy's flags within `seconds`, keeps the answer in
// "flags" and, when it changed them, in the map, and moves the menu version on. Never on the UI
// thread: the request can take its whole time.
void refresh_flags_from(std::string_view endpoint, std::string_view key, std::uint64_t seconds);

// Reports once a run per flag that the program acted on its answer.
void record_flag_called(std::string_view name, std::string_view response,
                        std::string_view version);

// For tests: the flags not loaded yet and no flag reported, as at the start of a run.
void forget_flags_for_tests();

// Whether tours, lessons and the tour's rows and sentences may show: always, except in a test
// run, where the flag "tour" must be on.
bool tours_allowed();

}  // namespace qw
