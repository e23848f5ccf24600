#pragma once
// The updater's process-wide state, which the update thread writes and the interface reads, and
// the check-now flag the interface raises to have the update thread look at once.
#include <atomic>
#include <cstdint>
#include <string>
#include <variant>

namespace qw {

// Why a check failed, which decides the sentence the writer reads.
enum class UpdateFailure : std::uint8_t {
    Unreachable,  // no list came
    ListRefused,  // a list came and failed its check: a bad signature, another key, an old list
    FetchFailed,  // the new version's package didn't arrive as the list names it
};

struct UpdateStatus {
    struct NotLooked {};
    struct Looking {};
    struct UpToDate {
        std::string version;
        std::string unready;  // a newer version listed without a package for this computer
    };
    struct BetaNewer {
        std::string version;
    };
    struct Getting {
        std::string version;
        float fraction = 0;
    };
    struct Ready {
        std::string version;
    };
    struct Message {
        std::string text;
    };
    struct Offline {
        UpdateFailure why = UpdateFailure::Unreachable;
        std::string version;  // FetchFailed: the version that didn't arrive
    };

    using Variant =
        std::variant<NotLooked, Looking, UpToDate, BetaNewer, Getting, Ready, Message, Offline>;
    Variant value;

    template <class T>
    bool is() const {
        return std::holds_alternative<T>(value);
    }
    template <class T>
    const T* get() const {
        return std::get_if<T>(&value);
    }
};

// A copy of the process-wide status, and its replacement; both under one mutex.
UpdateStatus update_status();
void set_update_status(UpdateStatus status);
// The status as the interface words it.
std::string update_status_text(const UpdateStatus& status);

// The check-now flag: set by the interface, taken by the update thread.
std::atomic<bool>& check_now_flag();
void request_update_check();

}  // namespace qw
