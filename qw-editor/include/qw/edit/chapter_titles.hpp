#pragma once
// The name of the chapter (or, in a screenplay, the scene) a paragraph belongs to.
#include <cstddef>
#include <string>

namespace qw {

struct App;

// "Chapter One: The Road", "scene 3 (INT. KITCHEN - DAY)", "an untitled chapter"; empty before
// the first heading.
std::string chapter_title_at(const App& app, std::size_t paragraph);

}  // namespace qw
