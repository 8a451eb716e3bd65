#pragma once

#include "Base/SharedOptional.hpp"
#include "Models/Item.hpp"

#include <QImage>

#include <functional>
#include <optional>
#include <string>

namespace fleet {

class ImageView;

// How list rows get an item's icon, as the unit rows do: the icon's address (none for an
// item without an image) and the loader, which calls back on the main queue. Either one
// empty: no icon is loaded.
struct ItemIcons {
    std::function<std::optional<std::string>(const ItemImage&)> address;
    std::function<void(const std::string& url, std::function<void(QImage)> done)> load;

    std::optional<std::string> addressOf(const ItemImage* image) const;
    std::optional<std::string> addressOf(const std::optional<ItemImage>& image) const
    {
        return addressOf(image ? &*image : nullptr);
    }
    std::optional<std::string> addressOf(const SharedOptional<ItemImage>& image) const
    {
        return addressOf(image ? &*image : nullptr);
    }
    // Shows `placeholder` at once and the icon when it arrives, unless the view has been given
    // another address since (a reused row); a failed load keeps the placeholder. A view that
    // already shows the address's icon keeps it.
    void show(ImageView& view, const std::string& address, const QImage& placeholder) const;
};

// The placeholder of an item's icon, `side` points wide, sharp at the screen's scale.
QImage itemIconPlaceholder(int side);

} // namespace fleet
