#pragma once
// The small record files of the data folder that remember what happened to each letter: which
// were read and on which day ("letters-read", "letters-dates"), when each was first opened
// ("letters-opened") and the opening words of the feedback notes sent ("sent-notes"). One record
// a line, only ever appended; a lookup takes the first line whose key matches. Nothing here
// reports a failure: a record that can't be written is simply missing.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qw {

// The text of one of the data folder's letter files; empty when there is no data folder or the
// file is missing, unreadable or not UTF-8.
std::string letters_file_text(std::string_view name);

// Records the letter as read, with today's long date, unless it is read already.
void mark_letter_read(std::string_view id);
// Records the letter's first opening in whole seconds since 1970; a letter from the server
// ("post:…") also queues its opened receipt, once.
void mark_letter_opened(std::string_view id);

// Keeps a feedback note's id and its opening words in "sent-notes", so that a later letter from
// the makers can quote them.
void record_sent_note(std::string_view id, std::string_view text);

// Appends one record line (ending in a line feed), starting it on a line of its own when the
// file's last line was cut short. Silent.
void append_record_line(const std::filesystem::path& path, std::string_view line);

// The rest of the first line of a tab-record text whose key (the text before its first tab) is
// `id`, exactly as stored; none when no line has that key. A line without a tab has no key.
std::optional<std::string_view> first_tab_record(std::string_view id, std::string_view text);
// The value of the first line of a tab-record text whose key (the text before its first tab) is
// `id`, trimmed of white space; none when no line has that key.
std::optional<std::string> tab_record_value(std::string_view id, std::string_view text);

// Whether the writer has opened or read any letter before.
bool letters_seen_before();
// "letters-opened", then "letters-read", then a "post:{id}" line for every letter opened on the
// other copy: every letter this writer has seen, one a line, the id first.
std::string seen_letters_text();

// The letters shown during this run, so that reloading the lists doesn't show them again. An
// empty id is never held.
void note_seen_this_run(std::string_view id);
bool seen_this_run(std::string_view id);

}  // namespace qw
