// How a piece's chapters are numbered.
#include "qw/tools/numbering.hpp"

namespace qw {

std::uint8_t chapter_numbering_mode(const Document& /*document*/) { return 0; }

}  // namespace qw
