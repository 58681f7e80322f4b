// The editor's selection report for the toolbar, the formatting it publishes
// to the controller, its reaction to focus and its toast.
#include "widgets/rich_doc_editor/rich_doc_editor_ai.h"
#include "core/blocks/virtual_nodes.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/rich_doc_editor_latex_preview.h"
#include "widgets/rich_doc_editor/wys_controller.h"
#include "widgets/rich_doc_editor/rich_doc_editor_links.h"

#include <QtCore/QDebug>

namespace detail_rich_doc_editor_selection {

constexpr std::chrono::milliseconds kSelectionPause{150};

std::optional<int> headingLevelFromAttributions(const docedit::AttributedText& text) {
    if (text.isEmpty()) return std::nullopt;
    for (int level = 1; level <= 6; ++level) {
        const QString id = QStringLiteral("h%1_body").arg(level);
        for (const auto& span : text.spans()) {
            if (span.attribution && span.attribution->id() == id) return level;
        }
    }
    return std::nullopt;
}

}  // namespace detail_rich_doc_editor_selection

void RichDocEditorState::notifySelectionRect() {
    using namespace detail_rich_doc_editor_selection;
    selectionRectTimer_.reset();
    const auto sel = getCurrentSelection();
    if (sel && !sel->isCollapsed()) {
        selectionRectTimer_ = timers_->startSingleShot(kSelectionPause, [this] {
            auto keep = std::move(selectionRectTimer_);
            if (mounted_) computeAndReportSelectionRect();
        });
        return;
    }
    if (mounted_) computeAndReportSelectionRect();
}

void RichDocEditorState::computeAndReportSelectionRect() {
    using namespace detail_rich_doc_editor_selection;
    if (!mounted_) return;
    if (contextMenuOpen_) return layers().updateSelectionToolbarWys(std::nullopt);
    const auto sel = getCurrentSelection();
    if (!sel || !layoutPort_ || !document_) {
        layers().updateSelectionToolbarWys(std::nullopt);
        if (!latexPreview_->latexPreviewPinned()) latexPreview_->dismissLatexPreview();
        return;
    }
    const double scroll = scrollPort_ && scrollPort_->hasPosition() ? scrollPort_->offset() : 0.0;
    const auto box = layoutPort_->editorGlobalRect();
    auto toGlobal = [&](const QPointF& p) { return QPointF(box->left() + p.x(), box->top() + p.y() - scroll); };
    if (box) {
        if (auto caret = layoutPort_->rectForPosition(sel->extent)) {
            const QRectF global(toGlobal(caret->topLeft()), caret->size());
            if (latexPreview_->maybeShowLatexPreview(global)) return layers().updateSelectionToolbarWys(std::nullopt);
        }
    }
    if (latexPreview_->latexPreviewOpen() || sel->isCollapsed() || !box) return layers().updateSelectionToolbarWys(std::nullopt);
    const auto baseRect = layoutPort_->rectForPosition(sel->base);
    const auto extentRect = layoutPort_->rectForPosition(sel->extent);
    if (!baseRect || !extentRect) return layers().updateSelectionToolbarWys(std::nullopt);
    // Images, diagrams and canvases take a ranged selection of their own: no toolbar.
    if (sel->base.nodeId == sel->extent.nodeId && isEmbeddedBlockNode(document_->nodeById(sel->base.nodeId))) {
        return layers().updateSelectionToolbarWys(std::nullopt);
    }
    // From the top of the base's caret line to the bottom of the extent's,
    // whatever their order: a backwards selection gives a lower, shorter box.
    const QRectF spanned = QRectF(toGlobal(baseRect->topLeft()), toGlobal(extentRect->bottomRight())).normalized();
    layers().updateSelectionToolbarWys(spanned);
}


void RichDocEditorState::syncFormattingToController() {
    using namespace detail_rich_doc_editor_selection;
    WysController* controller = params_.controller;
    if (!controller) return;
    const auto sel = getCurrentSelection();
    if (!sel || !document_) return controller->syncActiveFormatting({});
    controller->rememberSelection(*sel);
    const docedit::NodePtr node = document_->nodeById(sel->extent.nodeId);
    const auto* textNode = docedit::asText(node);
    if (!textNode || !sel->extent.position.isText()) return controller->syncActiveFormatting({});
    const docedit::AttributedText& text = textNode->text();
    const int offset = std::clamp(sel->extent.position.offset, 0, text.length());
    const int index = offset == 0 ? 0 : offset - 1;
    // At a caret, styles switched on for the next typed text win over the text.
    const bool fromText = (!sel->isCollapsed() || composer_->typingStyles().isEmpty()) && !text.isEmpty();
    const docedit::AttributionList attrs = fromText ? text.attributionsAt(index) : composer_->typingStyles();
    WysActiveFormatting f;
    f.isBold = docedit::containsAttributionId(attrs, docedit::attr::kBold);
    f.isItalic = docedit::containsAttributionId(attrs, docedit::attr::kItalics);
    f.isUnderline = docedit::containsAttributionId(attrs, docedit::attr::kUnderline);
    f.isStrikethrough = docedit::containsAttributionId(attrs, docedit::attr::kStrikethrough);
    f.isCode = docedit::containsAttributionId(attrs, docedit::attr::kCode);
    if (dynamic_cast<const docedit::ParagraphNode*>(node.get())) {
        f.headingLevel = headingLevelFromAttributions(text);
        if (!f.headingLevel) {
            const QVariant meta = node->meta(QStringLiteral("qvHeadingLevel"));
            bool ok = false;
            const double value = meta.toDouble(&ok);
            f.headingLevel = ok && meta.typeId() != QMetaType::QString ? int(value) : 0;
        }
    }
    controller->syncActiveFormatting(f);
}

void RichDocEditorState::onFocusChange(bool focused) {
    if (focused) {
        if (suppressEditorCaret_) {
            suppressEditorCaret_ = false;
            Q_EMIT suppressEditorCaretChanged();
        }
        return;
    }
    if (reportedSelectionRect_) layers().updateSelectionToolbarWys(std::nullopt);
    if (!latexPreview_->latexPreviewPinned()) latexPreview_->dismissLatexPreview();
}

std::optional<QPointF> RichDocEditorState::getSelectionAnchorGlobal() const {
    const auto box = layoutPort_ ? layoutPort_->editorGlobalRect() : std::nullopt;
    if (!box || box->isEmpty()) return std::nullopt;
    return QPointF(box->left() + box->width() / 2, box->top() + box->height() * 0.4);
}

// ---- Operations of the editing-behaviour and paste layers -------------------
// They land with those layers; until then the controller's calls end here.

void RichDocEditorState::insertLink() { insertUniversalLink(); }
void RichDocEditorState::insertUniversalLink() { auto running = links_->insertUniversalLinkAsync(); }
QStringList RichDocEditorState::getCanvasLabelsFromOutside() const { return ai_->canvasLabels(); }
bool RichDocEditorState::addAiCanvasDataFromOutside(const QVariantMap& data) { return ai_->addAiCanvasData(data); }
