#include "app/home_page/home_page_tabs.h"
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

// As the editor area shows it: made by a Loader while a question is open,
// over a text field that had the keyboard.
const char* kTabDialogScene = R"(
import QtQuick
import Tessik
Window {
    id: win
    required property NotesApp app
    required property TabDialogController controller
    width: 900; height: 600
    TextInput { objectName: "before"; width: 200; height: 30; focus: true }
    Loader {
        anchors.fill: parent
        active: win.controller.open
        sourceComponent: TabDialog { app: win.app; controller: win.controller }
    }
}
)";

class TabDialogView : public ::testing::Test {
protected:
    void SetUp() override {
        NotesApp::Options o;
        o.settings = &file.store;
        o.systemPrefersDark = [] { return false; };
        app = std::make_unique<NotesApp>(o);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(kTabDialogScene, QUrl(QStringLiteral("qrc:/test/TabDialogScene.qml")));
        root.reset(component.createWithInitialProperties(
            {{"app", QVariant::fromValue(app.get())}, {"controller", QVariant::fromValue(&controller)}}));
        ASSERT_TRUE(root) << component.errorString().toStdString();
        window()->show();
        window()->requestActivate();
        pump();
    }
    QQuickWindow* window() const { return qobject_cast<QQuickWindow*>(root.get()); }
    QQuickItem* item(const QString& name) const { return quick_items::find(window()->contentItem(), name); }
    QCoro::Task<std::optional<QString>> ask() {
        return controller.ask(QStringLiteral("Move to Trash"), QStringLiteral("Confirm moving current note to trash?"),
                              {{QStringLiteral("Cancel"), QStringLiteral("cancel")}, {QStringLiteral("OK"), QStringLiteral("ok")}});
    }

    SettingsFile file;
    std::unique_ptr<NotesApp> app;
    TabDialogController controller;
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
};

TEST_F(TabDialogView, EscapeDismissesTheQuestionAndTheKeyboardGoesBack) {
    QQuickItem* before = item(QStringLiteral("before"));
    ASSERT_TRUE(before);
    ASSERT_TRUE(before->hasActiveFocus());

    auto asking = ask();
    pump();
    QQuickItem* dialog = item(QStringLiteral("tabDialog"));
    ASSERT_TRUE(dialog && dialog->isVisible());
    EXPECT_TRUE(dialog->hasActiveFocus());
    // Return is no answer: the question may be a destructive one.
    QTest::keyClick(window(), Qt::Key_Return);
    pump();
    EXPECT_TRUE(controller.isOpen());

    QTest::keyClick(window(), Qt::Key_Escape);
    pump();
    EXPECT_FALSE(controller.isOpen());
    EXPECT_EQ(runSync(std::move(asking)), std::nullopt);
    EXPECT_FALSE(item(QStringLiteral("tabDialog")));
    EXPECT_TRUE(before->hasActiveFocus());

    // The buttons still answer after a question left by Escape.
    auto again = ask();
    pump();
    QQuickItem* ok = item(QStringLiteral("tabDialog_ok"));
    ASSERT_TRUE(ok);
    QTest::mouseClick(window(), Qt::LeftButton, {}, ok->mapToScene(QPointF(ok->width() / 2, ok->height() / 2)).toPoint());
    pump();
    EXPECT_EQ(runSync(std::move(again)), std::optional<QString>(QStringLiteral("ok")));
}

}  // namespace
