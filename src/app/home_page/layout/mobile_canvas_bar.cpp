#include "app/home_page/layout/mobile_canvas_bar.h"

#include "app/home_page/layout/mobile_bars.h"
#include "platform/file_open_dialog.h"
#include "utils/color_utils.h"
#include "widgets/canvas/canvas_menu_specs.h"
#include "widgets/canvas/infinite_canvas_widget.h"
#include "widgets/editor_pane/editor_pane_state.h"
#include "widgets/editor_pane/editor_pane_formatting.h"

#include <QtCore/QVariantMap>

#include <utility>

namespace tessik::detail_mobile_canvas_bar {

struct TileLook {
    const char* id;
    const char* icon;
    const char* en;
    const char* zh;
};

const TileLook kTiles[] = {
    {"webEmbed", "link_outlined", "Add Web Embed", "添加网页嵌入"},
    {"paste", "content_paste_outlined", "Paste", "粘贴"},
    {"cut", "content_cut_outlined", "Cut", "剪切"},
    {"duplicate", "copy_all_outlined", "Duplicate", "创建副本"},
    {"group", "group_work_outlined", "Create Group", "创建分组"},
    {"autoLayout", "auto_awesome_mosaic_outlined", "Auto layout", "自动布局"},
    {"lineStyle", "timeline_outlined", "Default Line Style", "默认线型"},
    {"importJson", "file_download_outlined", "Import JSON Canvas", "导入 JSON Canvas"},
    {"exportJson", "file_upload_outlined", "Export JSON Canvas", "导出 JSON Canvas"},
    {"exportImage", "image_outlined", "Export as Image", "导出为图片"},
    {"aiGenerate", "auto_awesome", "AI Generate", "AI 生成"},
};

mobile_bars::CanvasFacts factsOf(const InfiniteCanvasWidgetState* s) {
    mobile_bars::CanvasFacts f;
    if (!s) return f;
    f.present = true;
    f.hasSelection = s->hasSelection();
    f.nodeCount = s->nodeCount();
    f.selectedNodes = s->selectedNodeCount();
    f.hasClipboard = s->hasClipboard();
    f.aiAvailable = s->canGenerateWithAi();
    return f;
}

}  // namespace tessik::detail_mobile_canvas_bar

namespace dmcb = tessik::detail_mobile_canvas_bar;

MobileCanvasBar::MobileCanvasBar(std::function<EditorPaneState*()> activeEditor, QObject* parent)
    : QObject(parent), activeEditor_(std::move(activeEditor)) {
    bar_.setCompact(true);
    // Undo and redo are the note's: the board is one block of it.
    connect(&bar_, &CanvasModeBarController::undoRequested, this, [this] {
        if (EditorPaneState* pane = activeEditor_ ? activeEditor_() : nullptr) pane->part<EditorPaneFormatting>()->undo();
    });
    connect(&bar_, &CanvasModeBarController::redoRequested, this, [this] {
        if (EditorPaneState* pane = activeEditor_ ? activeEditor_() : nullptr) pane->part<EditorPaneFormatting>()->redo();
    });
    connect(&bar_, &CanvasModeBarController::moreRequested, this, &MobileCanvasBar::moreSheetRequested);
    connect(&bar_, &CanvasModeBarController::doneRequested, this, [this] {
        // A copy: leaving ends with the holder emptied under this call.
        if (std::optional<CanvasModeHandle> h = handle_) h->onExit();
    });
}

void MobileCanvasBar::enter(CanvasModeHandle handle) {
    handle_ = std::move(handle);
    attach();
}

void MobileCanvasBar::leave() {
    if (!handle_) return;
    handle_.reset();
    attach();
}

void MobileCanvasBar::attach() {
    disconnect(gone_);
    InfiniteCanvasWidget* view = handle_ ? handle_->canvas() : nullptr;
    bar_.setCanvas(view);
    // The board may go before the block says so: the bar turns into its empty strip.
    if (view) gone_ = connect(view, &QObject::destroyed, this, [this] {
        bar_.setCanvas(nullptr);
        Q_EMIT changed();
    });
    Q_EMIT changed();
}

bool MobileCanvasBar::present() const { return handle_ && handle_->canvasState(); }

QColor MobileCanvasBar::paper() const {
    EditorPaneState* pane = activeEditor_ ? activeEditor_() : nullptr;
    return QVcolorWithFallback(pane ? pane->paperColor() : QString(), Qt::white);
}

QColor MobileCanvasBar::ink() const { return QVgetHighContrastInkColor(paper()); }

