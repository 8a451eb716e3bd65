// A geofence's description page as a user reaches it, against the simulated fleet: from the
// geofences list's action menu, read, edited and saved on the server, then opened again holding a
// script, an image and a link that name an address of a server of the test's own: the page runs
// nothing and fetches nothing, and the link opens on a click only.
#include "AppEndToEndFixture.hpp"

#include "Commons/Views/ChoiceMenu.hpp"
#include "Commons/Views/TableView.hpp"
#include "Geofences/GeofenceRequests.hpp"
#include "Geofences/Views/GeofenceDescriptionViewController.hpp"
#include "Geofences/Views/GeofenceListViewController.hpp"
#include "Geofences/Views/GeofencesViewController.hpp"
#include "Units/Views/ItemActionListViewController.hpp"
#include "server/TestServer.hpp"

#include <QAbstractButton>
#include <QTextBlock>
#include <QTextBrowser>

namespace fleet::test {
namespace {

class GeofenceDescriptionEndToEndTest : public AppEndToEndTest {
protected:
    std::shared_ptr<GeofenceListViewController> tab() const
    {
        const int index = tabIndex(TabContentType::geofences);
        return index < 0 ? nullptr
                         : std::dynamic_pointer_cast<GeofenceListViewController>(
                               mainTabs()->tabScreens()[static_cast<std::size_t>(index)].controller);
    }
    std::shared_ptr<GeofencesViewController> list() const
    {
        return tab() ? std::dynamic_pointer_cast<GeofencesViewController>(tab()->listController()) : nullptr;
    }
    void openTab()
    {
        const int index = tabIndex(TabContentType::geofences);
        ASSERT_GE(index, 0) << "no geofences tab";
        QTest::mouseClick(mainTabs()->tabBar()->buttons()[static_cast<std::size_t>(index)], Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return list() && list()->rows().size() == 8; }, longWait));
    }
    // The description page of the listed geofence, opened by the menu key and the menu's
    // keys, as it shows.
    std::shared_ptr<GeofenceEditableDescriptionViewController> openDescription(const std::string& name)
    {
        auto shown = list();
        std::optional<int> row;
        for (std::size_t i = 0; shown && i < shown->rows().size(); ++i)
            if (shown->rows().geofence(i).name == name)
                row = static_cast<int>(i);
        EXPECT_TRUE(row) << name << " is not listed";
        if (!row)
            return nullptr;
        auto* table = shown->tableView();
        table->setFocus(Qt::OtherFocusReason);
        table->setCurrentRow({0, *row});
        QTest::keyClick(table, Qt::Key_Menu);
        std::shared_ptr<ItemActionListViewController> sheet;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                sheet = std::dynamic_pointer_cast<ItemActionListViewController>(top()->presentedViewController());
                return sheet && !sheet->rows().empty() && sheet->menu() && sheet->menu()->isVisible();
            },
            longWait));
        if (!sheet)
            return nullptr;
        EXPECT_EQ(sheet->rows().front().type, ItemActionListType::description);
        QPointer<ChoiceMenu> menu = sheet->menu();
        sheet.reset();
        QAction* first = menu->rowActions().front();
        for (std::size_t i = 0; i < menu->rowActions().size() && menu->activeAction() != first; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        std::shared_ptr<GeofenceEditableDescriptionViewController> page;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                page = std::dynamic_pointer_cast<GeofenceEditableDescriptionViewController>(top());
                return page && page->isViewLoaded() && page->view()->isVisible();
            },
            longWait))
            << "the description page did not open";
        settle();
        activate();
        return page;
    }
    std::optional<std::string> serverDescription(const std::string& name)
    {
        std::optional<GeofenceSearchResult> found;
        services->geofenceRequests()
            ->searchResourceGeofences([&](const GeofenceSearchResult& result) { found = result; })
            ->execute();
        EXPECT_TRUE(QTest::qWaitFor([&] { return found.has_value(); }, longWait));
        if (found && found->geofences)
            for (const auto& zone : *found->geofences)
                if (zone.name == name)
                    return zone.description;
        return std::nullopt;
    }
    // Where a click on the first link of the page lands.
    static QPoint firstLink(QTextBrowser& page)
    {
        for (QTextBlock block = page.document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isAnchor()) {
                    QTextCursor cursor(page.document());
                    cursor.setPosition(it.fragment().position() + 1);
                    return page.cursorRect(cursor).center();
                }
        return {};
    }
};

