#pragma once

#include "Notifications/NotificationsModule.hpp"

#include <QImage>
#include <QListView>
#include <QTimer>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class Localization;
class NotificationsListModel;

// The table of received messages: one painted row of 98 points per message (no widget per
// row), each formatting its time only when it is drawn. Changes arrive as row removals and
// insertions; one with neither reloads the whole table. Each change is reported finished on a
// later turn of the main queue, so that the presenter keeps one change in flight.
//
// Outside edit mode a click or Return opens the current row, Delete deletes it at once, Ctrl+C
// copies its text, and a right click, the context-menu key or a press held for 0.5 s asks for
// its menu. In edit mode the rows carry check boxes: a click or Space ticks one, Ctrl and
// Shift extend the selection as usual, Ctrl+A selects all, and Delete deletes the selection.
// Main queue only.
class NotificationsListView final : public QListView {
    Q_OBJECT
public:
    static constexpr int rowHeight = 98;
    static constexpr int longPressMs = 500;

    enum class EditState {
        common,
        edit,
        editSelected
    };
    // Where a row puts its texts.
    struct RowLayout {
        bool showsBadge = false;
        int messageTop = 38;
        int messageLines = 3;
        int timeTrailing = 16;
        EditState editState = EditState::common;
    };

    explicit NotificationsListView(const Localization& texts, QWidget* parent = nullptr);
    ~NotificationsListView() override;

    // What the rows need: the time text of a message, the address of a unit's icon (it carries
    // the session id, so it is used only to load the image, never kept or written anywhere)
    // and the loader of the image.
    std::function<std::string(const XJNotification&)> formattedTime;
    std::function<std::optional<std::string>(const ItemImage&)> iconUrl;
    std::function<void(const std::string& url, std::function<void(QImage)> done)> iconLoader;

    // What the user asks for.
    std::function<void(const NotificationInfo&)> rowChosen;
    std::function<void(const NotificationInfo&)> rowDeleted;
    std::function<void(const NotificationInfo&)> rowCopied;
    // The row's menu, at the row or where the pointer is.
    std::function<void(const NotificationInfo&)> menuRequested;
    // Delete in edit mode.
    std::function<void()> deleteSelectedRequested;
    // After each change of the edit selection: whether every row is selected.
    std::function<void(bool allSelected)> allSelectedChanged;
    // A change of the rows is done.
    std::function<void()> updateDidFinish;

    const NotificationRows& list() const { return list_; }
    // The new rows, the old rows' positions to remove and the new rows' positions to insert.
    void updateRows(NotificationRows list, const std::vector<int>& deletions, const std::vector<int>& insertions);
    void setShouldDisplayNotificationName(bool shows);
    bool shouldDisplayNotificationName() const { return showsName_; }

    void setEditState(bool editing);
    bool isEditState() const { return editing_; }
    // The selected rows in edit mode, top to bottom.
    std::vector<int> selectedRows() const;
    std::vector<NotificationInfo> selectedItems() const;
    void setAllSelected(bool select);
    bool isAllSelected() const { return allSelected_; }

    RowLayout rowLayout(int row) const;
    // The row's text as assistive technology reads it.
    QString accessibleText(int row) const;
    // Draws the shown rows again (their time texts as they read now).
    void refreshTexts();
    // The unit icon of a row, once loaded.
    QImage icon(const NotificationInfo& row) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;

private:
    void selectionDidChange();
    const NotificationInfo* rowAt(int row) const;
    void askForMenu(int row);
    void finishSoon();

    const Localization& texts_;
    NotificationsListModel* model_;
    NotificationRows list_;
    bool showsName_ = false;
    bool editing_ = false;
    bool allSelected_ = false;
    bool finishPosted_ = false;
    // A held press: its row, and whether it has already asked for the menu.
    QTimer hold_;
    int heldRow_ = -1;
    QPoint pressedAt_;
    bool heldMenuShown_ = false;
    // Loaded icons by the image's path on the server (never by its address).
    mutable std::map<std::string, QImage> icons_;
    mutable std::map<std::string, bool> loading_;

    friend class NotificationsListModel;
    friend class NotificationRowDelegate;
};

} // namespace fleet