QVariantList MobileCanvasBar::moreTiles() const {
    const mobile_bars::CanvasFacts facts = dmcb::factsOf(handle_ ? handle_->canvasState() : nullptr);
    // Without a file dialog nothing can be chosen to import or to save to.
    const bool files = FileOpenDialog::hasInstance();
    QVariantList out;
    for (const mobile_bars::CanvasTile& tile : mobile_bars::canvasMoreTiles(facts)) {
        if (!files && (tile.id == u"importJson" || tile.id == u"exportJson" || tile.id == u"exportImage")) continue;
        // No divider first, last or beside another.
        if (tile.id.isEmpty() && (out.isEmpty() || out.last().toMap().value(QStringLiteral("id")).toString().isEmpty()))
            continue;
        QVariantMap m{{QStringLiteral("id"), tile.id}, {QStringLiteral("enabled"), tile.enabled}};
        for (const dmcb::TileLook& look : dmcb::kTiles) {
            if (tile.id != QLatin1String(look.id)) continue;
            m.insert(QStringLiteral("icon"), QString::fromLatin1(look.icon));
            m.insert(QStringLiteral("label"), canvasText(look.en, look.zh));
        }
        out << m;
    }
    if (!out.isEmpty() && out.last().toMap().value(QStringLiteral("id")).toString().isEmpty()) out.removeLast();
    return out;
}

void MobileCanvasBar::moreChosen(const QString& id) {
    if (!handle_) return;
    InfiniteCanvasWidget* view = handle_->canvas();
    InfiniteCanvasWidgetState* s = handle_->canvasState();
    if (!view || !s) return;
    bool enabled = false;
    for (const mobile_bars::CanvasTile& tile : mobile_bars::canvasMoreTiles(dmcb::factsOf(s)))
        if (!tile.id.isEmpty() && tile.id == id) enabled = tile.enabled;
    if (!enabled) return;
    const InfiniteCanvasSettings& w = s->widget();
    if (id == u"webEmbed") {
        s->createWebEmbedNodeAtCenter();
    } else if (id == u"paste") {
        s->pasteFromClipboard();
    } else if (id == u"cut") {
        s->cutSelected();
    } else if (id == u"duplicate") {
        s->duplicateSelected();
    } else if (id == u"group") {
        s->groupSelectedNodes();
    } else if (id == u"autoLayout") {
        s->autoLayout(QStringLiteral("auto"));
    } else if (id == u"importJson") {
        if (w.onImportJsonCanvas) w.onImportJsonCanvas();
    } else if (id == u"exportJson") {
        if (w.onExportJsonCanvas) w.onExportJsonCanvas();
    } else if (id == u"exportImage") {
        if (w.onExportPicture) w.onExportPicture();
    } else if (id == u"aiGenerate") {
        auto generating = s->aiGenerate();
    }
}

QVariantList MobileCanvasBar::lineStyleRows() const {
    const InfiniteCanvasWidgetState* s = handle_ ? handle_->canvasState() : nullptr;
    const QString current = s ? s->defaultEdgeStyle() : QStringLiteral("bezier");
    QVariantList out;
    for (const CanvasEdgeStyleSpec& spec : kCanvasEdgeStyleSpecs())
        out << QVariantMap{{QStringLiteral("id"), spec.key},
                           {QStringLiteral("icon"), spec.icon},
                           {QStringLiteral("label"), spec.label()},
                           {QStringLiteral("checked"), spec.key == current}};
    out << QVariantMap{{QStringLiteral("id"), QString()}};
    out << QVariantMap{{QStringLiteral("id"), QStringLiteral("applyAll")},
                       {QStringLiteral("icon"), QStringLiteral("restart_alt")},
                       {QStringLiteral("label"), canvasText("Apply default to all edges", "应用默认线型到所有连线")},
                       {QStringLiteral("checked"), false}};
    return out;
}

void MobileCanvasBar::lineStyleChosen(const QString& id) {
    if (!handle_) return;
    InfiniteCanvasWidget* view = handle_->canvas();
    InfiniteCanvasWidgetState* s = handle_->canvasState();
    if (!view || !s) return;
    if (id == u"applyAll") {
        auto asking = view->confirmApplyDefaultToAllEdges();
        return;
    }
    s->setDefaultEdgeStyle(id);
}

void MobileCanvasBar::sheetShown(bool open) {
    InfiniteCanvasWidgetState* s = handle_ ? handle_->canvasState() : nullptr;
    if (!s) return;
    s->setPopupOpen(open);
    if (!open) s->requestKeyboardFocus();
}
