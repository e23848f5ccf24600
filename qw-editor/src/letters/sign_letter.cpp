// The letter being written is laid out with this copy's own signature.
#include "qw/app.hpp"
#include "qw/letters/correspondents.hpp"
#include "qw/letters/signatures.hpp"

namespace qw {

bool App::sign_letter(Document& document) const {
    add_signature_marks(document, own_correspondent(settings.author).id);
    return document.metadata.contains("signature");
}

}  // namespace qw
