#pragma once
// What the status hub's dot shows of the application's status signal as
// last delivered: its colour, its tooltip (the state's message where the
// state's kind shows one) and whether it pulses; a press runs the state's
// action when it has one. Idle is a faint grey "System Ready".
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include "services/signal_service/signal_service.h"

struct SignalLook {
    QColor color;
    QString label;
    bool pulsing = false;
};
// The look of a state: its kind's colour and label, the message for the kinds that show one.
SignalLook signalLookOf(SignalType type, const QString& message);

class SmartSignalHubModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString type READ type NOTIFY changed)
    Q_PROPERTY(QColor color READ color NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(bool pulsing READ pulsing NOTIFY changed)
    Q_PROPERTY(bool hasAction READ hasAction NOTIFY changed)

public:
    explicit SmartSignalHubModel(QObject* parent = nullptr);

    QString type() const;
    QColor color() const { return look().color; }
    QString label() const { return look().label; }
    bool pulsing() const { return look().pulsing; }
    bool hasAction() const;
    Q_INVOKABLE void press() const;

Q_SIGNALS:
    void changed();

private:
    SignalLook look() const;
};
