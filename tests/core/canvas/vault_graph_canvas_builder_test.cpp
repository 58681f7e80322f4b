#include "core/canvas/vault_graph_canvas_builder.h"
#include "models/canvas/json_canvas_adapter.h"
#include "support/helpers.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>

namespace vault_graph_canvas_builder_test {

QList<VaultGraphNoteInput> notesWithTags(int count, int groups, bool lastUntagged = false) {
    QList<VaultGraphNoteInput> notes;
    for (int i = 0; i < count; ++i) {
        VaultGraphNoteInput n{QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Note %1").arg(i), {}};
        if (!(lastUntagged && i == count - 1)) n.tags << QStringLiteral("t%1").arg(i % groups);
        notes << n;
    }
    return notes;
}

// A chain over the first `linked` notes, so the earliest are the most linked.
QList<VaultGraphLinkInput> chain(const QList<VaultGraphNoteInput>& notes, int linked) {
    QList<VaultGraphLinkInput> links;
    for (int i = 1; i < linked; ++i) links << VaultGraphLinkInput{notes[i - 1].id, notes[i].id};
    for (int i = 2; i < linked; i += 3) links << VaultGraphLinkInput{notes[0].id, notes[i].id};
    return links;
}

TEST(VaultGraphCanvasBuilder, OneEdgePerLinkedPairAndNoteNodesByDegree) {
    EXPECT_EQ(VaultGraphCanvasBuilder::build({}, {}, {}, {}), CanvasData());
    const QList<VaultGraphNoteInput> notes = {{"A", "Alpha", {"work"}}, {"B", "Beta", {}}, {"C", "Gamma", {"work"}}};
    const CanvasData two = VaultGraphCanvasBuilder::build({{"B", "A"}, {"A", "B"}, {"A", "A"}, {"A", "Z"}}, notes, {}, {});
    ASSERT_EQ(two.edges.size(), 1);
    EXPECT_EQ(two.edges[0].id, QStringLiteral("e_B|A")) << "the first link gives the id and direction";
    EXPECT_EQ(two.edges[0].fromNode, QStringLiteral("B"));
    ASSERT_EQ(two.nodes.size(), 3);
    EXPECT_EQ(two.nodes[0].id, QStringLiteral("A")) << "degree 1 before 0, ties by id";
    EXPECT_EQ(two.nodes[0].shape, QStringLiteral("rounded"));
    EXPECT_EQ(two.nodes[0].color, QStringLiteral("#D0F0E8")) << "the palette entry of the tag's hash";
    EXPECT_EQ(two.nodes[1].color, QStringLiteral("#E4E7EC")) << "untagged";
    EXPECT_EQ(two.nodes[2].shape, QStringLiteral("capsule"));
    EXPECT_EQ(two.nodes[2].borderStyle, QStringLiteral("dashed"));
    EXPECT_EQ(two.nodes[2].type, QStringLiteral("note_ref"));
    EXPECT_EQ(two.nodes[2].targetTitle, QStringLiteral("Gamma"));
    EXPECT_EQ(two.version, 2);

    VaultGraphOptions linkedOnly;
    linkedOnly.includeIsolated = false;
    const CanvasData kept = VaultGraphCanvasBuilder::build({{"C", "Z"}, {"A", "B"}}, notes, linkedOnly, {});
    EXPECT_EQ(kept.nodes.size(), 2) << "C's only link points outside";
    EXPECT_EQ(VaultGraphCanvasBuilder::build({{"C", "Z"}}, notes, linkedOnly, {}), CanvasData());

    const struct {
        int degree;
        QString shape;
        double side;
    } sizes[] = {{18, "circle", 168}, {40, "circle", 168}, {5, "circle", 116}, {4, "rounded", 160}};
    for (const auto& s : sizes) {
        const CanvasNode n = VaultGraphCanvasBuilder::buildNoteNode(notes[0], s.degree, QStringLiteral("work"), {});
        EXPECT_EQ(n.shape, s.shape) << s.degree;
        EXPECT_EQ(n.width, s.side) << s.degree;
    }
    EXPECT_EQ(VaultGraphCanvasBuilder::clusterColor(QStringLiteral("travel")), QStringLiteral("#F0E8D0"));
    EXPECT_EQ(VaultGraphCanvasBuilder::clusterColor(QStringLiteral("标签")), QStringLiteral("#D0DEF0"));
}

TEST(VaultGraphCanvasBuilder, TheLeastLinkedAreSummarisedPerTag) {
    const QList<VaultGraphNoteInput> notes = notesWithTags(230, 12, true);
    const CanvasData data = VaultGraphCanvasBuilder::build(chain(notes, 150), notes, {}, {{"t3", "Travel"}});
    int noteNodes = 0;
    QStringList groups;
    for (const CanvasNode& n : data.nodes) {
        if (n.type == QLatin1String("note_ref")) ++noteNodes;
        else groups << n.id + QLatin1Char('=') + n.text.value_or(QString());
    }
    EXPECT_EQ(noteNodes, 187) << "200 less one group node per key, the untagged one included";
    EXPECT_LE(groups.size(), 13);
    EXPECT_TRUE(groups.contains(QStringLiteral("grp___other__=... (1)"))) << groups.join(", ").toStdString();
    EXPECT_TRUE(groups.contains(QStringLiteral("grp_t3=Travel (3)"))) << groups.join(", ").toStdString();
    EXPECT_TRUE(groups.contains(QStringLiteral("grp_t7=t7 (4)"))) << "a tag without a name shows its id";
    for (const CanvasEdge& e : data.edges) EXPECT_FALSE(e.toNode.startsWith(QLatin1String("grp_")));

    const QList<VaultGraphNoteInput> scattered = notesWithTags(300, 250);
    const CanvasData top = VaultGraphCanvasBuilder::build(chain(scattered, 300), scattered, {}, {});
    EXPECT_EQ(top.nodes.size(), 200);
    for (const CanvasNode& n : top.nodes) EXPECT_EQ(n.type, QStringLiteral("note_ref"));

    // Laid out by the force engine: no two nodes on one another.
    for (qsizetype i = 0; i < top.nodes.size(); ++i) {
        const QRectF a(top.nodes[i].x, top.nodes[i].y, top.nodes[i].width, top.nodes[i].height);
        for (qsizetype j = i + 1; j < top.nodes.size(); ++j) {
            const QRectF b(top.nodes[j].x, top.nodes[j].y, top.nodes[j].width, top.nodes[j].height);
            EXPECT_FALSE(a.intersects(b)) << i << " " << j;
        }
    }
}

// The board the graph page hands to the whiteboard, as other canvas programs
// read it: written out as JSON Canvas and checked by the outside checker of
// that format (its published schema under ajv, ids unique, edges joining
// nodes of the file), with hubs, group nodes and summaries in it.
TEST(VaultGraphCanvasBuilder, TheBoardIsAJsonCanvasFileTheFormatsCheckerAccepts) {
    ASSERT_TRUE(QFileInfo::exists(testSourcePath(QStringLiteral("../node_modules/ajv/package.json")))) << "npm packages missing";
    // Summaries from 40 nodes on, which a smaller limit shows as 200 do.
    const QList<VaultGraphNoteInput> notes = notesWithTags(70, 6, true);
    Json documents = Json::object();
    documents["summarised"] = JsonCanvasAdapter::toJsonCanvas(
        VaultGraphCanvasBuilder::build(chain(notes, 50), notes, VaultGraphOptions{true, 40, 5}, {{"t3", "Travel"}}));
    const QList<VaultGraphNoteInput> few = notesWithTags(12, 3);
    documents["small, isolated left out"] = JsonCanvasAdapter::toJsonCanvas(
        VaultGraphCanvasBuilder::build(chain(few, 8), few, VaultGraphOptions{false, 200, 5}, {}));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("boards.json"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(json::dump(documents));
    f.close();
    QProcess node;
    node.start(QStringLiteral("node"), {testSourcePath(QStringLiteral("models/canvas/json_canvas_check.mjs")), file});
    ASSERT_TRUE(node.waitForFinished(60'000));
    ASSERT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
    const Json out = json::parse(node.readAllStandardOutput()).value_or(Json::object());
    ASSERT_TRUE(out.value("compiled", false));
    ASSERT_EQ(out["errors"].size(), 2);
    for (auto it = out["errors"].begin(); it != out["errors"].end(); ++it) {
        EXPECT_TRUE(it.value().empty()) << it.key() << ": " << json::dump(it.value()).toStdString();
    }
    int groups = 0;
    for (const Json& n : documents["summarised"]["nodes"]) groups += n.value("id", "").rfind("grp_", 0) == 0;
    EXPECT_GT(groups, 0) << "summaries are in the checked board";
    EXPECT_GT(documents["summarised"]["edges"].size(), 30u);
}

}  // namespace vault_graph_canvas_builder_test
