#include "widgets/canvas/canvas_context_menu.h"

#include "utils/bilingual.h"
#include "widgets/canvas/canvas_menu_specs.h"

#include <algorithm>
#include <utility>

namespace tessik::detail_context_menu {
QString t(const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); }

std::optional<CanvasMenuAction> byKey(const QString& key, std::initializer_list<std::pair<const char*, CanvasMenuAction>> map) {
    for (const auto& [k, a] : map)
        if (key == QLatin1String(k)) return a;
    return std::nullopt;
}

QString presetIcon(const QString& shape) {
    if (shape == u"rect") return QStringLiteral("crop_square");
    if (shape == u"circle") return QStringLiteral("circle");
    if (shape == u"diamond") return QStringLiteral("diamond");
    if (shape == u"capsule") return QStringLiteral("crop_7_5");
    if (shape == u"hexagon") return QStringLiteral("hexagon");
    return QStringLiteral("rounded_corner");
}

QString tick(bool on) { return on ? QStringLiteral("✓") : QString(); }

QList<CanvasMenuItem> nodeRows(const CanvasContextMenuInputs& in) {
    using I = CanvasMenuItem;
    using A = CanvasMenuAction;
    const CanvasNode& node = *in.node;
    const bool group = node.isGroup();
    QList<I> rows;
    if (node.type == u"text" || group) rows << I::plain(A::editNode, QStringLiteral("edit"), t("Edit", "编辑"));
    if (node.isNoteRef() && node.targetNoteId)
        rows << I::plain(A::openNote, QStringLiteral("open_in_new"), t("Open Note", "打开笔记"));
    if (!group) {
        QList<I> presets;
        const QList<CanvasStylePreset>& all = canvasStylePresets();
        for (int i = 0; i < all.size() && i < 8; ++i)
            presets << I::plain(A(int(A::applyStylePreset0) + i), presetIcon(all[i].shape), canvasPresetLabel(all[i].id));
        rows << I::submenu(QStringLiteral("brush"), t("Style Preset", "样式预设"), presets);
    }
    rows << I::plain(A::emojiBadge, QStringLiteral("sentiment_satisfied"), t("Emoji Badge", "Emoji 徽章"));
    rows << I::plain(A::changeColor, QStringLiteral("palette"), t("Color", "颜色"));
    if (!group) {
        rows << I::submenu(QStringLiteral("interests"), t("Shape", "形状"),
                           {I::plain(A::shapeRounded, QStringLiteral("rounded_corner"), t("Rounded", "圆角")),
                            I::plain(A::shapeRect, QStringLiteral("crop_square"), t("Rectangle", "矩形")),
                            I::plain(A::shapeCircle, QStringLiteral("circle"), t("Circle", "圆形")),
                            I::plain(A::shapeDiamond, QStringLiteral("diamond"), t("Diamond", "菱形")),
                            I::plain(A::shapeCapsule, QStringLiteral("crop_7_5"), t("Capsule", "胶囊")),
                            I::plain(A::shapeHexagon, QStringLiteral("hexagon"), t("Hexagon", "六边形"))});
        rows << I::submenu(QStringLiteral("border_style"), t("Border", "边框"),
                           {I::plain(A::borderSolid, QStringLiteral("horizontal_rule"), t("Solid", "实线")),
                            I::plain(A::borderDashed, QStringLiteral("more_horiz"), t("Dashed", "虚线")),
                            I::plain(A::borderNone, QStringLiteral("border_clear"), t("None", "无边框"))});
        rows << (node.collapsed ? I::plain(A::collapseToggle, QStringLiteral("expand"), t("Expand Preview", "展开预览"))
                                : I::plain(A::collapseToggle, QStringLiteral("compress"), t("Collapse", "折叠")));
    }
    // The pin row follows the selection, or the node alone when nothing is selected.
    QStringList pinIds = in.selectedIds.isEmpty() ? QStringList{node.id} : in.selectedIds;
    int found = 0;
    bool allPinned = true;
    for (const QString& id : pinIds) {
        const CanvasNode* n = in.data ? in.data->nodeById(id) : (id == node.id ? &node : nullptr);
        if (!n) continue;
        ++found;
        allPinned = allPinned && n->pinned;
    }
    rows << (found > 0 && allPinned ? I::plain(A::togglePin, QStringLiteral("push_pin"), t("Unpin", "取消钉住"))
                                    : I::plain(A::togglePin, QStringLiteral("push_pin_outlined"), t("Pin Position", "钉住位置")));
    rows << I::divider();
    rows << I::plain(A::copy, QStringLiteral("content_copy"), t("Copy", "复制"), QStringLiteral("Ctrl+C"));
    rows << I::plain(A::cut, QStringLiteral("content_cut"), t("Cut", "剪切"), QStringLiteral("Ctrl+X"));
    rows << I::plain(A::duplicate, QStringLiteral("copy_all"), t("Duplicate", "创建副本"), QStringLiteral("Ctrl+D"));

    const QList<CanvasGroupTarget> targets = in.groupTargets ? in.groupTargets() : QList<CanvasGroupTarget>{};
    const bool canAdd = !targets.isEmpty() && in.onAddToGroup;
    const bool canRemove = in.nodeInGroup && in.onRemoveFromGroup;
    const bool inGroup = in.parentGroupLabel.has_value();
    const bool multi = in.selectedIds.size() > 1;
    if (canAdd || canRemove || inGroup || multi) {
        rows << I::divider();
        if (inGroup) rows << I::dimmed(t("In ", "已在 ") + *in.parentGroupLabel);
        if (canAdd) {
            QList<I> groups;
            const auto add = in.onAddToGroup;
            for (const CanvasGroupTarget& g : targets)
                groups << I::withCallback(QStringLiteral("workspaces"), g.label, [add, id = g.id] { add(id); });
            rows << I::submenu(QStringLiteral("group_add"), t("Add to group", "加入分组"), groups);
        }
        if (canRemove) rows << I::withCallback(QStringLiteral("group_remove"), t("Remove from group", "移出分组"), in.onRemoveFromGroup);
        if (multi) {
            rows << I::plain(A::groupSelected, QStringLiteral("workspaces"), t("Create Group", "创建分组"));
            QList<I> align;
            const QList<CanvasAlignSpec>& specs = kCanvasAlignSpecs();
            for (int i = 0; i < specs.size(); ++i) {
                if (i == 3) align << I::divider();
                if (const auto a = canvasAlignModeToAction(specs[i].key)) align << I::plain(*a, specs[i].icon, specs[i].label());
            }
            rows << I::submenu(QStringLiteral("align_horizontal_left"), t("Align", "对齐"), align);
        }
    }
    if (multi) rows << I::plain(A::tidySelection, QStringLiteral("auto_fix_high"), t("Tidy Selection", "整理选区"));
    if (in.selectedIds.size() > 2) {
        QList<I> dist;
        for (const CanvasDistributeSpec& s : kCanvasDistributeSpecs())
            if (const auto a = canvasDistributeModeToAction(s.key)) dist << I::plain(*a, s.icon, s.label());
        rows << I::submenu(QStringLiteral("space_bar"), t("Distribute", "等间距分布"), dist);
    }
    rows << I::divider();
    rows << I::plain(A::deleteSelected, QStringLiteral("delete_outline"), t("Delete", "删除"));
    return rows;
}

