/*
 * Turns history JSON into HistoryModel records, either from one gathered object or straight from
 * type tables, which are objects whose members hold arrays of records. The public decode functions
 * each run a Reader inside StrictDecoder::decode and rewrap the outcome as a record or a failure.
 * Reader has a method per record type, nested through small adapters that turn a method into a
 * callable for the decoder. Both routes share these record methods, so a changed field rule holds
 * for both. The first failure ends the decoding, so moving a read can change which failure is
 * reported.
 */
#include "HistoryModel.hpp"

#include "Monitoring/LiveState.hpp"

namespace fleet {

namespace {

using json::StrictDecoder;
using Kind = json::DecodingFailure::Kind;
using Model = HistoryModel;
// The id a type table's group name gives its records; none when the name is no decimal integer.
using GroupId = std::optional<std::int64_t>;

// Each reader takes the decoder and one value and returns the member's value or throws;
// members are read in the order of the record's declaration.
struct Reader {
    // Borrowed, not owned. The callables made below capture `this` and reach the decoder through
    // it, so they must not outlive the Reader, which lives for one decode call.
    StrictDecoder& d;

    auto int64()
    {
        return [this](const Json& v) { return d.int64(v); };
    }
    auto uint64()
    {
        return [this](const Json& v) { return d.uint64(v); };
    }
    auto number()
    {
        return [this](const Json& v) { return d.number(v); };
    }
    auto text()
    {
        return [this](const Json& v) { return d.text(v); };
    }
    // Captures the element reader by value, because callers pass a temporary adapter:
    // listOf(record(&Reader::speeding)) reads an array of speedings.
    template <class Read>
    auto listOf(Read read)
    {
        return [this, read](const Json& v) { return d.list(v, read); };
    }
    // Binds a member function to this Reader, so that a record method can be passed where the
    // decoder wants a callable of one value. T is deduced from the method's return type.
    template <class T>
    auto record(T (Reader::*read)(const Json&))
    {
        return [this, read](const Json& v) { return (this->*read)(v); };
    }

    // ---- Reading the server's type tables where they lie ----

    // A record reader that has no use for its group's id.
    template <class T>
    auto plain(T (Reader::*read)(const Json&))
    {
        // The group pointer is accepted and dropped, which gives plain and grouped readers the
        // same two-argument form that tableList calls.
        return [this, read](const Json& v, const GroupId*) { return (this->*read)(v); };
    }
    // Passes the group pointer on, for records that take their id from the group's name: the "lls"
    // and "ignition" tables.
    template <class T>
    auto grouped(T (Reader::*read)(const Json&, const GroupId*))
    {
        return [this, read](const Json& v, const GroupId* group) { return (this->*read)(v, group); };
    }

    // A type table's records as one list: its arrays in member order, every record with its
    // group's id; what is no array adds nothing.
    template <class Read>
    auto tableList(const Json& table, Read read) -> std::vector<decltype(read(table, nullptr))>
    {
        std::vector<decltype(read(table, nullptr))> items;
        if (!table.is_object())
            return items;
        // The count only sizes the reserve. If its filter and that of the loop below drifted
        // apart, the cost would be memory or a reallocation, not a wrong list.
        std::size_t count = 0;
        for (const Json& group : table)
            if (group.is_array())
                count += group.size();
        items.reserve(count);
        for (auto it = table.begin(); it != table.end(); ++it) {
            if (!it->is_array())
                continue;
            // One id serves the whole group. Readers get a pointer to this local, so they may use
            // it during the call but must not keep it.
            const GroupId group = decimalId(it.key());
            // The size before the push is the record's position in the flattened list, not in its
            // group: with two records in "7" and then one in "9", the last is read under "2". A
            // failure is thus placed as it would be in one gathered list.
            for (const Json& entry : *it)
                items.push_back(d.under(std::to_string(items.size()), [&] { return read(entry, &group); }));
        }
        return items;
    }

    Geofence geofence(const Json& value)
    {
        // Called for its check alone; the returned object is not needed, since fromJson takes the
        // value itself.
        d.object(value);
        auto geofence = Geofence::fromJson(value);
        // An empty result carries no reason, so it is reported as an invalid value. The
        // dereference below relies on fail not returning.
        if (!geofence)
            d.fail(Kind::invalidValue);
        return std::move(*geofence);
    }

    Model::Address address(const Json& value)
    {
        const Json& o = d.object(value);
        Model::Address a;
        a.geofences = d.optional(o, "geofences", listOf(record(&Reader::geofence)));
        a.address = d.optional(o, "address", text());
        return a;
    }

