#include "widgets/canvas/canvas_edge_panel.h"

#include "utils/bilingual.h"

#include <QtGui/QColor>

namespace tessik::detail_edge_panel {

QString t(const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); }

QVariantMap segment(const QVariant& value, const QString& label, const QString& icon) {
    return QVariantMap{{QStringLiteral("value"), value}, {QStringLiteral("label"), label}, {QStringLiteral("icon"), icon}};
}

}  // namespace tessik::detail_edge_panel

CanvasEdgePanelController::CanvasEdgePanelController(QObject* parent) : QObject(parent) {}

void CanvasEdgePanelController::setCanvas(InfiniteCanvasWidget* canvas) {
    if (canvas == canvas_) return;
    disconnect(revision_);
    canvas_ = canvas;
    if (canvas_) revision_ = connect(canvas_, &InfiniteCanvasWidget::revisionChanged, this, &CanvasEdgePanelController::changed);
    emit changed();
}

const CanvasEdge* CanvasEdgePanelController::edge() const {
    if (!state()) return nullptr;
    const std::optional<QString> id = state()->edgePanelEdgeId();
    if (!id) return nullptr;
    for (const CanvasEdge& e : state()->data().edges)
        if (e.id == *id) return &e;
    return nullptr;
}

bool CanvasEdgePanelController::shown() const { return edge() != nullptr; }
double CanvasEdgePanelController::width() const { return edge() ? edge()->strokeWidth.value_or(1.5) : 1.5; }
QString CanvasEdgePanelController::arrowMode() const {
    return edge() ? edge()->arrowMode.value_or(QStringLiteral("forward")) : QStringLiteral("forward");
}
QString CanvasEdgePanelController::lineStyle() const {
    if (!edge()) return QStringLiteral("bezier");
    return edge()->style.value_or(state()->data().viewport.defaultEdgeStyle.value_or(QStringLiteral("bezier")));
}
bool CanvasEdgePanelController::dashed() const { return edge() && edge()->dashed.value_or(false); }

QVariantMap CanvasEdgePanelController::texts() const {
    using tessik::detail_edge_panel::t;
    return {{QStringLiteral("title"), t("Edge properties", "连线属性")},
            {QStringLiteral("width"), t("Line width", "线粗")},
            {QStringLiteral("arrow"), t("Arrow", "箭头")},
            {QStringLiteral("style"), t("Line Style", "线型")},
            {QStringLiteral("dashed"), t("Dashed", "虚线")},
            {QStringLiteral("color"), t("Color", "颜色")},
            {QStringLiteral("reverse"), t("Reverse direction", "反转方向")}};
}

QVariantList CanvasEdgePanelController::widths() const {
    using namespace tessik::detail_edge_panel;
    return {segment(1.0, t("Thin", "细"), QString()), segment(1.5, t("Medium", "中"), QString()),
            segment(3.0, t("Thick", "粗"), QString())};
}

QVariantList CanvasEdgePanelController::arrows() const {
    using namespace tessik::detail_edge_panel;
    return {segment(QStringLiteral("forward"), t("Forward", "单向箭头"), QStringLiteral("east")),
            segment(QStringLiteral("backward"), t("Backward", "反向"), QStringLiteral("west")),
            segment(QStringLiteral("both"), t("Bidirectional", "双向箭头"), QStringLiteral("swap_horiz")),
            segment(QStringLiteral("none"), t("No Arrow", "无箭头"), QStringLiteral("remove"))};
}

QVariantList CanvasEdgePanelController::styles() const {
    using namespace tessik::detail_edge_panel;
    return {segment(QStringLiteral("bezier"), t("Bezier", "贝塞尔曲线"), QStringLiteral("gesture")),
            segment(QStringLiteral("straight"), t("Straight", "直线"), QStringLiteral("show_chart")),
            segment(QStringLiteral("orthogonal"), t("Orthogonal", "正交折线"), QStringLiteral("timeline")),
            segment(QStringLiteral("bracket"), t("Bracket", "括号"), QStringLiteral("account_tree"))};
}

QVariantList CanvasEdgePanelController::colorEntries() const {
    using namespace tessik::detail_edge_panel;
    const QString current = edge() && edge()->color ? edge()->color->toUpper() : QString();
    QVariantList out;
    for (const QString& c : InfiniteCanvasWidgetState::nodePalette()) {
        QVariantMap r{{QStringLiteral("value"), c}, {QStringLiteral("label"), c}, {QStringLiteral("icon"), QStringLiteral("circle")},
                      {QStringLiteral("iconColor"), QColor(c)}, {QStringLiteral("checked"), c == current}};
        out << r;
    }
    out << QVariantMap{{QStringLiteral("value"), QStringLiteral("__clear__")},
                       {QStringLiteral("label"), t("No color", "无颜色")},
                       {QStringLiteral("icon"), QStringLiteral("block")},
                       {QStringLiteral("checked"), edge() && !edge()->color}};
    return out;
}

void CanvasEdgePanelController::chooseWidth(double value) {
    if (const CanvasEdge* e = edge()) state()->setEdgeStrokeWidth(e->id, value);
}

void CanvasEdgePanelController::chooseArrow(const QString& value) {
    if (const CanvasEdge* e = edge()) state()->setEdgeArrowMode(e->id, value);
}

void CanvasEdgePanelController::chooseStyle(const QString& value) {
    if (const CanvasEdge* e = edge()) state()->setEdgeStyle(e->id, value);
}

void CanvasEdgePanelController::toggleDashed() {
    if (const CanvasEdge* e = edge()) state()->toggleEdgeDashed(e->id);
}

void CanvasEdgePanelController::chooseColor(const QString& value) {
    if (const CanvasEdge* e = edge()) state()->setEdgeColor(e->id, value);
}

void CanvasEdgePanelController::reverse() {
    if (const CanvasEdge* e = edge()) state()->reverseEdgeDirection(e->id);
}

void CanvasEdgePanelController::menuOpened() {
    if (state()) state()->setToolMenuOpen(true);
}

void CanvasEdgePanelController::menuClosed() {
    if (!state()) return;
    state()->setToolMenuOpen(false);
    state()->requestKeyboardFocus();
}
