#pragma once

#include "ViewController.hpp"

#include <QWidget>

#include <type_traits>

namespace fleet {

// A screen whose root view is a view class of its own, made with its plain constructor; no
// other file is read. The root fills the window or the navigation controller it is shown in
// and follows every resize at once. (The type parameter is not called View, the name of the
// kit's base view class.)
template <class RootView>
class CustomViewController : public ViewController {
    static_assert(std::is_base_of_v<QWidget, RootView>, "the root view is a widget");

public:
    // The root view as its own class; made on the first call, as view() makes it.
    RootView* customView() { return static_cast<RootView*>(view()); }

protected:
    void loadView() override { setView(new RootView); }
};

} // namespace fleet
