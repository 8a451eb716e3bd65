#pragma once

// The pages of the galleries: the kit's own and the ones of the features' cells, saved as
// screenshots for a reviewer to look at.

#include "ViewsTestSupport.hpp"

#include "Commons/Views/MainWindow.hpp"
#include "Commons/Views/NavigationController.hpp"
#include "Commons/Views/ScreenLayout.hpp"
#include "Commons/Views/ScreenScaffolding.hpp"
#include "Commons/Views/TableViewCell.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Platform/Qt/Screenshot.hpp"

#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <utility>

namespace fleet::test {

// A screen of the given content under a header.
class GalleryPage final : public ViewController,
                          public HeaderViewProtocol<GalleryPage>,
                          public SafeAreaLayoutGuideViewProtocol<GalleryPage> {
public:
    GalleryPage(QString title, std::function<void(QWidget&)> build) : title_(std::move(title)), build_(std::move(build))
    {
    }

protected:
    void viewDidLoad() override
    {
        setupHeaderView(texts_);
        setupSafeAreaLayoutGuideView();
        setupHeaderViewConstraints();
        setupSafeAreaLayoutGuideViewConstraints();
        headerView->titleLabel->setText(title_);
        auto* content = new QWidget(view());
        build_(*content);
        ScreenLayout::Placement below;
        below.below = headerView.data();
        ScreenLayout::of(*view()).place(content, below);
    }

private:
    QString title_;
    std::function<void(QWidget&)> build_;
    const Localization texts_ = appTexts();
};

// A cell of the given height at the end of a gallery column, on white with its separator.
template <class Cell, class... Arguments>
Cell* galleryCell(QVBoxLayout& column, int height, Arguments&&... arguments)
{
    auto* cell = new Cell(std::forward<Arguments>(arguments)...);
    cell->setFixedHeight(height);
    cell->setBackgroundColor(Qt::white);
    cell->addBottomSeparator(16);
    column.addWidget(cell);
    return cell;
}

// A column for `galleryCell`, filling the page.
inline QVBoxLayout* galleryColumn(QWidget& page)
{
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

// Shows a gallery page in the app's window and saves it as screenshots/<name>.png; true when
// the window was shown and the file written.
inline bool saveGalleryPage(const QString& title, std::function<void(QWidget&)> build, int height, const QString& name)
{
    MainWindow window(appTheme());
    window.setRootViewController(
        std::make_shared<NavigationController>(std::make_shared<GalleryPage>(title, std::move(build))));
    window.resize(MainWindow::defaultWidth, height);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    spin(200);
    return saveScreenshot(window, screenshotPath(name));
}

} // namespace fleet::test
