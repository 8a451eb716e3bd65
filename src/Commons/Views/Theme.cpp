#include "Theme.hpp"

#include "Platform/ConfigManager.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QWidget>

namespace fleet {

QColor baseColor()
{
    return toQColor(ConfigManager::shared().baseColorCode());
}

QColor activeColor()
{
    return toQColor(ConfigManager::shared().activeColorCode());
}

QPalette kitPalette()
{
    const QColor white(Qt::white);
    const QColor text = namedQColor("dark_gray_5");
    const QColor secondaryText = namedQColor("dark_gray_2");
    const QColor disabledText = namedQColor("dark_gray_1");
    const QColor theme = baseColor();

    QPalette palette;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor foreground = disabled ? disabledText : text;
        palette.setColor(group, QPalette::Window, white);
        palette.setColor(group, QPalette::WindowText, foreground);
        palette.setColor(group, QPalette::Base, white);
        palette.setColor(group, QPalette::AlternateBase, namedQColor("light_gray_1"));
        palette.setColor(group, QPalette::Text, foreground);
        palette.setColor(group, QPalette::PlaceholderText, disabled ? namedQColor("light_gray_4") : secondaryText);
        palette.setColor(group, QPalette::Button, namedQColor("light_gray_2"));
        palette.setColor(group, QPalette::ButtonText, foreground);
        palette.setColor(group, QPalette::BrightText, white);
        palette.setColor(group, QPalette::ToolTipBase, text);
        palette.setColor(group, QPalette::ToolTipText, white);
        palette.setColor(group, QPalette::Light, white);
        palette.setColor(group, QPalette::Midlight, namedQColor("light_gray_2"));
        palette.setColor(group, QPalette::Mid, namedQColor("light_gray_4"));
        palette.setColor(group, QPalette::Dark, namedQColor("dark_gray_2"));
        palette.setColor(group, QPalette::Shadow, namedQColor("dark_gray_4"));
        palette.setColor(group, QPalette::Highlight, disabled ? namedQColor("light_gray_4") : theme);
        palette.setColor(group, QPalette::HighlightedText, white);
        palette.setColor(group, QPalette::Link, theme);
        palette.setColor(group, QPalette::LinkVisited, theme.darker(130));
    }
    return palette;
}

QPalette darkDesktopPalette()
{
    const QColor surface(0x20, 0x20, 0x24);
    const QColor ink(0xF0, 0xF0, 0xF0);
    QPalette dark;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (const auto role : {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button,
                                QPalette::ToolTipBase, QPalette::Light, QPalette::Midlight, QPalette::Mid,
                                QPalette::Dark, QPalette::Shadow})
            dark.setColor(group, role, surface);
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText,
                                QPalette::BrightText, QPalette::HighlightedText, QPalette::PlaceholderText})
            dark.setColor(group, role, ink);
        dark.setColor(group, QPalette::Highlight, QColor(0x30, 0x60, 0xA0));
    }
    return dark;
}

void applyKitPalette(QWidget& widget)
{
    // The roles the widget set itself (a translucent backdrop, a white title) stay; the kit
    // fills every other one, so none is left to the system palette.
    const QPalette own = widget.palette();
    QPalette palette = kitPalette();
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto colorGroup = static_cast<QPalette::ColorGroup>(group);
            const auto colorRole = static_cast<QPalette::ColorRole>(role);
            if (widget.testAttribute(Qt::WA_SetPalette) && own.isBrushSet(colorGroup, colorRole))
                palette.setBrush(colorGroup, colorRole, own.brush(colorGroup, colorRole));
        }
    }
    widget.setPalette(palette);
}

} // namespace fleet
