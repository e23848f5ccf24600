#include "qw/analytics/flags.hpp"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "qw/analytics/usage_switch.hpp"
#include "qw/storage/folders.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

// -1: the real marks; otherwise the injected ones, a bit each.
std::atomic<int>& injected_marks() {
    static auto* marks = new std::atomic<int>(-1);
    return *marks;
}

enum : int { DevelopmentMark = 1, TestRunMark = 2, InternalMark = 4 };

std::optional<bool> injected(int mark) {
    const int marks = injected_marks().load(std::memory_order_relaxed);
    if (marks < 0) return std::nullopt;
    return (marks & mark) != 0;
}

}  // namespace

void inject_usage_marks(std::optional<UsageMarks> marks) {
    int bits = -1;
    if (marks)
        bits = (marks->development_build ? DevelopmentMark : 0) |
               (marks->test_run ? TestRunMark : 0) | (marks->internal ? InternalMark : 0);
    injected_marks().store(bits);
}

bool is_development_build() {
    if (auto mark = injected(DevelopmentMark)) return *mark;
#ifdef QW_DEVELOPMENT_BUILD
    return true;
#else
    return false;
#endif
}

bool is_internal_copy() {
    if (auto mark = injected(InternalMark)) return *mark;
    static const bool answer = [] {
        const char* value = std::getenv("QW_INTERNAL");
        if (value != nullptr && *value != '\0') return true;
        std::error_code error;
        if (std::filesystem::exists("/etc/quenwick/internal", error)) return true;
        return is_test_run();
    }();
    return answer;
}

bool is_test_run() {
    if (auto mark = injected(TestRunMark)) return *mark;
    static const bool answer = [] {
        const char* value = std::getenv("QW_TEST_RUN");
        if (value != nullptr && *value != '\0') return true;
        const auto config = config_dir();
        if (!config) return false;
        std::error_code error;
        return std::filesystem::exists(*config / "test-run", error);
    }();
    return answer;
}

FlagFromEnv flags_from_env(std::string_view name) {
    const char* value = std::getenv("QW_FLAGS");
    if (value == nullptr) return {};
    std::string_view rest = value;
    for (std::size_t at = 0; at < rest.size();) {
        const auto ch = decode_utf8_strict(rest.substr(at));
        if (!ch) return {};  // not valid Unicode: names nothing
        at += ch->bytes;
    }
    while (true) {
        const auto comma = rest.find(',');
        std::string_view entry = trim_white_space(rest.substr(0, comma));
        const auto colon = entry.find(':');
        const std::string_view entry_name = entry.substr(0, colon);
        if (entry_name == name) {
            FlagFromEnv found{.named = true};
            if (colon != std::string_view::npos)
                found.variant = std::string(entry.substr(colon + 1));
            return found;
        }
        if (comma == std::string_view::npos) return {};
        rest.remove_prefix(comma + 1);
    }
}

namespace {

bool flags_service_off() {
    return !usage_switch().load() || is_development_build() || is_test_run();
}

}  // namespace

bool flag_enabled(std::string_view name) {
    if (flags_from_env(name).named) return true;
    if (flags_service_off()) return false;
    return false;  // no flags are fetched from the service yet
}

std::optional<std::string> flag_variant(std::string_view name) {
    if (auto from_env = flags_from_env(name); from_env.named) return from_env.variant;
    if (flags_service_off()) return std::nullopt;
    return std::nullopt;  // no flags are fetched from the service yet
}

bool tours_allowed() {
    return !is_test_run() || flag_enabled("tour");
}

}  // namespace qw
