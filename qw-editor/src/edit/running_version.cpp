// The running version as the entry point hands it over.
#include "qw/edit/running_version.hpp"

#include <forward_list>
#include <mutex>
#include <string>

namespace qw {

namespace {

struct VersionStore {
    std::mutex mutex;
    // Every value stays alive: editor states keep views of the one they were made with.
    std::forward_list<std::string> values;
};

VersionStore& store() {
    static VersionStore* s = new VersionStore;
    return *s;
}

}  // namespace

std::optional<std::string_view> running_version() {
    VersionStore& s = store();
    std::lock_guard guard(s.mutex);
    if (s.values.empty()) return std::nullopt;
    return std::string_view(s.values.front());
}

void set_process_version(std::string_view version) {
    VersionStore& s = store();
    std::lock_guard guard(s.mutex);
    s.values.emplace_front(version);
}

}  // namespace qw
