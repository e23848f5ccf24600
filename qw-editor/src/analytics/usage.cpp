#include "qw/analytics/usage.hpp"

#include <fmt/format.h>

#include <mutex>

#include "qw/storage/crash_log.hpp"

namespace qw {

namespace {

std::mutex& report_lock() {
    static auto* m = new std::mutex;
    return *m;
}
std::optional<CrashReport>& report_slot() {
    static auto* r = new std::optional<CrashReport>;
    return *r;
}

}  // namespace

std::string json_quote(std::string_view text) {
    std::string out = "\"";
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                if (c < 0x20)
                    out += fmt::format("\\u{:04x}", c);
                else
                    out += ch;
        }
    }
    out += '"';
    return out;
}

void record_crash(std::string_view version, std::string_view message, std::string_view location,
                  std::string_view backtrace) {
    std::string frames = "[";
    bool first = true;
    for (const std::string& name : crash_frames(backtrace)) {
        if (!first) frames += ',';
        frames += crash_frame_json(name);
        first = false;
    }
    frames += ']';
    CrashReport report{std::string(version), fmt::format("{} at {}", message, location),
                       std::move(frames)};
    std::lock_guard guard(report_lock());
    report_slot() = std::move(report);
}

std::optional<CrashReport> last_crash_report() {
    std::lock_guard guard(report_lock());
    return report_slot();
}

}  // namespace qw
