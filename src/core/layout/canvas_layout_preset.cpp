#include "core/layout/canvas_layout_preset.h"

#include "utils/bilingual.h"

QList<CanvasLayoutPreset> kCanvasLayoutPresets() {
    const auto text = [](const char* en, const char* zh) {
        return [en, zh] { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); };
    };
    return {
        {QStringLiteral("mindmap"), text("Mind Map", "思维导图"), text("Branches spreading from a central idea", "从中心主题向外发散的分支"),
         QStringLiteral("hub_outlined"), QStringLiteral("radial"), QStringLiteral("bezier")},
        {QStringLiteral("logic_tree"), text("Logic Tree", "逻辑树"),
         text("Branches expanding left to right, level by level", "从左到右逐层展开的分支"), QStringLiteral("lan_outlined"),
         QStringLiteral("tree-lr"), QStringLiteral("bracket")},
        {QStringLiteral("org_chart"), text("Org Chart", "组织结构"), text("Strict top-down hierarchy", "严格的自上而下层级"),
         QStringLiteral("account_tree_outlined"), QStringLiteral("tree-tb"), QStringLiteral("orthogonal")},
        {QStringLiteral("flowchart"), text("Flowchart", "流程图"),
         text("Top-down steps with right-angle connectors", "自上而下的步骤，直角连线"), QStringLiteral("schema_outlined"),
         QStringLiteral("layered"), QStringLiteral("orthogonal")},
        {QStringLiteral("network"), text("Network", "关系网络"),
         text("Free-floating nodes grouped by relationship", "按关系亲疏自由分布的节点"), QStringLiteral("bubble_chart_outlined"),
         QStringLiteral("force"), QStringLiteral("bezier")},
    };
}

std::optional<CanvasLayoutPreset> canvasLayoutPresetById(const QString& id) {
    for (const CanvasLayoutPreset& p : kCanvasLayoutPresets()) {
        if (p.id == id) return p;
    }
    return std::nullopt;
}
