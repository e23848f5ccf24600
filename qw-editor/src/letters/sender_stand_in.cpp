// Until the sender thread lands, queued letters and receipts simply wait in their folders.
#include "qw/letters/outbox.hpp"

namespace qw {

void send_waiting_letters() {}

}  // namespace qw
