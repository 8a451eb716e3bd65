#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

namespace fleet {

class UserDefaults;

// The width of a side panel asked for as `wanted` in a host `hostWidth` wide: at least
// `minimum`, and no wider than leaves `restMinimum` of the host beside it (the map), unless
// the host is too narrow for both, when the panel keeps its minimum.
int sidePanelWidth(int wanted, int hostWidth, int minimum, int restMinimum);

// A side panel's width as the user left it, kept in the defaults under a key of the panel's
// own; none before the user has set one (or without defaults).
std::optional<int> rememberedSidePanelWidth(const UserDefaults* defaults, const std::string& key);
void rememberSidePanelWidth(UserDefaults* defaults, const std::string& key, int width);

// The grip on a side panel's leading edge that sets the panel's width: a drag moves the edge
// with the pointer, and Left / Right (when it has the focus, by Tab or a click) move it by
// keyStep. It asks its owner for the width it starts from and tells it every width it wants,
// `done` once the drag or the key press is over (the owner keeps that one). It is a hairline
// with a grip in the kit's colours, its focus in the theme colour.
class SidePanelSplitter final : public QWidget {
    Q_OBJECT
public:
    static constexpr int thickness = 8;
    static constexpr int keyStep = 24;

    SidePanelSplitter(QWidget* parent, std::function<int()> panelWidth,
                      std::function<void(int width, bool done)> resize);

    QSize sizeHint() const override { return {thickness, 64}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<int()> panelWidth_;
    std::function<void(int, bool)> resize_;
    std::optional<double> dragStartX_;
    int dragStartWidth_ = 0;
};

} // namespace fleet
