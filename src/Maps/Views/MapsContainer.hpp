#pragma once

#include <memory>

class QWidget;

namespace fleet {

class ViewController;

// A screen that holds the map module. The container keeps the child controllers it is given
// for as long as it shows them; the map module lives exactly as long as its view controller.
class MapsContainer {
public:
    virtual ~MapsContainer() = default;
    // Places the map module's view controller in the host's layout.
    virtual void addMapsView(std::shared_ptr<ViewController> controller) = 0;
    // A search view for the host's header.
    virtual void setSearchView(QWidget* /*view*/) {}
    // A details view for the host's details area; hosts without one ignore it.
    virtual void addDetailsView(QWidget* view) = 0;
    // A child over the container's whole frame.
    virtual void addFullScreenChild(std::shared_ptr<ViewController> /*controller*/) {}
    // A child below the host's header.
    virtual void addListView(std::shared_ptr<ViewController> /*controller*/) {}
};

} // namespace fleet
