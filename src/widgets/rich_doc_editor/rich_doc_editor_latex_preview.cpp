#include "widgets/rich_doc_editor/rich_doc_editor_latex_preview.h"

#include "core/doc_codec/codec_chars.h"
#include "core/doc_editor/editor.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"
#include "widgets/rich_doc_editor/rich_doc_stylesheet.h"

#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>

#include <algorithm>
#include <cmath>

namespace detail_rich_doc_editor_latex_preview {

bool isMathBlock(const docedit::ParagraphNode& p) {
    const QVariant kind = p.metadata().value(QStringLiteral("blockType"));
    if (const auto a = kind.value<docedit::AttributionPtr>(); a && a->id() == QLatin1String("math_block")) return true;
    return p.metadata().value(QStringLiteral("qvBlockType")).toString() == QLatin1String("math_block");
}

bool hasLatexBlock(const docedit::AttributedText& t) {
    for (int i = 0; i < t.length(); ++i) {
        if (t.hasAttributionIdAt(i, QStringLiteral("latex_block"))) return true;
    }
    return false;
}

// std::clamp with lo > hi is undefined: an empty range keeps the low end.
double clampSafe(double v, double lo, double hi) { return hi < lo ? lo : std::clamp(v, lo, hi); }

}  // namespace detail_rich_doc_editor_latex_preview

EditorLatexPreview::EditorLatexPreview(EditorContext& context) : ctx_(context) {}

EditorLatexPreview::~EditorLatexPreview() = default;

std::optional<EditorLatexPreview::LatexSource> EditorLatexPreview::findLatexAtSelection() const {
    using namespace detail_rich_doc_editor_latex_preview;
    const docedit::Document* document = ctx_.document();
    const docedit::DocumentComposer* composer = ctx_.composer();
    const auto sel = composer ? composer->selection() : std::nullopt;
    if (!sel || !document || sel->base.nodeId != sel->extent.nodeId) return std::nullopt;
    if (!sel->base.position.isText() || !sel->extent.position.isText()) return std::nullopt;
    const auto* p = docedit::nodeAs<docedit::ParagraphNode>(document->nodeById(sel->base.nodeId));
    if (!p || isMathBlock(*p)) return std::nullopt;
    const docedit::AttributedText& t = p->text();
    const QString& T = t.text();
    const int n = int(T.size());
    const int a = std::max(sel->base.position.offset, sel->extent.position.offset);
    const int m = std::min(sel->base.position.offset, sel->extent.position.offset);
    const bool collapsed = a == m;
    if (n > 0 && collapsed) {
        if (auto span = t.spanWithIdAt(std::clamp(a, 0, n - 1), QStringLiteral("math_inline"));
            span && span->start <= std::clamp(a, 0, n - 1) && std::clamp(a, 0, n - 1) <= span->end) {
            return std::nullopt;
        }
        if (a < n && T.at(a) == QChar(docedit::AttributedText::kPlaceholderChar) &&
            t.hasAttributionIdAt(a, QStringLiteral("math_inline"))) {
            return std::nullopt;
        }
    }
    std::optional<LatexSource> found;
    if (!hasLatexBlock(t)) {
        auto firstMatch = [&](bool isDisplay) -> std::optional<LatexSource> {
            for (const LatexMatch& match : latexFormulaMatches(T, isDisplay)) {
                const int start = match.start;
                const int end = match.end;
                const bool hit = collapsed ? (isDisplay ? start + 1 < a && a < end - 1 : start <= a && a <= end)
                                           : start < a && m < end;
                if (hit) return LatexSource{match.source, isDisplay};
            }
            return std::nullopt;
        };
        found = firstMatch(true);
        if (!found) found = firstMatch(false);
    } else if (T.trimmed() != QLatin1String("$$")) {
        // A line of a LaTeX block: the whole block between its fences.
        auto blockLine = [&](int index) -> std::optional<QString> {
            const auto* q = docedit::nodeAs<docedit::ParagraphNode>(document->nodeAt(index));
            if (!q || q->text().text().trimmed() == QLatin1String("$$") || !hasLatexBlock(q->text())) return std::nullopt;
            return q->text().text();
        };
        const int at = document->indexOf(p->id());
        QStringList before;
        for (int i = at - 1; i >= 0; --i) {
            const auto line = blockLine(i);
            if (!line) break;
            before.prepend(*line);
        }
        QStringList lines = before;
        lines << T;
        for (int i = at + 1; i < document->nodeCount(); ++i) {
            const auto line = blockLine(i);
            if (!line) break;
            lines << *line;
        }
        found = LatexSource{lines.join(QLatin1Char('\n')).trimmed(), true};
    }
    if (!found || found->source.trimmed().isEmpty()) return std::nullopt;
    return found;
}

QList<EditorLatexPreview::LatexMatch> EditorLatexPreview::latexFormulaMatches(const QString& text, bool display) {
    // "." as ECMAScript reads it: no line terminators.
    static const QRegularExpression displayRe(QStringLiteral(R"(\$\$([^\n\r\x{2028}\x{2029}]+?)\$\$)"));
    static const QRegularExpression inlineRe(QStringLiteral(R"((?<!\$)\$(?!\$)([^\$]+?)\$(?!\$))"));
    QList<LatexMatch> out;
    auto it = (display ? displayRe : inlineRe).globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        out << LatexMatch{int(match.capturedStart()), int(match.capturedEnd()), match.captured(1), display};
    }
    return out;
}

