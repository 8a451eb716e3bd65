#pragma once

#include "ConfigurableCell.hpp"
#include "TableViewCell.hpp"

#include "Commons/NameValueViewModel.hpp"

#include <QLabel>
#include <QPointer>

namespace fleet {

// A name over its value, or over the placeholder while the value is empty.
class NameValueTableViewCell final : public TableViewCell, public ConfigurableCell<NameValueViewModel> {
    Q_OBJECT
public:
    static constexpr const char* identifier = "NameValueTableViewCell";

    explicit NameValueTableViewCell(const QString& reuseIdentifier = QString::fromLatin1(identifier),
                                    QWidget* parent = nullptr);

    QPointer<QLabel> titleLabel;
    QPointer<QLabel> valueLabel;

    void configure(const NameValueViewModel& model) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace fleet
