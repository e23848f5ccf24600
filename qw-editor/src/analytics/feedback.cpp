// Notes for the suggestions box: kept in the data folder's feedback outbox, one file a note with
// its picture beside it, until the sender has posted them.
#include "qw/analytics/feedback.hpp"

#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <system_error>

#include "qw/analytics/background_services.hpp"
#include "qw/analytics/events.hpp"
#include "qw/analytics/identity.hpp"
#include "qw/analytics/usage.hpp"
#include "qw/app.hpp"
#include "qw/edit/build_stamp.hpp"
#include "qw/edit/clock.hpp"
#include "qw/edit/utilities.hpp"
#include "qw/letters/records.hpp"
#include "qw/storage/files.hpp"
#include "qw/storage/folders.hpp"
#include "qw/unicode.hpp"

namespace fs = std::filesystem;

namespace qw {

namespace {

// An error while looking counts as no file, so callers need no error path of their own.
bool file_there(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

void remove_quietly(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

}  // namespace

// A single fixed name, so at most one picture waits at a time; queue_feedback_note moves it under
// a note's id or deletes it.
std::optional<fs::path> feedback_picture_path() {
    const std::optional<fs::path> data = data_dir();
    if (!data) return std::nullopt;
    return *data / "feedback" / "picture.png";
}

std::optional<fs::path> feedback_outbox_dir() {
    const std::optional<fs::path> data = data_dir();
    if (!data) return std::nullopt;
    return *data / "feedback" / "outbox";
}

bool feedback_picture_ready(bool can_take_picture) {
    if (!can_take_picture) return false;
    const std::optional<fs::path> picture = feedback_picture_path();
    return picture && file_there(*picture);
}

// An id looks like "1700000000-4321": seconds, then the process id, which keeps two running copies
// apart. Nothing is reserved here; the name is taken once a file with it exists, so the caller
// must write before asking for another.
std::string new_feedback_note_id(const fs::path& outbox) {
    // A clock before 1970 counts as 0, which keeps a minus sign out of the file name.
    std::int64_t seconds = std::max<std::int64_t>(wall_seconds_now(), 0);
    const auto pid = static_cast<long>(::getpid());
    // Two notes in one second would share a name: the later one takes the next free second.
    while (true) {
        std::string id = fmt::format("{}-{}", seconds, pid);
        // The picture's name must be free as well: a picture can lie in the outbox without its
        // note, and moving a new one there would replace it.
        if (!file_there(outbox / (id + ".json")) && !file_there(outbox / (id + ".png"))) return id;
        ++seconds;
    }
}

// The note's file holds exactly this line, which the sender posts as it is. Texts go through
// json_quote, while "picture" is a bare true or false.
std::string feedback_note_line(const FeedbackNote& note) {
    return fmt::format(
        R"({{"id":{},"copy":{},"name":{},"version":{},"build":{},"system":{},"layout":{},"picture":{},"text":{}}})"
        "\n",
        json_quote(note.id), json_quote(note.copy), json_quote(note.name),
        json_quote(note.version), json_quote(note.build), json_quote("linux x86_64"),
        json_quote(note.layout), note.picture ? "true" : "false", json_quote(note.text));
}

// Turns the typed text into a file in the outbox and wakes the sender. When the note can't be
// written, the field opens again with the text and the picture choice put back.
void App::queue_feedback_note(std::string_view typed) {
    const std::optional<fs::path> waiting = feedback_picture_path();
    const bool picture_there = waiting && file_there(*waiting);
    const std::string text(trim_white_space(typed));
    if (text.empty()) {
        // An empty note drops the waiting picture too, or it would turn up with some later note.
        if (picture_there) remove_quietly(*waiting);
        return;
    }
    const std::optional<fs::path> outbox = feedback_outbox_dir();
    if (!outbox) return;
    {
        // The error isn't looked at here: without the folder the write below fails, and that
        // failure is what the user sees.
        std::error_code ec;
        fs::create_directories(*outbox, ec);
    }
    const std::string id = new_feedback_note_id(*outbox);
    const bool with_picture = picture_there && screenshot_wanted;
    const fs::path note_picture = *outbox / (id + ".png");
    // The picture moves before the note is written. The sender lists only ".json" files, so a note
    // it finds already has its picture beside it; the other way round it could post and delete the
    // note first and leave the picture behind.
    if (picture_there) {
        std::error_code ec;
        if (with_picture)
            fs::rename(*waiting, note_picture, ec);
        else
            fs::remove(*waiting, ec);
    }
    const FeedbackNote note{
        .id = id,
        .copy = copy_id(),
        .name = settings.author.value_or(""),
        .version = std::string(version.value_or("unknown")),
        .build = BUILD_STAMP,
        .layout = std::string(preset().id),
        .picture = with_picture,
        .text = text,
    };
    const std::expected<void, std::string> written =
        write_atomically(*outbox / (id + ".json"), feedback_note_line(note));
    record_feedback_sent(version.value_or("unknown"), with_picture);
    tick_tour_item("SentNote");
    record_sent_note(id, text);
    if (!written) {
        // No sender looks at a picture without its note: it goes back to wait for the next Enter.
        if (with_picture) {
            std::error_code ec;
            fs::rename(note_picture, *waiting, ec);
            // If it can't be moved back it is deleted, since no note in the outbox would ever
            // claim it.
            if (ec) remove_quietly(note_picture);
        }
        status = fmt::format("Couldn't keep the note to send: {}", error_text(written.error()));
        // Read before open_feedback_field and put back after it, so the choice holds whatever
        // opening the field does to these two.
        const bool wanted = screenshot_wanted;
        const bool pending = screenshot_pending;
        open_feedback_field();
        screenshot_wanted = wanted;
        screenshot_pending = pending;
        if (auto* field = screen.get<Screen::Field>()) {
            // The text as typed, not the trimmed copy, so the user gets back exactly what was
            // there, with the cursor at its end.
            field->field.text = std::string(typed);
            field->field.cursor = field->field.text.size();
        }
    } else {
        timed_message = TimedText{"Thank you", monotonic_now()};
        feedback_pending = true;
    }
    // Must follow the write: a sender already at work is told to look again and finds the new
    // note. After a failed write, this still gives older notes another try.
    start_feedback_sender();
}

}  // namespace qw
