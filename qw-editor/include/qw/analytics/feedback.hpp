#pragma once
// The sender of notes for the suggestions box, as the editor's tick reads it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qw {

// Idle: nothing being sent; Busy: a note is on its way; Kept: the note could not go yet and waits
// in the outbox.
enum class FeedbackSenderState : std::uint8_t { Idle, Busy, Kept };

// Process-wide, read without waiting.
FeedbackSenderState feedback_sender_state();

// "picture.png" in the data folder's "feedback" folder, where the screen picture for a note is
// kept; none without a data folder.
std::optional<std::filesystem::path> feedback_picture_path();
// Whether a picture of the screen can go with the note: the window can take one and its file is
// there.
bool feedback_picture_ready(bool can_take_picture);
// The "outbox" folder beside the picture, where notes wait for the sender; none without a data
// folder.
std::optional<std::filesystem::path> feedback_outbox_dir();

// One note as it goes to the makers: never usage counts, the writing only as the writer typed
// it into the note.
struct FeedbackNote {
    std::string id;
    std::string copy;     // the copy id
    std::string name;     // the writer's name, or empty
    std::string version;  // the running version, or "unknown"
    std::string build;    // the build stamp
    std::string layout;   // the open piece's preset id
    bool picture = false;
    std::string text;  // trimmed
};
// The note file's one line, with its line feed.
std::string feedback_note_line(const FeedbackNote& note);
// "{seconds}-{pid}", on to the next second while the outbox already holds a note or picture of
// that id.
std::string new_feedback_note_id(const std::filesystem::path& outbox);

// POSTs the file's bytes with the content type to `url` within a minute; whether it was
// accepted. False for an address `curl` may not be pointed at.
bool curl_post_file_as(const std::filesystem::path& file, std::string_view url,
                       std::string_view content_type);
// Where notes go, in order: "QW_FEEDBACK_URL" alone when set; otherwise the built-in ones.
std::vector<std::string> feedback_endpoints();
// The built-in endpoints: the development server (only in a development build given one), the
// product's website and the second host, each followed by "/feedback".
std::vector<std::string> built_in_feedback_endpoints(bool development_build);
// The sender's body: posts the outbox's notes in the order of their names until one cannot go
// anywhere, then leaves the state idle or kept; looks again when asked to meanwhile.
void send_feedback_outbox(const std::filesystem::path& outbox,
                          const std::vector<std::string>& endpoints);

// The usage event of the writer giving their name (never the name itself).
void record_named(std::string_view version);

}  // namespace qw
