// Settings that belong to one piece live in its metadata: each change is one undoable edit of the
// metadata alone, so Ctrl+Z takes it back like any typing (and puts a key back to absent).
#include <fmt/format.h>

#include "qw/app.hpp"
#include "qw/edit/protocol.hpp"

namespace qw {

bool App::set_piece_setting(std::string_view key, std::string_view value) {
    // A piece written by a newer version, or partly unreadable, is never marked modified.
    if (!begin_edit(*this,
                    {.first = 0, .touched = 0, .kind = UndoKind::Other, .with_metadata = true})) {
        return false;
    }
    doc.metadata[std::string(key)] = std::string(value);
    apply_preset();
    // The selection is the writer's: a setting chosen from a menu leaves it as it was.
    const std::optional<Position> selection_anchor = anchor;
    finish_edit(*this, 0, cursor, {.renumber = false});
    anchor = selection_anchor;
    return true;
}

bool App::set_chapter_ornament(std::string_view id) {
    return set_piece_setting("chapter_ornament", id);
}

bool App::set_scene_numbers(bool on_now) {
    return set_piece_setting("scenenumbers", on_now ? "off" : "on");
}

bool App::set_drop_caps(std::uint8_t lines) {
    return set_piece_setting("dropcaps", fmt::format("{}", lines));
}

}  // namespace qw
