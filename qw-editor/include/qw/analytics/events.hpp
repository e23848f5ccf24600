#pragma once
// Usage events of the editor's own actions: their names and properties, never the writing.
// Each is appended at once as one JSON line to the data folder's "counts-outbox.jsonl".
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qw {

// Own properties: a name and a value text; a value of decimal digits goes out as a number.
using EventProperties = std::vector<std::pair<std::string, std::string>>;
// A property whose value is ready-made JSON, written as it stands.
struct RawProperty {
    std::string name;
    std::string json;
};

// Whether events are recorded at all: statistics on and not a development build.
bool usage_recording();

// Queues one usage event with the running version ("unknown" when it isn't known).
void record_event(std::string_view name, std::string_view version,
                  const EventProperties& properties = {},
                  const std::optional<RawProperty>& raw = std::nullopt);
// The same for the crash hook: gives up rather than wait longer than `limit` for the outbox or
// the counts id.
void record_event_within(std::chrono::milliseconds limit, std::string_view name,
                         std::string_view version, const EventProperties& properties,
                         const std::optional<RawProperty>& raw);

// The facts about this copy that some events and the flag request carry, as a JSON object.
std::string person_properties();
// YYYY-MM-DDTHH:MM:SSZ of seconds since 1970, in UTC.
std::string utc_timestamp(std::int64_t seconds);

// "document started", with "how" the piece was begun ("new", or "import {kind}").
void record_document_started(std::string_view version, std::string_view how);
// "exported", with the copy's "format" and whether it was written ("ok": "yes" or "no").
void record_export(std::string_view version, std::string_view format, bool written);
// A tour step ticked, counted among the session's feature uses as "tour {id}".
void count_tour_tick(std::string_view id);
// "tour ended", with how it ended and the first step it left unticked (empty when none).
void record_tour_ended(std::string_view version, std::string_view how, std::string_view at);
// "feedback sent", with whether the screen picture went with the note.
void record_feedback_sent(std::string_view version, bool picture);
// "$feature_flag_called" for a flag and its answer (the once-per-run choice is the caller's).
void record_flag_called_event(std::string_view name, std::string_view response,
                              std::string_view version);

}  // namespace qw