QList<CanvasMenuItem> edgeRows(const CanvasContextMenuInputs& in) {
    using I = CanvasMenuItem;
    using A = CanvasMenuAction;
    const CanvasEdge* e = nullptr;
    if (in.data)
        for (const CanvasEdge& x : in.data->edges)
            if (x.id == *in.edgeId) e = &x;
    const QString arrow = e && e->arrowMode ? *e->arrowMode : QStringLiteral("forward");
    QString style = QStringLiteral("bezier");
    if (e && e->style) style = *e->style;
    else if (in.data && in.data->viewport.defaultEdgeStyle) style = *in.data->viewport.defaultEdgeStyle;
    const std::optional<double> width = e ? e->strokeWidth : std::nullopt;
    QList<I> rows;
    rows << I::plain(A::editEdgeLabel, QStringLiteral("label"), t("Label", "标签"));
    rows << I::plain(A::changeEdgeColor, QStringLiteral("palette"), t("Color", "颜色"));
    rows << I::submenu(QStringLiteral("arrow_forward"), t("Arrow Direction", "箭头方向"),
                       {I::plain(A::arrowForward, QStringLiteral("east"), t("Forward", "单向箭头"), {}, tick(arrow == u"forward")),
                        I::plain(A::arrowBackward, QStringLiteral("west"), t("Backward", "反向"), {}, tick(arrow == u"backward")),
                        I::plain(A::arrowBoth, QStringLiteral("swap_horiz"), t("Bidirectional", "双向箭头"), {}, tick(arrow == u"both")),
                        I::plain(A::arrowNone, QStringLiteral("remove"), t("No Arrow", "无箭头"), {}, tick(arrow == u"none"))});
    QList<I> styles;
    for (const CanvasEdgeStyleSpec& s : kCanvasEdgeStyleSpecs())
        if (const auto a = canvasEdgeStyleToAction(s.key)) styles << I::plain(*a, s.icon, s.label(), {}, tick(style == s.key));
    rows << I::submenu(QStringLiteral("timeline"), t("Line Style", "线型"), styles);
    rows << I::submenu(QStringLiteral("line_weight"), t("Line width", "线粗"),
                       {I::plain(A::edgeWidthThin, QStringLiteral("horizontal_rule"), t("Thin", "细"), {}, tick(width == 1.0)),
                        I::plain(A::edgeWidthMedium, QStringLiteral("horizontal_rule"), t("Medium", "中"), {},
                                 tick(!width || *width == 1.5)),
                        I::plain(A::edgeWidthThick, QStringLiteral("horizontal_rule"), t("Thick", "粗"), {}, tick(width == 3.0))});
    const bool dashed = e && e->dashed.value_or(false);
    rows << I::plain(A::edgeDashedToggle, dashed ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank"),
                     t("Dashed", "虚线"));
    rows << I::plain(A::reverseEdgeDirection, QStringLiteral("swap_horiz"), t("Reverse direction", "反转方向"));
    rows << I::divider();
    rows << I::plain(A::deleteSelected, QStringLiteral("delete_outline"), t("Delete", "删除"));
    return rows;
}

