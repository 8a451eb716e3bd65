#include "Reports/Views/ReportChoiceMenu.hpp"

namespace fleet {

ReportChoiceMenu::ReportChoiceMenu(QWidget& context, ChoiceAnchor anchor) : context_(&context), anchor_(anchor) {}

ReportChoiceMenu::~ReportChoiceMenu()
{
    if (menu_)
        menu_->closeQuietly();
}

void ReportChoiceMenu::open()
{
    self_ = shared_from_this();
}

void ReportChoiceMenu::close()
{
    done_ = true;
    if (menu_)
        menu_->closeQuietly();
    // Whoever calls holds the menu for the length of the call (the router locks it).
    self_.reset();
}

void ReportChoiceMenu::setupView(const std::string& title)
{
    title_ = QString::fromStdString(title);
}

std::vector<ChoiceRow> ReportChoiceMenu::choiceRows(const std::vector<ReportChoiceRow>& rows,
                                                    std::optional<std::size_t> marked)
{
    std::vector<ChoiceRow> shown;
    std::weak_ptr<ReportChoiceMenu> weak = weak_from_this();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ChoiceRow row(QString::fromStdString(rows[i].name), [weak, i] {
            if (auto self = weak.lock())
                self->chosen(i);
        });
        row.isChecked = marked == i;
        shown.push_back(std::move(row));
    }
    return shown;
}

void ReportChoiceMenu::show(const std::vector<ReportChoiceRow>& rows, std::optional<std::size_t> marked,
                            const std::optional<std::string>& emptyText)
{
    if (done_ || !context_)
        return;
    // The store delivers the same list again as it follows it: the open menu stays as it is.
    if (menu_ && rows == shownRows_ && marked == shownMarked_)
        return;
    shownRows_ = rows;
    shownMarked_ = marked;
    std::vector<ChoiceRow> shown = choiceRows(rows, marked);
    if (shown.empty() && emptyText) {
        ChoiceRow empty(QString::fromStdString(*emptyText), {});
        empty.isEnabled = false;
        shown.push_back(std::move(empty));
    }
    if (menu_) {
        menu_->setRows(std::move(shown));
        return;
    }
    auto* menu = new ChoiceMenu(*context_, title_, std::move(shown));
    menu->setAccessibleName(title_);
    std::weak_ptr<ReportChoiceMenu> weak = weak_from_this();
    menu->onDismiss = [weak] {
        if (auto self = weak.lock())
            self->chosen(std::nullopt);
    };
    menu_ = menu;
    menu->open(anchor_);
}

void ReportChoiceMenu::chosen(std::optional<std::size_t> index)
{
    if (done_)
        return;
    auto keep = shared_from_this();
    if (select)
        select(index);
    close();
}

} // namespace fleet
