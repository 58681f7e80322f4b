#include "widgets/ink_canvas/ink_layers_panel.h"

#include "utils/bilingual.h"

#include <gtest/gtest.h>

namespace ink_layers_panel_test {

InkLayer layer(int id, const char* name, bool visible = true) {
    InkLayer l;
    l.id = id;
    l.name = QString::fromLatin1(name);
    l.visible = visible;
    return l;
}

// A panel over these layers; its reports recorded, its questions answered
// with `yes`.
struct Rig {
    QList<InkLayersChange> changes;
    int nextId = 10;
    bool yes = true;
    int asked = 0;
    std::unique_ptr<InkLayersPanel> panel;
    Rig(QList<InkLayer> layers, int active) {
        InkLayersPanel::Opening o;
        o.layers = layers;
        o.activeLayerId = active;
        o.allocateLayerId = [this]() -> std::optional<int> { return nextId++; };
        o.onChanged = [this](const InkLayersChange& c) { changes << c; };
        o.confirm = [this](QString, QString, QString) -> QCoro::Task<bool> {
            ++asked;
            const bool answer = yes;
            co_return answer;
        };
        panel = std::make_unique<InkLayersPanel>(std::move(o));
    }
    QStringList names() const {
        QStringList out;
        for (const InkLayer& l : panel->layers()) out << l.name;
        return out;
    }
    static QList<int> ids(const QList<InkLayer>& layers) {
        QList<int> out;
        for (const InkLayer& l : layers) out << l.id;
        return out;
    }
};

TEST(InkLayersPanel, AddingUpToTenNamesByCountAndActivates) {
    Rig r({layer(0, "Layer 1"), layer(1, "Layer 2")}, 0);
    r.panel->addLayer();
    ASSERT_EQ(r.changes.size(), 1);
    EXPECT_EQ(r.names(), QStringList({"Layer 1", "Layer 2", "Layer 3"}));
    EXPECT_EQ(r.changes[0].activeLayerId, 10) << "the new top layer is active";
    EXPECT_FALSE(r.changes[0].deletedLayerId || r.changes[0].mergedFromLayerId);
    // Names are not made unique.
    r.panel->deleteLayer(1);
    r.panel->addLayer();
    EXPECT_EQ(r.names(), QStringList({"Layer 1", "Layer 3", "Layer 3"}));

    QList<InkLayer> nine;
    for (int i = 0; i < 9; ++i) nine << layer(i, "L");
    Rig full(nine, 0);
    EXPECT_EQ(full.panel->addCounter(), QStringLiteral("9/10"));
    full.panel->addLayer();
    EXPECT_EQ(full.panel->addCounter(), QStringLiteral("10/10"));
    EXPECT_FALSE(full.panel->canAdd());
    EXPECT_EQ(full.panel->addTip(), QStringLiteral("Maximum 10 layers reached"));
    full.panel->addLayer();
    EXPECT_EQ(full.panel->layers().size(), 10) << "no eleventh";
    EXPECT_EQ(full.changes.size(), 1);
    setInterfaceChinese(true);
    Rig zh({layer(0, "图层 1")}, 0);
    zh.panel->addLayer();
    EXPECT_EQ(zh.names().last(), QStringLiteral("图层 2"));
    setInterfaceChinese(false);
}

TEST(InkLayersPanel, OneLayerOffersNeitherMergeNorDeleteNorMultiSelect) {
    Rig r({layer(0, "Layer 1")}, 0);
    const QVariantMap row = r.panel->rows().value(0).toMap();
    EXPECT_FALSE(row.value(QStringLiteral("canMerge")).toBool());
    EXPECT_FALSE(row.value(QStringLiteral("canDelete")).toBool());
    r.panel->deleteLayer(0);
    r.panel->mergeDown(0);
    EXPECT_EQ(r.asked, 0);
    EXPECT_TRUE(r.changes.isEmpty());
    EXPECT_EQ(InkLayersPanel::opacityText(0.456), QStringLiteral("46%"));
}

TEST(InkLayersPanel, RenamingTrimsAndReportsOnlyRealChanges) {
    Rig r({layer(0, "Layer 1"), layer(1, "Layer 2")}, 0);
    struct Case {
        const char* typed;
        const char* name;
        int reports;
    };
    for (const Case& c : {Case{"  Sketch  ", "Sketch", 1}, Case{"   ", "Sketch", 1}, Case{"Sketch", "Sketch", 1},
                          Case{"Layer 1", "Layer 1", 2}}) {
        r.panel->startRename(0);
        EXPECT_EQ(r.panel->renamingIndex(), 0);
        r.panel->commitRename(QString::fromLatin1(c.typed));
        EXPECT_FALSE(r.panel->renamingIndex());
        EXPECT_EQ(r.panel->layers()[0].name, QString::fromLatin1(c.name)) << c.typed;
        EXPECT_EQ(r.changes.size(), c.reports) << c.typed;
    }
    r.panel->startRename(1);
    r.panel->cancelRename();
    EXPECT_EQ(r.changes.size(), 2);
}

TEST(InkLayersPanel, ReorderMergeAndDeleteKeepTheActiveLayerSound) {
    // Top row of three dragged to the bottom: that layer first, one report.
    Rig r({layer(0, "A"), layer(1, "B"), layer(2, "C")}, 2);
    r.panel->reorder(0, 3);
    ASSERT_EQ(r.changes.size(), 1);
    EXPECT_EQ(Rig::ids(r.changes[0].layers), QList<int>({2, 0, 1}));
    r.panel->reorder(1, 1);
    EXPECT_EQ(r.changes.size(), 1) << "no move, no report";

    // Merging the active top layer: the one below becomes active.
    Rig merge({layer(0, "A"), layer(1, "B"), layer(2, "C")}, 2);
    merge.panel->mergeDown(2);
    ASSERT_EQ(merge.changes.size(), 1);
    EXPECT_EQ(merge.changes[0].mergedFromLayerId, 2);
    EXPECT_EQ(merge.changes[0].mergedToLayerId, 1);
    EXPECT_EQ(merge.changes[0].activeLayerId, 1);
    EXPECT_EQ(Rig::ids(merge.changes[0].layers), QList<int>({0, 1}));
    merge.yes = false;
    merge.panel->mergeDown(1);
    EXPECT_EQ(merge.changes.size(), 1) << "cancelled";
    EXPECT_EQ(merge.asked, 2);

    // Deleting the active layer: the bottom layer becomes active.
    Rig del({layer(0, "A"), layer(1, "B"), layer(2, "C")}, 1);
    del.panel->deleteLayer(1);
    ASSERT_EQ(del.changes.size(), 1);
    EXPECT_EQ(del.changes[0].deletedLayerId, 1);
    EXPECT_EQ(del.changes[0].activeLayerId, 0);
}

TEST(InkLayersPanel, MultiSelectShowsHidesAndDeletesTheTickedLayers) {
    Rig r({layer(0, "A"), layer(1, "B", false), layer(2, "C", false), layer(3, "D")}, 2);
    r.panel->enterMultiSelect();
    EXPECT_FALSE(r.panel->canBulkShow());
    r.panel->toggleTicked(2);
    r.panel->toggleTicked(1);
    EXPECT_EQ(r.panel->selectedText(), QStringLiteral("2 selected"));
    // Already hidden: still one report.
    r.panel->bulkSetVisible(false);
    ASSERT_EQ(r.changes.size(), 1);
    EXPECT_TRUE(r.panel->multiSelect()) << "the mode and the ticks stay";
    r.panel->bulkDelete();
    ASSERT_EQ(r.changes.size(), 3) << "one report per deleted layer";
    EXPECT_EQ(r.changes[1].deletedLayerId, 2) << "in the order ticked";
    EXPECT_EQ(r.changes[2].deletedLayerId, 1);
    EXPECT_EQ(Rig::ids(r.changes[1].layers), QList<int>({0, 3}));
    EXPECT_EQ(Rig::ids(r.changes[2].layers), QList<int>({0, 3}));
    EXPECT_EQ(r.changes[2].activeLayerId, 0) << "the active layer went: the bottom one";
    EXPECT_FALSE(r.panel->multiSelect());
    // Every layer ticked: nothing to delete.
    r.panel->enterMultiSelect();
    r.panel->toggleTicked(0);
    r.panel->toggleTicked(3);
    EXPECT_FALSE(r.panel->canBulkDelete());
    r.panel->bulkDelete();
    EXPECT_EQ(r.changes.size(), 3);
}

}  // namespace ink_layers_panel_test
