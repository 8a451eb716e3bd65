/*
 * Turns the named colours and the theme's two colours into QPalette roles, so that Qt's
 * inheritance from parent to child carries the theme to the widgets. makeKitPalette fills the
 * fixed roles and leaves the theme's unset, setThemeRoles adds those, and setKitPalette merges the
 * result with what a widget had set before. baseColor and activeColor read the theme back out of a
 * palette, and followTheme reruns a widget's look when its palette changes.
 */
#include "Theme.hpp"

#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/ConfigManager.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QEvent>
#include <QWidget>

#include <memory>
#include <optional>

namespace fleet {

namespace {

constexpr QPalette::ColorGroup groups[] = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};

// The kit's roles: all but the theme's.
QPalette makeKitPalette()
{
    const QColor white(Qt::white);
    const QColor text = namedQColor("dark_gray_5");
    const QColor secondaryText = namedQColor("dark_gray_2");
    const QColor disabledText = namedQColor("dark_gray_1");

    QPalette palette;
    // Clears the marks of set roles, so that just the roles assigned below count as set; a widget
    // takes the unmarked ones from its parent.
    palette.setResolveMask(0);
    for (const auto group : groups) {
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
        // The disabled Highlight is a grey of the kit and not a theme role, which is why
        // setThemeRoles passes over that group.
        if (disabled)
            palette.setColor(group, QPalette::Highlight, namedQColor("light_gray_4"));
    }
    return palette;
}

void setThemeRoles(QPalette& palette, const Theme& theme)
{
    for (const auto group : groups) {
        if (group != QPalette::Disabled)
            palette.setColor(group, QPalette::Highlight, theme.base);
        palette.setColor(group, QPalette::HighlightedText, theme.active);
        palette.setColor(group, QPalette::Link, theme.base);
        palette.setColor(group, QPalette::LinkVisited, theme.base.darker(130));
    }
}

void setKitPalette(QWidget& widget, const std::optional<Theme>& theme)
{
    // The roles the widget set itself (a translucent backdrop, a white title) stay; the kit
    // fills every other one, so none is left to the system palette. A theme given here is the
    // one the widget and its children draw with, whatever it had before.
    const QPalette own = widget.palette();
    QPalette palette = makeKitPalette();
    // WA_SetPalette tells whether a palette was assigned to this widget; without it, nothing in
    // its current palette is taken as its own choice and the kit's colours win throughout.
    const bool hasOwn = widget.testAttribute(Qt::WA_SetPalette);
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto colorGroup = static_cast<QPalette::ColorGroup>(group);
            const auto colorRole = static_cast<QPalette::ColorRole>(role);
            if (hasOwn && own.isBrushSet(colorGroup, colorRole))
                palette.setBrush(colorGroup, colorRole, own.brush(colorGroup, colorRole));
        }
    }
    // This has to follow the loop, which may just have copied back the Highlight and Link of an
    // earlier theme. Without a theme those roles stay unset, unless the widget set them, and come
    // from the parent.
    if (theme)
        setThemeRoles(palette, *theme);
    widget.setPalette(palette);
}

} // namespace

Theme themeOf(const ConfigProvider& config)
{
    return {toQColor(config.baseColorCode()), toQColor(config.activeColorCode())};
}

QColor baseColor(const QPalette& palette)
{
    // The Active group is asked for by name, since a disabled widget would otherwise report the
    // grey that its own group has for Highlight.
    return palette.color(QPalette::Active, QPalette::Highlight);
}

QColor activeColor(const QPalette& palette)
{
    return palette.color(QPalette::Active, QPalette::HighlightedText);
}

QColor baseColor(const QWidget& widget)
{
    return baseColor(widget.palette());
}

QColor activeColor(const QWidget& widget)
{
    return activeColor(widget.palette());
}

void followTheme(QWidget& widget, std::function<void()> apply)
{
    apply();
    // A look that sets the widget's own palette changes it again; that change is its own.
    auto applying = std::make_shared<bool>(false);
    installEventHandler(widget, [apply = std::move(apply), applying](QEvent& event) {
        // setPalette() sends PaletteChange before it returns, so an `apply` that sets a palette
        // comes back here while the flag is up; without the flag it could call itself without end.
        if (event.type() == QEvent::PaletteChange && !*applying) {
            *applying = true;
            apply();
            *applying = false;
        }
        return false;
    });
}

QPalette kitPalette(const Theme& theme)
{
    QPalette palette = makeKitPalette();
    setThemeRoles(palette, theme);
    return palette;
}

QPalette darkDesktopPalette()
{
    const QColor surface(0x20, 0x20, 0x24);
    const QColor ink(0xF0, 0xF0, 0xF0);
    QPalette dark;
    // The three groups get the same colours, so disabled text is as light as active text here.
    for (const auto group : groups) {
        for (const auto role :
             {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button, QPalette::ToolTipBase,
              QPalette::Light, QPalette::Midlight, QPalette::Mid, QPalette::Dark, QPalette::Shadow})
            dark.setColor(group, role, surface);
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText,
                                QPalette::BrightText, QPalette::HighlightedText, QPalette::PlaceholderText})
            dark.setColor(group, role, ink);
        dark.setColor(group, QPalette::Highlight, QColor(0x30, 0x60, 0xA0));
    }
    return dark;
}

void applyKitPalette(QWidget& window, const Theme& theme)
{
    setKitPalette(window, theme);
}

void applyKitPalette(QWidget& widget)
{
    // ViewController::view() calls this between loadView and viewDidLoad, so palette roles set in
    // loadView count as the widget's own and are kept.
    setKitPalette(widget, std::nullopt);
}

} // namespace fleet
