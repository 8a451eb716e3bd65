#pragma once

#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace fleet {

class ConfigManager;
class IconFontProvider;
class Localization;
class ViewController;

// The gallery of the kit: every control, cell, picker, panel and dialog the screens are built
// from, on a few pages, so anyone can look at the kit (and try it from the keyboard) without a
// server or an account: `nexolt-fleet --gallery [--palette dark] [--language ru]`.
enum class KitGalleryPage {
    components,
    cells,
    pickers,
    dialogs,
    window // the window's frame: the tabs' navigation and the status bar
};

inline constexpr KitGalleryPage kitGalleryPages[] = {KitGalleryPage::components, KitGalleryPage::cells,
                                                     KitGalleryPage::pickers, KitGalleryPage::dialogs,
                                                     KitGalleryPage::window};

QString kitGalleryPageTitle(KitGalleryPage page, const Localization& texts);

// What the gallery draws its own icons, theme colours and texts with. All must outlive the
// gallery.
struct KitGalleryResources {
    const IconFontProvider& icons;
    const ConfigManager& config;
    const Localization& texts;
};

// One page under a header whose back button (or Alt+Left) goes back to the index.
std::shared_ptr<ViewController> makeKitGalleryPage(KitGalleryPage page, const KitGalleryResources& resources);

// The gallery's navigation: the index of the pages, from which Enter or a click opens one.
std::shared_ptr<ViewController> makeKitGallery(const KitGalleryResources& resources);

} // namespace fleet
