#include "MainWindow.hpp"

#include "Commons/Views/Accessibility.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Commons/Views/ViewHelpers.hpp"

#include <QWidget>

namespace fleet {

MainWindow::MainWindow(const Theme& theme, QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Nexolt Fleet"));
    installKitAccessibility();
    applyKitPalette(*this, theme);
    auto* root = new QWidget(this);
    root->setObjectName(QStringLiteral("root"));
    root->setAutoFillBackground(true);
    setCentralWidget(root);
    resize(defaultWidth, defaultHeight);
}

MainWindow::~MainWindow()
{
    // The screens go first, deleting their widgets while the window still holds them.
    root_.reset();
}

void MainWindow::setRootViewController(std::shared_ptr<ViewController> controller)
{
    if (root_ && root_->isViewLoaded()) {
        root_->viewWillDisappear();
        root_->view()->hide();
        root_->viewDidDisappear();
    }
    root_ = std::move(controller);
    if (!root_)
        return;
    QWidget* view = root_->view();
    view->setParent(centralWidget());
    fillParent(view);
    view->lower();
    root_->viewWillAppear();
    view->show();
    root_->viewDidAppear();
}

} // namespace fleet
