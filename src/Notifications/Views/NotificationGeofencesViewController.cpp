#include "NotificationGeofencesViewController.hpp"

#include "Commons/Views/AlertController.hpp"
#include "Commons/Views/AlertFactory.hpp"
#include "Commons/Views/CompactItemCell.hpp"
#include "Commons/Views/ResultBanner.hpp"
#include "Commons/Views/ResultView.hpp"
#include "Commons/Views/TextInputAlertController.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QShortcut>
#include <QVBoxLayout>

namespace fleet {

namespace {

constexpr int searchAreaHeight = 52;
constexpr int segmentAreaHeight = 64;
constexpr int rowHeight = 52;
constexpr double errorBannerSeconds = 2;

} // namespace

// One section of geofence rows, read from the presenter by position; the table's selection is
// the rows' check marks.
class NotificationGeofencesViewController::Source final : public TableViewDataSource, public TableViewDelegate {
public:
    explicit Source(NotificationGeofencesViewController& owner) : owner_(owner) {}

    int numberOfRows(TableView&, int) override { return static_cast<int>(owner_.shown_.size()); }
    TableViewCell& cellForRow(TableView& table, IndexPath indexPath) override
    {
        auto& cell = table.dequeue<CompactItemCell>(QString::fromLatin1(cellIdentifier), indexPath);
        const QString name = QString::fromStdString(owner_.shownName(static_cast<std::size_t>(indexPath.row)));
        cell.isEnabled = true;
        cell.overlay->setVisible(false);
        cell.iconImageContentView->setVisible(false);
        cell.titleLabel->setText(name);
        cell.setAccessibleName(name);
        cell.updateSelection();
        return cell;
    }
    qreal heightForRow(TableView&, IndexPath) override { return rowHeight; }
    void didSelectRow(TableView&, IndexPath indexPath) override { mark(indexPath, true); }
    void didDeselectRow(TableView&, IndexPath indexPath) override { mark(indexPath, false); }

private:
    void mark(IndexPath indexPath, bool isSelected)
    {
        const auto index = static_cast<std::size_t>(indexPath.row);
        if (index >= owner_.shown_.size() || !owner_.output)
            return;
        owner_.output->didToggle(owner_.shown_[index], isSelected);
    }

