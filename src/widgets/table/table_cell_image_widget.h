#pragma once
// One cell image: loads the stored bytes through the table's edit host and
// shows a small spinner while loading, the image scaled to fit, or a grey
// broken-image mark when there are no readable bytes.
#include <QtGui/QImage>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickPaintedItem>

namespace table {
class QVTableEditHost;
}

class TableCellImageWidget : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString resourceId READ resourceId WRITE setResourceId NOTIFY resourceIdChanged)
    Q_PROPERTY(int loadState READ loadState NOTIFY loadStateChanged)
public:
    enum LoadState { Idle, Loading, Loaded, Broken };
    Q_ENUM(LoadState)

    explicit TableCellImageWidget(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    QString resourceId() const { return resourceId_; }
    // A different id loads again; the same id keeps what is loaded.
    void setResourceId(const QString& id);
    // A new host alone does not reload.
    void setHost(table::QVTableEditHost* host);
    int loadState() const { return state_; }
    const QImage& image() const { return image_; }

Q_SIGNALS:
    void resourceIdChanged();
    void loadStateChanged();

private:
    void fetchImage();
    void setLoadState(LoadState s);

    QString resourceId_;
    table::QVTableEditHost* host_ = nullptr;
    LoadState state_ = Idle;
    QImage image_;
    quint64 generation_ = 0;
};
