#include "widgets/canvas/canvas_selection_toolbar.h"

#include "widgets/canvas/canvas_menu_specs.h"

#include <QtGui/QColor>

namespace tessik::detail_selection_toolbar {

struct Choice {
    const char* value;
    const char* icon;
    const char* en;
    const char* zh;
};

const Choice kShapes[] = {{"rect", "crop_square", "Rectangle", "矩形"},       {"rounded", "rounded_corner", "Rounded", "圆角"},
                          {"circle", "circle", "Circle", "圆形"},             {"diamond", "diamond", "Diamond", "菱形"},
                          {"capsule", "crop_16_9", "Capsule", "胶囊"},        {"hexagon", "hexagon", "Hexagon", "六边形"}};
const Choice kBorders[] = {{"solid", "horizontal_rule", "Solid", "实线"},
                           {"dashed", "more_horiz", "Dashed", "虚线"},
                           {"none", "block", "None", "无边框"}};
const Choice kPresetLabels[] = {{"default", "", "Default", "默认"}, {"alert", "", "Alert", "警示"},
                                {"success", "", "Success", "成功"}, {"warning", "", "Warning", "警告"},
                                {"info", "", "Info", "信息"},       {"idea", "", "Idea", "灵感"},
                                {"focus", "", "Focus", "焦点"},     {"minimal", "", "Minimal", "极简"}};

}  // namespace tessik::detail_selection_toolbar

CanvasSelectionToolbarController::CanvasSelectionToolbarController(QObject* parent) : QObject(parent) {}

void CanvasSelectionToolbarController::setCanvas(InfiniteCanvasWidget* canvas) {
    if (canvas == canvas_) return;
    disconnect(revision_);
    canvas_ = canvas;
    // The bar is rebuilt with every change of the board: selection, pan and
    // zoom move it, gestures hide it.
    if (canvas_)
        revision_ = connect(canvas_, &InfiniteCanvasWidget::revisionChanged, this, &CanvasSelectionToolbarController::changed);
    emit changed();
}

QString CanvasSelectionToolbarController::first() const {
    return state() && !state()->selectedNodeIds().isEmpty() ? state()->selectedNodeIds().list().first() : QString();
}

bool CanvasSelectionToolbarController::shown() const {
    return state() && state()->shouldShowToolbar() && state()->selectionToolbarRect().has_value();
}

QRectF CanvasSelectionToolbarController::place() const {
    return shown() ? *state()->selectionToolbarRect() : QRectF();
}

int CanvasSelectionToolbarController::count() const { return state() ? state()->selectedNodeCount() : 0; }
bool CanvasSelectionToolbarController::expanded() const { return state() && state()->toolbarExpanded(); }
bool CanvasSelectionToolbarController::anyCollapsed() const { return state() && state()->anySelectedCollapsed(); }
bool CanvasSelectionToolbarController::allPinned() const { return state() && state()->selectionAllPinned(); }

QVariantMap CanvasSelectionToolbarController::texts() const {
    return {{QStringLiteral("color"), canvasText("Color", "颜色")},
            {QStringLiteral("shape"), canvasText("Shape", "形状")},
            {QStringLiteral("preset"), canvasText("Style Preset", "样式预设")},
            {QStringLiteral("collapse"), anyCollapsed() ? canvasText("Expand Preview", "展开预览") : canvasText("Collapse", "折叠")},
            {QStringLiteral("copy"), canvasText("Copy", "复制")},
            {QStringLiteral("duplicate"), canvasText("Duplicate", "创建副本")},
            {QStringLiteral("delete"), canvasText("Delete", "删除")},
            {QStringLiteral("border"), canvasText("Border", "边框")},
            {QStringLiteral("pin"), allPinned() ? canvasText("Unpin", "取消钉住") : canvasText("Pin Position", "钉住位置")},
            {QStringLiteral("align"), canvasText("Align", "对齐")},
            {QStringLiteral("distribute"), canvasText("Distribute", "等间距分布")},
            {QStringLiteral("group"), canvasText("Create Group", "创建分组")},
            {QStringLiteral("tidy"), canvasText("Tidy up the selected nodes", "整理选中的节点")},
            {QStringLiteral("emoji"), canvasText("Emoji Badge", "Emoji 徽章")},
            {QStringLiteral("more"), expanded() ? canvasText("Less", "收起") : canvasText("More", "更多")}};
}

QVariantList CanvasSelectionToolbarController::colorEntries() const {
    using namespace tessik::detail_selection_toolbar;
    const CanvasNode* n = state() ? state()->data().nodeById(first()) : nullptr;
    const QString current = n && n->color ? n->color->toUpper() : QString();
    QVariantList out;
    out << canvasMenuRow(QStringLiteral("__clear__"), canvasText("No color", "无颜色"), QStringLiteral("block"), n && !n->color);
    for (const QString& c : InfiniteCanvasWidgetState::nodePalette()) {
        QVariantMap r = canvasMenuRow(c, c, QStringLiteral("circle"), c == current);
        r.insert(QStringLiteral("iconColor"), QColor(c));
        out << r;
    }
    return out;
}

