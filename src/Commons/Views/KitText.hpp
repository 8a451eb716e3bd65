#pragma once

#include "Platform/Localization.hpp"

#include <QString>

#include <string>
#include <string_view>

namespace fleet {

// A model's string as a widget takes it.
inline QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

// A text of the user's language, looked up by its key, as a widget takes it.
inline QString text(const Localization& texts, std::string_view key)
{
    return QString::fromStdString(texts.text(key));
}

} // namespace fleet
