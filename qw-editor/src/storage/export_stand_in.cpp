// Stand-in until export is built: nothing is written and the export rows carry no layouts.
#include "qw/app.hpp"

namespace qw {

void App::start_export(std::string_view) {}

void App::step_export_layout(bool) {}

void App::export_layout_hint(qw::Menu&) const {}

}  // namespace qw
