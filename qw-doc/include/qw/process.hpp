#pragma once
// The one way the program runs an outside program: an argument vector spawned directly (never
// through a shell unless the job is to run the writer's own command line), stdin from /dev/null
// unless the caller hands it bytes or a descriptor,
// every other inherited descriptor closed, the signal mask and dispositions reset in the child,
// every child reaped by its own pid, and every child ended when the program ends (the kernel
// kills it when the thread that started it goes, so each is started from a thread that waits
// for it or lives as long as the program).
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qw {

enum class ChildOutput : unsigned char {
    Discard,   // /dev/null
    Capture,   // into ChildResult (run_child only; start_child discards it)
    AppendTo,  // appended to ChildStream::file, created 0666 before the umask; discarded when
               // the file can't be opened, so a missing log never stops the command
    Inherit,   // the program's own stream
};

struct ChildStream {
    ChildOutput how = ChildOutput::Discard;
    std::filesystem::path file;  // for AppendTo
};

// Where the child's standard input comes from.
enum class ChildInputFrom : unsigned char {
    DevNull,     // the default: no outside program reads the writer's terminal
    Bytes,       // ChildInput::bytes, fed through a pipe while the output is read
    Descriptor,  // ChildInput::fd, an open descriptor the caller keeps and closes
};

struct ChildInput {
    ChildInputFrom from = ChildInputFrom::DevNull;
    std::string bytes;
    int fd = -1;

    static ChildInput of_bytes(std::string b) { return {ChildInputFrom::Bytes, std::move(b), -1}; }
    static ChildInput of_descriptor(int d) { return {ChildInputFrom::Descriptor, {}, d}; }
};

// What becomes of a child when the program ends.
enum class ChildLife : unsigned char {
    EndsWithProgram,     // killed with it, and at once by end_children
    FinishesBeforeQuit,  // end_children waits a while for it: the writer's own sync command
    OutlivesProgram,     // goes on after it: the new version a restart starts
};

struct ChildCommand {
    std::vector<std::string> argv;  // argv[0] is looked up in PATH
    // Added to (or replacing in) the inherited environment.
    std::vector<std::pair<std::string, std::string>> env;
    std::filesystem::path working_dir;  // empty: the program's own
    ChildStream out{ChildOutput::Capture};
    ChildStream err{ChildOutput::Discard};
    // run_child kills the child (SIGKILL) once this passes; none waits for as long as it runs.
    std::optional<std::chrono::milliseconds> timeout;
    ChildInput in;
    // run_child kills the child once its captured output and errors together pass this many
    // bytes, and marks the result cut; none keeps whatever it writes.
    std::optional<std::size_t> capture_limit;
    ChildLife life = ChildLife::EndsWithProgram;
    // The most bytes the child may write into any one file: a write past it fails (EFBIG), also
    // on an inherited standard stream that is a file already longer. None: no limit of ours.
    std::optional<std::uint64_t> file_size_limit;
};

struct ChildResult {
    bool exited = false;  // ended by exit(), so exit_code holds
    int exit_code = -1;
    int term_signal = 0;  // the signal that ended it, when it did not exit
    bool timed_out = false;
    bool cut = false;  // killed for writing past the capture limit; out and err hold at most it
    std::string out;
    std::string err;

    bool ok() const { return exited && exit_code == 0 && !timed_out && !cut; }
};

// Runs the command to its end (or its time-out). The error is the system's text when the program
// could not be started (for example "No such file or directory").
std::expected<ChildResult, std::string> run_child(const ChildCommand& command);

// Starts the command and leaves it to run on its own: one long-lived thread starts and reaps
// every such child, so none is killed early with a short-lived caller. Captured output is
// discarded and the time-out is not applied.
std::expected<pid_t, std::string> start_child(const ChildCommand& command);

// Starts the command for a caller that will itself call wait_child on the pid, from the same
// thread (the child ends when that thread does).
std::expected<pid_t, std::string> spawn_child(const ChildCommand& command);

// Waits for a child from spawn_child to end (output other than Capture, no time-out).
ChildResult wait_child(pid_t pid);

// Looks at a child from spawn_child without waiting: none while it runs, its result (and it is
// reaped) once it has ended, the system's text when it cannot be asked.
std::expected<std::optional<ChildResult>, std::string> poll_child(pid_t pid);

// For the program's end: kills every child still running, except those that outlive it, after
// waiting up to `grace` for the ones that finish before the program quits.
void end_children(std::chrono::milliseconds grace);

// The system's standard text for an errno value, without its number.
std::string os_error_text(int errnum);

}  // namespace qw
