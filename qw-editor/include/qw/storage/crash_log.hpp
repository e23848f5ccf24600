#pragma once
// The crash hook: when the program ends on a fault (an internal fault, an exception nobody
// caught on any thread, a fatal signal) it appends a dated entry to "crash.log" in the data
// folder, hands the report on to the usage statistics, then to the hook installed before it.
// The program must be linked with -rdynamic so that its own frames have names.
#include <string>
#include <string_view>
#include <vector>

namespace qw {

// Installs the hook for the running version ("1.29.1") early, on the main thread; later calls
// do nothing.
void log_crashes(std::string_view version);

struct FaultInfo {
    std::string description;  // the fault as shown in the log: where and what
    std::string message;      // its text payload, or empty
    std::string location;     // "{file}:{line}"
};

// Appends the entry for a fault with the current thread's backtrace and hands on the report.
// Silent on every failure; nothing is written without a data folder.
void write_crash_log(std::string_view version, const FaultInfo& fault);

// The current thread's backtrace as numbered "N: name" lines, each with its object under it.
std::string capture_backtrace();

// The function names of a backtrace for the crash report: runtime and hook frames left out, at
// most 30, innermost first.
std::vector<std::string> crash_frames(std::string_view backtrace);
// {"function":…,"platform":"custom","lang":"c++","in_app":…}
std::string crash_frame_json(std::string_view name);

}  // namespace qw
