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
        return tabAs<GeofenceListViewController>(TabContentType::geofences);
    }
    std::shared_ptr<GeofencesViewController> list() const
    {
        return tab() ? std::dynamic_pointer_cast<GeofencesViewController>(tab()->listController()) : nullptr;
    }
    void openGeofencesTab()
    {
        ASSERT_TRUE(openTab(TabContentType::geofences));
        ASSERT_TRUE(QTest::qWaitFor([&] { return list() && list()->rows().size() == 8; }, longWait));
    }
    // The description page, when it is the top screen.
    std::shared_ptr<GeofenceEditableDescriptionViewController> page() const
    {
        return topAs<GeofenceEditableDescriptionViewController>();
    }
    // The description page of the listed geofence, opened by the menu key on its row (reached by
    // Tab and the arrows) and the menu's keys; true once it shows.
    bool openDescription(const std::string& name)
    {
        std::optional<int> row;
        for (std::size_t i = 0; list() && i < list()->rows().size(); ++i)
            if (list()->rows().geofence(i).name == name)
                row = static_cast<int>(i);
        EXPECT_TRUE(row) << name << " is not listed";
        if (!row || !keyToRow(*list()->tableView(), {0, *row}) || !press(Qt::Key_Menu))
            return false;
        const auto sheet = [&] {
            return std::dynamic_pointer_cast<ItemActionListViewController>(top()->presentedViewController());
        };
        const bool shown = QTest::qWaitFor(
            [&] { return sheet() && !sheet()->rows().empty() && sheet()->menu() && sheet()->menu()->isVisible(); },
            longWait);
        EXPECT_TRUE(shown) << "the menu key opened no menu";
        if (!shown)
            return false;
        EXPECT_EQ(sheet()->rows().front().type, ItemActionListType::description);
        if (!chooseMenuItem(actionTitle(ItemActionListType::description), false))
            return false;
        const bool opened =
            QTest::qWaitFor([&] { return page() && page()->isViewLoaded() && page()->view()->isVisible(); }, longWait);
        EXPECT_TRUE(opened) << "the description page did not open";
        settle();
        activate();
        return opened;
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
    ASSERT_NO_FATAL_FAILURE(openGeofencesTab());

    // Read first: the simulated zone's text, the edit button.
    ASSERT_TRUE(openDescription("Zone 01"));
    EXPECT_EQ(page()->page()->toPlainText(), QStringLiteral("Customer site"));
    EXPECT_TRUE(page()->header()->editButton->isVisible());
    EXPECT_FALSE(page()->header()->saveButton->isVisible());
    shoot("geofence-description-read-1280x800.png", {1280, 800});

    // Edit by mouse, the whole text replaced by escaped mark-up (as a web form stores it), Ctrl+S.
    const QString markup = QStringLiteral("&lt;p&gt;&lt;b&gt;Gate&lt;/b&gt; code 4411&lt;/p&gt;"
                                          "&lt;script src=\"%1/script.js\"&gt;document.title='ran'&lt;/script&gt;"
                                          "&lt;img src=\"%1/image.png\"&gt;"
                                          "&lt;p&gt;&lt;a href=\"%1/directions\"&gt;Directions&lt;/a&gt;&lt;/p&gt;")
                               .arg(QString::fromStdString(address));
    ASSERT_TRUE(click(page()->header()->editButton));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page()->editor()->hasFocus(); }, longWait)) << "edit takes the keys";
    ASSERT_TRUE(pressSequence(QStringLiteral("Ctrl+A")));
    ASSERT_TRUE(type(markup));
    EXPECT_EQ(page()->editor()->toPlainText(), markup);
    EXPECT_TRUE(page()->header()->saveButton->isVisible());
    shoot("geofence-description-edit-1280x800.png", {1280, 800});
    ASSERT_TRUE(press(Qt::Key_S, Qt::ControlModifier));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page(); }, longWait)) << "save closes the page";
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
    ASSERT_TRUE(openDescription("Zone 01"));
    std::vector<QUrl> opened;
    page()->openUrl = [&](const QUrl& url) { opened.push_back(url); };
    const QString rendered = page()->page()->toPlainText();
    EXPECT_TRUE(rendered.contains(QStringLiteral("Gate code 4411"))) << rendered.toStdString();
    EXPECT_TRUE(rendered.contains(QStringLiteral("Directions")));
    EXPECT_FALSE(rendered.contains(QStringLiteral("<"))) << "mark-up renders, it does not show";
    EXPECT_NE(window->windowTitle(), QStringLiteral("ran"));
    shoot("geofence-description-rendered-1280x800.png", {1280, 800});
    QTest::qWait(500); // room for a fetch that should not come
    EXPECT_TRUE(elsewhere.requests().empty()) << "the page fetched " << elsewhere.requests().front().path;
    EXPECT_TRUE(opened.empty()) << "no link opens by itself";

    // A click on the link opens it through the desktop, and still nothing is fetched.
    const QPoint link = firstLink(*page()->page());
    ASSERT_FALSE(link.isNull());
    ASSERT_TRUE(click(page()->page()->viewport(), Qt::LeftButton, {}, link));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front().toString().toStdString(), address + "/directions");
    EXPECT_TRUE(elsewhere.requests().empty());

    // Back leaves the page and the server's text as it was.
    ASSERT_TRUE(press(Qt::Key_Escape));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page(); }, longWait));
}

} // namespace
} // namespace fleet::test
