#pragma once

#include <QColor>
#include <QPalette>

#include <functional>

class QWidget;

namespace fleet {

class ConfigProvider;

// The theme colours of the white-label configuration.
struct Theme {
    QColor base;   // header bands, selected segments, spinners, switches and buttons
    QColor active; // titles and icons on the base colour
};

// The configuration's theme colours.
Theme themeOf(const ConfigProvider& config);

// The theme lives in the palette of the window a component is in, so that a component reads
// it from itself and follows the window it is placed in. The base colour is the Highlight of
// the active and inactive groups and the Link of every group (LinkVisited a shade darker);
// the active colour, drawn on the base colour, is the HighlightedText of every group.
QColor baseColor(const QPalette& palette);
QColor activeColor(const QPalette& palette);
QColor baseColor(const QWidget& widget);
QColor activeColor(const QWidget& widget);

// Runs `apply` now and again each time the widget's palette changes, as it does when the
// widget is placed in a window: a component that takes a theme colour into a look it keeps
// (a layer, an icon, a palette role of its own) takes it through here. `apply` lives as long
// as the widget.
void followTheme(QWidget& widget, std::function<void()> apply);

// The kit's own palette with the theme: every role of every colour group set from the named
// colours and the theme colours, so that nothing the kit draws takes a colour from the system
// theme (a dark desktop would otherwise turn text light on the kit's white surfaces).
QPalette kitPalette(const Theme& theme);

// The palette of a desktop in its dark theme (light text on dark surfaces in every role), to
// look at the kit as a user of such a desktop sees it: the gallery's dark option and the tests
// that check the kit's own palette hold under it.
QPalette darkDesktopPalette();

// A window of the kit gets the kit's palette with the theme; its children inherit it.
void applyKitPalette(QWidget& window, const Theme& theme);
// Every screen root and detached part of the kit gets the kit's palette in every role it has
// not set itself, except the theme's roles, which it inherits from the window it is placed in.
void applyKitPalette(QWidget& widget);

} // namespace fleet
