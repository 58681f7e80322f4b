#include "widgets/canvas/canvas_mode_bar.h"

#include "utils/bilingual.h"

namespace tessik::detail_mode_bar {
QString t(const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); }
CanvasModeBarButton divider() { return {}; }
}  // namespace tessik::detail_mode_bar

QString canvasBarDensityName(CanvasBarDensity density) {
    return density == CanvasBarDensity::compact ? QStringLiteral("CanvasBarDensity.compact")
                                                : QStringLiteral("CanvasBarDensity.full");
}

QList<CanvasModeBarButton> canvasModeBarButtons(const CanvasModeBarInputs& in) {
    using namespace tessik::detail_mode_bar;
    const bool some = in.selectedCount > 0;
    QList<CanvasModeBarButton> out{
        {QStringLiteral("selectAll"), some ? QStringLiteral("deselect") : QStringLiteral("select_all"),
         some ? t("Deselect all", "取消选择") : t("Select all", "全选"), in.nodeCount > 0},
        {QStringLiteral("copy"), QStringLiteral("content_copy"), t("Copy", "复制"), some},
        {QStringLiteral("delete"), QStringLiteral("delete_outline"), t("Delete", "删除"), some},
        divider(),
        {QStringLiteral("undo"), QStringLiteral("undo"), t("Undo", "撤销"), in.canUndo},
        {QStringLiteral("redo"), QStringLiteral("redo"), t("Redo", "重做"), in.canRedo},
        divider(),
        {QStringLiteral("fit"), QStringLiteral("fit_screen"), t("Fit to view", "适应视图"), in.nodeCount > 0},
    };
    if (in.density == CanvasBarDensity::full) {
        QList<CanvasModeBarButton> extra;
        if (in.addNode) extra << CanvasModeBarButton{QStringLiteral("addNode"), QStringLiteral("add"), t("Add node", "添加节点"), true};
        if (in.autoLayout)
            extra << CanvasModeBarButton{QStringLiteral("autoLayout"), QStringLiteral("auto_awesome_mosaic"),
                                         t("Auto layout", "自动布局"), in.nodeCount > 0};
        if (in.align)
            extra << CanvasModeBarButton{QStringLiteral("align"), QStringLiteral("align_horizontal_left"), t("Align", "对齐"),
                                         in.selectedCount > 1};
        if (in.tidy)
            extra << CanvasModeBarButton{QStringLiteral("tidy"), QStringLiteral("auto_fix_high"),
                                         t("Tidy up the selected nodes", "整理选中的节点"), in.selectedCount > 1};
        if (in.togglePin)
            extra << CanvasModeBarButton{QStringLiteral("pin"), in.pinned ? QStringLiteral("push_pin") : QStringLiteral("push_pin_outlined"),
                                         in.pinned ? t("Unpin", "取消钉住") : t("Pin Position", "钉住位置"), some};
        if (!extra.isEmpty()) out << divider() << extra;
    }
    out << divider() << CanvasModeBarButton{QStringLiteral("more"), QStringLiteral("more_horiz"), t("More", "更多"), true};
    return out;
}

CanvasModeBarController::CanvasModeBarController(QObject* parent) : QObject(parent) {}

void CanvasModeBarController::setCanvas(InfiniteCanvasWidget* canvas) {
    if (canvas_ == canvas) return;
    disconnect(revision_);
    canvas_ = canvas;
    if (canvas_) revision_ = connect(canvas_, &InfiniteCanvasWidget::revisionChanged, this, &CanvasModeBarController::changed);
    Q_EMIT changed();
}

void CanvasModeBarController::setCompact(bool compact) {
    const CanvasBarDensity d = compact ? CanvasBarDensity::compact : CanvasBarDensity::full;
    if (d == density_) return;
    density_ = d;
    Q_EMIT changed();
}

CanvasModeBarInputs CanvasModeBarController::inputs() const {
    CanvasModeBarInputs in;
    in.density = density_;
    in.canUndo = canUndo_;
    in.canRedo = canRedo_;
    if (const InfiniteCanvasWidgetState* s = state()) {
        in.selectedCount = s->selectedNodeCount();
        in.nodeCount = s->nodeCount();
        in.pinned = s->selectionAllPinned();
        in.addNode = s->editable();
        in.togglePin = s->editable();
        in.tidy = s->editable();
    }
    return in;
}

QVariantList CanvasModeBarController::buttons() const {
    QVariantList out;
    for (const CanvasModeBarButton& b : canvasModeBarButtons(inputs()))
        out << QVariantMap{{QStringLiteral("id"), b.id},
                           {QStringLiteral("icon"), b.icon},
                           {QStringLiteral("label"), b.label},
                           {QStringLiteral("enabled"), b.enabled}};
    return out;
}

QString CanvasModeBarController::doneLabel() const { return tessik::detail_mode_bar::t("Done", "完成"); }

void CanvasModeBarController::tap(const QString& id) {
    if (id == u"done") return Q_EMIT doneRequested();
    bool enabled = false;
    for (const CanvasModeBarButton& b : canvasModeBarButtons(inputs()))
        if (!b.id.isEmpty() && b.id == id) enabled = b.enabled;
    if (!enabled) return;
    InfiniteCanvasWidgetState* s = state();
    if (id == u"undo") return Q_EMIT undoRequested();
    if (id == u"redo") return Q_EMIT redoRequested();
    if (id == u"more") return Q_EMIT moreRequested();
    if (!s) return;
    if (id == u"selectAll") {
        // Clears a selection of nodes or edges, else selects every node.
        if (s->hasSelection()) s->clearSelection();
        else s->selectAll();
    } else if (id == u"copy") {
        s->copySelected();
    } else if (id == u"delete") {
        s->deleteSelected();
    } else if (id == u"fit") {
        InfiniteCanvasWidgetState::FitOptions fit;
        fit.padding = 40;
        s->fitToView(fit);
    } else if (id == u"addNode") {
        s->createTextNodeAtCenter();
    } else if (id == u"tidy") {
        s->tidySelection();
    } else if (id == u"pin") {
        s->togglePinSelection();
    }
}
