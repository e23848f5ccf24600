// Until the letter records land, a sent note's opening words are not remembered.
#include "qw/letters/records.hpp"

namespace qw {

void record_sent_note(std::string_view, std::string_view) {}

}  // namespace qw
