#pragma once

#include "Base/Signal.hpp"

#include <atomic>
#include <cstdint>
#include <memory>

// Keeps the member's name where the Qt headers came first, as `Signal` does.
#pragma push_macro("emit")
#undef emit

namespace fleet {

// A `Signal` whose observers all stop hearing it at `disconnectAll()`, as the monitoring
// service forgets its observers when a session's monitoring stops; they connect again for the
// next one. Their tokens stay valid and may be released at any time.
template <typename... Args>
class SessionSignal {
public:
    using Slot = typename Signal<Args...>::Slot;

    [[nodiscard]] ObservationToken connect(Slot slot)
    {
        const std::uint64_t epoch = epoch_->load();
        return signal_.connect([current = epoch_, epoch, slot = std::move(slot)](const Args&... args) {
            if (current->load() == epoch)
                slot(args...);
        });
    }
    void emit(const Args&... args) const { signal_.emit(args...); }
    void disconnectAll() { epoch_->fetch_add(1); }

private:
    Signal<Args...> signal_;
    std::shared_ptr<std::atomic<std::uint64_t>> epoch_ = std::make_shared<std::atomic<std::uint64_t>>(0);
};

} // namespace fleet

#pragma pop_macro("emit")
