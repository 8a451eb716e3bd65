/*
 * Builds a batch's writes in chunks on several threads and hands them to the writer in entry
 * order. The constructor queues a loop on the helpers that draws chunk numbers from an atomic
 * counter, and take() draws from the same counter, so no chunk is built twice. Results and
 * failures are published by the done flags under the mutex, on which take() and stop() wait.
 * Queued tasks share ownership of the state, so it can outlive the object.
 */
#include "Storage/PreparedWrites.hpp"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace fleet {

struct PreparedWrites::State {
    std::function<PreparedWrite(std::size_t)> build;
    std::size_t count = 0;
    std::size_t chunks = 0;
    // Each write is set by the one thread that took its chunk and read by the writer once the
    // chunk is marked built under the mutex.
    std::vector<PreparedWrite> writes;
    // The first chunk nobody has taken.
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable built;
    // vector<bool> packs its flags into shared words, so even the flags of different chunks need
    // the mutex, unlike the separate elements of `writes`.
    std::vector<bool> done;
    std::vector<std::exception_ptr> failures;

    void buildChunk(std::size_t chunk)
    {
        std::exception_ptr failure;
        try {
            const std::size_t end = std::min(count, (chunk + 1) * chunkSize);
            for (std::size_t index = chunk * chunkSize; index < end; ++index)
                writes[index] = build(index);
        } catch (...) {
            // Kept instead of thrown on, so that it never leaves a helper's task; take() rethrows
            // it on the writer's thread.
            failure = std::current_exception();
        }
        {
            std::lock_guard lock(mutex);
            done[chunk] = true;
            failures[chunk] = failure;
        }
        built.notify_all();
    }

    // A helper's turn: false when no chunk is left.
    bool buildNext()
    {
        const std::size_t chunk = next.fetch_add(1);
        if (chunk >= chunks)
            return false;
        buildChunk(chunk);
        return true;
    }
};

PreparedWrites::PreparedWrites(std::size_t count, std::function<PreparedWrite(std::size_t)> build,
                               const std::vector<std::shared_ptr<SerialQueue>>& helpers)
    : state_(std::make_shared<State>())
{
    State& state = *state_;
    state.build = std::move(build);
    state.count = count;
    // Rounded up: 130 entries give (130 + 63) / 64 = 3 chunks of 64, 64 and 2, and an empty batch
    // gives none.
    state.chunks = (count + chunkSize - 1) / chunkSize;
    state.writes.resize(count);
    state.done.resize(state.chunks);
    state.failures.resize(state.chunks);
    // The writer builds the first chunk itself; a batch of one chunk wakes no helper.
    const std::size_t helping = std::min(helpers.size(), state.chunks > 0 ? state.chunks - 1 : 0);
    for (std::size_t helper = 0; helper < helping; ++helper)
        helpers[helper]->async([state = state_] {
            while (state->buildNext()) {
            }
        });
}

PreparedWrites::~PreparedWrites()
{
    stop();
}

PreparedWrites& PreparedWrites::operator=(PreparedWrites&& other) noexcept
{
    if (this != &other) {
        stop();
        state_ = std::move(other.state_);
        ready_ = std::exchange(other.ready_, 0);
    }
    return *this;
}

void PreparedWrites::stop()
{
    if (!state_)
        return;
    State& state = *state_;
    // No chunk is taken from now on; those taken are being built by running threads.
    const std::size_t taken = std::min(state.next.exchange(state.chunks), state.chunks);
    std::unique_lock lock(state.mutex);
    // Chunks are handed out in ascending order, so those taken are exactly the first `taken`
    // flags; waiting for later ones would never end.
    state.built.wait(lock, [&] {
        return std::all_of(state.done.begin(), state.done.begin() + static_cast<std::ptrdiff_t>(taken),
                           std::identity());
    });
}

PreparedWrite& PreparedWrites::take(std::size_t index)
{
    State& state = *state_;
    const std::size_t chunk = index / chunkSize;
    if (chunk >= ready_) {
        std::size_t expected = state.next.load();
        // A failed exchange reloads `expected`, so chunks that helpers took meanwhile are skipped,
        // and the loop ends once the wanted chunk is taken by someone.
        while (expected <= chunk) {
            if (state.next.compare_exchange_weak(expected, expected + 1)) {
                state.buildChunk(expected);
                ++expected;
            }
        }
        std::exception_ptr failure;
        {
            std::unique_lock lock(state.mutex);
            state.built.wait(lock, [&] { return state.done[chunk]; });
            failure = state.failures[chunk];
        }
        // Counts the earlier chunks as built too, which holds only because entries are taken in
        // order.
        ready_ = chunk + 1;
        if (failure)
            std::rethrow_exception(failure);
    }
    return state.writes[index];
}

std::size_t PreparedWrites::helpersFor(unsigned cores)
{
    // 1 core gives 0 helpers, 2 give 1, and 4 or more give 3. Testing for 0 first keeps the
    // unsigned subtraction from wrapping.
    return cores <= 1 ? 0 : std::min<std::size_t>(3, cores - 1);
}

unsigned PreparedWrites::availableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    // May be 0 when the count is unknown, which helpersFor() turns into no helpers.
    return std::thread::hardware_concurrency();
}

} // namespace fleet
