#include "app/termination_signals.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace tessik::detail_termination_signals {

int g_fds[2] = {-1, -1};

void onSignal(int sig) {
    const unsigned char byte = static_cast<unsigned char>(sig);
    // Only async-signal-safe work here: the event loop does the rest.
    [[maybe_unused]] const ssize_t n = ::write(g_fds[0], &byte, 1);
}

}  // namespace tessik::detail_termination_signals

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {}

TerminationSignals* TerminationSignals::install() {
    namespace d = tessik::detail_termination_signals;
    static TerminationSignals* installed = nullptr;
    if (installed || !QCoreApplication::instance()) return installed;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, d::g_fds) != 0) return nullptr;
    installed = new TerminationSignals(QCoreApplication::instance());
    installed->notifier_ = new QSocketNotifier(d::g_fds[1], QSocketNotifier::Read, installed);
    connect(installed->notifier_, &QSocketNotifier::activated, installed, &TerminationSignals::readSignal);
    struct sigaction action {};
    action.sa_handler = d::onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    return installed;
}

void TerminationSignals::readSignal() {
    unsigned char byte = 0;
    if (::read(tessik::detail_termination_signals::g_fds[1], &byte, 1) == 1) Q_EMIT terminationRequested(int(byte));
}
