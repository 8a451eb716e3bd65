/*
 * Keeps a list of weakly held observers behind a shared mutex: changes take it exclusively,
 * reading and posting share it.
 */
#include "Subject.hpp"

#include <algorithm>
#include <mutex>

namespace fleet {

void Subject::addObservers(const std::vector<std::shared_ptr<Observer>>& observers)
{
    std::unique_lock lock(mutex_);
    for (const auto& observer : observers) {
        if (!observer)
            continue;
        // The list grows inside the loop, so an observer passed twice in one call is also added
        // once.
        bool known = std::any_of(observers_.begin(), observers_.end(),
                                 [&](const WeakObserver& entry) { return entry.observer.lock() == observer; });
        if (!known)
            observers_.push_back({observer});
    }
}

// With a null pointer this only clears out the entries of released observers.
void Subject::removeObserver(const Observer* observer)
{
    std::unique_lock lock(mutex_);
    std::erase_if(observers_, [observer](const WeakObserver& entry) {
        auto live = entry.observer.lock();
        return !live || live.get() == observer;
    });
}

void Subject::removeAllObservers()
{
    std::unique_lock lock(mutex_);
    observers_.clear();
}

void Subject::notifyObservers(const ObsNotification& notification) const
{
    // Strong references are collected under the lock and called after it is released. An observer
    // can therefore change the list from inside update without deadlock, and one removed meanwhile
    // may still get this posting.
    std::vector<std::shared_ptr<Observer>> live;
    {
        std::shared_lock lock(mutex_);
        live.reserve(observers_.size());
        for (const WeakObserver& entry : observers_)
            if (auto observer = entry.observer.lock())
                live.push_back(std::move(observer));
    }
    for (const auto& observer : live)
        observer->update(notification);
}

std::vector<WeakObserver> Subject::observers() const
{
    std::shared_lock lock(mutex_);
    return observers_;
}

GlobalObserver& GlobalObserver::shared()
{
    static GlobalObserver instance;
    return instance;
}

} // namespace fleet
