/*
 * Holds the unit snapshot behind one card and turns three sources (new snapshots, server-time
 * ticks and settings changes) into calls on a weakly held output. Each source may call from
 * another thread, so its callback hops to the main queue, locks a weak pointer to the interactor
 * and only then touches the unit or the settings. Those two therefore need no lock. The mutex
 * covers just the settings token and its generation counter, which the storage callback also
 * reaches.
 */
#include "Units/UnitDetails/UnitDetailsInteractor.hpp"

#include "Platform/DispatchQueue.hpp"
#include "Storage/DataStorage.hpp"

namespace fleet {

std::shared_ptr<UnitDetailsInteractor> UnitDetailsInteractor::make(Unit unit, UnitDetailsDependencies dependencies)
{
    // Ticks start only after make_shared has returned: inside the constructor weak_from_this()
    // would still be empty, and every tick would find no interactor.
    auto interactor = std::make_shared<UnitDetailsInteractor>(std::move(unit), std::move(dependencies));
    interactor->startTicks();
    return interactor;
}

UnitDetailsInteractor::UnitDetailsInteractor(Unit unit, UnitDetailsDependencies dependencies)
    : unit_(std::move(unit)), dependencies_(std::move(dependencies))
{
}

void UnitDetailsInteractor::startTicks()
{
    if (!dependencies_.observeServerTime || !dependencies_.mainQueue)
        return;
    // The callback keeps the queue alive but not the interactor, so a subscription stored in the
    // interactor's own member forms no ownership cycle.
    ticks_ = dependencies_.observeServerTime([weak = weak_from_this(), queue = dependencies_.mainQueue] {
        queue->async([weak] {
            auto self = weak.lock();
            if (!self)
                return;
            if (auto output = self->output.lock())
                output->didUpdateServerTime();
        });
    });
}

std::optional<MeasureUnitsType> UnitDetailsInteractor::userMeasureUnits() const
{
    if (!dependencies_.currentUser)
        return std::nullopt;
    auto user = dependencies_.currentUser();
    if (!user)
        return std::nullopt;
    return user->measureUnits;
}

UnitCardClock UnitDetailsInteractor::clock() const
{
    UnitCardClock clock;
    clock.serverTime = dependencies_.serverTime ? dependencies_.serverTime() : 0;
    clock.gmtOffset = dependencies_.gmtOffset ? dependencies_.gmtOffset() : 0;
    // Passed on as a function, not a number, because the shift depends on the Unix time being
    // converted.
    clock.dstOffset = dependencies_.dstOffset;
    return clock;
}

void UnitDetailsInteractor::observeSettings()
{
    if (!dependencies_.storage || !dependencies_.mainQueue || !dependencies_.currentUser)
        return;
    const auto user = dependencies_.currentUser();
    if (!user)
        return;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(tokenMutex_);
        // Each call takes a new number. If a second call raises it from 1 to 2 before the first
        // token arrives, that token carries 1, fails the comparison below and is dropped.
        generation = ++settingsGeneration_;
    }
    auto weak = weak_from_this();
    dependencies_.storage->observeSettingsObject(
        user->id, {Settings::Observed::isGeofencesAsAddresses},
        [weak, queue = dependencies_.mainQueue](const ItemChange<Settings>& change) {
            queue->async([weak, change] {
                if (auto self = weak.lock())
                    self->didReceive(change);
            });
        },
        [weak, generation](DataStorageUpdateToken token) {
            auto self = weak.lock();
            if (!self)
                return; // the token ends its observation as it goes
            std::unique_lock lock(self->tokenMutex_);
            if (generation != self->settingsGeneration_)
                return; // a newer observation replaced this one
            // The old token is moved out so that it is destroyed after the unlock; ending its
            // observation then never runs under tokenMutex_.
            ObservationToken previous = std::exchange(self->settingsToken_, std::move(token));
            lock.unlock();
        });
}

void UnitDetailsInteractor::didReceive(const ItemChange<Settings>& change)
{
    auto output = this->output.lock();
    switch (change.kind) {
    case ItemChange<Settings>::Kind::initial:
        if (!change.value)
            return;
        // The first delivery is reported whatever the flag's value, and later changes are compared
        // with it. A change that arrives before it is ignored.
        lastSettings_ = change.value;
        if (output)
            output->didChangeGeofencesAsAddresses(lastSettings_->isGeofencesAsAddresses);
        return;
    case ItemChange<Settings>::Kind::change:
        if (!change.value || !lastSettings_ ||
            lastSettings_->isGeofencesAsAddresses == change.value->isGeofencesAsAddresses)
            return;
        lastSettings_ = change.value;
        if (output)
            output->didChangeGeofencesAsAddresses(lastSettings_->isGeofencesAsAddresses);
        return;
    case ItemChange<Settings>::Kind::error:
    // The last delivered settings stay in force after an error or a deletion.
    case ItemChange<Settings>::Kind::deleted:
        return;
    }
}

void UnitDetailsInteractor::update(Unit unit)
{
    if (!dependencies_.mainQueue)
        return;
    dependencies_.mainQueue->async([weak = weak_from_this(), unit = std::move(unit)]() mutable {
        auto self = weak.lock();
        if (!self)
            return;
        // Swapped before the output is told, so unit() already returns the new snapshot while the
        // old one is passed along for comparison.
        Unit previous = std::exchange(self->unit_, std::move(unit));
        if (auto output = self->output.lock())
            output->didUpdate(previous);
    });
}

} // namespace fleet