    Model::TimeAndCoordinate point(const Json& value)
    {
        const Json& o = d.object(value);
        Model::TimeAndCoordinate p;
        p.t = d.required(o, "t", number());
        p.x = d.required(o, "x", number());
        p.y = d.required(o, "y", number());
        p.address = d.optional(o, "address", record(&Reader::address));
        return p;
    }

    TripState tripState(const Json& value)
    {
        const auto raw = d.int64(value);
        // The check is made on the full 64-bit number before the cast, which itself checks
        // nothing: 2 passes, while 3 and -1 fail. A further state in the enum would need this
        // bound raised too.
        if (raw < 0 || raw > 2)
            d.fail(Kind::invalidValue);
        return static_cast<TripState>(raw);
    }

    Model::Ignition::State ignitionState(const Json& value)
    {
        // Only zero is off; 1, 0.5 and -1 all give on. A value that is no number fails in the
        // decoder instead of counting as either state.
        return d.number(value) == 0 ? Model::Ignition::State::off : Model::Ignition::State::on;
    }

    Model::Speeding::Format speedingFormat(const Json& value)
    {
        const Json& o = d.object(value);
        Model::Speeding::Format f;
        f.limit = d.required(o, "limit", text());
        f.max_speed = d.required(o, "max_speed", text());
        f.last_speed = d.required(o, "last_speed", text());
        return f;
    }

    Model::Speeding speeding(const Json& value)
    {
        const Json& o = d.object(value);
        Model::Speeding s;
        s.to = d.required(o, "to", record(&Reader::point));
        s.from = d.required(o, "from", record(&Reader::point));
        s.f = d.required(o, "f", int64());
        s.m = d.required(o, "m", number());
        s.limit = d.required(o, "limit", int64());
        s.max_speed = d.required(o, "max_speed", int64());
        s.last_speed = d.required(o, "last_speed", int64());
        s.format = d.required(o, "format", record(&Reader::speedingFormat));
        s.track = d.optional(o, "track", text());
        return s;
    }

    // A record's "id": its own member, or for a record of a type table its group's id, which
    // is missing when the group's name is no decimal integer.
    std::int64_t recordId(const Json& o, const GroupId* group)
    {
        // A null pointer means that the record was not read from a type table, so it must carry
        // its own "id".
        if (!group)
            return d.required(o, "id", int64());
        // The pointer is set but holds no value: the group's name was no decimal integer. The
        // record then fails even if it has an "id" of its own. Under a group named "12", a
        // record's own "id" of 5 is ignored and 12 is returned.
        if (!*group)
            d.under("id", [this] { d.fail(Kind::missingKey); });
        return **group;
    }

    // The one-argument form that record() needs. It serves gathered lists and the ignition nested
    // in a trip, where recordId reads the record's own "id".
    Model::Ignition ignition(const Json& value) { return groupIgnition(value, nullptr); }

    Model::Ignition groupIgnition(const Json& value, const GroupId* group)
    {
        const Json& o = d.object(value);
        Model::Ignition i;
        i.sensorId = recordId(o, group);
        i.to = d.required(o, "to", record(&Reader::point));
        i.from = d.required(o, "from", record(&Reader::point));
        i.hours = d.required(o, "hours", number());
        i.state = d.required(o, "state", record(&Reader::ignitionState));
        i.name = d.optional(o, "name", text());
        return i;
    }

    Model::Trip::Format tripFormat(const Json& value)
    {
        const Json& o = d.object(value);
        Model::Trip::Format f;
        f.avg_speed = d.required(o, "avg_speed", text());
        f.distance = d.required(o, "distance", text());
        return f;
    }

    Model::Trip trip(const Json& value) { return tripWith(value, nullptr); }

    // The interval can replace two members, each independently: with a null interval, an unset
    // consumption or a null speedings pointer, the trip's own member is read instead.
    Model::Trip tripWith(const Json& value, const Model::IntervalTrip* interval)
    {
        const Json& o = d.object(value);
        Model::Trip t;
        t.altitude = d.required(o, "altitude", int64());
        t.avg_speed = d.required(o, "avg_speed", int64());
        t.course = d.required(o, "course", int64());
        t.curr_speed = d.required(o, "curr_speed", int64());
        t.distance = d.required(o, "distance", int64());
        t.f = d.required(o, "f", int64());
        t.format = d.required(o, "format", record(&Reader::tripFormat));
        t.track = d.optional(o, "track", text());
        // When the interval gives a figure, the trip's own "consumption" is not looked at, so a
        // value of the wrong kind there causes no failure. With 12.5 from the interval and 40 in
        // the record, the trip gets 12.5.
        t.consumption =
            interval && interval->consumption ? interval->consumption : d.optional(o, "consumption", number());
        // The table is flattened under the key "speedings", so a failure in its first record is
        // placed at "speedings" and then "0". An empty table gives an empty list, not an unset
        // member.
        if (interval && interval->speedings)
            t.speedings =
                d.under("speedings", [&] { return tableList(*interval->speedings, plain(&Reader::speeding)); });
        else
            t.speedings = d.optional(o, "speedings", listOf(record(&Reader::speeding)));
        t.ignition = d.optional(o, "ignition", record(&Reader::ignition));
        t.to = d.required(o, "to", record(&Reader::point));
        t.from = d.required(o, "from", record(&Reader::point));
        t.state = d.required(o, "state", record(&Reader::tripState));
        t.m = d.required(o, "m", number());
        t.max_speed = d.required(o, "max_speed", int64());
        t.odometer = d.required(o, "odometer", uint64());
        return t;
    }

