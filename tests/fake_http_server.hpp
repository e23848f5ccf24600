#pragma once
// Starts tests/fake_http_server.py on 127.0.0.1 for one test and ends it with the test. The
// answers are a JSON text (see the script), written to a file the server reads afresh for every
// request; `answer` changes them while the server runs.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#ifndef QW_FAKE_HTTP_SERVER
#error "QW_FAKE_HTTP_SERVER names tests/fake_http_server.py"
#endif

namespace qw::testing {

// The bytes of a logged request's "body_base64".
inline std::string base64_decoded(std::string_view text) {
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const std::size_t v = alphabet.find(c);
        if (v == std::string::npos) continue;
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xff);
        }
    }
    return out;
}

struct FakeHttpServer {
    std::filesystem::path dir;
    std::filesystem::path answers_file;
    std::filesystem::path log_file;
    pid_t pid = -1;
    int port = 0;

    explicit FakeHttpServer(const std::string& answers_json, int lifetime_seconds = 120) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qw-fake-http-XXXXXX").string();
        dir = ::mkdtemp(tmpl.data());
        answers_file = dir / "answers.json";
        log_file = dir / "requests.jsonl";
        answer(answers_json);
        int p[2];
        if (::pipe(p) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::dup2(p[1], 1);
            ::close(p[0]);
            ::close(p[1]);
            int devnull = ::open("/dev/null", O_RDONLY);
            if (devnull >= 0) ::dup2(devnull, 0);
            std::string life = std::to_string(lifetime_seconds);
            ::execlp("python3", "python3", QW_FAKE_HTTP_SERVER, answers_file.c_str(), "--log",
                     log_file.c_str(), "--lifetime", life.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(p[1]);
        std::string line;
        char c = 0;
        while (::read(p[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(p[0]);
        port = std::atoi(line.c_str());
    }
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;
    ~FakeHttpServer() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    bool running() const { return port > 0; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port); }

    // Replaces the answers; the next request reads them.
    void answer(const std::string& answers_json) const {
        std::filesystem::path writing = answers_file;
        writing += ".writing";
        { std::ofstream(writing, std::ios::binary) << answers_json; }
        std::filesystem::rename(writing, answers_file);
    }

    // The requests so far, one JSON text each (method, path, content_type, body_base64, time).
    std::vector<std::string> requests() const {
        std::vector<std::string> lines;
        std::ifstream in(log_file, std::ios::binary);
        for (std::string l; std::getline(in, l);)
            if (!l.empty()) lines.push_back(l);
        return lines;
    }
};

}  // namespace qw::testing
