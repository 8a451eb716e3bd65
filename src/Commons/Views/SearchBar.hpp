#pragma once

#include "View.hpp"

#include <QLineEdit>
#include <QPointer>

#include <memory>

class QAction;

namespace fleet {

class Localization;

class SearchBar;

class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;
    virtual void searchBarTextDidChange(SearchBar&, const QString&) {}
    virtual void searchBarSearchButtonClicked(SearchBar&) {}
    virtual void searchBarTextDidBeginEditing(SearchBar&) {}
    virtual void searchBarTextDidEndEditing(SearchBar&) {}
};

// The text field of a search bar: a line edit that draws its own layer (background, rounded
// corners) behind the text.
class SearchTextField final : public QLineEdit {
    Q_OBJECT
public:
    explicit SearchTextField(const Localization& texts, QWidget* parent = nullptr);
    LayerStyle& layer() { return layer_; }
    void setPlaceholderColor(const QColor& color);
    void setTextColor(const QColor& color);
    // The line edit's own clear button ("x" while there is text), when it has one.
    QAction* clearButton() const;
    void setClearButtonColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LayerStyle layer_;
};

// A search field with a magnifier at its leading edge and a clear button. Return is the
// search button. Escape clears a field that holds text; in an empty one it leaves the field
// (to the results when the screen named them, else to the next control), and only the next
// Escape reaches the screen. Down goes to the results: the screen that shows them under the
// field names them in `results` (a TableView gets its first row as the current one).
class SearchBar : public View {
    Q_OBJECT
public:
    enum class Style {
        standard,
        prominent,
        minimal
    };

    explicit SearchBar(const Localization& texts, QWidget* parent = nullptr);

    std::weak_ptr<SearchBarDelegate> delegate;
    // The list the search fills, which Down and the leaving Escape go to while it shows.
    QPointer<QWidget> results;

    SearchTextField* textField() const { return textField_; }
    QString text() const { return textField_->text(); }
    void setText(const QString& text) { textField_->setText(text); }
    QString placeholder() const { return textField_->placeholderText(); }
    void setPlaceholder(const QString& text) { textField_->setPlaceholderText(text); }
    Style searchBarStyle() const { return style_; }

    // The one look of the app's search bars: minimal, white tints, a translucent white field
    // with its text, placeholder, magnifier and clear button in the active colour, which
    // follows the theme of the window the bar is in.
    void applyDefaultStyle();
    void setPlaceholderColor(const QColor& color) { textField_->setPlaceholderColor(color); }
    void setTextColor(const QColor& color) { textField_->setTextColor(color); }
    void setSearchIconColor(const QColor& color);
    QColor searchIconColor() const { return searchIconColor_; }
    void setClearButtonColor(const QColor& color) { textField_->setClearButtonColor(color); }
    void setTextFieldColor(const QColor& color);
    void setSearchTextPositionAdjustment(int horizontal);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    template <class F>
    void tell(F&& call);
    void applyAccent();
    // Escape and Down in the field; true when the bar took the key.
    bool handleKey(QKeyEvent& key);
    void goToResults();

    SearchTextField* textField_;
    QAction* searchIcon_;
    QColor searchIconColor_ = Qt::gray;
    Style style_ = Style::standard;
    bool accentFollowsTheme_ = false;
    const Localization& texts_;
};

} // namespace fleet
