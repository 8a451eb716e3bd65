#pragma once

#include <QMainWindow>
#include <QPoint>
#include <QPointer>

#include <memory>

namespace fleet {

class ViewController;
struct Theme;

// The app's one window, sized like a phone by default and freely resizable. It holds the
// root screen (the app's navigation controller), whose view fills it; modal screens are
// laid over the whole window. Its palette carries the theme every screen in it draws with.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int defaultWidth = 390;
    static constexpr int defaultHeight = 844;

    explicit MainWindow(const Theme& theme, QWidget* parent = nullptr);

    // Where OpenGL is only the software renderer (no GPU: a virtual machine, a remote or
    // virtual display), has Qt Quick draw the web pages in software: they are then plain
    // children, and the window never composes through OpenGL, which on that renderer is a
    // pass over the whole window on the main thread at every repaint. Called on the main
    // thread once the application is made, before the first window; a Qt Quick renderer the
    // user chose (QT_QUICK_BACKEND) is kept.
    static void chooseWebPageRenderer();
    // Whether the web pages draw in software (chosen above, or by the user).
    static bool webPagesDrawInSoftware();
    // Puts the web pages (the server's sign-in form) on the accessibility bus, which the web
    // engine leaves them off on Linux unless asked. Called before the application is made, as
    // the engine reads it once at its start; a value the user set is kept.
    static void letScreenReadersReadWebPages();
    ~MainWindow() override;

    void setRootViewController(std::shared_ptr<ViewController> controller);
    const std::shared_ptr<ViewController>& rootViewController() const { return root_; }

    // How the user acted last in this window: a press of a mouse button (where, on the
    // screen, and on which widget) or a key. A choice that comes back from a presenter opens
    // where that was.
    struct LastInput {
        bool isPointer = false;
        QPoint globalPosition;
        QPointer<QWidget> pressed;
    };
    const LastInput& lastInput() const { return lastInput_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LastInput lastInput_;
    std::shared_ptr<ViewController> root_;
};

} // namespace fleet
