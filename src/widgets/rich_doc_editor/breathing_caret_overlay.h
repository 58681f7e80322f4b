#pragma once
// The editor's caret, drawn as an overlay whose opacity breathes (ease in and
// out, 900 ms each way) while there is a selection; hidden without one. The
// surface's own caret is switched off while this one draws.
#include "widgets/rich_doc_editor/framework/document_editor_item.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

class BreathingCaretOverlay : public QObject {
    Q_OBJECT
public:
    explicit BreathingCaretOverlay(docedit::DocumentEditorItem* surface);
    // A colour with alpha 0 keeps the caret in place but invisible.
    void setColor(const QColor& color);
    // Opacity at a time into the cycle: 1 at 0 ms, lowest at 900, 1 at 1,800.
    static double opacityAt(qint64 elapsedMs);
    docedit::DocumentEditorItem::OverlayPainter painter();

private:
    QPointer<docedit::DocumentEditorItem> surface_;
    QColor color_ = Qt::black;
    QElapsedTimer clock_;
    QTimer tick_;
};
