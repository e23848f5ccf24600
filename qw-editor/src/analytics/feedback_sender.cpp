// The "feedback" thread: posts the outbox's notes one after another, each picture before its
// note, and deletes what an endpoint accepted. At most one sender runs; a start while it runs
// only asks it to look at the outbox once more before it stops.
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <system_error>

#include "qw/analytics/background_services.hpp"
#include "qw/analytics/feedback.hpp"
#include "qw/process.hpp"
#include "qw/storage/text.hpp"  // is_valid_utf8
#include "qw/thread_start.hpp"
#include "qw/unicode.hpp"
#include "qw/update/curl.hpp"

#ifndef QW_PRODUCT_HOST
#error "QW_PRODUCT_HOST names the product's website"
#endif
#ifndef QW_TUNNEL_HOST
#error "QW_TUNNEL_HOST names the second host of the feedback endpoint"
#endif

namespace fs = std::filesystem;

namespace qw {

namespace {

// Never destroyed: the detached sender may outlive main's statics.
std::atomic<FeedbackSenderState>& sender_state() {
    static auto* state = new std::atomic<FeedbackSenderState>(FeedbackSenderState::Idle);
    return *state;
}

// Set by a start that found a sender running.
std::atomic<bool>& more_to_send() {
    static auto* more = new std::atomic<bool>(false);
    return *more;
}

// One look at the outbox: true when every note in it has gone.
bool send_waiting_notes(const fs::path& outbox, const std::vector<std::string>& endpoints) {
    std::error_code ec;
    fs::directory_iterator entries(outbox, ec);
    if (ec) return true;  // nothing that can be listed waits
    std::vector<std::string> notes;
    for (; entries != fs::directory_iterator(); entries.increment(ec)) {
        if (ec) break;
        const fs::path& path = entries->path();
        if (path.extension() == ".json") notes.push_back(path.string());
    }
    std::sort(notes.begin(), notes.end());
    for (const std::string& note_path : notes) {
        const fs::path note(note_path);
        const std::string id = utf8_lossy(note.stem().string());
        fs::path picture = note;
        picture.replace_extension(".png");
        bool sent = false;
        for (const std::string& endpoint : endpoints) {
            const bool with_picture = fs::exists(picture, ec);
            if (with_picture &&
                !curl_post_file_as(picture, endpoint + "/" + id + ".png", "image/png"))
                continue;
            if (!curl_post_file_as(note, endpoint, "application/json")) continue;
            fs::remove(picture, ec);
            fs::remove(note, ec);
            sent = true;
            break;
        }
        if (!sent) return false;
    }
    return true;
}

}  // namespace

FeedbackSenderState feedback_sender_state() {
    return sender_state().load();
}

bool curl_post_file_as(const fs::path& file, std::string_view url, std::string_view content_type) {
    std::optional<std::vector<std::string>> protocols = curl_protocol_arguments(url);
    if (!protocols) return false;
    ChildCommand command;
    command.argv = {"curl",
                    "-sf",
                    "--connect-timeout",
                    "10",
                    "-m",
                    "60",
                    "-X",
                    "POST",
                    "-H",
                    fmt::format("Content-Type: {}", content_type),
                    "--data-binary",
                    "@" + file.string()};
    command.argv.insert(command.argv.end(), protocols->begin(), protocols->end());
    command.argv.emplace_back(url);
    command.out = ChildStream{ChildOutput::Discard};
    command.err = ChildStream{ChildOutput::Discard};
    // `curl` keeps its own minute; this one only ends a `curl` that hangs past it.
    command.timeout = std::chrono::seconds(65);
    const std::expected<ChildResult, std::string> ran = run_child(command);
    return ran && ran->ok();
}

std::vector<std::string> built_in_feedback_endpoints(bool development_build) {
    std::vector<std::string> endpoints;
#ifdef QW_DEVELOPMENT_SERVER
    // Plain HTTP on a private network reaches whatever answers there: only a development
    // build, given the setting, ever posts to it.
    if (development_build && std::string_view(QW_DEVELOPMENT_SERVER).size() > 0)
        endpoints.push_back(std::string(QW_DEVELOPMENT_SERVER) + "/feedback");
#else
    (void)development_build;
#endif
    endpoints.push_back(std::string("https://") + QW_PRODUCT_HOST + "/feedback");
    endpoints.push_back(std::string("https://") + QW_TUNNEL_HOST + "/feedback");
    return endpoints;
}

std::vector<std::string> feedback_endpoints() {
    const char* given = std::getenv("QW_FEEDBACK_URL");
    if (given != nullptr && is_valid_utf8(given)) return {std::string(given)};
#ifdef QW_DEVELOPMENT_BUILD
    return built_in_feedback_endpoints(true);
#else
    return built_in_feedback_endpoints(false);
#endif
}

void send_feedback_outbox(const fs::path& outbox, const std::vector<std::string>& endpoints) {
    std::atomic<FeedbackSenderState>& state = sender_state();
    while (true) {
        more_to_send().store(false);
        const FeedbackSenderState outcome = send_waiting_notes(outbox, endpoints)
                                                ? FeedbackSenderState::Idle
                                                : FeedbackSenderState::Kept;
        state.store(outcome);
        // A start that came meanwhile found this sender running and left its note to it.
        if (!more_to_send().exchange(false)) return;
        FeedbackSenderState expected = outcome;
        if (!state.compare_exchange_strong(expected, FeedbackSenderState::Busy)) return;
    }
}

void start_feedback_sender() {
    const std::optional<fs::path> outbox = feedback_outbox_dir();
    if (!outbox) return;
    std::vector<std::string> endpoints = feedback_endpoints();
    more_to_send().store(true);
    if (sender_state().exchange(FeedbackSenderState::Busy) == FeedbackSenderState::Busy) return;
    if (!start_named_thread("feedback", [outbox = *outbox, endpoints = std::move(endpoints)] {
            send_feedback_outbox(outbox, endpoints);
        }))
        sender_state().store(FeedbackSenderState::Kept);
}

}  // namespace qw