bool EditorLatexPreview::maybeShowLatexPreview(const QRectF& caretRect) {
    const auto found = findLatexAtSelection();
    if (!found) {
        if (!latexPreviewPinned_ && latexPanel_) dismissLatex();
        return false;
    }
    scheduleLatexOverlayShow(caretRect, found->source, found->isBlock);
    return true;
}

void EditorLatexPreview::scheduleLatexOverlayShow(const QRectF& rect, const QString& source, bool isBlock) {
    pendingLatexRect_ = rect;
    pendingLatexSource_ = source;
    pendingLatexIsBlock_ = isBlock;
    if (latexShowScheduled_) return;
    latexShowScheduled_ = true;
    QPointer<EditorLatexPreview> self(this);
    ctx_.addPostFrameCallback([self] {
        if (!self) return;
        self->latexShowScheduled_ = false;
        if (!self->ctx_.mounted()) return;
        const auto rect = std::exchange(self->pendingLatexRect_, std::nullopt);
        const auto source = std::exchange(self->pendingLatexSource_, std::nullopt);
        if (rect && source) self->showLatexOverlay(*rect, *source, self->pendingLatexIsBlock_);
    });
    ctx_.requestFrame();
}

void EditorLatexPreview::showLatexOverlay(const QRectF& rect, const QString& source, bool isBlock) {
    const double scale = latexPreviewScale_;
    dismissLatex();
    latexPreviewScale_ = scale;
    const QString& paper = ctx_.params().paperColorHex;
    LatexPanel panel;
    panel.caretRect = rect;
    panel.source = source;
    panel.isBlock = isBlock;
    panel.surface = paper.isEmpty() ? QColor(Qt::white) : colorFromHex(paper, Qt::white);
    panel.ink = inkColorFor(paper, ctx_.params().fontColorHex);
    latexPanel_ = panel;
    latexPreviewOpen_ = true;
    Q_EMIT latexPanelChanged();
}

void EditorLatexPreview::dismissLatex() {
    latexPreviewScale_ = 1.0;
    if (!latexPanel_) return;
    latexPanel_.reset();
    latexPreviewOpen_ = false;
    Q_EMIT latexPanelChanged();
}

void EditorLatexPreview::dismissLatexPreview() {
    pendingLatexRect_.reset();
    pendingLatexSource_.reset();
    dismissLatex();
}

QRectF EditorLatexPreview::latexPanelBox(const QSizeF& window) const {
    using namespace detail_rich_doc_editor_latex_preview;
    const double W = window.width();
    const double H = window.height();
    const double w = std::clamp(0.42 * W, 280.0, 520.0);
    const double h = std::clamp(0.35 * H, 120.0, 220.0);
    if (!latexPanel_) return {};
    QPointF topLeft;
    if (latexPreviewPinned_) {
        topLeft = latexPreviewPosition_;
        if (topLeft.x() == -1) topLeft = QPointF(clampSafe(W - w - 24, 0, W - 20), 80);
    } else {
        topLeft = QPointF(clampSafe(latexPanel_->caretRect.left(), 12, W - w - 12),
                          clampSafe(latexPanel_->caretRect.bottom() + 48, 12, H - h - 12));
    }
    return QRectF(topLeft, QSizeF(w, h));
}

void EditorLatexPreview::closeLatexPanel() {
    latexPreviewPinned_ = false;
    latexPreviewPosition_ = QPointF(-1, -1);
    dismissLatex();
}

void EditorLatexPreview::toggleLatexPin(const QSizeF& window) {
    if (!latexPanel_) return;
    const bool pinning = !latexPreviewPinned_;
    if (pinning && latexPreviewPosition_.x() == -1) latexPreviewPosition_ = latexPanelBox(window).topLeft();
    latexPreviewPinned_ = pinning;
    const LatexPanel panel = *latexPanel_;
    showLatexOverlay(panel.caretRect, panel.source, panel.isBlock);
}

void EditorLatexPreview::dragLatexPanel(const QPointF& delta) {
    if (!latexPanel_ || !latexPreviewPinned_) return;
    latexPreviewPosition_ += delta;
    Q_EMIT latexPanelChanged();
}

void EditorLatexPreview::zoomLatexByWheel(double verticalDelta) {
    if (!latexPanel_) return;
    latexPreviewScale_ = std::clamp(latexPreviewScale_ * (verticalDelta >= 0 ? 0.9 : 1.1), 0.6, 4.0);
    Q_EMIT latexPanelChanged();
}

void EditorLatexPreview::zoomLatexByScale(double scale) {
    if (!latexPanel_ || std::abs(scale - 1) < kPinchThreshold - 1e-9) return;
    latexPreviewScale_ = std::clamp(latexPreviewScale_ * scale, 0.6, 4.0);
    Q_EMIT latexPanelChanged();
}

void EditorLatexPreview::discard() {
    latexPanel_.reset();
    latexPreviewOpen_ = false;
    latexPreviewPinned_ = false;
}
