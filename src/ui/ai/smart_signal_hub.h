#pragma once
// What the status capsule shows: the application's status signal as last
// delivered (saving, saved, an error, ...); idle shows nothing.
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

class SmartSignalHubModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString type READ type NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool active READ active NOTIFY changed)

public:
    explicit SmartSignalHubModel(QObject* parent = nullptr);

    QString type() const;
    QString message() const;
    bool active() const { return type() != QLatin1String("idle"); }

Q_SIGNALS:
    void changed();
};