QList<CanvasMenuItem> canvasRows(const CanvasContextMenuInputs& in) {
    using I = CanvasMenuItem;
    using A = CanvasMenuAction;
    QList<I> rows;
    for (const CanvasAddNodeSpec& s : kCanvasAddNodeSpecs()) {
        std::optional<A> a;
        switch (s.kind) {
        case CanvasAddNodeKind::text: a = A::addTextNode; break;
        case CanvasAddNodeKind::noteRef: a = A::addNoteRefNode; break;
        case CanvasAddNodeKind::image: a = A::addImageNode; break;
        case CanvasAddNodeKind::file: a = A::addFileNode; break;
        case CanvasAddNodeKind::webEmbed: a = A::addWebEmbedNode; break;
        case CanvasAddNodeKind::group: break;
        }
        if (a) rows << I::plain(*a, s.icon, s.label());
    }
    if (in.canPaste) rows << I::plain(A::paste, QStringLiteral("content_paste"), t("Paste", "粘贴"), QStringLiteral("Ctrl+V"));
    if (in.selectedIds.size() > 1) rows << I::plain(A::groupSelected, QStringLiteral("workspaces"), t("Create Group", "创建分组"));
    rows << I::divider();
    rows << I::submenu(QStringLiteral("auto_awesome_mosaic"), t("Auto layout", "自动布局"),
                       {I::plain(A::autoLayoutAuto, QStringLiteral("recommend"), t("Auto-detect (Recommended)", "自动检测（推荐）")),
                        I::divider(),
                        I::plain(A::autoLayoutPresetMindmap, QStringLiteral("hub"), t("Mind Map", "思维导图")),
                        I::plain(A::autoLayoutPresetLogicTree, QStringLiteral("account_tree"), t("Logic Tree", "逻辑树")),
                        I::plain(A::autoLayoutPresetOrgChart, QStringLiteral("lan"), t("Org Chart", "组织结构")),
                        I::plain(A::autoLayoutPresetFlowchart, QStringLiteral("schema"), t("Flowchart", "流程图")),
                        I::plain(A::autoLayoutPresetNetwork, QStringLiteral("share"), t("Network", "关系网络"))});
    const QString current = in.data && in.data->viewport.defaultEdgeStyle ? *in.data->viewport.defaultEdgeStyle
                                                                          : QStringLiteral("bezier");
    QList<I> styles;
    for (const CanvasEdgeStyleSpec& s : kCanvasEdgeStyleSpecs())
        if (const auto a = canvasDefaultEdgeStyleToAction(s.key)) styles << I::plain(*a, s.icon, s.label(), {}, tick(current == s.key));
    styles << I::divider();
    styles << I::plain(A::applyDefaultStyleToAllEdges, QStringLiteral("restart_alt"),
                       t("Apply default to all edges", "应用默认线型到所有连线"));
    rows << I::submenu(QStringLiteral("timeline"), t("Default Line Style", "默认线型"), styles);
    if (in.aiAvailable) rows << I::plain(A::aiGenerate, QStringLiteral("auto_awesome"), t("AI Generate", "AI 生成"));
    rows << (in.snapToGrid ? I::plain(A::snapToGrid, QStringLiteral("grid_on"), t("Snap to Grid", "吸附网格"), {}, tick(true))
                           : I::plain(A::snapToGrid, QStringLiteral("grid_off"), t("Snap to Grid", "吸附网格")));
    rows << I::plain(A::fitToView, QStringLiteral("fit_screen"), t("Fit to view", "适应视图"));
    rows << I::plain(A::fitReadable, QStringLiteral("zoom_in_map"), t("Readable view (pan to explore)", "可读视图（拖动浏览）"));
    rows << I::divider();
    rows << I::plain(A::importJsonCanvas, QStringLiteral("download"), t("Import JSON Canvas", "导入 JSON Canvas"));
    rows << I::plain(A::exportJsonCanvas, QStringLiteral("upload"), t("Export JSON Canvas", "导出 JSON Canvas"));
    rows << I::plain(A::exportPng, QStringLiteral("image"), t("Export as Image", "导出为图片"));
    return rows;
}

