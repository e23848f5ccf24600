#pragma once
// What the editor benchmarks share: a scratch home, so the editor's settings and scrapbook stay
// out of the real one, and the novel read one paragraph a line.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "qw/document.hpp"

namespace qw::bench {

// The processor time the calling thread has used, in microseconds. On a loaded machine a key's
// wall time also holds the time other programs had its core; this is the key's own work.
inline double thread_cpu_us() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// HOME and the program's folders inside `root`, for this process and the programs it starts.
inline void use_home(const std::filesystem::path& root) {
    for (const auto& [name, sub] : {std::pair{"HOME", "home"},
                                    {"QW_DATA_DIR", "data"},
                                    {"QW_CONFIG_DIR", "config"},
                                    {"QW_WRITING_DIR", "writing"}})
        ::setenv(name, (root / sub).c_str(), 1);
}

// A fresh temporary folder made once per run, with HOME and the program's folders inside it.
inline const std::filesystem::path& use_scratch_home() {
    static const std::filesystem::path root = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qw-bench-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
        const std::filesystem::path made(tmpl);
        use_home(made);
        return made;
    }();
    return root;
}

// The process's resident peak in kB ("VmHWM").
inline long peak_kilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    return 0;
}

// Starts the peak afresh from what the process holds now, so the next step's peak is its own.
inline void reset_peak() {
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    (void)!::write(fd, "5", 1);
    ::close(fd);
}

// Runs `body` in a forked child, whose peak is its own, and gives back the plain value it
// answered (a default one when there was no child).
template <class Outcome, class Body>
Outcome in_child(Body body) {
    static_assert(std::is_trivially_copyable_v<Outcome>);
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const Outcome out = body();
        (void)!::write(fds[1], &out, sizeof out);
        ::_exit(0);
    }
    ::close(fds[1]);
    Outcome out{};
    if (pid > 0) {
        (void)!::read(fds[0], &out, sizeof out);
        ::waitpid(pid, nullptr, 0);
    }
    ::close(fds[0]);
    return out;
}

inline std::string novel_text() {
    std::ifstream in(QW_BENCH_DATA "/pride-and-prejudice.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The novel as Body paragraphs, one a line, blank lines left out; lines opening with "Chapter "
// become chapter headings when `chapters` is set.
inline Document novel(std::string_view preset = "", bool chapters = false) {
    Document doc;
    std::istringstream in(novel_text());
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        const bool chapter = chapters && line.starts_with("Chapter ");
        doc.paragraphs.push_back(
            Paragraph::make(chapter ? ParagraphKind::Chapter : ParagraphKind::Body, line));
    }
    if (!preset.empty()) doc.metadata["preset"] = std::string(preset);
    return doc;
}

}  // namespace qw::bench
