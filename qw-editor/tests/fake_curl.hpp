#pragma once
// A `curl` of the test's own, first on PATH while it lives: it writes its arguments one a line
// and its standard input to files, says something on standard error, and succeeds.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "test_home.hpp"

namespace qw::test {

struct FakeCurl {
    explicit FakeCurl(const std::filesystem::path& root)
        : argv(root / "argv"), input(root / "stdin") {
        const std::filesystem::path bin = root / "bin";
        std::filesystem::create_directories(bin);
        write_file(bin / "curl", "#!/bin/sh\n"
                                 "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"" +
                                     argv.string() +
                                     "\"; done\n"
                                     "cat > \"" +
                                     input.string() +
                                     "\"\n"
                                     "echo 'curl: a word for standard error' >&2\n"
                                     "echo '{}'\n");
        std::filesystem::permissions(bin / "curl", std::filesystem::perms(0755));
        old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);
    }
    ~FakeCurl() { ::setenv("PATH", old_path.c_str(), 1); }
    FakeCurl(const FakeCurl&) = delete;
    FakeCurl& operator=(const FakeCurl&) = delete;

    bool ran() const { return std::filesystem::exists(argv); }
    std::string arguments() const { return read_file(argv); }

    std::filesystem::path argv, input;
    std::string old_path;
};

// What the program writes on its own standard error while `body` runs.
template <class Body>
std::string standard_error_of(const std::filesystem::path& scratch, Body body) {
    const int saved = ::dup(2);
    const int file = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(file, 2);
    ::close(file);
    body();
    ::dup2(saved, 2);
    ::close(saved);
    return read_file(scratch);
}

}  // namespace qw::test
