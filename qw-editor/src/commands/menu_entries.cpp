// Stand-in until the main menu is built: its version counter, and no entries yet.
#include <atomic>

#include "qw/app.hpp"

namespace qw {

namespace {

std::atomic<std::uint64_t>& menu_version_counter() {
    static std::atomic<std::uint64_t>* counter = new std::atomic<std::uint64_t>(0);
    return *counter;
}

}  // namespace

std::uint64_t menu_version_now() {
    return menu_version_counter().load();
}

void bump_menu_version() {
    menu_version_counter().fetch_add(1);
}

std::vector<MenuEntry> App::menu_entries() const {
    return {};
}

}  // namespace qw
