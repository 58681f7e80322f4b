#pragma once
// A change signal that carries no value: the viewport moved or the document
// changed.
#include <QtCore/QObject>

class ChangeNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void notify() { Q_EMIT changed(); }
Q_SIGNALS:
    void changed();
};