QVariantList CanvasSelectionToolbarController::shapeEntries() const {
    using namespace tessik::detail_selection_toolbar;
    QVariantList out;
    for (const Choice& c : kShapes) out << canvasMenuRow(QString::fromLatin1(c.value), canvasText(c.en, c.zh), QString::fromLatin1(c.icon));
    return out;
}

QVariantList CanvasSelectionToolbarController::presetEntries() const {
    using namespace tessik::detail_selection_toolbar;
    QVariantList out;
    const QList<CanvasStylePreset>& presets = canvasStylePresets();
    for (qsizetype i = 0; i < presets.size(); ++i) {
        // A preset the label table does not know shows its id.
        QString label = presets[i].id;
        for (const Choice& c : kPresetLabels)
            if (presets[i].id == QLatin1String(c.value)) label = canvasText(c.en, c.zh);
        QVariantMap r = canvasMenuRow(QString::number(i), label, QStringLiteral("square"));
        r.insert(QStringLiteral("iconColor"), QColor(presets[i].color.value_or(QStringLiteral("#FFFFFF"))));
        out << r;
    }
    return out;
}

QVariantList CanvasSelectionToolbarController::borderEntries() const {
    using namespace tessik::detail_selection_toolbar;
    QVariantList out;
    for (const Choice& c : kBorders) out << canvasMenuRow(QString::fromLatin1(c.value), canvasText(c.en, c.zh), QString::fromLatin1(c.icon));
    return out;
}

QVariantList CanvasSelectionToolbarController::alignEntries() const {
    // Text rows only, the horizontal pair first.
    QVariantList out;
    for (const char* key : {"left", "right", "top", "bottom", "center-h", "center-v"}) {
        const auto spec = canvasSpecByKey(kCanvasAlignSpecs(), QString::fromLatin1(key));
        out << canvasMenuRow(spec->key, spec->label(), QString());
    }
    return out;
}

QVariantList CanvasSelectionToolbarController::distributeEntries() const {
    QVariantList out;
    for (const CanvasDistributeSpec& s : kCanvasDistributeSpecs())
        out << canvasMenuRow(s.key, s.label(), QString());
    return out;
}

void CanvasSelectionToolbarController::chooseColor(const QString& value) {
    if (state() && !first().isEmpty()) state()->applyNodeColor(first(), value);
}

void CanvasSelectionToolbarController::chooseShape(const QString& value) {
    if (state() && !first().isEmpty()) state()->applyShape(first(), value);
}

void CanvasSelectionToolbarController::choosePreset(const QString& index) {
    bool ok = false;
    const int i = index.toInt(&ok);
    if (ok && state() && !first().isEmpty()) state()->applyStylePreset(first(), i);
}

void CanvasSelectionToolbarController::chooseBorder(const QString& value) {
    if (state() && !first().isEmpty()) state()->applyBorder(first(), value);
}

void CanvasSelectionToolbarController::align(const QString& mode) {
    if (state() && canvasSpecByKey(kCanvasAlignSpecs(), mode)) state()->alignSelected(mode);
}

void CanvasSelectionToolbarController::distribute(const QString& mode) {
    if (state() && canvasSpecByKey(kCanvasDistributeSpecs(), mode)) state()->distributeSelected(mode);
}

void CanvasSelectionToolbarController::copy() {
    if (state()) state()->copySelected();
}

void CanvasSelectionToolbarController::duplicate() {
    if (state()) state()->duplicateSelected();
}

void CanvasSelectionToolbarController::remove() {
    if (state()) state()->deleteSelected();
}

void CanvasSelectionToolbarController::toggleCollapse() {
    if (state()) state()->toggleCollapseSelection();
}

void CanvasSelectionToolbarController::togglePin() {
    if (state()) state()->togglePinSelection();
}

void CanvasSelectionToolbarController::toggleExpanded() {
    if (state()) state()->toggleToolbarExpanded();
}

void CanvasSelectionToolbarController::menuOpened() {
    if (state()) state()->setToolMenuOpen(true);
}

void CanvasSelectionToolbarController::menuClosed() {
    if (!state()) return;
    state()->setToolMenuOpen(false);
    state()->requestKeyboardFocus();
}

void CanvasSelectionToolbarController::hoverTip(const QString& button, bool inside) { tip_.hover(button, inside, kTipDelayMs); }

void CanvasSelectionToolbarController::group() {
    if (state()) state()->groupSelectedNodes();
}

void CanvasSelectionToolbarController::tidy() {
    if (state()) state()->tidySelection();
}

void CanvasSelectionToolbarController::pickEmojiBadge(QPointF globalPos) {
    if (canvas_ && state()) canvas_->pickEmojiBadge(globalPos, first());
}
