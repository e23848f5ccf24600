#pragma once
// What a finished update check says to the writer, who asked for it.
namespace qw {

struct App;
struct UpdateStatus;

// The outcome of a check as the status holds it: said on the App's status line when the writer
// asked (each failure in its own words), and a check that found nothing answers the next ask
// for a while without asking the server.
void show_update_outcome(App& app, const UpdateStatus& outcome);

}  // namespace qw
