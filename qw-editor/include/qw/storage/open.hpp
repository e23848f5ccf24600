#pragma once
// Opening a piece, and the small readers the lists of pieces use without opening one.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "qw/commands/menu.hpp"
#include "qw/document.hpp"
#include "qw/edit/position.hpp"
#include "qw/preset.hpp"

namespace qw {

struct App;

// "novel", "script", "journal", "poems", "letter" or "article".
std::string_view piece_kind_word(const Document& doc, const Preset* preset);
// The words the piece's kind counts (a letter leaves out its date, a journal its headings).
std::size_t piece_word_count(const Document& doc);

// The ".qw" files of a folder with their times, newest first. A missing folder gives none; any
// other listing error is added to `errors` with the folder.
using TimedPath = std::pair<std::filesystem::file_time_type, std::filesystem::path>;
using FolderError = std::pair<std::filesystem::path, std::error_code>;
std::vector<TimedPath> list_pieces_in(const std::filesystem::path& folder,
                                      std::vector<FolderError>& errors);

bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b);

// Rows of pieces whose labels repeat get the file name added to their detail.
std::vector<MenuEntry> disambiguate_labels(std::vector<MenuEntry> rows,
                                           const std::vector<std::string>& paths);

// Whether `a` holds a key other than "format" that `b` lacks.
bool has_extra_metadata_key(const Metadata& a, const Metadata& b);

// Paragraph and run by run equality (kinds, texts, the three flags).
bool same_paragraphs(const std::vector<Paragraph>& a, const std::vector<Paragraph>& b);

// "{paragraph}:{offset}" as written into the "cursor" metadata; none when either number fails.
std::optional<Position> parse_cursor_value(std::string_view value);

// Where the "cursor" metadata puts the cursor when a piece opens: the place when it exists and
// lies on a character boundary (an over-long offset is cut to the paragraph's end), else none.
std::optional<Position> opening_cursor(const Document& doc);

// This process's lock files other than the given one, with their bytes, read before a claim
// so that a failed opening can put them back.
std::vector<std::pair<std::filesystem::path, std::string>> own_lock_files();
void put_back_lock_files(const std::vector<std::pair<std::filesystem::path, std::string>>& files);

// Starts reading and laying out, on a thread of its own, the piece that opening `file` opens, so
// that `App::open_piece` finds that work done; a file that would be brought in as a new piece is
// left alone. The opening uses it only when the file still holds the same text once its lock is
// held. `drop_prepared_opening` lets go of it when no opening took it.
// Says one thing more on the App's status line: the sentence alone, or after what it holds.
void add_status(App& app, std::string_view sentence);

void prepare_opening_beside(const std::filesystem::path& file);
void drop_prepared_opening();

// For tests: called when opening has made what it makes of the text while the lock is being
// claimed, before it reads the file again; an empty function takes the call away.
void set_opening_prepared_hook_for_tests(std::function<void()> hook);

}  // namespace qw
