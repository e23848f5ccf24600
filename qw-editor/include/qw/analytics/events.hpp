#pragma once
// Usage events of the editor's own actions: their names and properties, never the writing.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qw {

using EventProperties = std::vector<std::pair<std::string, std::string>>;

// Queues one usage event with the running version ("unknown" when it isn't known).
void record_event(std::string_view name, std::string_view version,
                  const EventProperties& properties = {});

// "document started", with "how" the piece was begun ("new" for a piece made from the prompt).
void record_document_started(std::string_view version, std::string_view how);

// "exported", with the copy's "format" and whether it was written ("ok": "yes" or "no").
void record_export(std::string_view version, std::string_view format, bool written);
// A tour step ticked, counted among the session's feature uses as "tour {id}".
void count_tour_tick(std::string_view id);
// "tour ended", with how it ended and the first step it left unticked (empty when none).
void record_tour_ended(std::string_view how, std::string_view at);

}  // namespace qw
