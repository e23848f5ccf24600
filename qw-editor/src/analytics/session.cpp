// Stand-in until usage events are recorded: a session leaves no trace.
#include "qw/analytics/session.hpp"

namespace qw {

void record_session(std::string_view /*version*/) {}

}  // namespace qw
