#pragma once
// The input time of the last press on an item (a MouseArea, say), for the
// handler of its click: a double tap is judged by when the presses were made,
// not by when a busy view got to them. It only watches; the item still takes
// the press as before.
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

class PressTime : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* target READ target WRITE setTarget NOTIFY targetChanged)
    // Milliseconds of the input system's clock; 0 before a press, or for one
    // made up without a time.
    Q_PROPERTY(double at READ at NOTIFY atChanged)

public:
    using QObject::QObject;
    ~PressTime() override;

    QQuickItem* target() const;
    void setTarget(QQuickItem* target);
    double at() const { return double(at_); }

Q_SIGNALS:
    void targetChanged();
    void atChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QQuickItem> target_;
    qint64 at_ = 0;
};
