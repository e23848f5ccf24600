#pragma once
// Copies of a piece in other formats: the formats, the layouts a copy may take instead of the
// piece's own, and the name a copy is given.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace qw {

struct App;
struct Preset;

// The save dialog's filter label of a format: "PDF", "Word document", …; "LaTeX" for "tex"
// and every name it doesn't know.
std::string_view export_format_label(std::string_view format);

// The layouts offered for copies, in the preset table's order.
std::span<const std::string_view> offered_export_layouts();
// A layout's label up to its first " (": "Hardback" for "Hardback (Demy)".
std::string_view layout_short_name(const Preset& preset);

// The copy's path beside the piece, named for its title and, in another layout than the
// piece's own, for that layout: "My Novel (Manuscript).pdf". None for a piece with no file.
std::optional<std::filesystem::path> export_file_name(const App& app, std::string_view format);

// The pages the printed-page view shows at `index`: the page alone, or in the two-page view the
// facing pair that holds it (0 alone, then 1 and 2, 3 and 4, …), an index past the last of the
// `count` pages left out.
struct ShownPages {
    std::size_t first = 0;
    std::optional<std::size_t> second;
    bool operator==(const ShownPages&) const = default;
};
ShownPages spread_pages(std::size_t index, bool two_page, std::size_t count);

}  // namespace qw
