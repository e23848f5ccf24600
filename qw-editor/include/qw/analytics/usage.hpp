#pragma once
// Usage statistics. For now only what the crash hook hands on: the report is built and kept
// in memory until the statistics have a queue to send it from.
#include <optional>
#include <string>
#include <string_view>

namespace qw {

// The text as a JSON string literal.
std::string json_quote(std::string_view text);

// The "$exception" event of a fault: the message and location joined as "{} at {}", and the
// crash frames of the backtrace as a JSON list.
struct CrashReport {
    std::string version;
    std::string value;
    std::string frames_json;
};

void record_crash(std::string_view version, std::string_view message, std::string_view location,
                  std::string_view backtrace);
// The last report record_crash made in this process.
std::optional<CrashReport> last_crash_report();

}  // namespace qw