// Dividers neither lead, trail nor follow one another.
QList<CanvasMenuItem> tidyDividers(const QList<CanvasMenuItem>& rows) {
    QList<CanvasMenuItem> out;
    for (const CanvasMenuItem& r : rows) {
        if (r.isDivider && (out.isEmpty() || out.last().isDivider)) continue;
        out << r;
    }
    while (!out.isEmpty() && out.last().isDivider) out.removeLast();
    return out;
}
}  // namespace tessik::detail_context_menu

CanvasMenuItem CanvasMenuItem::divider() {
    CanvasMenuItem i;
    i.icon = QStringLiteral("remove");
    i.isDivider = true;
    return i;
}

CanvasMenuItem CanvasMenuItem::plain(CanvasMenuAction action, QString icon, QString label, QString shortcut, QString trailing) {
    CanvasMenuItem i;
    i.action = action;
    i.icon = std::move(icon);
    i.label = std::move(label);
    i.shortcut = std::move(shortcut);
    i.trailing = std::move(trailing);
    return i;
}

CanvasMenuItem CanvasMenuItem::withCallback(QString icon, QString label, std::function<void()> callback) {
    CanvasMenuItem i;
    i.icon = std::move(icon);
    i.label = std::move(label);
    i.callback = std::move(callback);
    return i;
}

CanvasMenuItem CanvasMenuItem::dimmed(QString label) {
    CanvasMenuItem i;
    i.icon = QStringLiteral("check");
    i.label = std::move(label);
    i.disabled = true;
    return i;
}

CanvasMenuItem CanvasMenuItem::submenu(QString icon, QString label, QList<CanvasMenuItem> children) {
    CanvasMenuItem i;
    i.icon = std::move(icon);
    i.label = std::move(label);
    i.hasSubmenu = true;
    i.children = std::move(children);
    return i;
}

std::optional<int> presetIndexFromAction(CanvasMenuAction action) {
    const int i = int(action) - int(CanvasMenuAction::applyStylePreset0);
    if (i < 0 || i > 7) return std::nullopt;
    return i;
}

std::optional<CanvasMenuAction> canvasAlignModeToAction(const QString& key) {
    using A = CanvasMenuAction;
    return tessik::detail_context_menu::byKey(key, {{"left", A::alignLeft},
                                                    {"center-h", A::alignCenterH},
                                                    {"right", A::alignRight},
                                                    {"top", A::alignTop},
                                                    {"center-v", A::alignCenterV},
                                                    {"bottom", A::alignBottom}});
}

std::optional<CanvasMenuAction> canvasDistributeModeToAction(const QString& key) {
    using A = CanvasMenuAction;
    return tessik::detail_context_menu::byKey(key, {{"horizontal", A::distributeH},
                                                    {"vertical", A::distributeV},
                                                    {"space-h", A::distributeSpaceH},
                                                    {"space-v", A::distributeSpaceV}});
}

