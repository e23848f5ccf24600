#pragma once
// Reading a fixture file whole, for the converter tests.
#include <fstream>
#include <sstream>
#include <string>

namespace qw::test {

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace qw::test
