#pragma once

#include <QMainWindow>

namespace fleet {

// The app's one window, sized like a phone by default and freely resizable.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int defaultWidth = 390;
    static constexpr int defaultHeight = 844;

    explicit MainWindow(QWidget* parent = nullptr);
};

} // namespace fleet
