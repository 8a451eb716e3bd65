/*
 * Shows a list of geofences with check marks and passes toggles and segment choices on to the
 * presenter. `shown_` links the two: it holds positions in `output->rows()`, so a table row is
 * first looked up there and the presenter is then asked or told by that position. showRows()
 * replaces the list and reloads the table, and the nested source reads it for the row count, the
 * names and the toggles. setupView() has to run before showRows(), showSegment() or showError(),
 * as these use the views it makes. Prompts and questions give their answers through the completion
 * they were called with.
 */
#include "NotificationGeofencesViewController.hpp"

#include "Commons/Views/AlertController.hpp"
#include "Commons/Views/AlertFactory.hpp"
#include "Commons/Views/CompactItemCell.hpp"
#include "Commons/Views/ResultBanner.hpp"
#include "Commons/Views/ResultView.hpp"
#include "Commons/Views/TextInputAlertController.hpp"
#include "Platform/Localization.hpp"

namespace fleet {

namespace {

constexpr int rowHeight = 52;
constexpr double errorBannerSeconds = 2;

} // namespace

// One section of geofence rows, read from the presenter by position; the table's selection is
// the rows' check marks.
class NotificationGeofencesViewController::Source final : public TableViewDataSource, public TableViewDelegate {
public:
    explicit Source(NotificationGeofencesViewController& owner) : owner_(owner) {}

    // Counts the rows shown, not the presenter's: with 10 geofences and a `shown_` of {4, 7} the
    // table has 2 rows.
    int numberOfRows(TableView&, int) override { return static_cast<int>(owner_.shown_.size()); }
    TableViewCell& cellForRow(TableView& table, IndexPath indexPath) override
    {
        auto& cell = table.dequeue<CompactItemCell>(QString::fromLatin1(cellIdentifier), indexPath);
        rulescreen::showCheckedItem(cell,
                                    QString::fromStdString(owner_.shownName(static_cast<std::size_t>(indexPath.row))));
        return cell;
    }
    qreal heightForRow(TableView&, IndexPath) override { return rowHeight; }
    void didSelectRow(TableView&, IndexPath indexPath) override { mark(indexPath, true); }
    void didDeselectRow(TableView&, IndexPath indexPath) override { mark(indexPath, false); }

private:
    // Selecting and deselecting both end here, with the row translated to the presenter's
    // position: with a `shown_` of {4, 7}, row 1 toggles position 7. A row past the end of the
    // list is ignored.
    void mark(IndexPath indexPath, bool isSelected)
    {
        const auto index = static_cast<std::size_t>(indexPath.row);
        if (index >= owner_.shown_.size() || !owner_.output)
            return;
        owner_.output->didToggle(owner_.shown_[index], isSelected);
    }

