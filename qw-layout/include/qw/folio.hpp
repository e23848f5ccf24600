#pragma once
// Page numbers and running heads: the lines that belong to each page itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qw/document.hpp"
#include "qw/page.hpp"
#include "qw/preset.hpp"
#include "qw/typesetter.hpp"

namespace qw {

// The Body style at 100 percent spacing without indents, in the given alignment.
ParagraphStyle page_number_style(const Preset& preset, Alignment alignment);
// Nine tenths of the Body size, centred, in letter-spaced small capitals.
ParagraphStyle running_head_style(const Preset& preset);

// The manuscript header: the author's surname and the title, each followed by " / ", then the
// page number.
std::string manuscript_header(const Metadata& metadata, std::uint64_t number);

// The page number first, then the running head, of page `page_index` (0 for the first page),
// whose first flow line is `first` and whose left margin is `left_margin`.
std::vector<FreeLine> page_extras(Typesetter& typesetter, const Metadata& metadata,
                                  std::size_t page_index, const FlowLine& first,
                                  Length left_margin);

}  // namespace qw
