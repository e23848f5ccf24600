/*
 * Turns a crash into one usage event whose exception list is written out here as JSON. The message
 * first loses its quoted parts and its excess length, then is joined with the location and quoted;
 * the backtrace becomes a list of frames beside it. Nothing is built while usage recording is off.
 */
#include "qw/analytics/usage.hpp"

#include <fmt/format.h>

#include "qw/analytics/events.hpp"
#include "qw/storage/crash_log.hpp"

namespace qw {

std::string json_quote(std::string_view text) {
    std::string out = "\"";
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                if (c < 0x20)
                    out += fmt::format("\\u{:04x}", c);
                else
                    out += ch;
        }
    }
    out += '"';
    return out;
}

// Replaces what stands between two equal quote marks: no file "a.txt" here becomes no file "…"
// here. An apostrophe counts as a mark too, and a mark that is never closed drops all that follows
// it.
std::string shortened_fault_message(std::string_view message) {
    std::string out;
    for (std::size_t at = 0; at < message.size();) {
        const char c = message[at];
        if (c == '"' || c == '\'' || c == '`') {
            const std::size_t close = message.find(c, at + 1);
            out += c;
            if (close == std::string_view::npos) break;
            out += "…";
            out += c;
            at = close + 1;
            continue;
        }
        out += c;
        ++at;
    }
    // At most 300 characters, cut on a character boundary.
    std::size_t chars = 0;
    for (std::size_t at = 0; at < out.size(); ++at) {
        // Continuation bytes don't count, so "…" is one character of its three bytes. The cut
        // falls on the first byte of the 301st character.
        if ((static_cast<unsigned char>(out[at]) & 0xC0) == 0x80) continue;
        if (chars == 300) {
            out.resize(at);
            break;
        }
        ++chars;
    }
    return out;
}

void record_crash(std::string_view version, std::string_view message, std::string_view location,
                  std::string_view backtrace) {
    if (!usage_recording()) return;
    std::string frames;
    for (const std::string& name : crash_frames(backtrace)) {
        if (!frames.empty()) frames += ',';
        frames += crash_frame_json(name);
    }
    const std::string value =
        json_quote(fmt::format("{} at {}", shortened_fault_message(message), location));
    // Doubled braces stand for single ones in the format. `value` brings its own quotes from
    // json_quote, so none are put around it here.
    const std::string list = fmt::format(
        R"([{{"type":"panic","value":{},"mechanism":{{"handled":false,"type":"panic"}},"stacktrace":{{"type":"raw","frames":[{}]}}}}])",
        value, frames);
    // The program is ending: wait for the outbox and the ids only briefly.
    record_event_within(std::chrono::milliseconds(200), "$exception", version,
                        {{"$exception_level", "fatal"}}, RawProperty{"$exception_list", list});
}

}  // namespace qw
