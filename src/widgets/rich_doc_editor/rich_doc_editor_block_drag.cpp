#include "widgets/rich_doc_editor/rich_doc_editor_block_drag.h"

#include "core/blocks/virtual_nodes.h"
#include "core/editor/block_drag_controller.h"
#include "core/editor/editor_scroll_port.h"
#include "utils/bilingual.h"
#include "widgets/rich_doc_editor/editor_layout_port.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/rich_doc_editor/rich_doc_editor_view_ports.h"
#include "widgets/rich_doc_editor/rich_doc_editor_virtual_header.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/rich_doc_editor_frames.h"

#include <QtCore/QPointer>

#include <algorithm>

namespace detail_rich_doc_editor_block_drag {

constexpr double kEdgeMargin = 48;

QString blockTypeId(const docedit::DocumentNode& node) {
    const auto a = node.metadata().value(QStringLiteral("blockType")).value<docedit::AttributionPtr>();
    return a ? a->id() : QString();
}

}  // namespace detail_rich_doc_editor_block_drag

QObject* BlockDragLayoutProviderImpl::overlay() const {
    return state_.viewPorts().layoutPort() ? state_.viewPorts().layoutPort()->nearestOverlay() : nullptr;
}

EditorScrollPort* BlockDragLayoutProviderImpl::scrollController() const { return state_.viewPorts().scrollPort(); }

// The editor's box is its text column already (the body's paddings lie
// outside it, the document has no side padding): the drop line spans it.
double BlockDragLayoutProviderImpl::contentLeftOffset() const { return 0; }

double BlockDragLayoutProviderImpl::contentAreaWidth() const {
    const auto rect = getEditorGlobalRect();
    return rect ? rect->width() : 400;
}

QStringList BlockDragLayoutProviderImpl::getBodyNodeIds() const {
    QStringList ids;
    if (!state_.document()) return ids;
    for (const auto& node : state_.document()->nodes()) {
        if (!blocks::isVirtualNodeId(node->id())) ids << node->id();
    }
    return ids;
}

std::optional<QRectF> BlockDragLayoutProviderImpl::getEditorGlobalRect() const {
    if (!state_.viewPorts().layoutPort()) return std::nullopt;
    const auto rect = state_.viewPorts().layoutPort()->editorGlobalRect();
    if (!rect || rect->isEmpty()) return std::nullopt;
    return rect;
}

std::optional<QRectF> BlockDragLayoutProviderImpl::getNodeGlobalRect(const QString& nodeId) const {
    if (!state_.viewPorts().layoutPort() || !state_.document() || !state_.document()->contains(nodeId)) return std::nullopt;
    const auto rect = state_.viewPorts().layoutPort()->nodeGlobalRect(nodeId);
    if (!rect || rect->isEmpty()) return std::nullopt;
    return rect;
}

std::optional<std::pair<QString, QRectF>> BlockDragLayoutProviderImpl::hitTestNodeAtGlobalY(double globalY) const {
    const auto editor = getEditorGlobalRect();
    if (!editor || !state_.viewPorts().layoutPort()) return std::nullopt;
    const auto position = state_.viewPorts().layoutPort()->positionAtGlobal(QPointF(editor->center().x(), globalY));
    if (!position || blocks::isVirtualNodeId(position->nodeId)) return std::nullopt;
    const auto rect = getNodeGlobalRect(position->nodeId);
    if (!rect) return std::nullopt;
    return std::make_pair(position->nodeId, *rect);
}

QString BlockDragLayoutProviderImpl::getNodeTypeName(const QString& nodeId) const {
    using namespace detail_rich_doc_editor_block_drag;
    const docedit::NodePtr node = state_.document() ? state_.document()->nodeById(nodeId) : nullptr;
    if (!node) return {};
    if (docedit::nodeAs<docedit::TaskNode>(node)) return bilingual(QStringLiteral("Task"), QStringLiteral("任务"));
    if (docedit::nodeAs<docedit::ParagraphNode>(node)) {
        const QString type = blockTypeId(*node);
        static const QStringList headers{QStringLiteral("header1"), QStringLiteral("header2"), QStringLiteral("header3"),
                                         QStringLiteral("header4"), QStringLiteral("header5"), QStringLiteral("header6")};
        if (const int level = int(headers.indexOf(type)); level >= 0) return QStringLiteral("H%1").arg(level + 1);
        if (type == QLatin1String("blockquote")) return bilingual(QStringLiteral("Quote"), QStringLiteral("引用"));
        return bilingual(QStringLiteral("Paragraph"), QStringLiteral("段落"));
    }
    if (docedit::nodeAs<docedit::ListItemNode>(node)) return bilingual(QStringLiteral("List"), QStringLiteral("列表"));
    if (node->kind() == QLatin1String("image")) return bilingual(QStringLiteral("Image"), QStringLiteral("图片"));
    if (node->kind() == QLatin1String("table")) return bilingual(QStringLiteral("Table"), QStringLiteral("表格"));
    if (node->kind() == QLatin1String("collapsible")) return bilingual(QStringLiteral("Collapsible"), QStringLiteral("折叠块"));
    struct Name {
        const char* qvType;
        QString en;
        QString zh;
    };
    static const Name byQvType[] = {{"code_block", QStringLiteral("Code"), QStringLiteral("代码")},
                                    {"math_block", QStringLiteral("Math"), QStringLiteral("公式")},
                                    {"asset", QStringLiteral("Asset"), QStringLiteral("附件")},
                                    {"diagram", QStringLiteral("Diagram"), QStringLiteral("流程图")},
                                    {"hr", QStringLiteral("HR"), QStringLiteral("分隔线")},
                                    {"ref_block", QStringLiteral("Ref"), QStringLiteral("引用块")}};
    const QString qvType = node->metadata().value(QStringLiteral("qvBlockType")).toString();
    for (const Name& n : byQvType) {
        if (qvType == QLatin1String(n.qvType)) return bilingual(n.en, n.zh);
    }
    return bilingual(QStringLiteral("Block"), QStringLiteral("块"));
}

