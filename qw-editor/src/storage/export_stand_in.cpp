// Stand-in until export is built: nothing is written and the export rows carry no layouts.
#include "qw/app.hpp"

namespace qw {

void App::start_export(std::string_view) {}

void App::step_export_layout(bool) {}

void App::export_layout_hint(qw::Menu&) const {}

}  // namespace qw

namespace qw {

void App::export_into_folder(std::string_view format, const std::filesystem::path&) {
    start_export(format);
}

void App::nothing_exported() {
    status = "Nothing exported";
}

void App::export_as(std::string_view format) {
    start_export(format);
}

}  // namespace qw
