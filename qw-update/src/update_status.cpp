/*
 * Keeps one update status for the whole process and words it as a line of text.
 * set_update_status() and update_status() work under the same mutex, and the reader gets a copy,
 * so it never sees half of a change. The wish for a check at once travels apart from the status,
 * in an atomic flag.
 */
#include "qw/update/update_status.hpp"

#include <cmath>
#include <mutex>

namespace qw {
namespace {

struct SharedStatus {
    std::mutex mutex;
    UpdateStatus status;
};

// Never destroyed: detached threads may read it while the process ends.
SharedStatus& shared_status() {
    static SharedStatus* const s = new SharedStatus;
    return *s;
}

// Joins lambdas into one object with all their call operators, so std::visit picks the one for the
// status's type. A new alternative without a lambda here fails to compile.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

}  // namespace

UpdateStatus update_status() {
    SharedStatus& s = shared_status();
    std::lock_guard lock(s.mutex);
    return s.status;
}

void set_update_status(UpdateStatus status) {
    SharedStatus& s = shared_status();
    std::lock_guard lock(s.mutex);
    s.status = std::move(status);
}

std::string update_status_text(const UpdateStatus& status) {
    return std::visit(
        Overloaded{
            [](const UpdateStatus::NotLooked&) { return std::string("Not looked yet"); },
            [](const UpdateStatus::Looking&) { return std::string("Looking for a new version…"); },
            [](const UpdateStatus::UpToDate& s) {
                if (!s.unready.empty())
                    return "Quenwick " + s.unready +
                           " is out but isn't ready for this computer yet";
                return "Up to date (" + s.version + ")";
            },
            [](const UpdateStatus::BetaNewer& s) {
                return "This beta (" + s.version +
                       ") is newer than the approved one: choose betas, above, for the next";
            },
            [](const UpdateStatus::Getting& s) {
                // A fraction of 0.456 shows as 46%. One that isn't finite shows as 0%, since
                // converting it to a whole number would be undefined.
                const double percent = std::round(static_cast<double>(s.fraction) * 100.0);
                const long whole = std::isfinite(percent) ? static_cast<long>(percent) : 0;
                return "Getting " + s.version + "… " + std::to_string(whole) + "%";
            },
            [](const UpdateStatus::Ready& s) { return "Restart into " + s.version; },
            [](const UpdateStatus::Message& s) { return s.text; },
            [](const UpdateStatus::Offline& s) {
                switch (s.why) {
                    case UpdateFailure::ListRefused:
                        return std::string(
                            "The update list couldn't be checked, so nothing was installed");
                    case UpdateFailure::FetchFailed:
                        return "Couldn't fetch Quenwick " + s.version + ", so this version stays";
                    case UpdateFailure::Unreachable:
                        // Leaves the switch for the text below, which also gives the lambda a
                        // return on every path.
                        break;
                }
                return std::string("Couldn't reach the website just now");
            },
        },
        status.value);
}

// Kept on the heap for good, so threads that outlast main's end can still use it.
std::atomic<bool>& check_now_flag() {
    static std::atomic<bool>* const flag = new std::atomic<bool>(false);
    return *flag;
}

void request_update_check() {
    check_now_flag().store(true);
}

}  // namespace qw
