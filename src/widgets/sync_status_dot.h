#pragma once
// State of the cloud status dot: colour, tooltip, pulse and which action a
// tap runs, from the application's sync status.
#include "core/sync/sync_status_service.h"

#include <QtCore/QObject>
#include <QtGui/QColor>
#include <QtQml/qqml.h>

struct SyncDotLook {
    QColor color;  // with its opacity applied
    QString tooltip;
    bool pulsing = false;
    enum Action { tap, conflictTap, errorTap, setupTap } action = tap;
};
SyncDotLook syncDotLook(const SyncStatusState& state);

class SyncStatusDotModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color NOTIFY changed)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed)
    Q_PROPERTY(bool pulsing READ pulsing NOTIFY changed)
    Q_PROPERTY(int action READ action NOTIFY changed)
    Q_PROPERTY(int status READ status NOTIFY changed)
public:
    enum Action { Tap, ConflictTap, ErrorTap, SetupTap };
    Q_ENUM(Action)

    explicit SyncStatusDotModel(QObject* parent = nullptr);
    QColor color() const { return look_.color; }
    QString tooltip() const { return look_.tooltip; }
    bool pulsing() const { return look_.pulsing; }
    int action() const { return look_.action; }
    int status() const { return static_cast<int>(state_.status); }

Q_SIGNALS:
    void changed();

private:
    void show(const SyncStatusState& state);
    SyncStatusState state_;
    SyncDotLook look_;
};