    Model::Lls::Format llsFormat(const Json& value)
    {
        const Json& o = d.object(value);
        Model::Lls::Format f;
        f.custom_value = d.optional(o, "custom_value", text());
        f.filled = d.required(o, "filled", text());
        f.theft = d.required(o, "theft", text());
        f.value = d.required(o, "value", text());
        return f;
    }

    // As with ignition(), the null group makes recordId take the event's own "id"; table records
    // go through groupLls directly.
    Model::Lls lls(const Json& value) { return groupLls(value, nullptr); }

    Model::Lls groupLls(const Json& value, const GroupId* group)
    {
        const Json& o = d.object(value);
        Model::Lls l;
        l.id = recordId(o, group);
        l.f = d.required(o, "f", int64());
        l.filled = d.required(o, "filled", number());
        l.format = d.required(o, "format", record(&Reader::llsFormat));
        l.to = d.required(o, "to", record(&Reader::point));
        l.from = d.required(o, "from", record(&Reader::point));
        l.latDiff = d.optional(o, "latDiff", number());
        l.lonDiff = d.optional(o, "lonDiff", number());
        l.m = d.required(o, "m", number());
        l.timeDiff = d.required(o, "timeDiff", number());
        l.value = d.required(o, "value", number());
        return l;
    }

    Model::Counter::Format counterFormat(const Json& value)
    {
        const Json& o = d.object(value);
        Model::Counter::Format f;
        f.mileage = d.required(o, "mileage", text());
        f.engineHours = d.required(o, "engine_hours", number());
        return f;
    }

    Model::Counter counter(const Json& value)
    {
        const Json& o = d.object(value);
        Model::Counter c;
        c.to = d.required(o, "to", record(&Reader::point));
        c.from = d.required(o, "from", record(&Reader::point));
        c.engineHours = d.required(o, "engine_hours", number());
        c.format = d.required(o, "format", record(&Reader::counterFormat));
        c.mileage = d.required(o, "mileage", int64());
        return c;
    }

    Model::NotificationEvent notification(const Json& value)
    {
        const Json& o = d.object(value);
        Model::NotificationEvent n;
        // This and the trigger type are the required members. If either is missing, the whole
        // history record fails, not just this notification.
        n.timeInterval = d.required(o, "timeInterval", number());
        n.avlTriggerTypeString = d.required(o, "avlTriggerTypeString", text());
        n.text = d.optional(o, "text", text());
        n.longitude = d.optional(o, "longitude", number());
        n.latitude = d.optional(o, "latitude", number());
        n.registrationTime = d.optional(o, "registrationTime", int64());
        n.mask = d.optional(o, "mask", int64());
        n.messageType = d.optional(o, "messageType", text());
        return n;
    }

    // Reads the gathered form. Only "id" is required at this level, so {"id": 5} gives a record
    // with every list unset. One bad record in a list fails the whole model.
    Model model(const Json& value)
    {
        const Json& o = d.object(value);
        Model m;
        m.id = d.required(o, "id", uint64());
        m.trips = d.optional(o, "trips", listOf(record(&Reader::trip)));
        m.tripsInDay = d.optional(o, "tripsInDay", listOf(record(&Reader::trip)));
        m.lls = d.optional(o, "lls", listOf(record(&Reader::lls)));
        m.ignition = d.optional(o, "ignition", listOf(record(&Reader::ignition)));
        m.counters = d.optional(o, "counters", listOf(record(&Reader::counter)));
        m.lastTrip = d.optional(o, "lastTrip", record(&Reader::trip));
        m.lastTripOfPreviousDay = d.optional(o, "lastTripOfPreviousDay", record(&Reader::trip));
        m.lastIgnitionOfPreviousDay = d.optional(o, "lastIgnitionOfPreviousDay", record(&Reader::ignition));
        m.firstTripOfNextDay = d.optional(o, "firstTripOfNextDay", record(&Reader::trip));
        m.speedings = d.optional(o, "speedings", listOf(record(&Reader::speeding)));
        m.notificationEvents = d.optional(o, "notificationEvents", listOf(record(&Reader::notification)));
        return m;
    }

