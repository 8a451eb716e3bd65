#pragma once

#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/ImageView.hpp"
#include "Commons/Views/ScreenScaffolding.hpp"
#include "Commons/Views/SearchBar.hpp"
#include "Commons/Views/TableView.hpp"
#include "Commons/Views/TableViewCell.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Reports/ReportChoices.hpp"

#include <QImage>
#include <QLabel>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>

namespace fleet {

class Localization;

// Loads an icon from the server (the cache keeps it without the session id); `done` runs on
// the main queue.
using ReportIconLoader = std::function<void(const std::string& address, std::function<void(QImage)> done)>;

// A row of the template and object choices: the icon in its circle (none for templates), the
// name and the check mark of the chosen row.
class ReportCheckmarkTableViewCell final : public TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* identifier = "ReportCheckmarkTableViewCell";
    explicit ReportCheckmarkTableViewCell(const QString& reuseIdentifier = QString::fromLatin1(identifier),
                                          QWidget* parent = nullptr);

    QPointer<ImageView> iconImageView;
    QPointer<QLabel> titleLabel;
    QPointer<ImageView> checkImageView;

    void configure(const ReportChoiceRow& row, bool checked, const ReportIconLoader& loader);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool hasIcon_ = false;
    std::string address_;
};

// The template choice and the object choice: the header (back returns the marked row), the
// search field and the list; an empty list says so. A row is chosen by a click, or by the
// arrows and Return; Escape goes back like the header's button.
class ReportChoiceViewController final : public ViewController,
                                         public ReportChoiceViewInput,
                                         public HeaderViewDelegate,
                                         public SearchBarDelegate,
                                         public TableViewDataSource,
                                         public TableViewDelegate,
                                         public TableViewProtocol<ReportChoiceViewController>,
                                         public HeaderViewProtocol<ReportChoiceViewController>,
                                         public SafeAreaLayoutGuideViewProtocol<ReportChoiceViewController>,
                                         public SearchBarViewProtocol<ReportChoiceViewController> {
public:
    static constexpr int rowHeight = 52;

    struct Output {
        std::function<void()> viewDidLoad;
        std::function<void()> viewWillAppear;
        std::function<void()> viewDidDisappear;
        std::function<void(const std::string&)> search;
        std::function<void(std::optional<std::size_t>)> select;
    };

    ReportChoiceViewController(const Localization& texts, ReportIconLoader loader);
    ~ReportChoiceViewController() override;

    Output output;
    // Keeps the presenter alive as long as the screen.
    std::shared_ptr<void> presenter;

    const std::vector<ReportChoiceRow>& rows() const { return rows_; }
    std::optional<std::size_t> marked() const { return marked_; }
    QLabel* emptyLabel() const { return emptyLabel_; }

    void setupView(const std::string& title) override;
    void show(const std::vector<ReportChoiceRow>& rows, std::optional<std::size_t> marked,
              const std::optional<std::string>& emptyText) override;

    int numberOfRows(TableView& table, int section) override;
    TableViewCell& cellForRow(TableView& table, IndexPath indexPath) override;
    qreal heightForRow(TableView&, IndexPath) override { return rowHeight; }
    void didSelectRow(TableView& table, IndexPath indexPath) override;

    void didPressBackButton(HeaderView&) override;
    void cancelFromKeyboard() override;
    void searchBarTextDidChange(SearchBar&, const QString& text) override;
    void searchBarSearchButtonClicked(SearchBar& bar) override;

    void viewWillAppear() override;
    void viewDidDisappear() override;

protected:
    void viewDidLoad() override;

private:
    const Localization& texts_;
    ReportIconLoader loader_;
    std::vector<ReportChoiceRow> rows_;
    std::optional<std::size_t> marked_;
    QPointer<QLabel> emptyLabel_;
};

} // namespace fleet
