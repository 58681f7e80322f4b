#pragma once
// The logic of the panel in a whiteboard's bottom-right corner that edits
// the one selected edge: whether it shows, which width, arrow and line style
// are current, and the board operation each control runs. It keeps no
// whiteboard state of its own.
#include "widgets/canvas/infinite_canvas_widget.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

class CanvasEdgePanelController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(InfiniteCanvasWidget* canvas READ canvas WRITE setCanvas NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(double width READ width NOTIFY changed)
    Q_PROPERTY(QString arrowMode READ arrowMode NOTIFY changed)
    Q_PROPERTY(QString lineStyle READ lineStyle NOTIFY changed)
    Q_PROPERTY(bool dashed READ dashed NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(QVariantList widths READ widths CONSTANT)
    Q_PROPERTY(QVariantList arrows READ arrows CONSTANT)
    Q_PROPERTY(QVariantList styles READ styles CONSTANT)

public:
    explicit CanvasEdgePanelController(QObject* parent = nullptr);

    InfiniteCanvasWidget* canvas() const { return canvas_; }
    void setCanvas(InfiniteCanvasWidget* canvas);

    bool shown() const;
    // 1.5 when unset; "forward" when unset; the edge's style, else the
    // board's default, else "bezier".
    double width() const;
    QString arrowMode() const;
    QString lineStyle() const;
    bool dashed() const;
    QVariantMap texts() const;
    // Segments as {value, label or tip, icon}.
    QVariantList widths() const;
    QVariantList arrows() const;
    QVariantList styles() const;
    Q_INVOKABLE QVariantList colorEntries() const;

    Q_INVOKABLE void chooseWidth(double value);
    Q_INVOKABLE void chooseArrow(const QString& value);
    Q_INVOKABLE void chooseStyle(const QString& value);
    Q_INVOKABLE void toggleDashed();
    Q_INVOKABLE void chooseColor(const QString& value);
    Q_INVOKABLE void reverse();
    Q_INVOKABLE void menuOpened();
    Q_INVOKABLE void menuClosed();

signals:
    void changed();

private:
    InfiniteCanvasWidgetState* state() const { return canvas_ ? canvas_->state() : nullptr; }
    const CanvasEdge* edge() const;

    QPointer<InfiniteCanvasWidget> canvas_;
    QMetaObject::Connection revision_;
};
