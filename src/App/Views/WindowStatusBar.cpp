/*
 * Turns what the app knows at one moment into the texts of the window's status bar and keeps them
 * current. A timer tick, a change of the fleet or a banner call leads to refresh(), which gathers
 * fresh facts; windowStatus() makes texts of them without touching a widget, and display() puts
 * those into four labels. Of the facts, the source keeps only the trouble text between refreshes;
 * the rest is read anew.
 */
#include "WindowStatusBar.hpp"

#include "Commons/Views/KitText.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Platform/TextHelpers.hpp"
#include "Session/Session.hpp"
#include "Units/UnitDetails/UnitCardValues.hpp"

#include <QPainter>

#include <cmath>

namespace fleet {

namespace {

// The text with each "%@" taken, in order, by the next argument.
QString filled(const QString& format, const QStringList& arguments)
{
    // Splitting gives one part more than there are marks, so front() exists even for an empty
    // format. "%@ of %@" with 3 and 5 splits into "", " of " and "", joined as "3 of 5"; a "%@"
    // inside an argument is left as it is.
    const QStringList parts = format.split(QStringLiteral("%@"));
    QString result = parts.front();
    // A mark with no argument left becomes empty text, and surplus arguments are dropped.
    for (qsizetype i = 1; i < parts.size(); ++i)
        result += (i - 1 < arguments.size() ? arguments[i - 1] : QString()) + parts[i];
    return result;
}

// A part of the status bar: its text on one line, cut short with an ellipsis when the window is
// too narrow for it, so that the bar never makes the window wider; the whole text is its tooltip
// and its name for assistive technologies.
class StatusPart final : public QLabel {
public:
    explicit StatusPart(QWidget* parent) : QLabel(parent) {}

    // Zero width lets the layout squeeze the label below its text; the height stays the label's
    // own.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The cut is made afresh at each paint for the current width, so text() keeps the whole
        // string.
        QPainter painter(this);
        const QRect area = contentsRect();
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
};

} // namespace

WindowStatus windowStatus(const WindowStatusFacts& facts, const Localization& texts)
{
    WindowStatus status;
    if (!facts.trouble.empty()) {
        // The first line says it; a second one is a library's own words.
        const QString trouble = QString::fromStdString(facts.trouble);
        status.connection = trouble.section(QLatin1Char('\n'), 0, 0);
        status.connectionDetail = trouble;
        status.isTroubled = true;
    }
    // Trouble is filled in above this return, so it shows before a sign-in too, while the other
    // texts stay empty.
    if (!facts.isSignedIn)
        return status;
    if (status.connection.isEmpty())
        status.connection = text(texts, "STATUS_CONNECTED");
    const std::string language = texts.languageCode();
    if (const auto age = unitCard::lastMessageAgeText(facts.pollAge, texts))
        status.pollAge = filled(text(texts, "STATUS_LAST_POLL"), {QString::fromStdString(*age)});
    // Tests that both counts are there, not that they are above zero: 0 of 0 is still shown.
    if (facts.unitsShown && facts.unitsMonitored)
        status.units = filled(
            text(texts, "STATUS_UNITS"),
            {QString::fromStdString(localizedString(static_cast<std::int64_t>(*facts.unitsShown), language)),
             QString::fromStdString(localizedString(static_cast<std::int64_t>(*facts.unitsMonitored), language))});
    if (!facts.userName.empty())
        status.account = filled(text(texts, "STATUS_ACCOUNT"), {QString::fromStdString(facts.userName)});
    return status;
}

WindowStatusBar::WindowStatusBar(const Localization& texts, QWidget* parent) : QStatusBar(parent)
{
    setAccessibleName(text(texts, "A11Y_STATUS_BAR"));
    setObjectName(QStringLiteral("windowStatusBar"));
    connection_ = addPart();
    pollAge_ = addPart();
    units_ = addPart();
    account_ = addPart();
}

QLabel* WindowStatusBar::addPart()
{
    auto* part = new StatusPart(this);
    // The server's and the user's words are shown as they are.
    part->setTextFormat(Qt::PlainText);
    part->setFont(systemFont(12));
    part->setContentsMargins(8, 0, 8, 0);
    QPalette palette = part->palette();
    palette.setColor(QPalette::WindowText, namedQColor("dark_gray_2"));
    part->setPalette(palette);
    // Stays hidden until display() has a text for it.
    part->hide();
    addPermanentWidget(part);
    return part;
}

void WindowStatusBar::display(const WindowStatus& status)
{
    // Only what changed is set: the bar is read twice a second.
    const auto put = [](QLabel* part, const QString& value, const QString& tip) {
        if (part->text() != value)
            part->setText(value);
        if (part->toolTip() != tip)
            part->setToolTip(tip);
        part->setVisible(!value.isEmpty());
    };
    if (const QColor colour = namedQColor(status.isTroubled ? "red_1" : "dark_gray_2");
        connection_->palette().color(QPalette::WindowText) != colour) {
        QPalette palette = connection_->palette();
        palette.setColor(QPalette::WindowText, colour);
        connection_->setPalette(palette);
    }
    put(connection_, status.connection,
        status.connectionDetail.isEmpty() ? status.connection : status.connectionDetail);
    put(pollAge_, status.pollAge, status.pollAge);
    put(units_, status.units, status.units);
    put(account_, status.account, status.account);
    shown_ = status;
}

WindowStatusSource::WindowStatusSource(const Session& session, std::shared_ptr<LiveFleet> fleet,
                                       const Localization& texts, WindowStatusBar& bar)
    : session_(session), fleet_(std::move(fleet)), texts_(texts), bar_(&bar)
{
    // Twice a second: a shown age lags the true one by half a second at most.
    timer_.setInterval(500);
    // No context object is needed: the timer is a member, so its connection ends with this object.
    QObject::connect(&timer_, &QTimer::timeout, [this] { refresh(); });
    timer_.start();
    if (fleet_)
        fleetChanges_ = fleet_->subscribe([this](const auto&, const auto&) { refresh(); });
    refresh();
}

WindowStatusSource::~WindowStatusSource() = default;

void WindowStatusSource::showBanner(const std::string& text)
{
    // Kept in a member because each later refresh builds the facts from nothing; without it the
    // next tick would wipe the trouble.
    trouble_ = text;
    refresh();
}

void WindowStatusSource::hideBanner()
{
    trouble_.clear();
    refresh();
}

void WindowStatusSource::refresh()
{
    // The QPointer turns null when the bar is destroyed, while the timer may still tick.
    if (!bar_)
        return;
    WindowStatusFacts facts;
    facts.trouble = trouble_;
    const auto user = session_.user();
    facts.isSignedIn = user && session_.sessionId();
    if (facts.isSignedIn) {
        facts.userName = user->name;
        // The age stays unset until a server time is known. It is cut to whole seconds and held at
        // zero or above: 1000.0 known and 1004.7 now give 4, while 999.5 now gives 0.
        if (const double known = session_.serverTime(); known > 0)
            facts.pollAge = static_cast<std::int64_t>(std::max(0.0, session_.serverTimeNow() - known));
        // Without a loaded snapshot both counts stay unset, which hides the units part rather than
        // showing zeros.
        if (const auto snapshot = fleet_ ? fleet_->snapshot() : nullptr; snapshot && snapshot->isLoaded()) {
            facts.unitsShown = snapshot->unitCount();
            facts.unitsMonitored = snapshot->monitoredUnitIds().size();
        }
    }
    bar_->display(windowStatus(facts, texts_));
}

} // namespace fleet