    // A plain reference to the screen that owns this source, so the source must not be called once
    // the screen is gone.
    NotificationGeofencesViewController& owner_;
};

NotificationGeofencesViewController::NotificationGeofencesViewController(const Localization& texts)
    : RuleSearchScreen(texts)
{
}

NotificationGeofencesViewController::~NotificationGeofencesViewController() = default;

std::string NotificationGeofencesViewController::shownName(std::size_t row) const
{
    // Two bounds are checked because `shown_` is a copy: the row must be in it, and the position
    // it gives must still exist in the presenter's rows. Otherwise the name is empty.
    if (!output || row >= shown_.size() || shown_[row] >= output->rows().size())
        return {};
    return output->rows()[shown_[row]].geofence.name;
}

void NotificationGeofencesViewController::setupView()
{
    QWidget* root = view();
    const QString title = QString::fromStdString(texts_.text("NOTIFICATION_GEOFENCES"));
    auto& column = addFrame(Qt::white, {.title = title});
    headerView->saveButton->setAccessibleName(QString::fromStdString(texts_.text("A11Y_SAVE")));
    addSearch(column);
    // The order of the titles matters, since segments are told apart by number alone, both in
    // showSegment() and in customSegmentedControl().
    segmentedControl =
        rulescreen::addSegmentStrip(column, *root,
                                    {QString::fromStdString(texts_.text("NOTIFICATION_PARAMETER_IN_GEOFENCE")),
                                     QString::fromStdString(texts_.text("NOTIFICATION_PARAMETER_OUT_GEOFENCE"))},
                                    weakAs<CustomSegmentedControlDelegate>());
    // One object serves as data source and delegate, so drawing and toggling go through the same
    // `shown_`.
    source_ = std::make_shared<Source>(*this);
    tableView =
        rulescreen::addCheckedItemsTable(column, *root, title, QString::fromLatin1(cellIdentifier), source_, source_);

    installLoadingView(*root, texts_);
    closeOnEscape();
    addSaveShortcut();
}

void NotificationGeofencesViewController::showRows(const std::vector<std::size_t>& shown, bool scrollToTop)
{
    // Stored before the reload, because the source and the lambda below read `shown_` while the
    // table is being refilled.
    shown_ = shown;
    // The check marks are set again from the presenter's `isSelected`: with a `shown_` of {2, 5},
    // row 0 is marked when the presenter's row 2 is selected. A position beyond the presenter's
    // rows counts as unchecked.
    rulescreen::reloadMarkedRows(
        *tableView, shown_.size(),
        [this](std::size_t i) {
            return output && shown_[i] < output->rows().size() && output->rows()[shown_[i]].isSelected;
        },
        scrollToTop);
}

void NotificationGeofencesViewController::showSegment(int segment)
{
    segmentedControl->selectSegment(segment);
}

void NotificationGeofencesViewController::setSaveButtonHidden(bool hidden)
{
    showSaveButton(!hidden);
}

void NotificationGeofencesViewController::showNamePrompt(const std::string& title, const std::string& confirmTitle,
                                                         const std::string& cancelTitle,
                                                         std::function<void(std::optional<std::string>)> completion)
{
    // The check turns down a text of blanks alone. It trims just for that test: the completion
    // gets the text with its outer blanks, or nullopt when the prompt hands over no text.
    auto prompt = std::make_shared<TextInputAlertController>(
        QString::fromStdString(title), QString(), QString::fromStdString(confirmTitle),
        QString::fromStdString(cancelTitle), [](const QString& text) { return !text.trimmed().isEmpty(); },
        [completion = std::move(completion)](const std::optional<QString>& typed) {
            if (completion)
                completion(typed ? std::optional(typed->toStdString()) : std::nullopt);
        });
    present(prompt, true);
}

void NotificationGeofencesViewController::showQuestion(const std::string& title, const std::string& message,
                                                       const std::string& noTitle, const std::string& yesTitle,
                                                       std::function<void(bool)> completion)
{
    auto alert = AlertFactory::makeAlert(QString::fromStdString(title), QString::fromStdString(message));
    // Both actions need the same completion, which can be moved only once, so they share it
    // through a pointer. It may be empty, hence the test before each call.
    auto answer = std::make_shared<std::function<void(bool)>>(std::move(completion));
    alert->addAction(std::make_shared<AlertAction>(QString::fromStdString(noTitle), AlertAction::Style::defaultStyle,
                                                   [answer](AlertAction&) {
                                                       if (*answer)
                                                           (*answer)(false);
                                                   }));
    auto yes = std::make_shared<AlertAction>(QString::fromStdString(yesTitle), AlertAction::Style::defaultStyle,
                                             [answer](AlertAction&) {
                                                 if (*answer)
                                                     (*answer)(true);
                                             });
    alert->addAction(yes);
    alert->setPreferredAction(yes);
    present(alert, true);
}

void NotificationGeofencesViewController::showError(const std::string& text)
{
    showResultBanner(*this, QString::fromStdString(text), ResultViewState::error, std::nullopt, errorBannerSeconds);
    // The banner slides out from under the header, over the search and the segments below it.
    const auto banners = view()->findChildren<ResultView*>(QString(), Qt::FindDirectChildrenOnly);
    // A banner shown earlier may still be among the root's children, so the last one is taken. The
    // order of the two raises matters: the banner goes above the search and the segments, then the
    // header goes above the banner. Swapped, the banner would cover the header.
    if (!banners.isEmpty()) {
        banners.back()->raise();
        headerView->raise();
    }
}

void NotificationGeofencesViewController::customSegmentedControl(CustomSegmentedControl&, int segment)
{
    // Only reports the choice; the rows stay as they are until showRows() is called.
    if (output)
        output->didSelectSegment(segment);
}

} // namespace fleet
