#include "widgets/canvas/canvas_side_toolbar.h"

#include "widgets/canvas/canvas_menu_specs.h"
#include "widgets/decorations/sticker_panel.h"

CanvasSideToolbarController::CanvasSideToolbarController(QObject* parent) : QObject(parent) {}

void CanvasSideToolbarController::setCanvas(InfiniteCanvasWidget* canvas) {
    if (canvas == canvas_) return;
    disconnect(revision_);
    canvas_ = canvas;
    // The rail follows the board: every change of it can change a count,
    // the selection, the snap setting or the default style.
    if (canvas_) revision_ = connect(canvas_, &InfiniteCanvasWidget::revisionChanged, this, &CanvasSideToolbarController::changed);
    emit changed();
}

int CanvasSideToolbarController::selectedCount() const { return state() ? state()->selectedNodeCount() : 0; }
int CanvasSideToolbarController::nodeCount() const { return state() ? state()->nodeCount() : 0; }
int CanvasSideToolbarController::edgeCount() const { return state() ? state()->edgeCount() : 0; }
bool CanvasSideToolbarController::snapToGrid() const { return state() && state()->snapToGrid(); }

QString CanvasSideToolbarController::defaultEdgeStyle() const {
    return state() ? state()->defaultEdgeStyle() : QStringLiteral("bezier");
}

QString CanvasSideToolbarController::countTip() const {
    return QStringLiteral("%1 nodes · %2 edges").arg(nodeCount()).arg(edgeCount());
}

QVariantMap CanvasSideToolbarController::texts() const {
    return {{QStringLiteral("addNode"), canvasText("Add node", "添加节点")},
            {QStringLiteral("addDecoration"), canvasText("Add decoration", "添加装饰")},
            {QStringLiteral("undo"), canvasText("Undo", "撤销")},
            {QStringLiteral("redo"), canvasText("Redo", "重做")},
            {QStringLiteral("align"), canvasText("Align", "对齐")},
            {QStringLiteral("fit"), canvasText("Fit to view", "适应视图")},
            {QStringLiteral("edgeStyle"), canvasText("Default Line Style", "默认线型")},
            {QStringLiteral("snap"), canvasText("Snap to Grid", "吸附网格")}};
}

QVariantList CanvasSideToolbarController::addNodeEntries() const {
    QVariantList out;
    for (const CanvasAddNodeSpec& s : kCanvasAddNodeSpecs()) {
        // Note references, pictures, files and web cards need a picker, an
        // import or a dialog of the host: only what the board can make is offered.
        const InfiniteCanvasWidgetState* st = state();
        const bool offered = s.kind == CanvasAddNodeKind::text ||
                             (st && s.kind == CanvasAddNodeKind::webEmbed && st->canAddWebEmbeds()) ||
                             (st && s.kind == CanvasAddNodeKind::noteRef && st->canAddNoteRefs()) ||
                             (st && (s.kind == CanvasAddNodeKind::image || s.kind == CanvasAddNodeKind::file) &&
                              st->canAddFiles());
        if (!offered) continue;
        out << canvasMenuRow(canvasAddNodeKindKey(s.kind), s.label(), s.icon);
    }
    return out;
}

QVariantList CanvasSideToolbarController::alignEntries() const {
    QVariantList out;
    for (const CanvasAlignSpec& s : kCanvasAlignSpecs()) out << canvasMenuRow(s.key, s.label(), s.icon);
    return out;
}

QVariantList CanvasSideToolbarController::edgeStyleEntries() const {
    QVariantList out;
    const QString current = defaultEdgeStyle();
    for (const CanvasEdgeStyleSpec& s : kCanvasEdgeStyleSpecs())
        out << canvasMenuRow(s.key, s.label(), s.icon, s.key == current);
    out << QVariantMap{{QStringLiteral("isDivider"), true}};
    out << canvasMenuRow(QStringLiteral("__apply_default_to_all__"),
                                            canvasText("Apply default to all edges", "应用默认线型到所有连线"),
                                            QStringLiteral("restart_alt"), false);
    return out;
}

void CanvasSideToolbarController::addNode(const QString& kindKey) {
    if (!state()) return;
    const std::optional<CanvasAddNodeKind> kind = canvasAddNodeKindFromKey(kindKey);
    if (kind == CanvasAddNodeKind::text) {
        state()->createTextNodeAtCenter();
    } else if (kind == CanvasAddNodeKind::webEmbed) {
        state()->createWebEmbedNodeAtCenter();
    } else if (kind == CanvasAddNodeKind::noteRef) {
        state()->createNoteRefNodeAtCenter();
    } else if (kind == CanvasAddNodeKind::image) {
        state()->createImageNodeAtCenter();
    } else if (kind == CanvasAddNodeKind::file) {
        state()->createFileNodeAtCenter();
    }
}

void CanvasSideToolbarController::align(const QString& modeKey) {
    if (!state() || !canvasSpecByKey(kCanvasAlignSpecs(), modeKey)) return;
    state()->alignSelected(modeKey);
}

void CanvasSideToolbarController::chooseDefaultEdgeStyle(const QString& styleKey) {
    if (styleKey == u"__apply_default_to_all__") {
        if (canvas_) canvas_->confirmApplyDefaultToAllEdges();
        return;
    }
    if (!state() || !canvasSpecByKey(kCanvasEdgeStyleSpecs(), styleKey)) return;
    state()->setDefaultEdgeStyle(styleKey);
}

void CanvasSideToolbarController::addDecoration() {
    if (!canvas_ || !state() || !state()->decorationsEditable()) return;
    auto run = [](QPointer<CanvasSideToolbarController> self, QPointer<InfiniteCanvasWidget> canvas,
                  DecorationPicker picker) -> QCoro::Task<> {
        const QString paper = canvas->state()->widget().paperColorHex.value_or(QStringLiteral("#FFFFFF"));
        std::optional<Decoration> picked;
        if (picker) picked = co_await picker(canvas, paper);
        else picked = co_await pickDecorationFromStickerPanel(canvas, paper);
        // The board may have gone while the picker was open.
        if (!picked || !canvas || !canvas->state()) co_return;
        canvas->state()->addCanvasDecoration(*picked);
        canvas->state()->requestKeyboardFocus();
        if (self) emit self->changed();
    };
    auto pending = run(this, canvas_, picker_);
}

void CanvasSideToolbarController::fitToView() {
    if (!state() || state()->nodeCount() == 0) return;
    InfiniteCanvasWidgetState::FitOptions options;
    options.padding = 40;
    state()->fitToView(options);
}

void CanvasSideToolbarController::toggleSnap() {
    if (state()) state()->toggleSnapToGrid();
}

void CanvasSideToolbarController::menuOpened() {
    if (state()) state()->setPopupOpen(true);
}

void CanvasSideToolbarController::menuClosed() {
    if (!state()) return;
    state()->setPopupOpen(false);
    state()->requestKeyboardFocus();
}

void CanvasSideToolbarController::hoverTip(const QString& button, bool inside) { tip_.hover(button, inside, kTipDelayMs); }
