// The account's full name from the passwd entry.
#include "qw/storage/full_name.hpp"

#include <chrono>
#include <cstdlib>
#include <string_view>

#include "qw/process.hpp"
#include "qw/storage/text.hpp"
#include "qw/unicode.hpp"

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
    return full_name_from_passwd(utf8_lossy(result->out), user);
}

std::optional<std::string> full_name_from_passwd(std::string_view line, std::string_view login) {
    line = trim_white_space(line);
    // name:password:uid:gid:gecos:…; the full name is the gecos field up to a comma.
    std::size_t start = 0;
    for (int field = 0; field < 4; ++field) {
        start = line.find(':', start);
        if (start == std::string_view::npos) return std::nullopt;
        ++start;
    }
    std::string_view gecos = line.substr(start, line.find(':', start) - start);
    gecos = trim_white_space(gecos.substr(0, gecos.find(',')));
    bool has_letter = false;
    for (std::size_t i = 0; i < gecos.size();) {
        const Utf8Char c = decode_utf8_at(gecos, i);
        has_letter = has_letter || is_alphabetic(c.code_point);
        i += c.bytes;
    }
    if (!has_letter || ascii_lower(gecos) == ascii_lower(login)) return std::nullopt;
    return std::string(gecos);
}

}  // namespace qw
