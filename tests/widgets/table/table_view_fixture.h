#pragma once
// One table under a paragraph in an editor surface, in an offscreen window on
// a driven clock, with a host that records what the rich editor would see.
#include "core/table/table_test_host.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/table/qv_table_component_builder.h"
#include "widgets/table/qv_table_grid_item.h"

#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace table_view_fixture {

using State = QVTableComponentState;

// Every table edit except cell typing makes the builder's stamps stale, as the rich editor does.
class EditorLikeHost : public table_test::TestTableHost {
public:
    using TestTableHost::TestTableHost;
    void applyTableMutation(const QString& tag, const docedit::RequestBatch& requests) override {
        if (tag != table::tabletag::kCell) QVTableComponentBuilder::clearCreatedAtCacheForHost(this);
        TestTableHost::applyTableMutation(tag, requests);
        if (afterMutation) afterMutation(tag);
    }
    bool acceptsEdits() const override { return !tornDown; }
    std::function<void(const QString&)> afterMutation;
    // The editor is being torn down: what a table writes then goes nowhere.
    bool tornDown = false;
};

inline QList<QStringList> grid(int rows, int cols) {
    QList<QStringList> out;
    for (int r = 0; r < rows; ++r) {
        QStringList row;
        for (int c = 0; c < cols; ++c) row << QString();
        out << row;
    }
    return out;
}

// One table under a paragraph in an editor surface, in a window.
class TableView : public ::testing::Test {
protected:
    void open(std::shared_ptr<const table::QVTableNode> node, QSize size = QSize(900, 600)) {
        close();
        host = std::make_unique<EditorLikeHost>(node);
        window = std::make_unique<QQuickWindow>();
        window->resize(size);
        view = new docedit::DocumentEditorItem(window->contentItem());
        view->setSize(QSizeF(size));
        auto blockHost = std::make_shared<blocks::BlockBuilderHost>();
        blockHost->tableHost = host.get();
        blockHost->timers = timers;
        blockHost->fontColorHex = QStringLiteral("#202020");
        view->setComponentBuilders({std::make_shared<QVTableComponentBuilder>(blockHost)});
        view->setEditor(&host->editor());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The pointer starts outside: Qt drops a move to where the last test
        // left it, so a first hover there would never arrive.
        QTest::mouseMove(window.get(), QPoint(-1, -1));
        settle();
    }
    void close() {
        if (view) view->setEditor(nullptr);
        view = nullptr;
        window.reset();
        QCoreApplication::processEvents();
        host.reset();
    }
    void TearDown() override {
        close();
        State::savedActiveCells().clear();
        State::pendingScrollRestore().reset();
    }

    QVTableGridItem* item() const {
        for (QQuickItem* child : view->childItems()) {
            if (auto* g = qobject_cast<QVTableGridItem*>(child); g && g->isVisible()) return g;
        }
        return nullptr;
    }
    State& state() const { return *item()->state(); }
    // Lets deferred work run and lays the surface out again.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            view->updateLayout();
            if (auto* g = item()) g->runPostFrame();
        }
        view->updateLayout();
    }
    QPoint scenePoint(const QPointF& itemPoint) const { return item()->mapToScene(itemPoint).toPoint(); }
    QPoint cellCenter(int r, int c) const { return scenePoint(item()->cellRect(r, c).center()); }
    void selectTable() {
        state().selectThisNode();
        settle();
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(window.get(), Qt::Key(k), mods);
        settle();
    }
    void caretIntoParagraph() {
        host->editor().execute(docedit::request<docedit::ChangeSelectionRequest>(
            docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(QStringLiteral("p0"), 0))));
        settle();
    }
    std::shared_ptr<const table::QVTableNode> node() const { return host->table(); }

    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::unique_ptr<EditorLikeHost> host;
    std::unique_ptr<QQuickWindow> window;
    docedit::DocumentEditorItem* view = nullptr;
};

}  // namespace table_view_fixture