QString BlockDragLayoutProviderImpl::getNodePreviewText(const QString& nodeId) const {
    const docedit::NodePtr node = state_.document() ? state_.document()->nodeById(nodeId) : nullptr;
    const bool textKind = docedit::nodeAs<docedit::ParagraphNode>(node) || docedit::nodeAs<docedit::ListItemNode>(node) ||
                          docedit::nodeAs<docedit::TaskNode>(node);
    if (!textKind) return {};
    // Inline placeholders already stand as one character each.
    const QString text = docedit::asText(node)->text().text();
    if (text.size() <= 50) return text;
    return text.left(50) + QStringLiteral("...");
}

docedit::Document* BlockMoveContextImpl::document() const { return state_.document(); }

int BlockMoveContextImpl::virtualHeaderOffset() const { return state_.virtualHeader().virtualHeaderOffsetValue(); }

std::optional<docedit::DocumentSelection> BlockMoveContextImpl::getCurrentSelection() const {
    return state_.getCurrentSelection();
}

void BlockMoveContextImpl::setSelection(const docedit::DocumentSelection& selection) {
    if (state_.composer()) state_.composer()->setSelection(selection);
}

void BlockMoveContextImpl::pushHistorySnapshot(bool, const QString&) {
    state_.history().pushHistorySnapshot(QStringLiteral("blockMove"), true);
}

void BlockMoveContextImpl::markDirtyAndSerialize(const QString&) {
    state_.drafts().setDraftDirty(true);
    state_.drafts().setMarkdownExportDirty(true);
    state_.drafts().resetIdleTicks();
    // The moved blocks are unchanged: their cached texts are put in the new order.
    state_.drafts().emitDraftNowFromDoc(QStringLiteral("blockMove"), false);
}

void BlockMoveContextImpl::invalidateCaches() {
    state_.drafts().blockCache().forgetLastDraft();
    state_.drafts().forgetLastDraftJson();
}

void BlockMoveContextImpl::refreshUI() {
    ++state_.documentRevision_;
    Q_EMIT state_.rebuildRequested();
    state_.viewPorts().notifyViewportChanged();
    QPointer<RichDocEditorState> self(&state_);
    state_.frames().addPostFrameCallback([self] {
        if (self && self->mounted()) self->viewPorts().notifyViewportChanged();
    });
}

void BlockMoveContextImpl::ensureNodeVisible(const QString& nodeId) {
    using namespace detail_rich_doc_editor_block_drag;
    QPointer<RichDocEditorState> self(&state_);
    state_.frames().addPostFrameCallback([self, nodeId] {
        if (!self || !self->mounted() || !self->viewPorts().layoutPort()) return;
        EditorScrollPort* scroll = self->viewPorts().scrollPort();
        const auto box = self->viewPorts().layoutPort()->nodeGlobalRect(nodeId);
        const auto editor = self->viewPorts().layoutPort()->editorGlobalRect();
        if (!box || box->isEmpty() || !editor || !scroll || !scroll->hasPosition()) return;
        // From the viewport's top, not the window's: an editor below a toolbar
        // scrolls as one at the window's top.
        const double t = box->top() - editor->top();
        const double b = t + box->height();
        const double o = scroll->offset();
        const double v = scroll->viewportExtent();
        double target = 0;
        if (t < kEdgeMargin) target = o + t - kEdgeMargin;
        else if (b > v - kEdgeMargin) target = o + b - v + kEdgeMargin;
        else return;
        scroll->animateTo(std::clamp(target, 0.0, std::max(0.0, scroll->maxExtent())), 150);
    });
    Q_EMIT state_.frameRequested();
}

EditorBlockDrag::EditorBlockDrag(RichDocEditorState& state, std::shared_ptr<TimerSource> timers)
    : state_(state), timers_(std::move(timers)) {}

EditorBlockDrag::~EditorBlockDrag() = default;

BlockDragLayoutProvider& EditorBlockDrag::dragLayoutProvider() {
    if (!dragLayoutProvider_) dragLayoutProvider_ = std::make_unique<BlockDragLayoutProviderImpl>(state_);
    return *dragLayoutProvider_;
}

BlockMoveContext& EditorBlockDrag::blockMoveCtx() {
    if (!blockMoveCtx_) blockMoveCtx_ = std::make_unique<BlockMoveContextImpl>(state_);
    return *blockMoveCtx_;
}

BlockDragController& EditorBlockDrag::blockDragController() {
    if (!blockDragController_) {
        blockDragController_ = std::make_unique<BlockDragController>(dragLayoutProvider(), blockMoveCtx(), timers_);
    }
    return *blockDragController_;
}

void EditorBlockDrag::dispose() {
    if (!blockDragController_) return;
    blockDragController_->dispose();
    blockDragController_.reset();
}
