// The template table: one template per recognised diagram kind, labels in
// both languages, previews of three lines.
#include "core/diagram/diagram_block.h"
#include "core/diagram/diagram_templates.h"
#include "utils/bilingual.h"

#include <gtest/gtest.h>

#include <QtCore/QSet>

namespace tessik::test_diagram_templates {

TEST(DiagramTemplates, EveryRecognisedKindHasATemplate) {
    const auto& all = kDiagramTemplates();
    ASSERT_EQ(all.size(), 21);
    QSet<QString> keys;
    QStringList types;
    for (const auto& t : all) {
        keys.insert(t.key);
        EXPECT_FALSE(t.code.endsWith(QLatin1Char('\n'))) << t.key.toStdString();
        EXPECT_FALSE(t.code.contains(QLatin1Char('\t'))) << t.key.toStdString();
        const auto type = diagram_block::detectDiagramType(t.code);
        ASSERT_TRUE(type) << t.key.toStdString();
        types << *type;
        EXPECT_EQ(diagramTemplateIcon(t.icon), t.icon == u"class_" ? QStringLiteral("class") : t.icon);
    }
    EXPECT_EQ(keys.size(), 21);
    EXPECT_EQ(types.count(QStringLiteral("flowchart")), 2);
    EXPECT_EQ(QSet<QString>(types.begin(), types.end()).size(), 20);
    EXPECT_EQ(all.first().key, "flowchart_td");
    EXPECT_EQ(all[7].key, "pie");
    EXPECT_EQ(diagramTemplateIcon(QStringLiteral("no_such_icon")), "schema");
}

TEST(DiagramTemplates, LabelsAndPreviews) {
    setInterfaceChinese(false);
    EXPECT_EQ(diagramTemplateLabel(QStringLiteral("flowchart_td")), "Flowchart (Top-Down)");
    EXPECT_EQ(diagramTemplateLabel(QStringLiteral("unknown")), "unknown");
    setInterfaceChinese(true);
    EXPECT_EQ(diagramTemplateLabel(QStringLiteral("flowchart_td")), "流程图 (上下)");
    EXPECT_EQ(diagramTemplateLabel(QStringLiteral("flowchart_lr")), "流程图 (左右)");
    EXPECT_EQ(diagramTemplateLabel(QStringLiteral("zenuml")), "ZenUML");
    for (const auto& t : kDiagramTemplates()) EXPECT_FALSE(diagramTemplateLabel(t.key).isEmpty());
    setInterfaceChinese(false);

    const auto& all = kDiagramTemplates();
    const auto requirement = std::find_if(all.begin(), all.end(), [](const auto& t) { return t.key == u"requirement"; });
    ASSERT_NE(requirement, all.end());
    EXPECT_EQ(diagramTemplatePreview(*requirement), "requirementDiagram\n\nrequirement system_req {");
    const auto block = std::find_if(all.begin(), all.end(), [](const auto& t) { return t.key == u"block"; });
    ASSERT_NE(block, all.end());
    EXPECT_EQ(block->code.split(QLatin1Char('\n')).at(11), "");
}

}  // namespace tessik::test_diagram_templates
