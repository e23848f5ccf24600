/*
 * Appends an entry with the version, the time, the cause and the stack to crash.log in the data
 * folder when the program fails. Failures arrive by three hooks, for std::terminate, internal
 * faults and fatal signals, and each passes on to the handler that was there before it. The first
 * two use ordinary allocating code and also hand the entry to record_crash; the signal hook works
 * in static buffers with plain system calls. A flag on the thread joins the three, so one failure
 * that passes through several hooks is written once. The text backtrace can be read back into
 * frame names and turned into JSON.
 */
#include "qw/storage/crash_log.hpp"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <typeinfo>

#include "qw/analytics/usage.hpp"
#include "qw/fault.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/labels.hpp"
#include "qw/storage/text.hpp"
#include "qw/unicode.hpp"

namespace fs = std::filesystem;

// The hook's functions live in this namespace, with external linkage, so that their frames carry
// its name and the report's frame filter leaves them out.
namespace qw::log_crashes_detail {

// Bounds the arrays of frame addresses kept on the stack. In a deeper stack the outermost frames
// are left out.
constexpr int kMaxFrames = 128;
constexpr std::array<int, 5> kSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// A copy in static storage, because the signal hook reads it at a moment when the caller's string
// may be gone. It is empty until install fills it.
char g_version[128];
std::terminate_handler g_previous_terminate = nullptr;
FaultHook g_previous_fault_hook = nullptr;
// Slot i belongs to kSignals[i]; install and on_signal both rely on the two having the same order.
struct sigaction g_previous_actions[kSignals.size()];
// Set on the thread that wrote an entry, so the abort that follows a terminate handler or an
// internal fault adds no second one from the signal half.
[[gnu::tls_model("initial-exec")]] thread_local bool t_logged = false;

std::string_view version() {
    return g_version;
}

std::string backtrace_text(void* const* frames, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        Dl_info info{};
        std::string name = "<unknown>";
        std::string object;
        // Starts as the absolute address and stays so if dladdr finds nothing. Otherwise the load
        // address is taken off, which gives an offset that doesn't change when the object is
        // loaded elsewhere.
        std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(frames[i]);
        if (::dladdr(frames[i], &info) != 0) {
            if (info.dli_sname != nullptr) {
                int status = 0;
                char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
                // Demangling fails for plain C names, and then the symbol is used as it is. The
                // demangled text is allocated with malloc and so is freed by hand; free accepts
                // null.
                name = status == 0 && demangled != nullptr ? demangled : info.dli_sname;
                std::free(demangled);
            }
            if (info.dli_fname != nullptr) object = info.dli_fname;
            offset -= reinterpret_cast<std::uintptr_t>(info.dli_fbase);
        }
        if (i > 0) out += '\n';
        // crash_frames reads this text back and depends on the `N: name` form of the first line.
        out += fmt::format("{:>4}: {}\n             at {}+0x{:x}", i, name, object, offset);
    }
    return out;
}

