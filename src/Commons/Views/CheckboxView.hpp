#pragma once

#include "ImageView.hpp"
#include "View.hpp"

#include <QLabel>
#include <QPointer>

#include <memory>

namespace fleet {

class CheckboxView;

class CheckboxViewDelegate {
public:
    virtual ~CheckboxViewDelegate() = default;
    virtual void checkboxViewDidTap(CheckboxView& view) = 0;
};

// One row of a single-choice list: a title and, when ticked, the theme-coloured check at the
// trailing edge, over a hairline. A click ticks it (never unticks) and tells the delegate.
class CheckboxView final : public View {
    Q_OBJECT
public:
    explicit CheckboxView(QWidget* parent = nullptr);

    QPointer<ImageView> checkboxImageView;
    QPointer<QLabel> titleLabel;
    bool isChecked = false;
    std::weak_ptr<CheckboxViewDelegate> delegate;

    void updateImage();
    void tapPressed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    View* separator_;
};

} // namespace fleet
