#include "qw/thread_start.hpp"

#include <pthread.h>

#include <mutex>
#include <system_error>
#include <thread>

#include "qw/fault.hpp"

namespace qw {

namespace {

struct ThreadRefusal {
    std::mutex mutex;
    std::function<bool(std::string_view)> refuse;
};

// Never destroyed: detached threads may start while main's statics are going.
ThreadRefusal& thread_refusal() {
    static ThreadRefusal* const r = new ThreadRefusal;
    return *r;
}

bool refused(std::string_view what) {
    ThreadRefusal& r = thread_refusal();
    std::lock_guard lock(r.mutex);
    return r.refuse && r.refuse(what);
}

// A detached thread running the body, named when a name is given; false when none could start.
bool launch(std::string_view what, const char* name, std::function<void()> body) {
    if (refused(what)) return false;
    try {
        std::thread thread(std::move(body));
        if (name != nullptr) (void)pthread_setname_np(thread.native_handle(), name);
        thread.detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

}  // namespace

bool start_named_thread(const char* name, std::function<void()> body) {
    return launch(name, name, std::move(body));
}

void start_thread(std::string_view what, std::function<void()> body) {
    if (!launch(what, nullptr, std::move(body))) internal_fault("failed to spawn thread");
}

void refuse_thread_starts_for_tests(std::function<bool(std::string_view)> refuse) {
    ThreadRefusal& r = thread_refusal();
    std::lock_guard lock(r.mutex);
    r.refuse = std::move(refuse);
}

}  // namespace qw
