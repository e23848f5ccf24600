#pragma once
// Every storage test runs with its home, data, config and writing folders in a fresh temporary
// folder, never the real home.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace qw::test {

class TestHome : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qw-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        home = root / "home";
        data = root / "data";
        config = root / "config";
        writing = root / "writing";
        std::filesystem::create_directories(home);
        ::setenv("HOME", home.c_str(), 1);
        ::unsetenv("USERPROFILE");
        ::setenv("QW_DATA_DIR", data.c_str(), 1);
        ::setenv("QW_CONFIG_DIR", config.c_str(), 1);
        ::setenv("QW_WRITING_DIR", writing.c_str(), 1);
        ::setenv("QW_TEST_RUN", "1", 1);
        // A closed port: a letter queued by a test starts a sender that never reaches a real
        // server.
        ::setenv("QW_LETTERS_URL", "http://127.0.0.1:9", 1);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    std::filesystem::path root, home, data, config, writing;
};

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs `body` in a forked child that its alarm ends after `seconds`, so a hang fails the test
// instead of stopping it; the child's exit status is 0 when `body` answers true.
template <class Body>
pid_t fork_child(Body body, unsigned seconds = 60) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(seconds);
        const bool ok = body();
        ::_exit(ok ? 0 : 1);
    }
    return pid;
}

// Waits for the child: true when it ended by itself and its body answered true.
inline bool child_succeeded(pid_t pid) {
    if (pid <= 0) return false;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

template <class Body>
bool in_child(Body body, unsigned seconds = 60) {
    return child_succeeded(fork_child(body, seconds));
}

// The folder (made when missing) bound over itself read-only while the object lives, or until
// `undo`; `made` is false where the system allows no such binding, and the test skips.
class ReadOnlyFolder {
  public:
    explicit ReadOnlyFolder(const std::filesystem::path& folder) : at_(folder) {
        std::filesystem::create_directories(folder);
        if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) return;
        bound_ = true;
        made = ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                       nullptr) == 0;
    }
    ~ReadOnlyFolder() { undo(); }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    void undo() {
        if (bound_) ::umount2(at_.c_str(), MNT_DETACH);
        bound_ = false;
    }
    bool made = false;

  private:
    std::filesystem::path at_;
    bool bound_ = false;
};

}  // namespace qw::test
