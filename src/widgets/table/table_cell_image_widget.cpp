#include "widgets/table/table_cell_image_widget.h"

#include "core/table/table_edit_host.h"

#include <QtCore/QPointer>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

TableCellImageWidget::TableCellImageWidget(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void TableCellImageWidget::setResourceId(const QString& id) {
    if (id == resourceId_) return;
    resourceId_ = id;
    Q_EMIT resourceIdChanged();
    fetchImage();
}

void TableCellImageWidget::setHost(table::QVTableEditHost* host) {
    const bool first = !host_ && host;
    host_ = host;
    if (first && state_ == Idle && !resourceId_.isEmpty()) fetchImage();
}

void TableCellImageWidget::setLoadState(LoadState s) {
    if (s == state_) return;
    state_ = s;
    update();
    Q_EMIT loadStateChanged();
}

void TableCellImageWidget::fetchImage() {
    image_ = QImage();
    if (!host_ || resourceId_.isEmpty()) {
        setLoadState(resourceId_.isEmpty() ? Idle : Loading);
        return;
    }
    const quint64 generation = ++generation_;
    setLoadState(Loading);
    QPointer<TableCellImageWidget> self(this);
    auto load = [](QPointer<TableCellImageWidget> self, table::QVTableEditHost* host, QString id,
                   quint64 generation) -> QCoro::Task<> {
        std::optional<QByteArray> bytes;
        try {
            bytes = co_await host->resolveResourceBytes(id);
        } catch (...) {
            bytes.reset();
        }
        // Gone, or given another id while loading: this result is stale.
        if (!self || self->generation_ != generation) co_return;
        QImage decoded;
        if (bytes && !bytes->isEmpty()) decoded.loadFromData(*bytes);
        self->image_ = decoded;
        self->setLoadState(decoded.isNull() ? Broken : Loaded);
        self->update();
    };
    load(self, host_, resourceId_, generation);
}

void TableCellImageWidget::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre(width() / 2, height() / 2);
    if (state_ == Loaded && !image_.isNull()) {
        QSizeF size = image_.size();
        size.scale(width(), height(), Qt::KeepAspectRatio);
        painter->drawImage(QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(),
                                  size.height()),
                           image_);
        return;
    }
    if (state_ == Loading) {
        painter->setPen(QPen(QColor(0x90, 0x90, 0x90), 1.5, Qt::SolidLine, Qt::RoundCap));
        painter->drawArc(QRectF(centre.x() - 8, centre.y() - 8, 16, 16), 90 * 16, -270 * 16);
        return;
    }
    if (state_ == Broken) {
        // A picture frame with a crack: 20 logical pixels, grey.
        const QRectF frame(centre.x() - 10, centre.y() - 10, 20, 20);
        painter->setPen(QPen(QColor(0x9e, 0x9e, 0x9e), 1.6));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(frame.adjusted(2, 3, -2, -3), 1.5, 1.5);
        QPainterPath crack;
        crack.moveTo(frame.left() + 4, frame.bottom() - 5);
        crack.lineTo(frame.left() + 9, frame.top() + 9);
        crack.lineTo(frame.left() + 12, frame.top() + 12);
        crack.lineTo(frame.right() - 4, frame.top() + 5);
        painter->drawPath(crack);
    }
}
