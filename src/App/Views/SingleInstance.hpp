#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QLocalServer;

namespace fleet {

// One running app per user: a second start hands its links to the running one and ends. The
// rendezvous is a local socket in the user's runtime folder, which only the user can reach.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    // `name` tells apart the app and its demo.
    explicit SingleInstance(const QString& name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket's path: in $XDG_RUNTIME_DIR, else in the temporary folder.
    static QString socketPath(const QString& name);

    // Sends the links to a running instance; true when one took them (an empty list just asks
    // it to come to the front).
    bool forwardToRunning(const QStringList& links, int timeoutMs = 2000);
    // Listens for later starts; false when the socket cannot be made (the app then runs alone).
    bool listen();

    // A later start's links, each on the main thread; an empty one asks for the window.
    std::function<void(const QString& link)> onLink;

private:
    void readConnection();

    QString path_;
    QLocalServer* server_ = nullptr;
};

} // namespace fleet
