#pragma once

#include "Network/DisplayConnectionManager.hpp"

#include <QPointer>
#include <QWidget>

namespace fleet {

// The "no connection" banner laid over the top of the window's content, driven by the
// reachability service. Main queue only.
class ConnectionBanner final : public ConnectionBannerView {
public:
    explicit ConnectionBanner(QWidget& host);
    ~ConnectionBanner() override;

    void showBanner(const std::string& text) override;
    void hideBanner() override;
    bool isShown() const;

private:
    QPointer<QWidget> host_;
    QPointer<QWidget> banner_;
};

} // namespace fleet
