// What the end-to-end cases of the geofence screens share: the geofences tab reached by its
// button, a row's menu opened by the keys a user has for it, the screens on top held weakly, and
// the calls the simulated server received. Every input goes to the window at a point or to the
// window that has the focus (WindowInput.hpp).
#pragma once

#include "AppEndToEndFixture.hpp"
#include "WindowInput.hpp"

#include "Commons/Views/ChoiceMenu.hpp"
#include "Commons/Views/TableView.hpp"
#include "Commons/Views/TextInputAlertController.hpp"
#include "Geofences/Views/AddGeofenceViewController.hpp"
#include "Geofences/Views/GeofenceListViewController.hpp"
#include "Geofences/Views/GeofencesGroupsViewController.hpp"
#include "Geofences/Views/GeofencesViewController.hpp"
#include "Maps/Views/MapsViewController.hpp"
#include "Maps/Views/TileMapView.hpp"

#include <QAbstractButton>
#include <QLineEdit>

namespace fleet::test {

class GeofenceScreensTest : public AppEndToEndTest {
protected:
    using AppEndToEndTest::AppEndToEndTest;

    static constexpr std::int64_t account = 1000; // the simulated fleet's account resource

    std::string text(std::string_view key) const { return services->texts().text(key); }
    QString qtext(std::string_view key) const { return QString::fromStdString(text(key)); }

