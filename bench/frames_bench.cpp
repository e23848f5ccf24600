// The frame times of the real program while the writer types: an X server of its own, the novel
// as the open piece, 300 characters typed, and the program's own "frame" lines read back.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.hpp"
#include "qw/process.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Parses "frame 4.213ms" into milliseconds.
std::optional<double> frame_millis(const std::string& line) {
    if (!line.starts_with("frame ")) return std::nullopt;
    const std::string value = line.substr(6);
    char* end = nullptr;
    const double number = std::strtod(value.c_str(), &end);
    const std::string unit(end);
    if (unit == "s") return number * 1000;
    if (unit == "ms") return number;
    if (unit == "µs") return number / 1000;
    if (unit == "ns") return number / 1e6;
    return std::nullopt;
}

bool run(std::vector<std::string> argv, std::optional<std::chrono::milliseconds> timeout = 20s) {
    qw::ChildCommand command;
    command.argv = std::move(argv);
    command.timeout = timeout;
    command.out = qw::ChildStream{qw::ChildOutput::Discard};
    const auto result = qw::run_child(command);
    return result && result->ok();
}

// A home of its own with the novel beside it; answers the novel's path.
fs::path prepare_home(const fs::path& root) {
    fs::create_directories(root / "writing");
    fs::create_directories(root / "config");
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
    std::ofstream(root / "config" / "settings")
        << "updates = off\nusage = off\nauthor = Ann Test\n";
    const fs::path novel = root / "Pride and Prejudice.txt";
    fs::copy_file(QW_BENCH_DATA "/pride-and-prejudice.txt", novel,
                  fs::copy_options::overwrite_existing);
    return novel;
}

