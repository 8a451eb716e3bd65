#include "FollowUpHandlers.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace fleet::FollowUpHandlers {

namespace {

using Model = HistoryModel;

std::vector<Model::Trip> allTrips(std::vector<Model>& reply)
{
    std::size_t count = 0;
    for (const auto& record : reply)
        count += record.trips ? record.trips->size() : 0;
    std::vector<Model::Trip> trips;
    trips.reserve(count);
    for (auto& record : reply)
        if (record.trips)
            for (auto& trip : *record.trips)
                trips.push_back(std::move(trip));
    return trips;
}

} // namespace

Model::Speeding speeding(const Model::Trip& segment, std::int64_t speedLimit)
{
    Model::Speeding s;
    s.to = segment.to;
    s.from = segment.from;
    s.f = segment.f;
    s.m = segment.m;
    s.limit = speedLimit;
    s.max_speed = segment.max_speed;
    s.last_speed = segment.curr_speed;
    s.format = {std::to_string(speedLimit), std::to_string(segment.max_speed), std::to_string(segment.curr_speed)};
    s.track = segment.track;
    return s;
}

void applyTripDetails(std::vector<Model> reply, const std::optional<NetworkServiceError>& error, Model& model)
{
    if (!error)
        model.trips = allTrips(reply);
}

void applyNextDayDetails(const std::optional<Model>& reply, const std::optional<NetworkServiceError>& error,
                         Model& model)
{
    if (error)
        return;
    auto ignition = model.ignition.value_or(std::vector<Model::Ignition>{});
    if (reply && reply->ignition)
        ignition.insert(ignition.end(), reply->ignition->begin(), reply->ignition->end());
    model.ignition = std::move(ignition);
    model.firstTripOfNextDay.reset();
    if (reply && reply->trips && !reply->trips->empty())
        model.firstTripOfNextDay = reply->trips->front();
}

void applyDayTrips(std::vector<Model> reply, const std::optional<NetworkServiceError>& error, Model& model)
{
    if (!error)
        model.tripsInDay = allTrips(reply);
}

void applySpeedings(std::vector<Model> reply, const std::optional<NetworkServiceError>& error, std::int64_t speedLimit,
                    Model& model, std::int64_t speedingMinDuration, const HistoryContext& context)
{
    if (error)
        return;
    // Taken out of the record and put back below.
    std::vector<Model::Trip> trips;
    if (model.trips)
        trips = std::move(*model.trips);
    const std::optional<double> firstStart =
        trips.empty() ? std::nullopt : std::optional<double>(context.localTime(trips.front().from.t));

    std::vector<Model::Speeding> retained;
    for (const auto& segment : allTrips(reply)) {
        // Whole seconds toward zero, compared without a cast that a huge value would break.
        const double duration = std::trunc(segment.to.t - segment.from.t);
        if (!(duration >= static_cast<double>(speedingMinDuration)))
            continue;
        if (firstStart && *firstStart > context.localTime(segment.from.t))
            continue;
        retained.push_back(speeding(segment, speedLimit));
    }

    std::vector<bool> taken(retained.size(), false);
    for (auto& trip : trips) {
        const double start = context.localTime(trip.from.t);
        const double end = context.localTime(trip.to.t);
        std::vector<Model::Speeding> attached;
        for (std::size_t i = 0; i < retained.size(); ++i) {
            const double s = context.localTime(retained[i].from.t);
            const double e = context.localTime(retained[i].to.t);
            // Closed intervals: touching at one second overlaps.
            if (s <= end && e >= start) {
                attached.push_back(retained[i]);
                taken[i] = true;
            }
        }
        trip.speedings = std::move(attached);
    }

    // Every retained speeding that no trip took stands alone; counting the attached entries
    // instead would lose one when another speeding went to two trips.
    std::vector<Model::Speeding> alone;
    for (std::size_t i = 0; i < retained.size(); ++i) {
        bool inTrip = false;
        for (std::size_t j = 0; j < retained.size() && !inTrip; ++j)
            inTrip = taken[j] && retained[j].from.t == retained[i].from.t && retained[j].to.t == retained[i].to.t;
        if (!inTrip)
            alone.push_back(retained[i]);
    }
    if (model.trips)
        model.trips = std::move(trips);
    model.speedings = alone.empty() ? std::nullopt : std::optional(std::move(alone));
}

} // namespace fleet::FollowUpHandlers
