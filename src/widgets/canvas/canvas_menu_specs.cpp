#include "widgets/canvas/canvas_menu_specs.h"

#include "utils/bilingual.h"

QString canvasText(const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); }

QString CanvasMenuLabel::text() const { return canvasText(en, zh); }

QVariantMap canvasMenuRow(const QString& value, const QString& label, const QString& icon, bool checked) {
    return QVariantMap{{QStringLiteral("value"), value},
                       {QStringLiteral("label"), label},
                       {QStringLiteral("icon"), icon},
                       {QStringLiteral("checked"), checked}};
}

QString canvasAddNodeKindKey(CanvasAddNodeKind kind) {
    switch (kind) {
    case CanvasAddNodeKind::text: return QStringLiteral("text");
    case CanvasAddNodeKind::noteRef: return QStringLiteral("noteRef");
    case CanvasAddNodeKind::image: return QStringLiteral("image");
    case CanvasAddNodeKind::file: return QStringLiteral("file");
    case CanvasAddNodeKind::group: return QStringLiteral("group");
    case CanvasAddNodeKind::webEmbed: return QStringLiteral("webEmbed");
    }
    return {};
}

std::optional<CanvasAddNodeKind> canvasAddNodeKindFromKey(const QString& key) {
    for (const CanvasAddNodeSpec& s : kCanvasAddNodeSpecs())
        if (canvasAddNodeKindKey(s.kind) == key) return s.kind;
    return std::nullopt;
}

const QList<CanvasAddNodeSpec>& kCanvasAddNodeSpecs() {
    static const QList<CanvasAddNodeSpec> specs{
        {CanvasAddNodeKind::text, QStringLiteral("sticky_note_2"), {"Text Card", "文本卡片"}},
        {CanvasAddNodeKind::noteRef, QStringLiteral("description"), {"Note Reference", "笔记引用"}},
        {CanvasAddNodeKind::image, QStringLiteral("image"), {"Add Image", "添加图片"}},
        {CanvasAddNodeKind::file, QStringLiteral("attach_file"), {"Add File", "添加文件"}},
        {CanvasAddNodeKind::group, QStringLiteral("workspaces"), {"Group", "分组"}},
        {CanvasAddNodeKind::webEmbed, QStringLiteral("link"), {"Add Web Embed", "添加网页嵌入"}},
    };
    return specs;
}

const QList<CanvasAlignSpec>& kCanvasAlignSpecs() {
    static const QList<CanvasAlignSpec> specs{
        {QStringLiteral("left"), QStringLiteral("align_horizontal_left"), {"Align Left", "左对齐"}},
        {QStringLiteral("center-h"), QStringLiteral("align_horizontal_center"), {"Center Horizontally", "水平居中"}},
        {QStringLiteral("right"), QStringLiteral("align_horizontal_right"), {"Align Right", "右对齐"}},
        {QStringLiteral("top"), QStringLiteral("align_vertical_top"), {"Align Top", "顶对齐"}},
        {QStringLiteral("center-v"), QStringLiteral("align_vertical_center"), {"Center Vertically", "垂直居中"}},
        {QStringLiteral("bottom"), QStringLiteral("align_vertical_bottom"), {"Align Bottom", "底对齐"}},
    };
    return specs;
}

const QList<CanvasEdgeStyleSpec>& kCanvasEdgeStyleSpecs() {
    static const QList<CanvasEdgeStyleSpec> specs{
        {QStringLiteral("bezier"), QStringLiteral("gesture"), {"Bezier", "贝塞尔曲线"}},
        {QStringLiteral("straight"), QStringLiteral("horizontal_rule"), {"Straight", "直线"}},
        {QStringLiteral("orthogonal"), QStringLiteral("timeline"), {"Orthogonal", "正交折线"}},
        {QStringLiteral("bracket"), QStringLiteral("account_tree"), {"Bracket", "括号"}},
    };
    return specs;
}

const QList<CanvasDistributeSpec>& kCanvasDistributeSpecs() {
    static const QList<CanvasDistributeSpec> specs{
        {QStringLiteral("horizontal"), QStringLiteral("horizontal_distribute"), {"Distribute Horizontally", "水平分布"}},
        {QStringLiteral("vertical"), QStringLiteral("vertical_distribute"), {"Distribute Vertically", "垂直分布"}},
        {QStringLiteral("space-h"), QStringLiteral("space_bar"), {"Equal Spacing (Horizontal)", "等间距（水平）"}},
        {QStringLiteral("space-v"), QStringLiteral("space_bar"), {"Equal Spacing (Vertical)", "等间距（垂直）"}},
    };
    return specs;
}

const QList<CanvasStylePreset>& canvasStylePresets() {
    static const QList<CanvasStylePreset> presets{
        {QStringLiteral("default"), std::nullopt, QStringLiteral("rounded"), QStringLiteral("solid")},
        {QStringLiteral("alert"), QStringLiteral("#F5D0D0"), QStringLiteral("diamond"), QStringLiteral("solid")},
        {QStringLiteral("success"), QStringLiteral("#D0E8D0"), QStringLiteral("rounded"), QStringLiteral("solid")},
        {QStringLiteral("warning"), QStringLiteral("#F0DFC0"), QStringLiteral("rounded"), QStringLiteral("dashed")},
        {QStringLiteral("info"), QStringLiteral("#D0DEF0"), QStringLiteral("capsule"), QStringLiteral("solid")},
        {QStringLiteral("idea"), QStringLiteral("#F0E8D0"), QStringLiteral("circle"), QStringLiteral("none")},
        {QStringLiteral("focus"), QStringLiteral("#E0D0F0"), QStringLiteral("hexagon"), QStringLiteral("solid")},
        {QStringLiteral("minimal"), QStringLiteral("#E8E8E8"), QStringLiteral("rect"), QStringLiteral("none")},
    };
    return presets;
}

std::optional<CanvasKeyedSpec> canvasSpecByKey(const QList<CanvasKeyedSpec>& table, const QString& key) {
    for (const CanvasKeyedSpec& s : table)
        if (s.key == key) return s;
    return std::nullopt;
}