    // Mirrors model() member by member and in the same order, so a member added to one belongs in
    // the other as well. The id comes from the caller, not from the JSON. `interval` is used only
    // when `intervalTrip` is set.
    Model tables(const Json& tables, const std::vector<std::string>& names, std::uint64_t id, const Json* intervalTrip,
                 const Model::IntervalTrip* interval)
    {
        const auto table = [&](std::string_view key) -> const Json* {
            // A table counts only if its name was asked for; one that lies in `tables` without
            // being named reads as absent. The pointer returned refers into `tables`.
            for (const auto& name : names)
                if (name == key)
                    return json::member(tables, key);
            return nullptr;
        };
        // A record member named as a table reads a list where one record belongs.
        const auto noList = [&](std::string_view key) {
            if (table(key))
                d.under(key, [this] { d.fail(Kind::wrongType); });
        };
        // A missing table leaves the member unset, while a table that is found but is empty or no
        // object gives an empty list. Failures inside are placed under the member's key.
        const auto list = [&](std::string_view key, auto read) -> std::optional<decltype(tableList(tables, read))> {
            if (const Json* found = table(key))
                return d.under(key, [&] { return tableList(*found, read); });
            return std::nullopt;
        };
        Model m;
        // The noList calls stand where model() reads these members, so that a failure in an
        // earlier member is still the one reported.
        noList("id");
        m.id = id;
        if (intervalTrip)
            m.trips = d.under("trips", [&] {
                // There is no list to walk here, so the index "0" is supplied by hand: a failure
                // in this trip is placed as for the first element of "trips". The trips table
                // itself is not read on this branch.
                return std::vector<Model::Trip>{d.under("0", [&] { return tripWith(*intervalTrip, interval); })};
            });
        else
            m.trips = list("trips", plain(&Reader::trip));
        m.tripsInDay = list("tripsInDay", plain(&Reader::trip));
        m.lls = list("lls", grouped(&Reader::groupLls));
        m.ignition = list("ignition", grouped(&Reader::groupIgnition));
        m.counters = list("counters", plain(&Reader::counter));
        noList("lastTrip");
        noList("lastTripOfPreviousDay");
        noList("lastIgnitionOfPreviousDay");
        noList("firstTripOfNextDay");
        // In an interval the same table can be read twice: into the trip's speedings above, and
        // into this list when "speedings" is among the names.
        m.speedings = list("speedings", plain(&Reader::speeding));
        m.notificationEvents = list("notificationEvents", plain(&Reader::notification));
        return m;
    }
};

} // namespace

// Alternative 0 of the decoder's result is the model and alternative 1 the failure. Whichever is
// there is moved into the public variant, which avoids copying the model's lists.
HistoryModel::Decoded HistoryModel::decode(const Json& value)
{
    auto decoded = StrictDecoder::decode(value, [](StrictDecoder& d, const Json& v) { return Reader{d}.model(v); });
    if (auto* model = std::get_if<0>(&decoded))
        return std::move(*model);
    return std::get<1>(std::move(decoded));
}

HistoryModel::Decoded HistoryModel::decodeTables(const Json& tables, const std::vector<std::string>& names,
                                                 std::uint64_t id)
{
    // The two null pointers make tables() read "trips" like any other table. The captured
    // references are used only until the decoding returns.
    auto decoded = StrictDecoder::decode(
        tables, [&](StrictDecoder& d, const Json& t) { return Reader{d}.tables(t, names, id, nullptr, nullptr); });
    if (auto* model = std::get_if<0>(&decoded))
        return std::move(*model);
    return std::get<1>(std::move(decoded));
}

// Passing the trip's address is what selects the single-trip branch in tables(). `firstTrip` and
// the table behind `interval.speedings` are read in place, so both must stay alive until this
// returns.
HistoryModel::Decoded HistoryModel::decodeInterval(const Json& tables, const std::vector<std::string>& names,
                                                   std::uint64_t id, const Json& firstTrip,
                                                   const IntervalTrip& interval)
{
    auto decoded = StrictDecoder::decode(
        tables, [&](StrictDecoder& d, const Json& t) { return Reader{d}.tables(t, names, id, &firstTrip, &interval); });
    if (auto* model = std::get_if<0>(&decoded))
        return std::move(*model);
    return std::get<1>(std::move(decoded));
}

HistoryModel::Decoded HistoryModel::decode(std::string_view utf8)
{
    auto value = json::parse(utf8);
    // Text that does not parse gives the same failure type as a wrong shape, with an empty second
    // field, so callers have one result to handle. Parsed text goes on to the other overload.
    if (!value)
        return json::DecodingFailure{Kind::wrongType, {}};
    return decode(*value);
}

} // namespace fleet
