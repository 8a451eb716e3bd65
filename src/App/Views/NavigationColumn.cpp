/*
 * Builds the tabs as a vertical column of buttons and marks the selected one. setItems rebuilds
 * the buttons in item order, so a button's place in buttons_ is its tab index, on which clicks,
 * badges and arrow keys rely. A click marks the tab first and then tells the owner through
 * onTabSelect, while a direct call of select changes the marking without that callback.
 * titlesShown_ decides the width and the form of present and later buttons.
 */
#include "NavigationColumn.hpp"

#include "Platform/Qt/QtColors.hpp"

#include <QPainter>
#include <QVBoxLayout>

namespace fleet {

namespace {
constexpr int columnMargin = 8;
} // namespace

NavigationColumn::NavigationColumn(QWidget* parent) : TabNavigation(parent)
{
    setAccessibleName(QStringLiteral("Tabs"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    auto* layout = new QVBoxLayout(this);
    // The right margin of 1 keeps the buttons off the pixel line that paintEvent draws at that
    // edge.
    layout->setContentsMargins(0, columnMargin, 1, columnMargin);
    layout->setSpacing(2);
    layout->addStretch(1);
    setFixedWidth(labelledWidth);
}

void NavigationColumn::setItems(const std::vector<TabBarItem>& items, int selectedIndex)
{
    // A deleted child leaves the layout by itself, so just the stretch remains there.
    for (auto* button : buttons_)
        delete button;
    buttons_.clear();
    auto* column = static_cast<QVBoxLayout*>(layout());
    const auto form = titlesShown_ ? TabBarButton::Form::beside : TabBarButton::Form::iconOnly;
    for (int j = 0; j < static_cast<int>(items.size()); ++j) {
        auto* button = new TabBarButton(form, this);
        button->setItem(items[static_cast<std::size_t>(j)]);
        button->setFixedHeight(TabBarButton::rowHeight);
        connect(button, &QAbstractButton::clicked, this, [this, j] {
            select(j);
            if (onTabSelect)
                onTabSelect(j);
        });
        // An arrow past either end asks for index -1 or the count; focusButton ignores both, so
        // focus does not wrap.
        button->onArrow = [this, j](int step) { focusButton(j + step); };
        button->onHome = [this] { focusButton(0); };
        button->onEnd = [this] { focusButton(static_cast<int>(buttons_.size()) - 1); };
        // Inserting at j keeps the stretch last, which packs the rows at the top.
        column->insertWidget(j, button);
        buttons_.push_back(button);
    }
    select(selectedIndex);
}

void NavigationColumn::select(int index)
{
    // An index outside the rows, such as -1, leaves no row selected and so no Tab stop.
    selectedIndex_ = index;
    for (int j = 0; j < static_cast<int>(buttons_.size()); ++j) {
        TabBarButton* button = buttons_[static_cast<std::size_t>(j)];
        button->setSelected(j == index);
        // One Tab stop for the whole column: the selected tab; the arrows reach the others.
        button->setFocusPolicy(j == index ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

void NavigationColumn::setBadgeVisible(bool visible, int index)
{
    if (index >= 0 && index < static_cast<int>(buttons_.size()))
        buttons_[static_cast<std::size_t>(index)]->setBadgeVisible(visible);
}

void NavigationColumn::setTitlesShown(bool shown)
{
    if (titlesShown_ == shown)
        return;
    titlesShown_ = shown;
    setFixedWidth(shown ? labelledWidth : iconsOnlyWidth);
    for (auto* button : buttons_)
        button->setForm(shown ? TabBarButton::Form::beside : TabBarButton::Form::iconOnly);
}

void NavigationColumn::focusButton(int index)
{
    if (index >= 0 && index < static_cast<int>(buttons_.size()))
        buttons_[static_cast<std::size_t>(index)]->setFocus(Qt::TabFocusReason);
}

void NavigationColumn::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.fillRect(QRect(width() - 1, 0, 1, height()), namedQColor("light_gray_3"));
}

} // namespace fleet
