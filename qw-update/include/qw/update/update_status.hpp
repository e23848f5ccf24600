#pragma once
// The updater's process-wide state, which the update thread writes and the interface reads, and
// the check-now flag the interface raises to have the update thread look at once.
#include <atomic>
#include <string>
#include <variant>

namespace qw {

struct UpdateStatus {
    struct NotLooked {};
    struct Looking {};
    struct UpToDate {
        std::string version;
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
    struct Offline {};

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
