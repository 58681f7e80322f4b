#pragma once
// SIGTERM and SIGINT (a session or system shutting the application down)
// reach the event loop as a Qt signal, so the data is written before the
// process ends instead of being cut off.
#include <QtCore/QObject>

class QSocketNotifier;

class TerminationSignals : public QObject {
    Q_OBJECT

public:
    // Installs the handlers once; later calls return the same watcher.
    static TerminationSignals* install();

Q_SIGNALS:
    void terminationRequested(int signal);

private:
    explicit TerminationSignals(QObject* parent);
    void readSignal();
    QSocketNotifier* notifier_ = nullptr;
};
