#pragma once

#include "App/MainTabModule.hpp"
#include "App/Views/MainTabViewController.hpp"
#include "Reports/ReportsPresenter.hpp"
#include "Reports/Views/ReportDisplayViewController.hpp"
#include "Storage/DataStorage.hpp"

#include <functional>
#include <memory>

namespace fleet {

class AppServices;
class NavigationController;
class ReportsViewController;

// The reports tab over the app's services: its screen, the template and object choices it
// pushes, the orientation menu and the PDF display it presents; and the way the item sheets
// reach it (a preselected object). Main queue only; lives as long as the shell.
class ReportScreens : public std::enable_shared_from_this<ReportScreens> {
public:
    ReportScreens(AppServices& services, std::function<std::shared_ptr<NavigationController>()> navigation,
                  std::function<std::shared_ptr<MainTabViewController>()> mainTabs);

    // The tab's screen and the module that keeps its presenter as long as the tabs hold it.
    TabScreen makeTab(TabContentType kind, TabBarItem item);
    // An item's sheet asked for a report on the object: the reports tab shows with it chosen.
    void openReport(const ReportObject& object);
    // A report is being built on the reports tab.
    bool isExecuting() const;

    std::shared_ptr<ReportsPresenter> presenter() const { return presenter_.lock(); }

    // Where "Save a copy…" asks for the place; the desktop's save dialog when unset.
    ReportDisplayViewController::SavePrompt savePrompt;
    // What "Open with the default viewer" hands the file to; the desktop when unset.
    ReportDisplayViewController::OpenFile openFile;

private:
    AppServices& services_;
    std::function<std::shared_ptr<NavigationController>()> navigation_;
    std::function<std::shared_ptr<MainTabViewController>()> mainTabs_;
    std::weak_ptr<ReportsPresenter> presenter_;
};

} // namespace fleet
