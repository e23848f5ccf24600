#include "qw/marble.hpp"

namespace qw {

void render_marble_job(std::uint64_t, std::uint32_t, std::shared_ptr<MarbleSlot> slot) {
    slot->fail();
}

}  // namespace qw
