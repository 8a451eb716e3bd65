#pragma once

#include "Platform/DispatchQueue.hpp"

#include <QObject>
#include <QPointer>

namespace fleet {

// The main queue on the Qt event loop of the application's thread.
class QtMainQueue final : public DispatchQueue {
public:
    // Must be created on the thread of the QApplication, after it exists.
    QtMainQueue();
    ~QtMainQueue() override;

    void async(Task task) override;
    void asyncAfter(Clock::duration delay, Task task) override;
    bool isCurrent() const override;
    const std::string& label() const override { return label_; }

private:
    std::string label_ = "main";
    QPointer<QObject> context_;
};

} // namespace fleet
