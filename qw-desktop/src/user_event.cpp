/*
 * Carries events from other threads into SDL's queue, and gives threads a wake signal that can be
 * waited on. A posted event travels as a pointer to a heap copy, which whoever takes it off the
 * queue must delete. Posting fails until open_event_proxy has set a nonzero type, and again after
 * close_event_proxy.
 */
#include "qw/user_event.hpp"

#include <SDL.h>

#include <chrono>

namespace qw {
namespace {

// One guard for every proxy, never destroyed, so a thread that posts at exit finds it whole.
struct ProxyGuard {
    std::mutex mutex;
    bool alive = false;
    std::uint32_t type = 0;
};

ProxyGuard& guard() {
    static ProxyGuard* const g = new ProxyGuard;
    return *g;
}

}  // namespace

bool EventProxy::post(UserEvent event) const {
    ProxyGuard& g = guard();
    // Held until the push is done, so that close_event_proxy can't empty the queue between the
    // check and the push and leave this payload behind.
    std::lock_guard lock(g.mutex);
    if (!g.alive) return false;
    auto* payload = new UserEvent(std::move(event));
    SDL_Event e{};
    e.type = g.type;
    e.user.type = g.type;
    e.user.data1 = payload;
    // 1 queued; 0 filtered out; below 0 an error: the payload is ours to free then.
    if (SDL_PushEvent(&e) != 1) {
        delete payload;
        return false;
    }
    return true;
}

void open_event_proxy(std::uint32_t event_type) {
    ProxyGuard& g = guard();
    std::lock_guard lock(g.mutex);
    g.type = event_type;
    g.alive = event_type != 0;
}

void close_event_proxy() {
    ProxyGuard& g = guard();
    std::lock_guard lock(g.mutex);
    if (g.alive) {
        SDL_Event e;
        // Events still queued own their payloads, so they are taken out and freed while the type
        // is known.
        while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, g.type, g.type) > 0)
            delete static_cast<UserEvent*>(e.user.data1);
    }
    g.alive = false;
    g.type = 0;
}

std::uint32_t event_proxy_type() {
    ProxyGuard& g = guard();
    std::lock_guard lock(g.mutex);
    return g.alive ? g.type : 0;
}

void WakeSender::send() const {
    if (!state) return;
    {
        std::lock_guard lock(state->mutex);
        ++state->pending;
    }
    state->signal.notify_all();
}

bool WakeReceiver::take() {
    std::lock_guard lock(state->mutex);
    const bool any = state->pending > 0;
    state->pending = 0;
    return any;
}

bool WakeReceiver::wait_for(std::uint64_t millis) {
    std::unique_lock lock(state->mutex);
    // The count is kept under the mutex, so a wake sent before the wait begins ends it at once.
    // Three wakes sent together are answered by a single true.
    state->signal.wait_for(lock, std::chrono::milliseconds(millis),
                           [&] { return state->pending > 0; });
    const bool any = state->pending > 0;
    state->pending = 0;
    return any;
}

std::pair<WakeSender, WakeReceiver> wake_channel() {
    auto state = std::make_shared<WakeState>();
    return {WakeSender{state}, WakeReceiver{state}};
}

}  // namespace qw
