#pragma once
// The clips list: the short menu through which the writer picks a scrapbook clip to paste, the
// clips of this piece first, with ways on to the other pieces' clips and the whole scrapbook.
#include <cstddef>
#include <optional>

#include "qw/commands/menu.hpp"
#include "qw/edit/clipboard.hpp"
#include "qw/tools/scrapbook.hpp"

namespace qw {

struct App;

// Builds the rows of the App's clips scope and installs them as the open menu.
void show_scrapbook_clips(App& app, const std::optional<PasteRecord>& record);
// The same, starting again from this piece's clips.
void show_scrapbook_clips_from_start(App& app, const std::optional<PasteRecord>& record);

// The row of the clip at `index` of the scrapbook.
MenuEntry clip_row(const PieceIdentity& piece, const std::optional<PasteRecord>& record,
                   std::size_t index, const ScrapbookEntry& entry);

}  // namespace qw
