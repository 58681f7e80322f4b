#pragma once
// Told when the main window finished flushing on its way to the background.
// Platforms that grant background time to finish writes hook in here; on this
// one it only marks the moment.
#include <QCoro/QCoroTask>
#include <QtCore/QObject>

class BackgroundFlushBridge : public QObject {
    Q_OBJECT

public:
    static BackgroundFlushBridge& instance();

    // Completes at once.
    QCoro::Task<void> notifyFlushComplete();
    int notifications() const { return notifications_; }

Q_SIGNALS:
    void flushCompleted();

private:
    int notifications_ = 0;
};
