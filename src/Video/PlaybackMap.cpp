#include "Video/PlaybackMap.hpp"

#include "Monitoring/UnitDataMessagesService.hpp"
#include "Platform/DispatchQueue.hpp"

#include <chrono>

namespace fleet {

std::shared_ptr<PlaybackMapFollower> PlaybackMapFollower::make(PlaybackMapDependencies dependencies, Unit unit)
{
    return std::make_shared<PlaybackMapFollower>(std::move(dependencies), std::move(unit));
}

std::shared_ptr<PlaybackMapFollower> PlaybackMapFollower::make(const PlaybackMapSources& sources,
                                                               std::function<MarkerViewModel(const Unit&)> makeMarker,
                                                               std::shared_ptr<DispatchQueue> mainQueue, Unit unit,
                                                               double from, double to)
{
    PlaybackMapDependencies dependencies;
    if (sources.messages)
        dependencies.messages = sources.messages(unit.id, from, to);
    dependencies.makeMarker = std::move(makeMarker);
    dependencies.lookUpAddress = sources.lookUpAddress;
    dependencies.mainQueue = std::move(mainQueue);
    dependencies.now = [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    return make(std::move(dependencies), std::move(unit));
}

PlaybackMapFollower::PlaybackMapFollower(PlaybackMapDependencies dependencies, Unit unit)
    : dependencies_(std::move(dependencies)), unit_(std::move(unit))
{
    // The live address is not where the unit was then; the moved copy's comes from the geocoder.
    unit_.lastAddress.reset();
}

void PlaybackMapFollower::load(std::function<void(bool hasMessages)> loaded)
{
    if (!dependencies_.messages) {
        if (loaded)
            loaded(false);
        return;
    }
    std::weak_ptr<PlaybackMapFollower> weak = weak_from_this();
    dependencies_.messages->loadMessages(
        [weak, main = dependencies_.mainQueue, loaded = std::move(loaded)](const auto& messages, const auto&) {
            const bool any = !messages.empty();
            main->async([weak, any, loaded] {
                auto self = weak.lock();
                if (!self)
                    return;
                self->hasMessages_ = any;
                if (loaded)
                    loaded(any);
            });
        });
}

void PlaybackMapFollower::setMap(std::weak_ptr<MapsModuleInput> map, std::optional<double> time)
{
    map_ = std::move(map);
    if (time)
        moveTo(*time);
    else
        showOnMap();
}

void PlaybackMapFollower::moveTo(double time)
{
    if (!dependencies_.messages)
        return;
    const auto position = dependencies_.messages->position(time);
    // Before the messages came (or with none) the map keeps what it shows.
    if (!position)
        return;
    Position moved = unit_.position.value_or(Position{});
    moved.latitude = position->latitude;
    moved.longitude = position->longitude;
    moved.time = time;
    unit_.position = moved;
    if (!addressPlace_ || addressPlace_->first != moved.latitude || addressPlace_->second != moved.longitude) {
        // The address shown belongs to another place: it goes until the new one's comes.
        unit_.lastAddress.reset();
        askAddressIfDue();
    }
    showOnMap();
}

void PlaybackMapFollower::showOnMap()
{
    auto map = map_.lock();
    if (!map || !unit_.position)
        return;
    if (dependencies_.makeMarker)
        map->update({dependencies_.makeMarker(unit_)});
    map->show(unit_, false);
}

void PlaybackMapFollower::askAddressIfDue()
{
    if (!dependencies_.lookUpAddress || asking_ || askWaiting_)
        return;
    const double now = dependencies_.now ? dependencies_.now() : 0;
    if (!lastAsk_ || now - *lastAsk_ >= addressInterval) {
        askAddress();
        return;
    }
    // Within the second: the latest place is asked once it ended.
    askWaiting_ = true;
    const auto wait = std::chrono::duration<double>(addressInterval - (now - *lastAsk_));
    std::weak_ptr<PlaybackMapFollower> weak = weak_from_this();
    dependencies_.mainQueue->asyncAfter(std::chrono::duration_cast<std::chrono::steady_clock::duration>(wait), [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        self->askWaiting_ = false;
        // The second has passed: the place the unit is at now is asked.
        if (!self->asking_)
            self->askAddress();
    });
}

void PlaybackMapFollower::askAddress()
{
    if (!unit_.position)
        return;
    const double latitude = unit_.position->latitude;
    const double longitude = unit_.position->longitude;
    if (addressPlace_ && addressPlace_->first == latitude && addressPlace_->second == longitude && unit_.lastAddress)
        return;
    addressPlace_ = std::pair(latitude, longitude);
    lastAsk_ = dependencies_.now ? dependencies_.now() : 0;
    asking_ = true;
    ++asks_;
    std::weak_ptr<PlaybackMapFollower> weak = weak_from_this();
    dependencies_.lookUpAddress(
        latitude, longitude,
        [weak, main = dependencies_.mainQueue, latitude, longitude](std::optional<std::string> address) {
            main->async([weak, latitude, longitude, address = std::move(address)] {
                auto self = weak.lock();
                if (!self)
                    return;
                self->asking_ = false;
                const auto& position = self->unit_.position;
                if (position && position->latitude == latitude && position->longitude == longitude) {
                    self->unit_.lastAddress = address.value_or("");
                    self->showOnMap();
                    return;
                }
                // The unit moved on while the geocoder answered: its place is asked next.
                self->askAddressIfDue();
            });
        });
}

} // namespace fleet
