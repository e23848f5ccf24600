#pragma once
// The pieces of the command dispatcher that are more than one call: the setting cycles, the
// piece's layout touches, the prompts, naming new pieces, the printed page, opening a listed
// piece and composing the submenus.
#include <string>
#include <string_view>

#include "qw/app.hpp"

namespace qw::dispatch {

// Writes a settings key when this App writes settings; a failure is ignored.
void write_setting(const App& app, std::string_view key, std::string_view value);

void cycle_updates(App& app, bool forward);
void cycle_text_size(App& app, bool bigger);
void next_ornament(App& app, bool chapter);
void next_drop_caps(App& app);
void pick_flourish(App& app, std::size_t index);
void choose_flourish(App& app);

// A prompt of the kind: the text all selected, so that typing replaces it; empty, no anchor.
void open_prompt(App& app, FieldKind kind, std::string text = {});
void name_new_piece(App& app, std::optional<std::size_t> preset);
void save_copy_prompt(App& app);
void true_view(App& app);
void open_listed_piece(App& app, std::size_t index);
void open_submenu(App& app, Submenu submenu);

}  // namespace qw::dispatch
