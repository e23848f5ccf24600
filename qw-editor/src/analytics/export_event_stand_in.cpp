// Stand-in until usage events have their queue: the event goes where every other one goes.
#include "qw/analytics/events.hpp"

namespace qw {

void record_export(std::string_view version, std::string_view format, bool written) {
    record_event("exported", version,
                 {{"format", std::string(format)}, {"ok", written ? "yes" : "no"}});
}

}  // namespace qw
