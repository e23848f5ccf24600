#pragma once
// Feature flags asked for by name, and the marks of this run that decide them.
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
// is off in a development build, in a test run or while usage statistics are off, and until the
// flags are fetched from the service none is on.
bool flag_enabled(std::string_view name);
std::optional<std::string> flag_variant(std::string_view name);

// Whether tours, lessons and the tour's rows and sentences may show: always, except in a test
// run, where the flag "tour" must be on.
bool tours_allowed();

}  // namespace qw
