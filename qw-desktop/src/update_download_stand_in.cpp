// Stand-in until updates are downloaded and installed: the download fails at once, so the
// running version goes on.
#include "qw/background_threads.hpp"

namespace qw {

void run_update_download(StartupOffer release, EventProxy proxy) {
    proxy.post(UserEvent{UserEvent::DownloadFinished{true, std::move(release.version),
                                                     "updates can't be downloaded yet"}});
}

}  // namespace qw
