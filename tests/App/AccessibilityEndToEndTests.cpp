// What a screen reader meets on the main screens, read over AT-SPI from outside the process as
// a screen reader reads it. The cases run on a real X server with the accessibility bus
// (ctest app_e2e_accessibility, through accessibility-on-x.sh); elsewhere they are skipped.
#include "AppEndToEndFixture.hpp"

#include "Units/Views/UnitInfoContainerViewController.hpp"

#include <QAccessible>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineF>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace fleet::test {
namespace {

class AccessibilityEndToEndTest : public AppEndToEndTest {
protected:
    void SetUp() override
    {
        python = qEnvironmentVariable("FLEET_ATSPI_PYTHON");
        script = qEnvironmentVariable("FLEET_ATSPI_DUMP");
        if (python.isEmpty() || script.isEmpty())
            GTEST_SKIP() << "needs the AT-SPI bus on X: ctest -R app_e2e_accessibility";
        AppEndToEndTest::SetUp();
    }
    // Signed in, in a window of a desktop's size, with Qt's bridge on the bus (it connects a
    // moment after the start).
    void signInReadable()
    {
        signIn();
        window->resize(1600, 1000);
        ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 30000))
            << "Qt's AT-SPI bridge did not come up";
    }

    // The program's tree as the bus gives it; the event loop runs meanwhile, since it is this
    // process that answers. Kept beside the screenshots as `name`.json.
    // With `press`, the reader first presses the list item so named, as a screen reader's
    // Enter does.
    QJsonObject dump(const QString& name, const QString& press = {})
    {
        QApplication::processEvents();
        QProcess reader;
        // A loop of its own rather than a wait that sleeps between its turns: each of the
        // reader's thousands of calls waits for a turn of this loop.
        QEventLoop loop;
        QObject::connect(&reader, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&reader, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        QTimer::singleShot(90000, &loop, &QEventLoop::quit);
        QStringList arguments{script, QString::number(QCoreApplication::applicationPid())};
        if (!press.isEmpty())
            arguments << QStringLiteral("--press") << press;
        reader.start(python, arguments);
        loop.exec();
        EXPECT_EQ(reader.state(), QProcess::NotRunning) << "the AT-SPI reader did not end";
        const QByteArray out = reader.readAllStandardOutput();
        EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
        QFile file(QString::fromStdString((screenshotFolder() / (name.toStdString() + ".json")).string()));
        if (file.open(QIODevice::WriteOnly))
            file.write(QJsonDocument::fromJson(out).toJson(QJsonDocument::Indented));
        return QJsonDocument::fromJson(out).object();
    }

    static bool has(const QJsonObject& node, const char* state)
    {
        return node["states"].toArray().contains(QLatin1String(state));
    }
    static void walk(const QJsonObject& node, const QString& path,
                     const std::function<void(const QJsonObject&, const QString&)>& visit)
    {
        const QString here = path + QLatin1Char('/') + node["role"].toString() + QLatin1Char('(') +
                             node["name"].toString() + QLatin1Char(')');
        visit(node, here);
        for (const auto& child : node["children"].toArray())
            walk(child.toObject(), here, visit);
    }
    // Every object a user can move to and that shows has a name.
    static std::vector<QString> unnamedFocusable(const QJsonObject& tree)
    {
        std::vector<QString> found;
        walk(tree, {}, [&](const QJsonObject& node, const QString& path) {
            if (has(node, "focusable") && has(node, "showing") && node["name"].toString().trimmed().isEmpty())
                found.push_back(path);
        });
        return found;
    }
    static std::vector<QJsonObject> find(const QJsonObject& tree,
                                         const std::function<bool(const QJsonObject&)>& matches)
    {
        std::vector<QJsonObject> found;
        walk(tree, {}, [&](const QJsonObject& node, const QString&) {
            if (matches(node))
                found.push_back(node);
        });
        return found;
    }
    static std::string joined(const std::vector<QString>& paths)
    {
        return QStringList(paths.begin(), paths.end()).join(QLatin1Char('\n')).toStdString();
    }

    QString python;
    QString script;
};

