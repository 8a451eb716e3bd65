#pragma once

#include "TableViewCell.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class Localization;

class FromToTableViewCell;

class FromToCellDelegate {
public:
    virtual ~FromToCellDelegate() = default;
    // The from field's text, then the to field's, each empty when the field has none.
    virtual void fromToCell(FromToTableViewCell& cell, const std::vector<std::string>& didChangeTexts) = 0;
};

// One or two values (from and to) with an optional unit suffix, section title and
// description. A value shows as a label that becomes a text field when clicked; every
// keystroke reports both texts to the delegate. When editing ends the label shows the text,
// or the value the owner last handed in, or the "none" placeholder, followed by the suffix.
class FromToTableViewCell final : public TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* identifier = "FromToTableViewCell";

    explicit FromToTableViewCell(const Localization& texts,
                                 const QString& reuseIdentifier = QString::fromLatin1(identifier),
                                 QWidget* parent = nullptr);

    QPointer<QLabel> fromTitleLabel;
    QPointer<QLabel> toTitleLabel;
    QPointer<QLabel> fromPlaceholderLabel;
    QPointer<QLabel> toPlaceholderLabel;
    QPointer<QLineEdit> fromTextField;
    QPointer<QLineEdit> toTextField;
    QPointer<View> fromContentView;
    QPointer<View> toContentView;
    QPointer<QLabel> sectionTitleLabel;
    QPointer<View> fromSeparatorView;
    QPointer<View> toSeparatorView;
    QPointer<QLabel> descriptionLabel;
    QPointer<View> descriptionContentView;

    std::weak_ptr<FromToCellDelegate> delegate;
    std::optional<QString> fromValue;
    std::optional<QString> toValue;
    std::optional<QString> suffix;
    // "NOTIFICATIONS_NONE" in the app language, with only its first letter in upper case.
    const QString defaultPlaceholderText;

    void setup(const std::optional<QString>& fromTitle, const std::optional<QString>& toTitle,
               const std::optional<QString>& suffix, const std::optional<QString>& sectionTitle,
               const std::optional<QString>& description);
    void setPlaceholders(const QString& from, const QString& to);

    void fromContentViewPressed();
    void toContentViewPressed();
    void textDidChanged();
    void textFieldDidBeginEditing(QLineEdit* textField);
    void textFieldDidEndEditing(QLineEdit* textField);

    void prepareForReuse() override;

protected:
    // Names each value row and its field for assistive technologies: section, title and unit.
    void nameFields();
    void resizeEvent(QResizeEvent* event) override;

private:
    QString withSuffix(const QString& text) const;
    void layoutContent();
};

} // namespace fleet
