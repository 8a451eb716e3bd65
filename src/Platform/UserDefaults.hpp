#pragma once

#include "Base/Json.hpp"
#include "ObservationToken.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

// Small typed settings of the device, kept in one JSON file. Values read only as the type
// they were stored with: a stored text reads only as a text, a number only as a number, a
// Boolean only as a Boolean. Every write replaces the file atomically (a temporary file,
// then a rename), so a crash never leaves half a file. Safe to use from any thread.
class UserDefaults {
public:
    // Reads the file if there is one. A damaged file is set aside as "<name>.damaged" and
    // the defaults start empty.
    explicit UserDefaults(std::filesystem::path file);
    ~UserDefaults();

    std::optional<std::string> string(const std::string& key) const;
    std::optional<double> number(const std::string& key) const;
    // A stored number that is integral and in range.
    std::optional<std::int64_t> integer(const std::string& key) const;
    std::optional<bool> boolean(const std::string& key) const;
    // Whatever is stored, as it is.
    std::optional<Json> object(const std::string& key) const;
    // Every key stored now, in key order.
    std::vector<std::string> keys() const;

    void set(const std::string& key, Json value);
    void remove(const std::string& key);

    // The handler runs on the writing thread after each write of the key, with the new
    // value (null when the key was removed); writes made after the token is released are
    // not reported to it.
    using Handler = std::function<void(const Json& newValue)>;
    [[nodiscard]] ObservationToken observe(const std::string& key, Handler handler);

    const std::filesystem::path& file() const;

    struct State;

private:
    void write(const std::string& key, std::optional<Json> value);

    std::shared_ptr<State> state_;
};

} // namespace fleet
