#include "app/home_page/quit_dialog.h"
#include "l10n/s.h"
#include "support/coro.h"
#include "support/shell_doubles.h"

#include <gtest/gtest.h>
#include "support/quick_items.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

using namespace shell_test;

namespace {

const char* kQuitScene = R"(
import QtQuick
import Tessik
Window {
    id: win
    required property NotesApp app
    required property QuitDialogController controller
    color: app.colors.surface
    Item { id: backdrop; anchors.fill: parent }
    FrostBackdrop.source: backdrop
    QuitDialog { anchors.fill: parent; app: win.app; controller: win.controller }
}
)";

class QuitDialogView : public ::testing::Test {
protected:
    void SetUp() override {
        NotesApp::Options o;
        o.settings = &file.store;
        o.systemPrefersDark = [] { return false; };
        app = std::make_unique<NotesApp>(o);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    }
    void TearDown() override { S::initFromSetting(QStringLiteral("en")); }

    void show(int width) {
        QQmlComponent component(&engine);
        component.setData(kQuitScene, QUrl(QStringLiteral("qrc:/test/QuitScene.qml")));
        root.reset(component.createWithInitialProperties(
            {{"app", QVariant::fromValue(app.get())}, {"controller", QVariant::fromValue(&controller)},
             {"width", width}, {"height", 500}}));
        ASSERT_TRUE(root) << component.errorString().toStdString();
        window()->show();
        pump();
    }
    QQuickWindow* window() const { return qobject_cast<QQuickWindow*>(root.get()); }
    QQuickItem* item(const QString& name) const { return find(window()->contentItem(), name); }
    static QQuickItem* find(QQuickItem* at, const QString& name) {
        return quick_items::find(at, name);
    }
    void click(const QString& name) {
        QQuickItem* it = item(name);
        ASSERT_TRUE(it);
        QTest::mouseClick(window(), Qt::LeftButton, {}, it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint());
        pump();
    }

    SettingsFile file;
    std::unique_ptr<NotesApp> app;
    QuitDialogController controller;
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
};

TEST_F(QuitDialogView, AnswersWithTheButtonPressed) {
    show(900);
    EXPECT_FALSE(item("quitDialog")->isVisible());
    auto first = controller.ask();
    pump();
    ASSERT_TRUE(item("quitDialog")->isVisible());
    EXPECT_EQ(item("quitTitle")->property("text").toString(), QStringLiteral("Quit Tessik Notes"));
    EXPECT_EQ(item("quitMessage")->property("text").toString(), QStringLiteral("Are you sure you want to quit Tessik Notes?"));
    // A press on the barrier does not close it.
    QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(10, 10));
    pump();
    EXPECT_TRUE(controller.isOpen());
    click(QStringLiteral("quitCancel"));
    EXPECT_EQ(runSync(std::move(first)), std::optional<bool>(false));
    EXPECT_FALSE(item("quitDialog")->isVisible());

    auto second = controller.ask();
    pump();
    click(QStringLiteral("quitConfirm"));
    EXPECT_EQ(runSync(std::move(second)), std::optional<bool>(true));

    // From the keyboard: Escape cancels, Return and Enter press Quit.
    const struct {
        Qt::Key key;
        std::optional<bool> answer;
    } keys[] = {{Qt::Key_Escape, false}, {Qt::Key_Return, true}, {Qt::Key_Enter, true}};
    for (const auto& k : keys) {
        auto asking = controller.ask();
        pump();
        QTest::keyClick(window(), k.key);
        pump();
        EXPECT_EQ(runSync(std::move(asking)), k.answer) << k.key;
    }
}

TEST_F(QuitDialogView, ItsBarrierTakesEveryMouseButton) {
    show(900);
    // A pressable area under the dialog, as the page's own items are.
    QQmlComponent under(&engine);
    under.setData(R"(
import QtQuick
MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; property int presses: 0; onPressed: presses++ }
)", QUrl(QStringLiteral("qrc:/test/Under.qml")));
    auto* area = qobject_cast<QQuickItem*>(under.create());
    ASSERT_TRUE(area) << under.errorString().toStdString();
    area->setParentItem(window()->contentItem()->childItems().first());
    area->setParent(root.get());
    const QPoint corner(20, 20);
    const auto pressAll = [&] {
        for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton, Qt::BackButton}) {
            QTest::mouseClick(window(), button, {}, corner);
        }
        pump();
    };
    pressAll();
    ASSERT_EQ(area->property("presses").toInt(), 4) << "the area under it takes presses while no dialog shows";
    auto asking = controller.ask();
    pump();
    ASSERT_TRUE(item("quitDialog")->isVisible());
    pressAll();
    EXPECT_EQ(area->property("presses").toInt(), 4);
    controller.answer(false);
    runSync(std::move(asking));
}

TEST_F(QuitDialogView, PlainOnANarrowWindowFrostedOtherwiseAtMost400Wide) {
    for (int width : {500, 900}) {
        SCOPED_TRACE(width);
        show(width);
        auto asking = controller.ask();
        pump();
        QQuickItem* frame = item(QStringLiteral("quitTitle"))->parentItem()->parentItem();
        EXPECT_LE(frame->width(), 400);
        bool frosted = false, plain = false;
        for (QQuickItem* c : frame->childItems()) {
            if (QString::fromLatin1(c->metaObject()->className()).startsWith("FrostedPanel")) frosted = c->isVisible();
            else if (qobject_cast<QQuickItem*>(c) && c->property("radius").toDouble() == 28) plain = c->isVisible();
        }
        EXPECT_EQ(frosted, width >= 600);
        EXPECT_EQ(plain, width < 600);
        controller.dismiss();
        EXPECT_EQ(runSync(std::move(asking)), std::nullopt);
    }
}

TEST_F(QuitDialogView, ChineseTexts) {
    S::initFromSetting(QStringLiteral("zh"));
    show(900);
    auto asking = controller.ask();
    pump();
    EXPECT_EQ(item("quitTitle")->property("text").toString(), QStringLiteral("退出 Tessik Notes"));
    EXPECT_EQ(item("quitMessage")->property("text").toString(), QStringLiteral("确定要退出 Tessik Notes 吗？"));
    EXPECT_EQ(item("quitConfirm")->property("text").toString(), QStringLiteral("退出"));
    EXPECT_EQ(item("quitCancel")->property("text").toString(), QStringLiteral("取消"));
    controller.answer(false);
    runSync(std::move(asking));
}

}  // namespace