    // The screen on top when it is a T, held weakly.
    template <class T>
    std::weak_ptr<T> topAs() const
    {
        return std::dynamic_pointer_cast<T>(top());
    }
    template <class T>
    std::weak_ptr<T> waitForTop(const char* what, int timeoutMs = longWait)
    {
        std::weak_ptr<T> found;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                auto shown = std::dynamic_pointer_cast<T>(top());
                found = shown;
                return shown && shown->isViewLoaded() && shown->view()->isVisible();
            },
            timeoutMs))
            << what << " did not come on top";
        settle();
        return found;
    }

    std::weak_ptr<GeofenceListViewController> geofencesTab() const
    {
        const int index = tabIndex(TabContentType::geofences);
        if (index < 0)
            return {};
        return std::dynamic_pointer_cast<GeofenceListViewController>(
            mainTabs()->tabScreens()[static_cast<std::size_t>(index)].controller);
    }
    // The tab by a click on its button, once its map has drawn and its list holds its rows.
    void openGeofencesTab()
    {
        const int index = tabIndex(TabContentType::geofences);
        ASSERT_GE(index, 0) << "no geofences tab";
        ASSERT_TRUE(click(mainTabs()->tabBar()->buttons()[static_cast<std::size_t>(index)]));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                auto tab = geofencesTab().lock();
                auto* map = tab ? tabMap() : nullptr;
                return tab && tab->view()->isVisible() && map && map->isLoaded() && geofenceList() &&
                       geofenceList()->rows().size() > 0;
            },
            longWait))
            << "the geofences tab did not show its map and its geofences";
    }
    TileMapView* tabMap() const
    {
        auto tab = geofencesTab().lock();
        auto maps = tab ? std::dynamic_pointer_cast<MapsViewController>(tab->mapController()) : nullptr;
        return maps ? maps->mapView() : nullptr;
    }
    std::shared_ptr<GeofencesViewController> geofenceList() const
    {
        auto tab = geofencesTab().lock();
        return tab ? std::dynamic_pointer_cast<GeofencesViewController>(tab->listController()) : nullptr;
    }
    std::shared_ptr<GeofencesGroupsViewController> groupList() const
    {
        auto tab = geofencesTab().lock();
        return tab ? std::dynamic_pointer_cast<GeofencesGroupsViewController>(tab->listController()) : nullptr;
    }
    // The row of the geofences list that shows the geofence of that name, scrolled into view.
    TableViewCell* geofenceRow(const std::string& name) const
    {
        auto list = geofenceList();
        if (!list)
            return nullptr;
        for (std::size_t i = 0; i < list->rows().size(); ++i)
            if (list->rows().geofence(i).name == name) {
                list->tableView()->scrollToRow({0, static_cast<int>(i)});
                return list->tableView()->cellForRow({0, static_cast<int>(i)});
            }
        return nullptr;
    }
    // The header row of the group of that name in the groups segment.
    TableViewCell* groupRow(const std::string& name) const
    {
        auto list = groupList();
        if (!list)
            return nullptr;
        for (std::size_t i = 0; i < list->groups().size(); ++i)
            if (list->groups()[i].group.name == name)
                return list->tableView()->cellForRow({static_cast<int>(i), 0});
        return nullptr;
    }
    // The groups segment by a click on it, once the groups show.
    void showGroups()
    {
        auto tab = geofencesTab().lock();
        ASSERT_TRUE(tab);
        auto* segments = tab->segments();
        ASSERT_TRUE(click(segments, Qt::LeftButton, {}, QPoint(segments->width() * 3 / 4, segments->height() / 2)));
        tab.reset();
        ASSERT_TRUE(QTest::qWaitFor([&] { return groupList() && !groupList()->groups().empty(); }, longWait))
            << "the groups did not show" << (groupList() ? " (a groups list)" : " (no groups list)") << "\n"
            << describeShowing();
    }

    // A row's menu: the row clicked, then the menu key as a keyboard user opens it; the entry of
    // that title chosen by a click.
    void chooseFromRowMenu(TableViewCell* row, std::string_view entryKey)
    {
        ASSERT_TRUE(row);
        ASSERT_TRUE(click(row));
        ASSERT_TRUE(press(Qt::Key_Menu));
        QPointer<ChoiceMenu> menu;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (menu = qobject_cast<ChoiceMenu*>(activePopupOrModal())) && menu->isVisible(); }, longWait))
            << "the row's menu did not open";
        QAction* entry = nullptr;
        for (QAction* action : menu->rowActions())
            if (action->text() == qtext(entryKey))
                entry = action;
        ASSERT_TRUE(entry) << "no " << entryKey << " in the row's menu";
        ASSERT_TRUE(click(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !menu || !menu->isVisible(); }, longWait));
    }

    // A prompt's field once it has the keyboard; its window made the active one, as a window
    // manager makes a new dialog (offscreen, nothing does).
    QPointer<QLineEdit> waitForPromptField(const QString& title)
    {
        QPointer<QLineEdit> field;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                field = find<QLineEdit>(title);
                if (!field || !field->isVisible())
                    return false;
                if (QApplication::activeWindow() != field->window())
                    field->window()->activateWindow();
                return field->hasFocus() && focused() == field;
            },
            longWait))
            << "the prompt \"" << title.toStdString() << "\" did not take the keyboard; "
            << (field ? (field->hasFocus() ? "focused" : "unfocused") : "no field") << "; focus on "
            << (focused() ? focused()->metaObject()->className() : "nothing") << "\n"
            << describeShowing();
        return field;
    }
    // Types a name into the prompt of that title and confirms it with Return; `took` tells
    // whether the screen under it has the name now.
    void answerPrompt(const QString& title, const QString& answer, const std::function<bool()>& took)
    {
        auto field = waitForPromptField(title);
        ASSERT_TRUE(field);
        ASSERT_TRUE(type(answer));
        ASSERT_TRUE(press(Qt::Key_Return));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !field || !field->isVisible(); }, longWait)) << "the prompt stays";
        activate();
        ASSERT_TRUE(QTest::qWaitFor(took, 10000)) << "the prompt dropped the name typed";
    }
    // The editor's name row holds the name.
    static bool editorNamed(const std::weak_ptr<AddGeofenceViewController>& editor, const std::string& name)
    {
        auto shown = editor.lock();
        if (!shown || shown->settings()->rows().empty())
            return false;
        const auto* model = std::get_if<NameValueViewModel>(&shown->settings()->rows()[0].item);
        return model && model->value == name;
    }

    // The parameters of every call of the operation the server received, alone or in a batch.
    std::vector<Json> sentCalls(const std::string& op)
    {
        std::vector<Json> calls;
        const auto logged = simControl("GET", "/sim/requests?op=" + op);
        if (logged && logged->contains("requests"))
            for (const auto& call : (*logged)["requests"])
                calls.push_back(call);
        return calls;
    }
};

} // namespace fleet::test
