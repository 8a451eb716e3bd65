#pragma once

#include "DispatchQueue.hpp"

#include <cstdint>
#include <memory>

namespace fleet {

// The allocator's free pages: memory the process has freed that the C library's allocator still
// keeps mapped (free chunks in the middle of its heaps, whole unused stretches of a thread's
// arena), so that it counts as resident though nothing uses it.
class FreePages {
public:
    virtual ~FreePages() = default;
    // Hands them back to the system; the addresses stay valid and fault in zeroed pages when
    // used again. It may take many milliseconds on a large heap and holds each heap's lock
    // meanwhile: never on the main queue. Any thread.
    virtual void giveBack() = 0;
};

// The C library's own give-back; nothing happens where the C library has none.
class SystemFreePages final : public FreePages {
public:
    void giveBack() override;
    // Whether this C library can give pages back at all.
    static bool isSupported();
};

// Gives the allocator's free pages back once a large share of the app's memory has just been
// freed (a screen built or left, the first deliveries of a sign-in done), off the main queue and
// one at a time: it runs once a stretch of `quiet` has passed without an ask (between one and
// two `quiet` after the last), so that asks in a row (tabs switched one after another) give one.
// Never meant for each poll: pages given back are faulted in again by the next allocations,
// which costs the processor what the memory gains.
//
// Threads: `ask` from any thread; the give-backs run on `queue`.
class FreedMemoryGiveBack {
public:
    // `queue` runs the give-backs; `quiet` is also the time the freeing screens and services
    // take to let their memory go.
    FreedMemoryGiveBack(std::shared_ptr<FreePages> pages, std::shared_ptr<DispatchQueue> queue, Clock::duration quiet);
    FreedMemoryGiveBack(const FreedMemoryGiveBack&) = delete;
    FreedMemoryGiveBack& operator=(const FreedMemoryGiveBack&) = delete;

    // A give-back once a stretch of `quiet` has passed without another ask. Any thread.
    void ask();

private:
    struct State;
    static void schedule(const std::shared_ptr<State>& state, std::uint64_t asksSeen);

    std::shared_ptr<State> state_;
    std::shared_ptr<DispatchQueue> queue_;
};

} // namespace fleet
