#include "Theme.hpp"

#include "App/ConfigManager.hpp"
#include "Platform/Qt/QtColors.hpp"

namespace fleet {

QColor baseColor()
{
    return toQColor(ConfigManager::shared().baseColorCode());
}

QColor activeColor()
{
    return toQColor(ConfigManager::shared().activeColorCode());
}

} // namespace fleet
