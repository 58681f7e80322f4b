#pragma once
// The round button in the corner of a block that opens full screen, and of
// the full-screen view it opens. The host decides what a press does.
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

class FullscreenToggleModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // True in the inline block (enters full screen), false in the full-screen view.
    Q_PROPERTY(bool enter READ enter WRITE setEnter NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed)

public:
    using QObject::QObject;

    static QString iconFor(bool enter);
    static QString tooltipFor(bool enter);

    bool enter() const { return enter_; }
    void setEnter(bool enter);
    QString icon() const { return iconFor(enter_); }
    QString tooltip() const { return tooltipFor(enter_); }

Q_SIGNALS:
    void changed();

private:
    bool enter_ = true;
};
