// Stand-in until letters are signed: this copy has no signature picture.
#include "qw/app.hpp"

namespace qw {

bool App::sign_letter(Document&) const { return false; }

}  // namespace qw
