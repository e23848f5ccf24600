// Stand-in until letters keep their own arrival clock: the one the tests hold.
#include "qw/app.hpp"
#include "qw/letters/correspondents.hpp"

namespace qw {

App::ArrivalClock App::arrival_clock() const {
    return arrival_hold;
}

}  // namespace qw
