#include "TerminationSignals.hpp"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <spdlog/spdlog.h>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace fleet {

namespace {

// The write end of the pair: a signal handler may only write to it.
int signalWriter = -1;

void onSignal(int number)
{
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const auto written = ::write(signalWriter, &byte, 1);
}

} // namespace

void quitOnTerminationSignals()
{
    int pair[2];
    if (signalWriter >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return;
    signalWriter = pair[0];
    auto* notifier = new QSocketNotifier(pair[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [reader = pair[1]] {
        char byte = 0;
        if (::read(reader, &byte, 1) == 1)
            spdlog::info("signal {}: quitting", static_cast<int>(byte));
        // Not quit(): that first asks every window to close, and a dialog that cannot be
        // cancelled (an alert with one button) refuses, which would leave the app running.
        QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(number, &action, nullptr);
}

} // namespace fleet
