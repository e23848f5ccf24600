#pragma once
// The edit protocol every change of the paragraphs follows, and undo and redo.
//
// An edit calls begin_edit (which refuses on a read-only piece and records the paragraphs it is
// about to touch), changes the paragraphs, then calls finish_edit with how many paragraphs now
// stand where the touched ones stood and where the cursor goes.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "qw/app.hpp"
#include "qw/edit/undo.hpp"

namespace qw {

struct EditStart {
    std::size_t first = 0;    // the first paragraph the edit touches
    std::size_t touched = 0;  // how many it touches from there
    UndoKind kind = UndoKind::Other;
    std::optional<std::string_view> description;
    bool with_metadata = false;  // the record keeps a snapshot of the metadata
    bool extend_top = false;     // a run of typing or deleting: the top record covers it
};

struct EditEnd {
    std::optional<std::string> message;  // for the status line
    bool renumber = true;                // hand the piece to the chapter renumbering
};

// Puts the read-only refusal in `status`; true when the piece is read-only.
bool refuse_read_only(App& app);

// Whether a typed character (Typing) or a deleted one (Deleting) may join the top record
// instead of pushing its own: never at the saved depth, where the top record is what the file
// holds.
bool can_extend_top_record(const App& app, UndoKind kind);

// Refuses on a read-only piece (false), else clears the style switch, forgets a saved depth
// that lay in the redo history and pushes the record (unless extending the top one).
bool begin_edit(App& app, const EditStart& start);

// The rest of the protocol, after the paragraphs changed: never no paragraphs, the record's
// count, redo cleared, modified, the selection ended, the piece laid out again, the cursor
// placed, chapters renumbered, the typing run ended and the message shown.
void finish_edit(App& app, std::size_t count_now, Position cursor, EditEnd end = {});

// "typing", "deleting"; none for Other.
std::optional<std::string_view> undo_kind_name(UndoKind kind);

// Applies a record and returns its inverse.
UndoRecord apply_undo_record(App& app, UndoRecord record);
void undo(App& app);
void redo(App& app);

// Puts this copy's signature marks into the document when it can; true when it did.
using LetterSigner = std::function<bool(Document&)>;

// Paginates the piece; a letter is laid out with this copy's signature marks, which are taken
// out again afterwards, each key left exactly as it was.
std::shared_ptr<const PageLayout> paginate_signed(App& app, const LetterSigner& sign);

}  // namespace qw
