#pragma once
// Sending the queued usage events in batches.
#include <cstddef>
#include <string>
#include <string_view>

namespace qw {

// Where batches go and the key they carry, as the build sets them.
std::string_view analytics_endpoint();
std::string_view analytics_key();

// At most this many bytes of whole lines go in one batch.
inline constexpr std::size_t kBatchBytes = 512 * 1024;

// Sends what the outbox holds to `endpoint` + "/batch/", batch after batch until all is sent or
// a post fails, and cuts what was sent from the outbox; events appended meanwhile stay.
void send_outbox_to(std::string_view endpoint, std::string_view key);

}  // namespace qw
