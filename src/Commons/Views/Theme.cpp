#include "Theme.hpp"

#include "Platform/ConfigManager.hpp"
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
