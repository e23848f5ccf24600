#pragma once
// Every storage test runs with its home, data, config and writing folders in a fresh temporary
// folder, never the real home.
#include <gtest/gtest.h>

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

}  // namespace qw::test