// An X server of its own, with DISPLAY and the program's switches set for a window of that size;
// none when the server did not start.
std::optional<pid_t> start_display(const fs::path& root, const std::string& window) {
    const fs::path display_file = root / "display";
    fs::remove(display_file);
    const pid_t xvfb = ::fork();
    if (xvfb == 0) {
        const int fd = ::open(display_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 3);
        // -noreset: the server keeps running between the program's starts instead of resetting
        // when its last client goes, which would refuse the next start's connection.
        ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1920x1200x24", "-nolisten",
                 "tcp", "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string display;
    for (int i = 0; i < 200 && display.empty(); ++i) {
        std::this_thread::sleep_for(25ms);
        std::ifstream in(display_file);
        std::getline(in, display);
    }
    if (display.empty()) {
        ::kill(xvfb, SIGTERM);
        ::waitpid(xvfb, nullptr, 0);
        return std::nullopt;
    }
    ::setenv("DISPLAY", (":" + display).c_str(), 1);
    for (const auto& [k, v] : {std::pair{"QW_NO_SPLASH", "1"},
                               {"QW_NO_ANIMATION", "1"},
                               {"QW_SLIDE_MS", "0"},
                               {"QW_OPEN_EXPORTS", "0"},
                               {"QW_FRAME_TIMES", "1"},
                               {"QW_UPDATE_URL", "http://127.0.0.1:9/"},
                               {"QW_LETTERS_URL", "http://127.0.0.1:9/"},
                               {"QW_FEEDBACK_URL", "http://127.0.0.1:9/"}})
        ::setenv(k, v, 1);
    ::setenv("QW_WINDOW", window.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    return xvfb;
}

void stop_display(pid_t xvfb) {
    ::kill(xvfb, SIGTERM);
    ::waitpid(xvfb, nullptr, 0);
}

// The program on its arguments, what it writes to its error stream going to a fresh `log`.
std::expected<pid_t, std::string> start_program(std::vector<std::string> argv,
                                                const fs::path& log) {
    fs::remove(log);
    qw::ChildCommand program;
    program.argv = std::move(argv);
    program.out = qw::ChildStream{qw::ChildOutput::Discard};
    program.err = qw::ChildStream{qw::ChildOutput::AppendTo, log};
    return qw::spawn_child(program);
}

// Waits for the program to end, and ends it when it has not within ten seconds.
void end_program(pid_t pid) {
    for (int waited = 0; waited < 100; ++waited) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(100ms);
    }
    ::kill(pid, SIGTERM);
    std::this_thread::sleep_for(2s);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

std::string window_of(const benchmark::State& state) {
    return std::to_string(state.range(0)) + "x" + std::to_string(state.range(1));
}

// Window width and height in state.range(0) and (1).
void BM_TypingFrames(benchmark::State& state) {
    const fs::path root = qw::bench::use_scratch_home();
    const fs::path novel = prepare_home(root);

    for (auto _ : state) {
        const std::optional<pid_t> xvfb = start_display(root, window_of(state));
        if (!xvfb) {
            state.SkipWithError("Xvfb did not start");
            return;
        }
        const fs::path log = root / "frames.log";
        const auto pid = start_program({QW_QUENWICK, novel.string()}, log);
        if (!pid) {
            stop_display(*xvfb);
            state.SkipWithError("quenwick did not start");
            break;
        }
        const auto frames_so_far = [&] {
            std::ifstream in(log);
            std::size_t n = 0;
            for (std::string line; std::getline(in, line);) n += line.starts_with("frame ");
            return n;
        };
        run({"xdotool", "search", "--sync", "--name", "^Quenwick$", "windowfocus", "--sync"});
        // The first frames lay the whole novel out.
        for (std::size_t seen = 0, still = 0, waited = 0; still < 10 && waited < 600; ++waited) {
            std::this_thread::sleep_for(100ms);
            const std::size_t now = frames_so_far();
            still = now == seen && now > 0 ? still + 1 : 0;
            seen = now;
        }
        const std::size_t before = frames_so_far();
        const std::string words = "It is a truth universally acknowledged, that a writer ";
        std::string typed;
        while (typed.size() < 300) typed += words;
        typed.resize(300);
        run({"xdotool", "type", "--delay", "25", typed}, 60s);
        // The program may still be working through the keys: wait until it has been still.
        std::size_t after = frames_so_far();
        for (int still = 0, waited = 0; still < 15 && waited < 1200; ++waited) {
            std::this_thread::sleep_for(100ms);
            const std::size_t now = frames_so_far();
            still = now == after ? still + 1 : 0;
            after = now;
        }
        run({"xdotool", "key", "ctrl+q"});
        std::this_thread::sleep_for(200ms);
        run({"xdotool", "key", "space"});
        end_program(*pid);
        stop_display(*xvfb);

        std::vector<double> frames;
        std::ifstream in(log);
        std::size_t seen = 0;
        for (std::string line; std::getline(in, line);) {
            const std::optional<double> ms = frame_millis(line);
            if (!ms) continue;
            if (seen >= before && seen < after) frames.push_back(*ms);
            ++seen;
        }
        if (frames.empty()) {
            state.SkipWithError("no frame lines");
            break;
        }
        // The slowest few in the order they came, to tell one slow kind of frame from load.
        std::vector<std::size_t> order(frames.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        const std::size_t slowest = std::min<std::size_t>(5, order.size());
        std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(slowest),
                          order.end(),
                          [&](std::size_t a, std::size_t b) { return frames[a] > frames[b]; });
        std::printf("slowest frames (index: ms):");
        for (std::size_t i = 0; i < slowest; ++i)
            std::printf(" %zu: %.3f", order[i], frames[order[i]]);
        std::printf("\n");
        std::sort(frames.begin(), frames.end());
        state.counters["frames"] = static_cast<double>(frames.size());
        state.counters["median_ms"] = frames[frames.size() / 2];
        state.counters["worst_ms"] = frames.back();
        std::printf("frame median %.3fms, worst %.3fms over %zu frames\n",
                    frames[frames.size() / 2], frames.back(), frames.size());
    }
}
BENCHMARK(BM_TypingFrames)
    ->Args({1280, 800})
    ->Args({1920, 1080})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The scratch home of one start that finds nothing stored: its own folders under `root`, named
// for the round, set for the programs started next. Answers the novel's path in it.
fs::path fresh_home(const fs::path& root, int round) {
    const fs::path home = root / ("fresh-" + std::to_string(round));
    fs::remove_all(home);
    qw::bench::use_home(home);
    return prepare_home(home);
}

// What a start is asked to show: a window of plain SDL2 doing nothing else, the program with
// no piece, the program with the novel on its command line.
enum class Start { Bare, NoPiece, Novel };

// From starting the program to its first frame on the window, read as the first "frame" line
// it writes; none when it never drew. The program then ends; after `still` it first waits
// until its frames have stopped for a second and a half, so that what it stores is stored.
std::optional<double> first_frame(Start what, const fs::path& novel, const fs::path& log,
                                  bool still = false) {
    std::vector<std::string> argv{what == Start::Bare ? QW_BARE_WINDOW : QW_QUENWICK};
    if (what == Start::Novel) argv.push_back(novel.string());
    const auto started = std::chrono::steady_clock::now();
    const auto pid = start_program(std::move(argv), log);
    if (!pid) return std::nullopt;
    const auto frames_so_far = [&] {
        std::ifstream in(log);
        std::size_t n = 0;
        for (std::string line; std::getline(in, line);) n += line.starts_with("frame ");
        return n;
    };
    bool drawn = false;
    for (int waited = 0; !drawn && waited < 20000; ++waited) {
        drawn = frames_so_far() > 0;
        if (!drawn) std::this_thread::sleep_for(500us);
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    for (std::size_t seen = 0, quiet = 0, waited = 0; still && quiet < 15 && waited < 600;
         ++waited) {
        std::this_thread::sleep_for(100ms);
        const std::size_t now = frames_so_far();
        quiet = now == seen ? quiet + 1 : 0;
        seen = now;
    }
    ::kill(*pid, SIGTERM);
    end_program(*pid);
    if (!drawn) return std::nullopt;
    return ms;
}

// Start to first frame, five rounds of three starts in turn (a bare SDL2 window, the program
// with no piece, the program with the novel), medians and ratios. With state.range(2) 0 each
// start finds a home of its own with nothing stored (no endpapers, no kept version); with 1 all
// share one home where a first start has stored everything before the rounds.
void BM_FirstFrameWithNovel(benchmark::State& state) {
    const fs::path root = qw::bench::use_scratch_home();
    const bool stored = state.range(2) != 0;
    fs::path novel = prepare_home(root);
    const std::optional<pid_t> xvfb = start_display(root, window_of(state));
    if (!xvfb) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    const fs::path log = root / "first.log";
    if (stored) {
        // Everything a start stores: the endpapers, the novel's kept version, the settings.
        (void)first_frame(Start::Novel, novel, log, true);
        (void)first_frame(Start::NoPiece, novel, log, true);
    }
    for (auto _ : state) {
        std::vector<double> starts[3];
        for (int round = 0; round < 5; ++round) {
            for (const Start what : {Start::Bare, Start::NoPiece, Start::Novel}) {
                if (!stored) novel = fresh_home(root, round * 3 + static_cast<int>(what));
                const std::optional<double> ms = first_frame(what, novel, log);
                if (!ms) {
                    state.SkipWithError("no first frame");
                    break;
                }
                starts[static_cast<int>(what)].push_back(*ms);
            }
        }
        if (starts[2].size() < 5) break;
        const char* names[] = {"bare SDL2 window", "no piece", "the novel"};
        double medians[3];
        for (int i = 0; i < 3; ++i) {
            std::sort(starts[i].begin(), starts[i].end());
            medians[i] = starts[i][2];
            std::printf("first frame, %s, %s at %s: median %.1fms (%.1f to %.1f)\n", names[i],
                        stored ? "everything stored" : "nothing stored", window_of(state).c_str(),
                        medians[i], starts[i].front(), starts[i].back());
        }
        state.counters["bare_ms"] = medians[0];
        state.counters["no_piece_ms"] = medians[1];
        state.counters["first_frame_ms"] = medians[2];
        state.counters["novel_per_no_piece"] = medians[2] / medians[1];
        state.counters["no_piece_per_bare"] = medians[1] / medians[0];
    }
    stop_display(*xvfb);
}
BENCHMARK(BM_FirstFrameWithNovel)
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
