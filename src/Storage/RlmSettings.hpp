#pragma once

#include "Base/Json.hpp"
#include "Models/Settings.hpp"

namespace fleet {

// The stored display settings of a user, primary key `id`.
struct RlmSettings {
    static constexpr const char* className = "RlmSettings";

    // A new stored record: the settings' values, with the new record's e-mail, cache switch
    // and auto-lock choice, which the settings never carry into the store.
    static Json init(const Settings& settings);
    // The settings of a stored record; an unknown map layer is the platform's own, an unknown
    // sound the default one.
    static Settings toSettings(const Json& stored);
};

} // namespace fleet
