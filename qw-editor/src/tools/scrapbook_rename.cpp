// Stand-in until the scrapbook store follows renamed pieces: the entries keep their old names.
#include "qw/tools/scrapbook.hpp"

namespace qw {

void Scrapbook::piece_renamed(const std::pair<std::string, std::string>& /*before*/,
                              const std::pair<std::string, std::string>& /*after*/) {}

}  // namespace qw
