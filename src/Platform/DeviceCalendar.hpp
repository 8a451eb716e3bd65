#pragma once

#include <memory>
#include <string>

namespace fleet {

// The device's calendar with its time zone: what the history needs of the machine's own
// zone (offsets at any instant, across daylight-saving changes) and of its week. Const
// operations are safe from any thread.
class DeviceCalendar {
public:
    virtual ~DeviceCalendar() = default;

    // The zone's offset from GMT at the Unix time, in seconds (east positive).
    virtual double gmtOffset(double unixTime) const = 0;
    // The first day of the week: 1 Sunday, 2 Monday … 7 Saturday.
    virtual int firstWeekday() const = 0;
};

// The Gregorian calendar over ICU's zone data. Without a zone id it takes the zone of the
// device (the TZ variable, then the system's setting) as it is when made; without a locale
// the week starts as the default locale starts it.
class IcuDeviceCalendar final : public DeviceCalendar {
public:
    explicit IcuDeviceCalendar(const std::string& zoneId = {}, const std::string& localeId = {});
    ~IcuDeviceCalendar() override;

    double gmtOffset(double unixTime) const override;
    int firstWeekday() const override { return firstWeekday_; }
    const std::string& zoneId() const { return zoneId_; }

    // The device's calendar with its zone replaced by GMT+0: its week kept, its day
    // boundaries at 00:00 GMT, as the date pickers count days.
    static std::unique_ptr<IcuDeviceCalendar> utcCalendar(const std::string& localeId = {});

private:
    struct Zone;
    std::unique_ptr<const Zone> zone_;
    std::string zoneId_;
    int firstWeekday_ = 1;
};

} // namespace fleet
