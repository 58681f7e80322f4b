#pragma once
// One catalogue entry drawn as the note would show it, for the picker.
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

class DecorationPreviewItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString resourceId READ resourceId WRITE setResourceId NOTIFY resourceIdChanged)
    Q_PROPERTY(QString paperColorHex READ paperColorHex WRITE setPaperColorHex NOTIFY resourceIdChanged)

public:
    explicit DecorationPreviewItem(QQuickItem* parent = nullptr);
    QString resourceId() const { return resourceId_; }
    void setResourceId(const QString& id);
    QString paperColorHex() const { return paper_; }
    void setPaperColorHex(const QString& hex);
    void paint(QPainter* painter) override;

signals:
    void resourceIdChanged();

private:
    QString resourceId_;
    QString paper_;
};
