#pragma once
// LaTeX sources for the memoir class, ready for pdflatex or lualatex.
#include <string>
#include <string_view>
#include <vector>

#include "qw/document.hpp"

namespace qw {

struct Preset;

// The piece as a LaTeX document in the preset's page, type area and faces; never fails.
std::string export_latex(const Document& document, const Preset& preset);
// The characters of the piece that neither engine can set, each once, in the order they first
// stand: the source shows each as an empty frame.
std::vector<std::string> latex_unprintable(const Document& document);
// The runs' text escaped, with underline, italic and bold as \uline, \emph and \textbf.
std::string latex_runs(const std::vector<Run>& runs);
// The text with LaTeX's special characters made literal.
std::string escape_latex(std::string_view text);

}  // namespace qw
