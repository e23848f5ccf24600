#pragma once
// A copy with its folders in a temporary home, the writer's name and flags chosen by the test,
// and the small pieces of the letters server's replies.
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "qw/letters/outbox.hpp"
#include "test_home.hpp"

namespace qw::test {

class LettersTest : public TestHome {
  protected:
    void SetUp() override {
        TestHome::SetUp();
        ::unsetenv("QW_FLAGS");
    }
    void TearDown() override {
        wait_for_letters_sender();
        ::unsetenv("QW_FLAGS");
        ::unsetenv("QW_LETTERS_URL");
        TestHome::TearDown();
    }

    // Waits (a minute at most) until no sender thread runs; false when one still does.
    static bool wait_for_letters_sender() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (letters_sender_state().load() == 1) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // This copy: the "letters" flag as given (null: unset) and the writer's name (null: none).
    void copy_of(const char* flags, const char* author) const {
        if (flags)
            ::setenv("QW_FLAGS", flags, 1);
        else
            ::unsetenv("QW_FLAGS");
        write_file(config / "settings", author ? std::string("author = ") + author + "\n" : "");
    }

    std::filesystem::path signatures() const { return data / "signatures"; }
};

// The start of a PNG picture of the given size: signature and IHDR (the rest is not read here).
inline std::string png_of(std::uint32_t width, std::uint32_t height) {
    std::string out("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (std::uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
    out += std::string("\x08\x06\0\0\0\0\0\0\0", 9);
    return out;
}

inline std::string base64_of(std::string_view bytes) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const auto n = std::uint32_t(std::uint8_t(bytes[i])) << 16 |
                       std::uint32_t(std::uint8_t(bytes[i + 1])) << 8 | std::uint8_t(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out += alphabet[(n >> s) & 63];
    }
    if (i < bytes.size()) {
        std::uint32_t n = std::uint32_t(std::uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size()) n |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? alphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// The file's inode and modification time, to tell an untouched file from a rewritten one.
inline std::pair<ino_t, std::int64_t> file_identity(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {0, 0};
    return {st.st_ino, std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec};
}

}  // namespace qw::test
