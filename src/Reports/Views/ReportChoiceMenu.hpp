#pragma once

#include "Commons/Views/ChoiceMenu.hpp"
#include "Reports/ReportChoices.hpp"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace fleet {

// A short choice (the report template) at a desktop's width: a menu at the row that asked for
// it, its title heading it and the chosen row checked, instead of a page of its own. A row is
// chosen by a click or by the arrows and Return; Escape or a click outside closes it without a
// choice (`select` hears none). It keeps itself and the presenter alive while it is open.
// Called on the main queue.
class ReportChoiceMenu final : public ReportChoiceViewInput, public std::enable_shared_from_this<ReportChoiceMenu> {
public:
    ReportChoiceMenu(QWidget& context, ChoiceAnchor anchor);
    ~ReportChoiceMenu() override;

    // Keeps the presenter alive as long as the menu.
    std::shared_ptr<void> presenter;
    std::function<void(std::optional<std::size_t>)> select;

    // Opens the menu once the first rows arrive.
    void open();
    // Closes it without telling `select`: the presenter has done with it.
    void close();
    ChoiceMenu* menu() const { return menu_; }

    void setupView(const std::string& title) override;
    void show(const std::vector<ReportChoiceRow>& rows, std::optional<std::size_t> marked,
              const std::optional<std::string>& emptyText) override;

private:
    std::vector<ChoiceRow> choiceRows(const std::vector<ReportChoiceRow>& rows, std::optional<std::size_t> marked);
    void chosen(std::optional<std::size_t> index);

    QPointer<QWidget> context_;
    ChoiceAnchor anchor_;
    QString title_;
    QPointer<ChoiceMenu> menu_;
    std::vector<ReportChoiceRow> shownRows_;
    std::optional<std::size_t> shownMarked_;
    std::shared_ptr<ReportChoiceMenu> self_;
    bool done_ = false;
};

} // namespace fleet
