#pragma once

namespace fleet {

// A screen with a loading state: a covering spinner, and no touches handled while it shows.
// Both calls may come from any thread; off the main queue they take effect later, on the
// main queue, in the order they were made. Calling either twice equals calling it once.
class ViewLoadingDisplayer {
public:
    virtual ~ViewLoadingDisplayer() = default;
    virtual void showLoading() = 0;
    virtual void hideLoading() = 0;
};

} // namespace fleet
