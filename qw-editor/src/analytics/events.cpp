// Usage events: one JSON line each, appended to the outbox the usage thread sends.
#include "qw/analytics/events.hpp"

#include <fmt/format.h>

#include "outbox.hpp"
#include "qw/analytics/background_services.hpp"
#include "qw/analytics/feedback.hpp"
#include "qw/analytics/flags.hpp"
#include "qw/analytics/identity.hpp"
#include "qw/analytics/usage.hpp"
#include "qw/analytics/usage_switch.hpp"
#include "qw/edit/clock.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/settings.hpp"

namespace qw {

namespace {

// Decimal digits without a leading zero (0 itself aside) go out as a JSON number.
bool is_bare_number(std::string_view value) {
    // Empty text counts as no number, so it goes out as a quoted empty string and not as a missing
    // JSON value.
    if (value.empty()) return false;
    for (char c : value)
        if (c < '0' || c > '9') return false;
    // JSON allows no leading zero: "0" and "42" pass, while "007" fails and is sent as a string.
    return value.size() == 1 || value.front() != '0';
}

// Both public entry points end here. With a limit, an event is dropped when the counts id can't be
// had in time; without one, the call waits for the id's lock as long as it takes.
void record(std::optional<std::chrono::milliseconds> limit, std::string_view name,
            std::string_view version, const EventProperties& properties,
            const std::optional<RawProperty>& raw) {
    // Comes before counts_id(), which draws and saves an id on first use: a copy that doesn't
    // record gets no id file from here.
    if (!usage_recording()) return;
    // Without a data folder counts_id() gives an empty string, not nullopt, so this check is what
    // keeps events with an empty "distinct_id" out.
    if (!data_dir()) return;
    std::optional<std::string> distinct = limit ? counts_id_within(*limit) : counts_id();
    if (!distinct) return;
    std::string props = fmt::format(R"("distinct_id":{},"version":{},"system":"linux")",
                                    json_quote(*distinct), json_quote(version));
    if (is_internal_copy()) props += R"(,"internal":true)";
    if (is_test_run()) props += R"(,"test_run":true)";
    for (const auto& [key, value] : properties) {
        props += ',';
        props += json_quote(key);
        props += ':';
        props += is_bare_number(value) ? value : json_quote(value);
    }
    // The raw JSON goes in unquoted and unchecked: the caller must pass one complete JSON value,
    // as person_set does.
    if (raw) props += fmt::format(",{}:{}", json_quote(raw->name), raw->json);
    // Doubled braces print as single ones, and the line feed at the end keeps one event to a line.
    const std::string line =
        fmt::format(R"({{"event":{},"timestamp":{},"properties":{{{}}}}})"
                    "\n",
                    json_quote(name), json_quote(utc_timestamp(wall_seconds_now())), props);
    append_to_outbox(line, limit);
}

RawProperty person_set() {
    return {"$set", person_properties()};
}

}  // namespace

bool usage_recording() {
    return usage_switch().load(std::memory_order_relaxed) && !is_development_build();
}

void record_event(std::string_view name, std::string_view version,
                  const EventProperties& properties, const std::optional<RawProperty>& raw) {
    record(std::nullopt, name, version, properties, raw);
}

void record_event_within(std::chrono::milliseconds limit, std::string_view name,
                         std::string_view version, const EventProperties& properties,
                         const std::optional<RawProperty>& raw) {
    record(limit, name, version, properties, raw);
}

// The object stays open, without its last brace, until the optional members are added. Settings
// are read anew on each call, and an "updates" value other than "betas" counts as the stable
// channel.
std::string person_properties() {
    std::string out = Settings::load().updates == "betas" ? R"({"channel":"beta")"
                                                          : R"({"channel":"stable")";
    if (is_internal_copy()) out += R"(,"internal":true,"$internal_or_test_user":true)";
    if (is_test_run()) out += R"(,"test_run":true)";
    out += '}';
    return out;
}

std::string utc_timestamp(std::int64_t seconds) {
    // A clock set before 1970 gives 1970-01-01T00:00:00Z; the divisions below rely on a count that
    // isn't negative.
    if (seconds < 0) seconds = 0;
    const std::int64_t days = seconds / 86400;
    const std::int64_t of_day = seconds % 86400;
    // Days to the proleptic Gregorian calendar, counted in eras of 400 years from 0000-03-01.
    const std::int64_t z = days + 719468;
    const std::int64_t era = z / 146097;
    // Day of the era, 0 to 146096. The example is the last day of era 4: 730484 - 584388 = 146096.
    const std::int64_t doe = z - era * 146097;
    // Takes out the leap days so that 365 divides evenly. In the example (146096 - 100 + 4 - 1) /
    // 365 = 399; without the last term it would give 400, a year past the era's end.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    // Day of the March-based year, 0 to 365: 146096 - 145731 = 365 in the example.
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month counted from March as 0 to February as 11, using the 153 days that five months from
    // March take. Day 365 gives month 11, then day 29.
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February still belong to the year that began the March before, hence the 1: 399
    // + 1600 + 1 = 2000.
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", year, month, day, of_day / 3600,
                       of_day / 60 % 60, of_day % 60);
}

void record_opened(std::string_view version) {
    record_event("opened", version, {}, person_set());
}

void record_named(std::string_view version) {
    record_event("named", version, {}, person_set());
}

void record_document_started(std::string_view version, std::string_view how) {
    record_event("document started", version, {{"how", std::string(how)}});
}

void record_export(std::string_view version, std::string_view format, bool written) {
    record_event("exported", version,
                 {{"format", std::string(format)}, {"ok", written ? "yes" : "no"}});
}

void record_tour_ended(std::string_view version, std::string_view how, std::string_view at) {
    record_event("tour ended", version, {{"how", std::string(how)}, {"at", std::string(at)}});
}

void record_feedback_sent(std::string_view version, bool picture) {
    record_event("feedback sent", version, {{"picture", picture ? "yes" : "no"}});
}

// Doesn't look for repeats: record_flag_called lets each name through once a run before it calls
// this.
void record_flag_called_event(std::string_view name, std::string_view response,
                              std::string_view version) {
    record_event("$feature_flag_called", version,
                 {{"$feature_flag", std::string(name)},
                  {"$feature_flag_response", std::string(response)}});
}

}  // namespace qw
