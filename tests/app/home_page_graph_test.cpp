// The graph page's whiteboard as the home page makes it: one note however
// often it is asked for while a board is being made, and the board handed
// to the note is the graph's notes.
#include "app/home_page/graph/home_page_graph.h"
#include "app/home_page/home_page_state.h"
#include "models/canvas/canvas_data.h"
#include "support/coro.h"
#include "support/home_page_fixture.h"
#include "support/shell_doubles.h"
#include "support/shell_vault.h"

#include <QtCore/QTimer>

#include <QCoro/QCoroTimer>
#include <gtest/gtest.h>

using namespace shell_test;

namespace home_page_graph_test {

class GraphWhiteboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = shell_test::loadedApp(file.store, timers);
        page = std::make_unique<HomePageState>(*app, shell_test::pageServices(timers, &window));
        page->initState();
        page->setVaultFolder(vault.root);
        gate.setSingleShot(true);
        gate.start(3'600'000);
    }
    void TearDown() override {
        page.reset();
        app.reset();
    }
    // Each board the page hands over is held until the gate opens, as a
    // note takes its time to be written.
    HomePageGraphPeers peers() {
        HomePageGraphPeers p;
        p.createCanvasNote = [this](Json canvas, QString title) -> QCoro::Task<QString> {
            made << std::make_pair(canvas, title);
            co_await gate;
            co_return QStringLiteral("board-%1").arg(made.size());
        };
        return p;
    }

    ShellVault vault;
    SettingsFile file;
    FakeWindow window;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::unique_ptr<NotesApp> app;
    std::unique_ptr<HomePageState> page;
    QTimer gate;
    QList<std::pair<Json, QString>> made;
};

TEST_F(GraphWhiteboardTest, ARequestWhileABoardIsMadeMakesNoSecondNote) {
    HomePageGraph graph(*page, peers());
    const QList<GraphNoteInput> notes{{QStringLiteral("a"), QStringLiteral("Alpha"), {}},
                                      {QStringLiteral("b"), QStringLiteral("Beta"), {}}};
    auto first = graph.generateGraphCanvasNote(notes, true);
    ASSERT_EQ(made.size(), 1);
    EXPECT_TRUE(graph.generating());
    // A double click on the button, and the palette's entry meanwhile.
    auto second = graph.generateGraphCanvasNote(notes, true);
    auto third = graph.generateGraphCanvasNote(notes, false);
    EXPECT_EQ(made.size(), 1) << "a second request while one runs is ignored";
    gate.start(0);
    runSync(std::move(first));
    runSync(std::move(second));
    runSync(std::move(third));
    EXPECT_EQ(made.size(), 1);
    EXPECT_FALSE(graph.generating());
    EXPECT_EQ(made[0].second, QStringLiteral("Knowledge Graph"));
    const CanvasData board = CanvasData::fromJson(made[0].first);
    QStringList ids;
    for (const CanvasNode& n : board.nodes) ids << n.id;
    ids.sort();
    EXPECT_EQ(ids, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    // Once it is done, the next request makes the next board.
    gate.start(3'600'000);
    auto again = graph.generateGraphCanvasNote(notes, true);
    EXPECT_EQ(made.size(), 2);
    gate.start(0);
    runSync(std::move(again));
    EXPECT_FALSE(graph.generating());
}

}  // namespace home_page_graph_test
