#include "widgets/rich_doc_editor/rich_doc_editor_selection_report.h"

#include "core/editor/editor_scroll_port.h"
#include "widgets/rich_doc_editor/editor_command_port.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/editor_layout_port.h"
#include "widgets/rich_doc_editor/rich_doc_editor_block_kinds.h"
#include "widgets/rich_doc_editor/rich_doc_editor_latex_preview.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <algorithm>
#include <chrono>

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

std::optional<docedit::DocumentSelection> currentSelection(const EditorContext& context) {
    const docedit::DocumentComposer* composer = context.composer();
    return composer ? composer->selection() : std::nullopt;
}

}  // namespace detail_rich_doc_editor_selection

EditorSelectionReport::EditorSelectionReport(EditorContext& context, EditorSelectionReportHost& host)
    : context_(context), host_(host) {}

EditorSelectionReport::~EditorSelectionReport() = default;

void EditorSelectionReport::notifySelectionRect() {
    using namespace detail_rich_doc_editor_selection;
    selectionRectTimer_.reset();
    const auto sel = currentSelection(context_);
    if (sel && !sel->isCollapsed()) {
        selectionRectTimer_ = context_.timers().startSingleShot(kSelectionPause, [this] {
            auto keep = std::move(selectionRectTimer_);
            if (context_.mounted()) computeAndReportSelectionRect();
        });
        return;
    }
    if (context_.mounted()) computeAndReportSelectionRect();
}

void EditorSelectionReport::computeAndReportSelectionRect() {
    using namespace detail_rich_doc_editor_selection;
    if (!context_.mounted()) return;
    EditorLayersPort& layers = host_.layers();
    EditorLatexPreview& latexPreview = host_.latexPreview();
    if (contextMenuOpen_) return layers.updateSelectionToolbarWys(std::nullopt);
    const auto sel = currentSelection(context_);
    EditorLayoutPort* layoutPort = context_.layoutPort();
    EditorScrollPort* scrollPort = context_.scrollPort();
    docedit::Document* document = context_.document();
    if (!sel || !layoutPort || !document) {
        layers.updateSelectionToolbarWys(std::nullopt);
        if (!latexPreview.latexPreviewPinned()) latexPreview.dismissLatexPreview();
        return;
    }
    const double scroll = scrollPort && scrollPort->hasPosition() ? scrollPort->offset() : 0.0;
    const auto box = layoutPort->editorGlobalRect();
    auto toGlobal = [&](const QPointF& p) { return QPointF(box->left() + p.x(), box->top() + p.y() - scroll); };
    if (box) {
        if (auto caret = layoutPort->rectForPosition(sel->extent)) {
            const QRectF global(toGlobal(caret->topLeft()), caret->size());
            if (latexPreview.maybeShowLatexPreview(global)) return layers.updateSelectionToolbarWys(std::nullopt);
        }
    }
    if (latexPreview.latexPreviewOpen() || sel->isCollapsed() || !box) return layers.updateSelectionToolbarWys(std::nullopt);
    const auto baseRect = layoutPort->rectForPosition(sel->base);
    const auto extentRect = layoutPort->rectForPosition(sel->extent);
    if (!baseRect || !extentRect) return layers.updateSelectionToolbarWys(std::nullopt);
    // Images, diagrams and canvases take a ranged selection of their own: no toolbar.
    if (sel->base.nodeId == sel->extent.nodeId && isEmbeddedBlockNode(document->nodeById(sel->base.nodeId))) {
        return layers.updateSelectionToolbarWys(std::nullopt);
    }
    // From the top of the base's caret line to the bottom of the extent's,
    // whatever their order: a backwards selection gives a lower, shorter box.
    const QRectF spanned = QRectF(toGlobal(baseRect->topLeft()), toGlobal(extentRect->bottomRight())).normalized();
    layers.updateSelectionToolbarWys(spanned);
}


void EditorSelectionReport::syncFormattingToController() {
    using namespace detail_rich_doc_editor_selection;
    WysController* controller = context_.params().controller;
    if (!controller) return;
    const auto sel = currentSelection(context_);
    docedit::Document* document = context_.document();
    docedit::DocumentComposer* composer = context_.composer();
    if (!sel || !document) return controller->syncActiveFormatting({});
    controller->rememberSelection(*sel);
    const docedit::NodePtr node = document->nodeById(sel->extent.nodeId);
    const auto* textNode = docedit::asText(node);
    if (!textNode || !sel->extent.position.isText()) return controller->syncActiveFormatting({});
    const docedit::AttributedText& text = textNode->text();
    const int offset = std::clamp(sel->extent.position.offset, 0, text.length());
    const int index = offset == 0 ? 0 : offset - 1;
    // At a caret, styles switched on for the next typed text win over the text.
    const bool fromText = (!sel->isCollapsed() || composer->typingStyles().isEmpty()) && !text.isEmpty();
    const docedit::AttributionList attrs = fromText ? text.attributionsAt(index) : composer->typingStyles();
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

std::optional<QPointF> EditorSelectionReport::getSelectionAnchorGlobal() const {
    EditorLayoutPort* layoutPort = context_.layoutPort();
    const auto box = layoutPort ? layoutPort->editorGlobalRect() : std::nullopt;
    if (!box || box->isEmpty()) return std::nullopt;
    return QPointF(box->left() + box->width() / 2, box->top() + box->height() * 0.4);
}

