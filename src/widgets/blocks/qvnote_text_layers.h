#pragma once
// What the editor draws inside and over lines of text: inline formulas in
// their placeholders, and raised and lowered runs painted over the
// transparent room the styler keeps for them.
#include "widgets/rich_doc_editor/framework/document_editor_item.h"

#include <QtCore/QPointer>

class FormulaPainter;

namespace blocks {

// Lays out and paints `InlineMathPlaceholder`s through the formula painter:
// delimiters dropped, 2 px each side, the run's size and colour; a formula
// that cannot be typeset shows "$source$" in a muted monospace.
docedit::PlaceholderPainter buildInlineMathWidgetBuilder(QPointer<FormulaPainter> painter);

// One raised or lowered run on one line, in document coordinates.
struct SuperSubSpanLayout {
    QString text;
    QRectF rect;       // the room the transparent characters keep
    bool superscript = true;
    qreal fontSize = 0;  // 0.65 × the run's own size
    qreal shift = 0;     // vertical move from the centre: negative is up
    bool operator==(const SuperSubSpanLayout&) const = default;
};

// Every raised and lowered run of the laid-out nodes that meet `visible`,
// split per line, superscripts of a node before its subscripts.
QList<SuperSubSpanLayout> superSubLayout(docedit::DocumentEditorItem& view, const QRectF& visible);

// The overlay that paints them in the font colour (else black at 87 %).
docedit::DocumentEditorItem::OverlayPainter superscriptSubscriptOverlay(QPointer<docedit::DocumentEditorItem> view,
                                                                        QString fontColorHex);

}  // namespace blocks
