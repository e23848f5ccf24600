// Stand-in until the updates setting is settled from the newest version: it is never decided.
#include "qw/update/update_services.hpp"

namespace qw {

bool settle_updates_setting(std::string_view, std::optional<std::string_view>) {
    return false;
}

}  // namespace qw
