#pragma once

#include "Platform/SerialQueue.hpp"
#include "Storage/StoredRecord.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace fleet {

// The writes of a batch's entries, built on helper queues ahead of the writer while the writer
// runs those already built: decoding a poll's data and building its texts costs more than
// writing them, and needs nothing of the transaction. Entries are built a chunk at a time in
// entry order; the writer takes them in that order and builds a chunk itself when no helper
// has taken it yet, so it never waits for a helper that is busy or gone, and a batch of one
// chunk (or a machine without helpers) is built on the writer's thread alone. `build` runs
// on several threads at once and must read nothing that the writes change.
//
// Made and used on the writer's thread. Destroying it (or assigning to it) stops the helpers
// and waits for the chunks they are building, so that `build` is never called after that.
class PreparedWrites {
public:
    static constexpr std::size_t chunkSize = 64;

    PreparedWrites() = default;
    PreparedWrites(std::size_t count, std::function<PreparedWrite(std::size_t index)> build,
                   const std::vector<std::shared_ptr<SerialQueue>>& helpers);
    ~PreparedWrites();
    PreparedWrites(PreparedWrites&& other) noexcept = default;
    PreparedWrites& operator=(PreparedWrites&& other) noexcept;
    PreparedWrites(const PreparedWrites&) = delete;
    PreparedWrites& operator=(const PreparedWrites&) = delete;

    // The write of the entry (empty when it writes nothing), once built; entries are taken in
    // their order. Throws what building its chunk threw.
    PreparedWrite& take(std::size_t index);

    // How many helpers a machine's cores allow: one fewer than the cores, so that the writer
    // keeps one of its own, and at most three, beyond which the writer is the slower side.
    static std::size_t helpersFor(unsigned cores);
    // The processors the calling thread may run on: a process pinned to a few has fewer than
    // the machine.
    static unsigned availableCores();

private:
    struct State;
    void stop();

    std::shared_ptr<State> state_;
    // The chunks the writer knows to be built.
    std::size_t ready_ = 0;
};

} // namespace fleet
