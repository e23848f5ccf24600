// The account's full name from the passwd entry.
#include "qw/storage/full_name.hpp"

#include <chrono>
#include <cstdlib>
#include <string_view>

#include "qw/process.hpp"

namespace qw {

std::optional<std::string> user_full_name() {
    const char* user = std::getenv("USER");
    if (!user || !*user) user = std::getenv("USERNAME");
    if (!user || !*user) return std::nullopt;
    ChildCommand command;
    // "--" so that a user name can never be read as an option.
    command.argv = {"getent", "passwd", "--", user};
    command.timeout = std::chrono::milliseconds(2000);
    std::expected<ChildResult, std::string> result = run_child(command);
    if (!result || !result->ok()) return std::nullopt;
    std::string_view line = result->out;
    if (std::size_t end = line.find('\n'); end != std::string_view::npos) line = line.substr(0, end);
    // name:password:uid:gid:gecos:home:shell; the full name is the gecos field up to a comma.
    std::size_t start = 0;
    for (int field = 0; field < 4; ++field) {
        start = line.find(':', start);
        if (start == std::string_view::npos) return std::nullopt;
        ++start;
    }
    std::string_view gecos = line.substr(start, line.find(':', start) - start);
    gecos = gecos.substr(0, gecos.find(','));
    if (gecos.empty()) return std::nullopt;
    return std::string(gecos);
}

}  // namespace qw
