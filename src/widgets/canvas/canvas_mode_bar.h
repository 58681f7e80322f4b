#pragma once
// The bar of canvas mode along the bottom of the narrow layout while a
// whiteboard is edited: selection, clipboard, history and view commands and
// Done. The buttons follow from the board's counts and the commands the
// host gives; the controller reads them from the board at every change and
// runs the board's own operations, handing undo, redo, More and Done back.
#include "widgets/canvas/infinite_canvas_widget.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

enum class CanvasBarDensity { compact, full };
// "CanvasBarDensity.compact", "CanvasBarDensity.full".
QString canvasBarDensityName(CanvasBarDensity density);

struct CanvasModeBarInputs {
    CanvasBarDensity density = CanvasBarDensity::compact;
    int selectedCount = 0;
    int nodeCount = 0;
    bool canUndo = true;
    bool canRedo = true;
    bool pinned = false;
    // The optional commands the host gives; only the full bar shows them.
    bool addNode = false;
    bool autoLayout = false;
    bool align = false;
    bool togglePin = false;
    bool tidy = false;
};

struct CanvasModeBarButton {
    QString id;  // "" for a divider
    QString icon;
    QString label;
    bool enabled = true;
};

// The scrolling row, left to right; Done stands apart at its end.
QList<CanvasModeBarButton> canvasModeBarButtons(const CanvasModeBarInputs& in);

class CanvasModeBarController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(InfiniteCanvasWidget* canvas READ canvas WRITE setCanvas NOTIFY changed)
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY changed)
    Q_PROPERTY(bool canUndo MEMBER canUndo_ NOTIFY changed)
    Q_PROPERTY(bool canRedo MEMBER canRedo_ NOTIFY changed)
    Q_PROPERTY(QVariantList buttons READ buttons NOTIFY changed)
    Q_PROPERTY(QString doneLabel READ doneLabel CONSTANT)

public:
    explicit CanvasModeBarController(QObject* parent = nullptr);

    InfiniteCanvasWidget* canvas() const { return canvas_; }
    void setCanvas(InfiniteCanvasWidget* canvas);
    bool compact() const { return density_ == CanvasBarDensity::compact; }
    void setCompact(bool compact);
    CanvasModeBarInputs inputs() const;
    // {id, icon, label, enabled}, a divider with an empty id.
    QVariantList buttons() const;
    QString doneLabel() const;

    // A tap on a button by its id; a disabled or unknown one does nothing.
    Q_INVOKABLE void tap(const QString& id);

Q_SIGNALS:
    void changed();
    void undoRequested();
    void redoRequested();
    void moreRequested();
    void doneRequested();

private:
    InfiniteCanvasWidgetState* state() const { return canvas_ ? canvas_->state() : nullptr; }

    QPointer<InfiniteCanvasWidget> canvas_;
    QMetaObject::Connection revision_;
    CanvasBarDensity density_ = CanvasBarDensity::compact;
    bool canUndo_ = true;
    bool canRedo_ = true;
};
