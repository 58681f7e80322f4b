#include "widgets/blocks/qvnote_text_layers.h"

#include "core/blocks/block_kinds.h"
#include "core/doc_editor/editor.h"
#include "widgets/math/formula_painter.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

namespace blocks {

namespace detail_qvnote_text_layers {

constexpr qreal kSidePad = 2;

qreal sizeOf(const QTextCharFormat& f) {
    const QFont font = f.font();
    if (font.pixelSize() > 0) return font.pixelSize();
    return font.pointSizeF() > 0 ? font.pointSizeF() * 4.0 / 3.0 : 14;
}

QColor colorOf(const QTextCharFormat& f) {
    return f.foreground().style() != Qt::NoBrush ? f.foreground().color() : QColor(0, 0, 0, 222);
}

QFont fallbackFont(const QTextCharFormat& f) {
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(std::max(1, int(std::lround(sizeOf(f) * 0.9))));
    return mono;
}

QString fallbackText(const docedit::InlineMathPlaceholder& m) { return u'$' + m.latex + u'$'; }

}  // namespace detail_qvnote_text_layers

docedit::PlaceholderPainter buildInlineMathWidgetBuilder(QPointer<FormulaPainter> painter) {
    using namespace detail_qvnote_text_layers;
    docedit::PlaceholderPainter p;
    p.size = [painter](const docedit::InlinePlaceholder& ph, const QTextCharFormat& f) -> QSizeF {
        auto math = dynamic_cast<const docedit::InlineMathPlaceholder*>(&ph);
        if (!math) return QSizeF(0, 0);
        const QString tex = inlineMathSource(math->latex);
        if (tex.isEmpty()) return QSizeF(0, 0);
        if (painter) {
            const FormulaPainter::Box box = painter->box(tex, MathMode::Inline, sizeOf(f));
            if (!box.failed) return QSizeF(box.size.width() + 2 * kSidePad, box.size.height());
        }
        const QFontMetricsF fm(fallbackFont(f));
        return QSizeF(fm.horizontalAdvance(fallbackText(*math)), fm.height());
    };
    p.paint = [painter](QPainter* qp, const QRectF& r, const docedit::InlinePlaceholder& ph, const QTextCharFormat& f) {
        auto math = dynamic_cast<const docedit::InlineMathPlaceholder*>(&ph);
        if (!math) return;
        const QString tex = inlineMathSource(math->latex);
        if (tex.isEmpty()) return;
        const QColor color = colorOf(f);
        if (painter) {
            const FormulaPainter::Box box = painter->box(tex, MathMode::Inline, sizeOf(f));
            if (!box.failed) {
                painter->paint(qp, QPointF(r.left() + kSidePad, r.top() + box.ascent), tex, MathMode::Inline, sizeOf(f),
                               color);
                return;
            }
        }
        qp->save();
        qp->setFont(fallbackFont(f));
        QColor muted = color;
        muted.setAlphaF(0.6);
        qp->setPen(muted);
        qp->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, fallbackText(*math));
        qp->restore();
    };
    return p;
}

QList<SuperSubSpanLayout> superSubLayout(docedit::DocumentEditorItem& view, const QRectF& visible) {
    using namespace detail_qvnote_text_layers;
    QList<SuperSubSpanLayout> out;
    docedit::Editor* editor = view.editor();
    if (!editor) return out;
    const docedit::Document& doc = editor->document();
    const docedit::Stylesheet& sheet = view.stylesheet();
    // Only the nodes in view: from the one at the top until one starts below.
    int first = 0;
    if (const auto top = view.positionAt(QPointF(0, std::max<qreal>(0, visible.top())))) first = doc.indexOf(top->nodeId);
    for (int index = std::max(0, first); index < doc.nodeCount(); ++index) {
        const docedit::NodePtr node = doc.nodeAt(index);
        const auto where = view.componentRect(node->id());
        if (!where || where->top() > visible.bottom()) break;
        const auto* text = docedit::asText(node);
        if (!text || text->text().isEmpty()) continue;
        QList<std::pair<docedit::AttributionSpan, bool>> runs;
        for (const bool sup : {true, false}) {
            const QString id = sup ? docedit::attr::kSuperscript : docedit::attr::kSubscript;
            for (const auto& span : text->text().spans()) {
                if (span.attribution && span.attribution->id() == id) runs.append({span, sup});
            }
        }
        if (runs.isEmpty()) continue;
        const auto box = where;
        if (!box->intersects(visible)) continue;
        docedit::Component* component = view.componentForNode(node->id());
        if (!component) continue;
        QTextCharFormat base;
        base.setFont(sheet.styleFor(doc, index).font);
        const QString& s = text->text().text();
        for (const auto& [span, sup] : runs) {
            const int start = std::max(0, span.start);
            const int end = std::min(span.end, int(s.size()) - 1);
            if (end < start) continue;
            // The run's own size: what it would have without being raised or lowered.
            docedit::AttributionList attrs = text->text().attributionsAt(start);
            attrs.removeIf([](const docedit::AttributionPtr& a) {
                return a->id() == docedit::attr::kSuperscript || a->id() == docedit::attr::kSubscript;
            });
            const qreal own = sheet.inlineStyler ? sizeOf(sheet.inlineStyler(attrs, base)) : sizeOf(base);
            // One box per line the run covers.
            int first = start;
            while (first <= end) {
                const QRectF a = component->rectForPosition(docedit::NodePosition::text(first));
                int last = first;
                while (last + 1 <= end &&
                       qFuzzyCompare(component->rectForPosition(docedit::NodePosition::text(last + 1)).top() + 1,
                                     a.top() + 1)) {
                    ++last;
                }
                const QRectF b = component->rectForPosition(
                    docedit::NodePosition::text(last + 1, docedit::TextAffinity::Upstream));
                QRectF r(a.left(), a.top(), b.left() - a.left(), a.height());
                if (r.width() > 0 && r.height() > 0) {
                    out.append({s.mid(first, last - first + 1), r.translated(box->topLeft()), sup, 0.65 * own,
                                sup ? -0.35 * own : 0.15 * own});
                }
                first = last + 1;
            }
        }
    }
    return out;
}

docedit::DocumentEditorItem::OverlayPainter superscriptSubscriptOverlay(QPointer<docedit::DocumentEditorItem> view,
                                                                        QString fontColorHex) {
    return [view, fontColorHex](QPainter* painter, const QRectF& visible) {
        if (!view) return;
        const QList<SuperSubSpanLayout> runs = superSubLayout(*view, visible);
        if (runs.isEmpty()) return;
        QColor color(0, 0, 0, 222);
        QString hex = fontColorHex.trimmed();
        hex.remove(u'#');
        bool ok = false;
        const quint32 v = hex.size() == 6 ? hex.toUInt(&ok, 16) : 0;
        if (ok) color = QColor::fromRgb(v);
        painter->save();
        painter->setPen(color);
        for (const auto& run : runs) {
            QFont font = view->stylesheet().styleFor(view->editor()->document(), 0).font;
            font.setPixelSize(std::max(1, int(std::lround(run.fontSize))));
            painter->setFont(font);
            const QFontMetricsF fm(font);
            // Centred on the kept room, then raised or lowered; never clipped.
            const qreal baseline = run.rect.center().y() + (fm.ascent() - fm.descent()) / 2 + run.shift;
            painter->drawText(QPointF(run.rect.left(), baseline), run.text);
        }
        painter->restore();
    };
}

}  // namespace blocks