TEST_F(GeofenceDescriptionEndToEndTest, ADescriptionIsReadEditedAndShownWithoutRunningOrFetchingAnything)
{
    TestServer elsewhere; // answers nothing it is not asked; it must be asked nothing
    const std::string address = elsewhere.baseUrl();
    signIn();
    openTab();

    // Read first: the simulated zone's text, the edit button.
    auto page = openDescription("Zone 01");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->page()->toPlainText(), QStringLiteral("Customer site"));
    EXPECT_TRUE(page->header()->editButton->isVisible());
    EXPECT_FALSE(page->header()->saveButton->isVisible());
    shoot("geofence-description-read-1280x800.png", {1280, 800});

    // Edit by mouse, the whole text replaced by escaped mark-up (as a web form stores it), Ctrl+S.
    const QString markup = QStringLiteral("&lt;p&gt;&lt;b&gt;Gate&lt;/b&gt; code 4411&lt;/p&gt;"
                                          "&lt;script src=\"%1/script.js\"&gt;document.title='ran'&lt;/script&gt;"
                                          "&lt;img src=\"%1/image.png\"&gt;"
                                          "&lt;p&gt;&lt;a href=\"%1/directions\"&gt;Directions&lt;/a&gt;&lt;/p&gt;")
                               .arg(QString::fromStdString(address));
    QTest::mouseClick(page->header()->editButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->editor()->hasFocus(); }, longWait)) << "edit takes the keys";
    page->editor()->selectAll();
    QTest::keyClicks(page->editor(), markup);
    EXPECT_TRUE(page->header()->saveButton->isVisible());
    shoot("geofence-description-edit-1280x800.png", {1280, 800});
    QTest::keyClick(page->editor(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !std::dynamic_pointer_cast<GeofenceEditableDescriptionViewController>(top()); }, longWait))
        << "save closes the page";
    ASSERT_TRUE(QTest::qWaitFor([&] { return serverDescription("Zone 01") == markup.toStdString(); }, longWait))
        << "the server keeps the text as typed";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto shown = list();
            for (std::size_t i = 0; shown && i < shown->rows().size(); ++i)
                if (shown->rows().geofence(i).name == "Zone 01")
                    return shown->rows().geofence(i).description == markup.toStdString();
            return false;
        },
        longWait))
        << "the list has the saved text";
    activate();

    // Opened again: rendered (bold gate, a link), no script ran, nothing was fetched.
    page = openDescription("Zone 01");
    ASSERT_TRUE(page);
    std::vector<QUrl> opened;
    page->openUrl = [&](const QUrl& url) { opened.push_back(url); };
    const QString rendered = page->page()->toPlainText();
    EXPECT_TRUE(rendered.contains(QStringLiteral("Gate code 4411"))) << rendered.toStdString();
    EXPECT_TRUE(rendered.contains(QStringLiteral("Directions")));
    EXPECT_FALSE(rendered.contains(QStringLiteral("<"))) << "mark-up renders, it does not show";
    EXPECT_NE(window->windowTitle(), QStringLiteral("ran"));
    shoot("geofence-description-rendered-1280x800.png", {1280, 800});
    QTest::qWait(500); // room for a fetch that should not come
    EXPECT_TRUE(elsewhere.requests().empty()) << "the page fetched " << elsewhere.requests().front().path;
    EXPECT_TRUE(opened.empty()) << "no link opens by itself";

    // A click on the link opens it through the desktop, and still nothing is fetched.
    const QPoint link = firstLink(*page->page());
    ASSERT_FALSE(link.isNull());
    QTest::mouseClick(page->page()->viewport(), Qt::LeftButton, {}, link);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front().toString().toStdString(), address + "/directions");
    EXPECT_TRUE(elsewhere.requests().empty());

    // Back leaves the page and the server's text as it was.
    QTest::keyClick(page->page(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !std::dynamic_pointer_cast<GeofenceEditableDescriptionViewController>(top()); }, longWait));
}

} // namespace
} // namespace fleet::test
