// Stand-in until the scrapbook's files are written: the entry changes in memory only.
#include "qw/tools/scrapbook.hpp"

namespace qw {

void Scrapbook::save_entry(std::size_t) {}

}  // namespace qw
