#pragma once
// Whether a tag is being dragged anywhere in the window's views. Rows make
// their drop targets only while one is: a view of many rows pays for no drop
// area, highlight or animation until a tag is lifted.
#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

class TagDragSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
public:
    using QObject::QObject;
    bool active() const { return lifted_ > 0; }
    Q_INVOKABLE void begin() {
        if (++lifted_ == 1) Q_EMIT activeChanged();
    }
    Q_INVOKABLE void end() {
        if (lifted_ == 0) return;
        if (--lifted_ == 0) Q_EMIT activeChanged();
    }
Q_SIGNALS:
    void activeChanged();

private:
    int lifted_ = 0;
};
