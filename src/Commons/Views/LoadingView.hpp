#pragma once

#include "View.hpp"

#include "Commons/ViewLoadingDisplayer.hpp"

#include <QLabel>
#include <QPointer>

namespace fleet {

class Localization;

class ActivityIndicatorView;

// The translucent cover of a loading screen: a large spinner in the theme colour and, on
// some screens, a short text 25 points below it, centred together. Made hidden; its owner
// sizes and places it over the content.
class LoadingView : public View {
    Q_OBJECT
public:
    explicit LoadingView(const Localization& texts, QWidget* parent = nullptr);

    ActivityIndicatorView* const activityView;
    QLabel* const titleLabel;
    QWidget* const contentView;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutContent();
};

// The ViewLoadingDisplayer of a screen (or a view) that owns a LoadingView. The screen sets
// both fields once while it builds its view (installLoadingView does both); showLoading()
// then blocks the touches of loadingTouchTarget, shows the cover and starts its spinner, and
// hideLoading() undoes that, on the main queue whatever thread calls them.
class ViewLoaderContainer : public virtual ViewLoadingDisplayer {
public:
    QPointer<LoadingView> loadingView;
    // The screen's root view, or the adopting view itself.
    QPointer<QWidget> loadingTouchTarget;

    // A hidden LoadingView on top of the root's content, covering it at every size, the root
    // being the touch target.
    LoadingView* installLoadingView(QWidget& root, const Localization& texts);

    void showLoading() override;
    void hideLoading() override;

protected:
    enum class Touches {
        blocked,
        kept
    };
    enum class Thread {
        mainQueue,
        caller
    };
    // For screens whose loading keeps touches enabled or runs on the calling thread.
    void setLoading(bool loading, Touches touches, Thread thread);
};

} // namespace fleet
