#pragma once
// Usage statistics as a released copy records them (tests are development builds), and the
// events the outbox holds.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "qw/analytics/flags.hpp"
#include "qw/analytics/session.hpp"
#include "qw/analytics/usage_switch.hpp"
#include "test_home.hpp"

namespace qw::test {

// While it lives, statistics are on and the marks are a released copy's (a test run only when
// asked). The session starts empty and ends empty.
struct ReleasedCopy {
    explicit ReleasedCopy(const std::filesystem::path& data_folder, bool test_run = false)
        : data(data_folder) {
        inject_usage_marks(UsageMarks{.development_build = false, .test_run = test_run,
                                      .internal = test_run});
        usage_switch().store(true);
        clear_session();
    }
    ~ReleasedCopy() {
        clear_session();
        inject_usage_marks(std::nullopt);
    }
    ReleasedCopy(const ReleasedCopy&) = delete;
    ReleasedCopy& operator=(const ReleasedCopy&) = delete;

    void clear_session() const {
        usage_switch().store(true);
        const std::optional<std::string> kept = outbox_text();
        record_session("cleared");
        std::error_code ec;
        if (kept)
            write_file(outbox(), *kept);
        else
            std::filesystem::remove(outbox(), ec);
    }

    std::filesystem::path outbox() const { return data / "counts-outbox.jsonl"; }
    std::optional<std::string> outbox_text() const {
        std::error_code ec;
        if (!std::filesystem::exists(outbox(), ec)) return std::nullopt;
        return read_file(outbox());
    }
    // Every line of the outbox, parsed; a line that isn't JSON fails the test.
    std::vector<nlohmann::json> events() const {
        std::vector<nlohmann::json> out;
        const std::string text = outbox_text().value_or("");
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = text.find('\n', at);
            EXPECT_NE(end, std::string::npos) << "every line ends with a line feed";
            const std::string line = text.substr(at, end - at);
            at = end == std::string::npos ? text.size() : end + 1;
            out.push_back(nlohmann::json::parse(line, nullptr, false));
            EXPECT_FALSE(out.back().is_discarded()) << line;
        }
        return out;
    }
    // The events of that name, in order.
    std::vector<nlohmann::json> named(const std::string& name) const {
        std::vector<nlohmann::json> out;
        for (nlohmann::json& e : events())
            if (e.value("event", "") == name) out.push_back(std::move(e));
        return out;
    }

    std::filesystem::path data;
};

}  // namespace qw::test
