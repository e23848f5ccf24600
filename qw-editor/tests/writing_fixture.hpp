#pragma once
// Pieces on disk and open Apps for the opening, saving and recovery tests, with a monotonic
// clock the test moves by hand.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "qw/app.hpp"
#include "qw/edit/clock.hpp"
#include "qw/edit/typing.hpp"
#include "qw/storage/versions.hpp"
#include "test_home.hpp"

namespace qw::test {

inline std::atomic<std::int64_t> g_test_now_ns{1'000'000'000'000};

inline std::chrono::steady_clock::time_point test_clock_now() {
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(g_test_now_ns.load()));
}

class PieceTest : public TestHome {
  protected:
    void SetUp() override {
        TestHome::SetUp();
        std::filesystem::create_directories(writing);
        previous_clock = set_monotonic_clock(&test_clock_now);
    }
    void TearDown() override {
        set_monotonic_clock(previous_clock);
        TestHome::TearDown();
    }

    static void advance(std::chrono::nanoseconds by) { g_test_now_ns += by.count(); }
    static SteadyTime now() { return test_clock_now(); }

    // An App with the piece open as the writer's own; fails the test when it doesn't open.
    App open(const std::filesystem::path& piece) {
        App app(Document{}, std::nullopt);
        auto opened = app.open_piece(piece, true);
        EXPECT_TRUE(opened) << (opened ? "" : opened.error());
        return app;
    }

    static void type(App& app, std::string_view text) {
        for (char c : text) type_character(app, static_cast<char32_t>(c));
    }

    static std::vector<std::filesystem::path> kept_versions(const std::filesystem::path& piece) {
        std::vector<std::filesystem::path> kept;
        for (const VersionEntry& v : list_versions(piece))
            if (v.path.string().ends_with("-kept.qw")) kept.push_back(v.path);
        return kept;
    }

    MonotonicClock previous_clock = nullptr;
};

}  // namespace qw::test
