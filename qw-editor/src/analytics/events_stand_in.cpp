// Stand-in until usage events have their queue: nothing is recorded yet.
#include "qw/analytics/events.hpp"

namespace qw {

void record_event(std::string_view, std::string_view, const EventProperties&) {}

void record_document_started(std::string_view version, std::string_view how) {
    record_event("document started", version, {{"how", std::string(how)}});
}

void count_tour_tick(std::string_view) {}

void record_tour_ended(std::string_view, std::string_view) {}

}  // namespace qw