TEST_F(AccessibilityEndToEndTest, TheListTheMapAndTheCardReadToAScreenReader)
{
    signInReadable();

    // The list: each unit row says what its card shows, not the name alone.
    const QJsonObject list = dump(QStringLiteral("atspi-units-list"));
    EXPECT_TRUE(unnamedFocusable(list).empty()) << joined(unnamedFocusable(list));
    const auto rows = find(list, [](const QJsonObject& node) {
        return node["role"].toString() == QLatin1String("list item") && node["name"].toString().startsWith("Bus ");
    });
    ASSERT_FALSE(rows.empty());
    for (const auto& row : rows)
        EXPECT_GE(row["name"].toString().count(QStringLiteral(", ")), 2) << row["name"].toString().toStdString();
    const auto segments = find(list, [](const QJsonObject& node) { return node["role"] == QLatin1String("page tab"); });
    ASSERT_FALSE(segments.empty());
    EXPECT_EQ(std::count_if(segments.begin(), segments.end(), [](const auto& tab) { return has(tab, "selected"); }), 1)
        << "the chosen tab is the selected one";

    // The map: its units in view are items of it, named and pressable.
    TileMapView* mapView = showMapTab();
    ASSERT_TRUE(mapView) << "no units on the map";
    const QJsonObject map = dump(QStringLiteral("atspi-map"));
    EXPECT_TRUE(unnamedFocusable(map).empty()) << joined(unnamedFocusable(map));
    const auto mapNodes = find(map, [](const QJsonObject& node) {
        return node["role"] == QLatin1String("list") && node["name"] == QLatin1String("Map");
    });
    ASSERT_EQ(mapNodes.size(), 1u) << "the map is a list named after it";
    std::vector<QString> markers;
    for (const auto& child : mapNodes.front()["children"].toArray())
        if (child.toObject()["role"] == QLatin1String("list item")) {
            markers.push_back(child.toObject()["name"].toString());
            EXPECT_TRUE(child.toObject()["actions"].toArray().contains(QLatin1String("Press")));
        }
    ASSERT_FALSE(markers.empty()) << "a map without its units";
    for (const auto& name : markers)
        EXPECT_TRUE(name.contains(QStringLiteral(", "))) << "the unit and its state: " << name.toStdString();

    // Pressing a unit of the map opens its card beside it, whose icon button shows the unit.
    // The unit nearest the middle, which a poll does not move out of view.
    auto shown = mapView->shownUnits();
    std::erase_if(shown, [](const TileMapView::ShownUnit& item) { return item.clusterId != 0; });
    ASSERT_FALSE(shown.empty());
    const QPointF middle = QRectF(mapView->rect()).center();
    auto distance = [&](const TileMapView::ShownUnit& unit) { return QLineF(unit.rect.center(), middle).length(); };
    const auto pressed = std::min_element(shown.begin(), shown.end(),
                                          [&](const auto& a, const auto& b) { return distance(a) < distance(b); });
    const QString unitName = pressed->name.section(QStringLiteral(", "), 0, 0);
    dump(QStringLiteral("atspi-map-pressed"), unitName + QStringLiteral(", "));
    ASSERT_TRUE(waitForCard());
    EXPECT_EQ(card()->headerView->titleLabel->text().toStdString(), unitName.toStdString());
    // The card's map shows the open unit.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto* cardMap = card() ? card()->mapContentView->findChild<TileMapView*>() : nullptr;
            if (!cardMap || !cardMap->isVisible())
                return false;
            const auto units = cardMap->shownUnits();
            return std::any_of(units.begin(), units.end(), [](const auto& unit) { return unit.selected; });
        },
        20000));
    settle();
    const QJsonObject cardTree = dump(QStringLiteral("atspi-card"));
    EXPECT_TRUE(unnamedFocusable(cardTree).empty()) << joined(unnamedFocusable(cardTree));
    const auto showOnMap = find(cardTree, [](const QJsonObject& node) {
        return node["name"] == QLatin1String("Show the unit on the map") && has(node, "showing");
    });
    ASSERT_EQ(showOnMap.size(), 1u);
    EXPECT_EQ(showOnMap.front()["role"].toString(), QLatin1String("push button"));
    EXPECT_TRUE(showOnMap.front()["actions"].toArray().contains(QLatin1String("Press")));
    const auto selectedMarkers = find(cardTree, [&](const QJsonObject& node) {
        return node["role"] == QLatin1String("list item") && node["name"].toString().startsWith(unitName + ", ") &&
               has(node, "selected");
    });
    EXPECT_EQ(selectedMarkers.size(), 1u) << "the open unit is the map's selected item";
    shoot("atspi-card.png", {1600, 1000});

    // The card's sections read as expandable; pressed, one opens or closes, and says so.
    auto sectionsOf = [](const QJsonObject& tree) {
        return find(tree, [](const QJsonObject& node) {
            return node["role"] == QLatin1String("list item") && has(node, "expandable") && has(node, "showing");
        });
    };
    const auto sections = sectionsOf(cardTree);
    ASSERT_FALSE(sections.empty()) << "no section of the card reads as expandable";
    const QString section = sections.front()["name"].toString();
    const bool wasExpanded = has(sections.front(), "expanded");
    dump(QStringLiteral("atspi-card-section-pressed"), section);
    bool toggled = false;
    for (int look = 0; look < 20 && !toggled; ++look) {
        for (const auto& node : sectionsOf(dump(QStringLiteral("atspi-card-section"))))
            toggled = toggled || (node["name"].toString() == section && has(node, "expanded") != wasExpanded);
        if (!toggled)
            QTest::qWait(200);
    }
    EXPECT_TRUE(toggled) << section.toStdString() << " stayed " << (wasExpanded ? "expanded" : "collapsed");
}

} // namespace
} // namespace fleet::test