    NotificationGeofencesViewController& owner_;
};

NotificationGeofencesViewController::NotificationGeofencesViewController(const Localization& texts) : texts_(texts) {}

NotificationGeofencesViewController::~NotificationGeofencesViewController() = default;

void NotificationGeofencesViewController::viewDidLoad()
{
    if (output)
        output->viewDidLoad();
}

std::string NotificationGeofencesViewController::shownName(std::size_t row) const
{
    if (!output || row >= shown_.size() || shown_[row] >= output->rows().size())
        return {};
    return output->rows()[shown_[row]].geofence.name;
}

void NotificationGeofencesViewController::setupView()
{
    QWidget* root = view();
    root->setAutoFillBackground(true);
    auto palette = root->palette();
    palette.setColor(QPalette::Window, Qt::white);
    root->setPalette(palette);
    const QString title = QString::fromStdString(texts_.text("NOTIFICATION_GEOFENCES"));
    root->setAccessibleName(title);

    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    headerView = new HeaderView(texts_, root);
    headerView->setFixedHeight(HeaderView::headerHeight);
    headerView->delegate = weakAs<HeaderViewDelegate>();
    headerView->titleLabel->setText(title);
    headerView->backButton->show();
    headerView->saveButton->setVisible(false);
    headerView->saveButton->setAccessibleName(QString::fromStdString(texts_.text("A11Y_SAVE")));
    column->addWidget(headerView);

    // The search on the theme's colour under the header.
    auto* searchArea = new View(root);
    searchArea->setBackgroundColor(baseColor(*root));
    searchArea->setFixedHeight(searchAreaHeight);
    auto* searchRow = new QVBoxLayout(searchArea);
    searchRow->setContentsMargins(8, 8, 8, 8);
    searchBar = new SearchBar(texts_, searchArea);
    searchBar->applyDefaultStyle();
    const QString search = QString::fromStdString(texts_.text("SEARCH"));
    searchBar->setPlaceholder(search);
    searchBar->setAccessibleName(search);
    searchBar->textField()->setAccessibleName(search);
    searchBar->delegate = weakAs<SearchBarDelegate>();
    searchRow->addWidget(searchBar);
    addShadow(*searchArea, namedQColor("light_gray_4"), {0, 3}, 1, 9);
    column->addWidget(searchArea);

    auto* segmentArea = new View(root);
    segmentArea->setBackgroundColor(namedQColor("light_gray_1"));
    segmentArea->setFixedHeight(segmentAreaHeight);
    auto* segmentRow = new QVBoxLayout(segmentArea);
    segmentRow->setContentsMargins(16, 16, 16, 16);
    segmentedControl = new CustomSegmentedControl(segmentArea);
    segmentedControl->setButtonTitles({QString::fromStdString(texts_.text("NOTIFICATION_PARAMETER_IN_GEOFENCE")),
                                       QString::fromStdString(texts_.text("NOTIFICATION_PARAMETER_OUT_GEOFENCE"))});
    segmentedControl->delegate = weakAs<CustomSegmentedControlDelegate>();
    segmentRow->addWidget(segmentedControl);
    column->addWidget(segmentArea);

    source_ = std::make_shared<Source>(*this);
    tableView = new TableView(TableView::Style::plain, root);
    tableView->setAccessibleName(title);
    tableView->setAllowsMultipleSelection(true);
    tableView->setSeparatorColor(namedQColor("light_gray_3"));
    tableView->setSeparatorLeftInset(0);
    tableView->registerCell<CompactItemCell>(QString::fromLatin1(cellIdentifier));
    tableView->setDataSource(source_);
    tableView->setDelegate(source_);
    column->addWidget(tableView, 1);

    installLoadingView(*root, texts_);
    closeOnEscape();
    auto* find = new QShortcut(QKeySequence::Find, root);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(find, &QShortcut::activated, root,
                     [this] { searchBar->textField()->setFocus(Qt::ShortcutFocusReason); });
    auto* save = new QShortcut(QKeySequence::Save, root);
    save->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(save, &QShortcut::activated, root, [this] {
        if (headerView->saveButton->isVisible() && output)
            output->didTapSave();
    });
}

void NotificationGeofencesViewController::showRows(const std::vector<std::size_t>& shown, bool scrollToTop)
{
    shown_ = shown;
    const auto current = tableView->currentRow();
    tableView->reloadData();
    // A reload clears the table's own selection: the rows' marks set it again.
    if (output)
        for (std::size_t i = 0; i < shown_.size(); ++i)
            if (shown_[i] < output->rows().size() && output->rows()[shown_[i]].isSelected)
                tableView->selectRow({0, static_cast<int>(i)});
    if (current && current->row < static_cast<int>(shown_.size()))
        tableView->setCurrentRow(*current);
    if (scrollToTop)
        tableView->setContentOffset(0);
}

void NotificationGeofencesViewController::showSegment(int segment)
{
    segmentedControl->selectSegment(segment);
}

void NotificationGeofencesViewController::setSaveButtonHidden(bool hidden)
{
    headerView->saveButton->setVisible(!hidden);
}

void NotificationGeofencesViewController::showNamePrompt(const std::string& title, const std::string& confirmTitle,
                                                         const std::string& cancelTitle,
                                                         std::function<void(std::optional<std::string>)> completion)
{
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
    if (!banners.isEmpty()) {
        banners.back()->raise();
        headerView->raise();
    }
}

void NotificationGeofencesViewController::didPressBackButton(HeaderView&)
{
    if (output)
        output->didTapBack();
}

void NotificationGeofencesViewController::didPressSaveButton(HeaderView&)
{
    if (output)
        output->didTapSave();
}

void NotificationGeofencesViewController::searchBarTextDidChange(SearchBar&, const QString& text)
{
    if (output)
        output->searchTextDidChange(text.toStdString());
}

void NotificationGeofencesViewController::customSegmentedControl(CustomSegmentedControl&, int segment)
{
    if (output)
        output->didSelectSegment(segment);
}

void NotificationGeofencesViewController::cancelFromKeyboard()
{
    if (output)
        output->didTapBack();
}

} // namespace fleet