std::optional<CanvasMenuAction> canvasEdgeStyleToAction(const QString& key) {
    using A = CanvasMenuAction;
    return tessik::detail_context_menu::byKey(key, {{"bezier", A::edgeStyleBezier},
                                                    {"straight", A::edgeStyleStraight},
                                                    {"orthogonal", A::edgeStyleOrthogonal},
                                                    {"bracket", A::edgeStyleBracket}});
}

std::optional<CanvasMenuAction> canvasDefaultEdgeStyleToAction(const QString& key) {
    using A = CanvasMenuAction;
    return tessik::detail_context_menu::byKey(key, {{"bezier", A::defaultEdgeStyleBezier},
                                                    {"straight", A::defaultEdgeStyleStraight},
                                                    {"orthogonal", A::defaultEdgeStyleOrthogonal},
                                                    {"bracket", A::defaultEdgeStyleBracket}});
}

std::optional<CanvasMenuAction> canvasLayoutPresetIdToAction(const QString& id) {
    using A = CanvasMenuAction;
    return tessik::detail_context_menu::byKey(id, {{"flowchart", A::autoLayoutPresetFlowchart},
                                                   {"mindmap", A::autoLayoutPresetMindmap},
                                                   {"network", A::autoLayoutPresetNetwork},
                                                   {"org_chart", A::autoLayoutPresetOrgChart},
                                                   {"logic_tree", A::autoLayoutPresetLogicTree}});
}

QString canvasPresetLabel(const QString& id) {
    using tessik::detail_context_menu::t;
    if (id == u"default") return t("Default", "默认");
    if (id == u"alert") return t("Alert", "警示");
    if (id == u"success") return t("Success", "成功");
    if (id == u"warning") return t("Warning", "警告");
    if (id == u"info") return t("Info", "信息");
    if (id == u"idea") return t("Idea", "灵感");
    if (id == u"focus") return t("Focus", "焦点");
    if (id == u"minimal") return t("Minimal", "极简");
    return id;
}

QList<CanvasMenuItem> buildCanvasContextMenu(const CanvasContextMenuInputs& in) {
    using namespace tessik::detail_context_menu;
    if (in.node) return nodeRows(in);
    if (in.edgeId) return edgeRows(in);
    return canvasRows(in);
}

QList<CanvasMenuItem> keepOffered(QList<CanvasMenuItem> rows, const std::function<bool(CanvasMenuAction)>& offered) {
    QList<CanvasMenuItem> out;
    for (CanvasMenuItem& r : rows) {
        if (r.action && !offered(*r.action)) continue;
        if (r.hasSubmenu) {
            r.children = keepOffered(std::move(r.children), offered);
            if (r.children.isEmpty()) continue;
        }
        out << std::move(r);
    }
    return tessik::detail_context_menu::tidyDividers(out);
}

namespace canvas_context_menu {

double panelHeight(const QList<CanvasMenuItem>& rows) {
    double h = 2 * kInset;
    for (const CanvasMenuItem& r : rows) h += r.isDivider ? kDividerHeight : kRowHeight;
    return h;
}

double rowTop(const QList<CanvasMenuItem>& rows, int index) {
    double top = kInset;
    for (int i = 0; i < index && i < rows.size(); ++i) top += rows[i].isDivider ? kDividerHeight : kRowHeight;
    return top;
}

QPointF menuOrigin(QPointF at, double height, QSizeF overlay) {
    double left = at.x(), top = at.y();
    if (left + kWidth + kMargin > overlay.width()) left = overlay.width() - kWidth - kMargin;
    if (left < kMargin) left = kMargin;
    if (top + height + kMargin > overlay.height()) top = overlay.height() - height - kMargin;
    if (top < kMargin) top = kMargin;
    return {left, top};
}

QPointF submenuOrigin(QPointF menu, double itemTop, double height, QSizeF overlay) {
    double x = menu.x() + kWidth - 4;
    if (x + kSubmenuWidth + kMargin > overlay.width()) x = menu.x() - kSubmenuWidth + 4;
    if (x < kMargin) x = kMargin;
    double y = menu.y() + itemTop - 4;
    if (y + height + kMargin > overlay.height()) y = overlay.height() - height - kMargin;
    if (y < kMargin) y = kMargin;
    return {x, y};
}

}  // namespace canvas_context_menu
