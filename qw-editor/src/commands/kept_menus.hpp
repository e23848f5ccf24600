#pragma once
// The menus kept aside while a screen opened from one of them shows.

namespace qw {

struct App;

// The kept menu open again, with the levels that lay under it.
void bring_back_kept_menus(App& app);

}  // namespace qw
