#pragma once

#include "Base/ObservationToken.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// Qt defines `emit` as an empty word; the member below keeps its name in Qt code as well.
// There, call it in a file that says `#undef emit` after its includes and uses no Qt `emit`.
#pragma push_macro("emit")
#undef emit

namespace fleet {

// A typed notification: observers connect a function and keep the returned token; the
// connection ends when the token is released. `emit` calls the observers on the emitting
// thread, in the order they connected. An observer may connect or disconnect others (or
// itself) while it is called: a slot disconnected during an emission is not called after
// its token was released, and one connected during it is called from the next emission.
// The signal may die before its tokens; a token released later does nothing.
template <typename... Args>
class Signal {
public:
    using Slot = std::function<void(const Args&...)>;

    Signal() : state_(std::make_shared<State>()) {}
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    [[nodiscard]] ObservationToken connect(Slot slot)
    {
        auto entry = std::make_shared<Entry>(std::move(slot));
        {
            std::lock_guard lock(state_->mutex);
            state_->entries.push_back(entry);
        }
        std::weak_ptr<State> weakState = state_;
        std::weak_ptr<Entry> weakEntry = entry;
        return ObservationToken([weakState, weakEntry] {
            auto entry = weakEntry.lock();
            if (!entry)
                return;
            {
                std::lock_guard entryLock(entry->mutex);
                entry->connected = false;
            }
            if (auto state = weakState.lock()) {
                std::lock_guard lock(state->mutex);
                std::erase(state->entries, entry);
            }
        });
    }

    void emit(const Args&... args) const
    {
        std::vector<std::shared_ptr<Entry>> entries;
        {
            std::lock_guard lock(state_->mutex);
            entries = state_->entries;
        }
        for (const auto& entry : entries) {
            Slot slot;
            {
                std::lock_guard entryLock(entry->mutex);
                if (!entry->connected)
                    continue;
                slot = entry->slot;
            }
            slot(args...);
        }
    }

    std::size_t connectionCount() const
    {
        std::lock_guard lock(state_->mutex);
        return state_->entries.size();
    }

private:
    struct Entry {
        explicit Entry(Slot s) : slot(std::move(s)) {}
        std::mutex mutex;
        Slot slot;
        bool connected = true;
    };
    struct State {
        mutable std::mutex mutex;
        std::vector<std::shared_ptr<Entry>> entries;
    };
    std::shared_ptr<State> state_;
};

} // namespace fleet

#pragma pop_macro("emit")
