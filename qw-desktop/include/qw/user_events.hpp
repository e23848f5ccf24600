#pragma once
// What the UI thread does with each event a background thread posts.
#include "qw/shell.hpp"
#include "qw/user_event.hpp"

namespace qw {

void handle_user_event(Shell& shell, UserEvent event);

}  // namespace qw