// Appends one entry in one write, so entries of two faulting threads never interleave.
void append_entry(const std::string& entry) {
    auto data = data_dir();
    if (!data) return;
    std::error_code ec;
    fs::create_directories(*data, ec);
    int fd = ::open((*data / "crash.log").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return;
    // The result is dropped on purpose: this runs while the program is failing, and there is
    // nowhere left to report it.
    [[maybe_unused]] ssize_t n = ::write(fd, entry.data(), entry.size());
    ::close(fd);
}

void write_entry(std::string_view v, const FaultInfo& fault, const std::string& backtrace) {
    // Without a data folder this returns at once, so record_crash isn't called either.
    if (!data_dir()) return;
    const std::int64_t now = unix_seconds_now().value_or(0);
    append_entry(fmt::format("Quenwick {}, at {} (seconds since 1970):\n{}\n{}\n\n", v, now,
                             fault.description, backtrace));
    record_crash(v, fault.message, fault.location, backtrace);
}

void log_fault(const FaultInfo& fault) {
    // Set before the work rather than after it: if taking the backtrace itself crashes, on_signal
    // sees the flag and passes the signal on without a second entry.
    t_logged = true;
    void* frames[kMaxFrames];
    const int n = ::backtrace(frames, kMaxFrames);
    write_entry(version(), fault, backtrace_text(frames, n));
}

// Has an answer only while an exception is being handled; without one it gives "unknown".
std::string current_exception_type() {
    std::type_info* type = abi::__cxa_current_exception_type();
    if (type == nullptr) return "unknown";
    int status = 0;
    char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    std::string out = status == 0 && demangled != nullptr ? demangled : type->name();
    std::free(demangled);
    return out;
}

void on_terminate() {
    if (!t_logged) {
        FaultInfo fault;
        fault.location = "unknown:0";
        // No current exception means std::terminate was called for another reason, such as
        // destroying a std::thread that is still joinable.
        if (std::exception_ptr e = std::current_exception()) {
            const std::string type = current_exception_type();
            try {
                // Rethrowing is how the value behind an exception_ptr is reached. Types other than
                // these three leave the message empty, and the description then gives the type
                // alone.
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                fault.message = ex.what();
            } catch (const char* text) {
                fault.message = text;
            } catch (const std::string& text) {
                fault.message = text;
            } catch (...) {
            }
            fault.description =
                fault.message.empty()
                    ? fmt::format("uncaught exception of type {}", type)
                    : fmt::format("uncaught exception of type {}: {}", type, fault.message);
        } else {
            fault.description = "terminate called without an active exception";
        }
        try {
            log_fault(fault);
        } catch (...) {
            // Whatever failed here, the previous handler still runs.
        }
    }
    // A terminate handler must not return, so the abort below covers a previous handler that does,
    // or none at all.
    if (g_previous_terminate != nullptr) g_previous_terminate();
    std::abort();
}

void on_internal_fault(std::string_view message) {
    if (!t_logged) {
        // Nothing thrown while logging may get out of the hook, or the previous hook wouldn't run.
        try {
            log_fault(
                {fmt::format("internal fault: {}", message), std::string(message), "unknown:0"});
        } catch (...) {
        }
    }
    if (g_previous_fault_hook != nullptr) g_previous_fault_hook(message);
}

// ---- The signal half: only async-signal-safe calls from here on. ----

char g_entry[1 << 18];
// Static, since the signal hook may not allocate and may be running because the stack is full.
char g_symbols[1 << 17];
char g_path[4096];
alignas(16) char g_alt_stack[1 << 16];

// Text gathered in a fixed array. What doesn't fit is cut off without a sign: with a cap of 10 and
// 8 bytes used, adding "abcd" keeps "ab". len never passes cap, so cap - len can't wrap round.
struct Buf {
    char* data;
    std::size_t cap;
    std::size_t len = 0;
    void add(std::string_view s) {
        std::size_t n = s.size() < cap - len ? s.size() : cap - len;
        std::memcpy(data + len, s.data(), n);
        len += n;
    }
    void add_number(std::uint64_t v) {
        // The longest 64-bit number has 20 digits. They are stored last digit first and added in
        // reverse, and the do loop makes 0 come out as "0".
        char digits[24];
        int n = 0;
        do digits[n++] = static_cast<char>('0' + v % 10);
        while ((v /= 10) != 0);
        while (n > 0) add(std::string_view(&digits[--n], 1));
    }
    std::string_view view() const { return {data, len}; }
};

std::string_view signal_text(int sig) {
    switch (sig) {
        case SIGSEGV:
            return "Segmentation fault";
        case SIGBUS:
            return "Bus error";
        case SIGFPE:
            return "Floating-point exception";
        case SIGILL:
            return "Illegal instruction";
        case SIGABRT:
            return "Aborted";
        default:
            return "Fatal signal";
    }
}

// The data folder by the same rules as data_dir, into g_path; false when there is none.
bool signal_safe_data_dir(Buf& path) {
    const char* data = ::getenv("QW_DATA_DIR");
    if (data != nullptr && is_valid_utf8(data)) {
        path.add(data);
        return true;
    }
    const char* home = ::getenv("HOME");
    if (home == nullptr) home = ::getenv("USERPROFILE");
    if (home == nullptr) return false;
    path.add(home);
    path.add("/.local/share/quenwick");
    return true;
}

// Makes every folder along the path: `/a/b` gives `/a`, then `/a/b`. The text is cut at each slash
// and mended again, so it has to be writable. Starting one past the beginning keeps a leading
// slash from leaving an empty name. Results are ignored, as existing folders fail too and a real
// failure shows when the log is opened.
void make_dirs(char* path) {
    for (char* p = path + 1; *p != '\0'; ++p) {
        if (*p != '/') continue;
        *p = '\0';
        ::mkdir(path, 0777);
        *p = '/';
    }
    ::mkdir(path, 0777);
}

// "N: name" lines from backtrace_symbols_fd's "object(symbol+0x1f) [0x...]" lines. Names stay
// mangled: demangling allocates.
void add_signal_backtrace(Buf& out) {
    void* frames[kMaxFrames];
    const int n = ::backtrace(frames, kMaxFrames);
    // backtrace_symbols would allocate, while the variant used here can only write to a
    // descriptor. A file in memory lets its lines be read back and put into the log's own form.
    int fd = ::memfd_create("qw-crash", MFD_CLOEXEC);
    if (fd < 0) return;
    ::backtrace_symbols_fd(frames, n, fd);
    // Reads from offset 0 explicitly, because writing has left the file position at the end.
    ssize_t got = ::pread(fd, g_symbols, sizeof g_symbols, 0);
    ::close(fd);
    if (got <= 0) return;
    std::string_view all(g_symbols, static_cast<std::size_t>(got));
    std::uint64_t index = 0;
    while (!all.empty()) {
        std::size_t nl = all.find('\n');
        std::string_view line = all.substr(0, nl);
        all = nl == std::string_view::npos ? std::string_view() : all.substr(nl + 1);
        // `app(_ZN2qw3runEv+0x1f) [0x4f]` gives the object `app` and the name `_ZN2qw3runEv`. In
        // `app(+0x1f)` nothing stands between the bracket and the plus, so the name stays unknown.
        std::string_view object = line.substr(0, line.find('('));
        std::string_view name = "<unknown>";
        std::size_t open = line.find('(');
        if (open != std::string_view::npos) {
            std::size_t end = line.find_first_of("+)", open + 1);
            if (end != std::string_view::npos && end > open + 1)
                name = line.substr(open + 1, end - open - 1);
        }
        if (index > 0) out.add("\n");
        out.add("   ");
        out.add_number(index++);
        out.add(": ");
        out.add(name);
        out.add("\n             at ");
        out.add(object);
    }
}

void on_signal(int sig, siginfo_t*, void*) {
    const int saved_errno = errno;
    if (!t_logged) {
        t_logged = true;
        // The cap is 16 below the array's size, so the closing zero written at path.len has room
        // even when the path fills the buffer.
        Buf path{g_path, sizeof g_path - 16};
        if (signal_safe_data_dir(path)) {
            // make_dirs needs the folder alone as a C string. The next add starts at path.len and
            // so overwrites this zero.
            g_path[path.len] = '\0';
            make_dirs(g_path);
            path.add("/crash.log");
            g_path[path.len] = '\0';
            int fd = ::open(g_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
            if (fd >= 0) {
                timespec ts{};
                ::clock_gettime(CLOCK_REALTIME, &ts);
                Buf entry{g_entry, sizeof g_entry};
                entry.add("Quenwick ");
                entry.add(version());
                entry.add(", at ");
                entry.add_number(ts.tv_sec < 0 ? 0 : static_cast<std::uint64_t>(ts.tv_sec));
                entry.add(" (seconds since 1970):\nfatal signal ");
                entry.add_number(static_cast<std::uint64_t>(sig));
                entry.add(": ");
                entry.add(signal_text(sig));
                entry.add("\n");
                add_signal_backtrace(entry);
                entry.add("\n\n");
                [[maybe_unused]] ssize_t n = ::write(fd, entry.data, entry.len);
                ::close(fd);
            }
        }
    }
    // Hand the signal to the handler before ours: restored, it runs when this one returns (a
    // hardware fault repeats; a raised signal is pending).
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        if (kSignals[i] == sig) ::sigaction(sig, &g_previous_actions[i], nullptr);
    ::raise(sig);
    errno = saved_errno;
}

void install(std::string_view v) {
    // A second install would make the hook its own predecessor.
    static std::atomic<bool> installed{false};
    if (installed.exchange(true)) return;
    // The version is copied before any hook is set, as the hooks read it. It is cut to 127 bytes
    // to leave room for the zero.
    std::size_t n = v.size() < sizeof g_version - 1 ? v.size() : sizeof g_version - 1;
    std::memcpy(g_version, v.data(), n);
    g_version[n] = '\0';

    // The first backtrace loads the unwinder; done here so the signal half never has to.
    void* warm[4];
    ::backtrace(warm, 4);

    stack_t alt{};
    alt.ss_sp = g_alt_stack;
    alt.ss_size = sizeof g_alt_stack;
    ::sigaltstack(&alt, nullptr);  // a stack overflow on this thread still gets its entry

    struct sigaction action {};
    action.sa_sigaction = &on_signal;
    // SA_ONSTACK moves the handler to the stack set up above; without it a stack overflow would
    // leave it no room to run. SA_SIGINFO goes with the three-argument handler.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &action, &g_previous_actions[i]);

    g_previous_terminate = std::set_terminate(&on_terminate);
    g_previous_fault_hook = set_fault_hook(&on_internal_fault);
}

}  // namespace qw::log_crashes_detail

namespace qw {

void log_crashes(std::string_view version) {
    log_crashes_detail::install(version);
}

// Writes an entry on request, with the caller's version and the stack of this call. It neither
// checks nor sets the thread's flag.
void write_crash_log(std::string_view version, const FaultInfo& fault) {
    log_crashes_detail::write_entry(version, fault, capture_backtrace());
}

std::string capture_backtrace() {
    void* frames[log_crashes_detail::kMaxFrames];
    const int n = ::backtrace(frames, log_crashes_detail::kMaxFrames);
    return log_crashes_detail::backtrace_text(frames, n);
}

namespace {

// The C++ runtime's and the C library's own frames.
bool is_runtime_frame(std::string_view name) {
    static constexpr std::array<std::string_view, 12> prefixes = {
        "std::",   "__gnu_cxx::", "__cxxabiv1::", "__cxa_", "__gxx_",      "_Unwind_",
        "__libc_", "__GI_",       "__restore_rt", "__asan", "__sanitizer", "__ubsan"};
    // Compared whole, unlike the prefixes: a function called raise_window must not be dropped
    // because it begins with "raise".
    static constexpr std::array<std::string_view, 7> names = {
        "abort", "raise", "gsignal", "_start", "start_thread", "clone", "clone3"};
    for (auto p : prefixes)
        if (name.starts_with(p)) return true;
    for (auto n : names)
        if (name == n) return true;
    return false;
}

}  // namespace

// Takes the function names out of a text backtrace, innermost first, and stops at 30 after the
// runtime's and the hook's own frames are left out.
std::vector<std::string> crash_frames(std::string_view backtrace) {
    std::vector<std::string> out;
    for (std::string_view line : split_lines(backtrace)) {
        if (out.size() == 30) break;
        line = trim_white_space(line);
        std::size_t colon = line.find(": ");
        if (colon == std::string_view::npos) continue;
        // Tells a frame's first line from its second. `3: qw::run()` has a number before the colon
        // and gives `qw::run()`; a line such as `at app+0x1f` has none and is skipped.
        if (!parse_unsigned(trim_white_space(line.substr(0, colon)), UINT32_MAX)) continue;
        std::string_view name = trim_white_space(line.substr(colon + 2));
        // A search inside the name, so it finds the hook's namespace in mangled names too.
        // Renaming that namespace would let the hook's frames through.
        if (is_runtime_frame(name) || name.find("log_crashes") != std::string_view::npos) continue;
        out.emplace_back(name);
    }
    return out;
}

std::string crash_frame_json(std::string_view name) {
    // Told by the beginning of the name alone, so a frame without a known symbol counts as not the
    // app's.
    const bool in_app = name.starts_with("qw") || name.starts_with("quenwick");
    return fmt::format(R"({{"function":{},"platform":"custom","lang":"c++","in_app":{}}})",
                       json_quote(name), in_app ? "true" : "false");
}

}  // namespace qw
