#include "app/home_page/layout/whole_repaint.h"

#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <memory>

namespace {

// Two copies of one screen side by side, made hidden and shown at once as the
// main frame is: rows of translucent and opaque parts and text over a window
// that drew before. Only the left one has the cover.
const char* kScreens = R"(
import QtQuick
import Tessik
Window {
    id: win
    property bool shown: false
    property color mark: "#5B7553"
    width: 400; height: 300; visible: true; color: "#F9FAF3"
    component Screen: Item {
        width: 200; height: 300
        visible: win.shown
        Rectangle { anchors.fill: parent; anchors.margins: 6; radius: 10; color: "#20000000" }
        Column {
            x: 10; y: 10; spacing: 3
            Repeater {
                model: 14
                Rectangle {
                    required property int index
                    width: 170 - index * 3; height: 17; radius: 5
                    color: index % 3 === 0 ? win.mark : Qt.rgba(0.1, 0.2, 0.6, 0.1 + index * 0.05)
                    Text { x: 4; text: "Row " + parent.index; font.pixelSize: 11; color: "#CC000000" }
                }
            }
        }
    }
    Screen { objectName: "covered"; WholeRepaint { anchors.fill: parent } }
    Screen { objectName: "bare"; x: 200 }
}
)";

QImage drawn(QQuickWindow* window) {
    // The window's own pixels, as its last frames left them: grabbing the
    // window instead would draw it whole again.
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_ARGB32);
}

bool frameDrawn(QQuickWindow* window) {
    bool swapped = false;
    auto c = QObject::connect(window, &QQuickWindow::frameSwapped, [&swapped] { swapped = true; });
    window->update();
    const bool ok = QTest::qWaitFor([&swapped] { return swapped; }, 5000);
    QObject::disconnect(c);
    return ok;
}

TEST(WholeRepaint, TheScreenUnderTheCoverDrawsAsTheOneWithout) {
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(kScreens, QUrl(QStringLiteral("qrc:/test/WholeRepaintScreens.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    std::unique_ptr<QObject> root(component.create());
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    ASSERT_TRUE(window);
    ASSERT_TRUE(frameDrawn(window));
    const QImage before = drawn(window);

    const auto halvesAgree = [&](const char* step) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(frameDrawn(window));
        const QImage now = drawn(window);
        const QImage left = now.copy(0, 0, 200, 300);
        const QImage right = now.copy(200, 0, 200, 300);
        EXPECT_EQ(left, right);
        EXPECT_NE(left, before.copy(0, 0, 200, 300)) << "the screens drew nothing";
    };
    // Shown after the window drew without them; then one part changes alone,
    // as a partial update; then the screens go and come back.
    root->setProperty("shown", true);
    halvesAgree("shown");
    root->setProperty("mark", QColor(QStringLiteral("#1e88e5")));
    halvesAgree("one part changed");
    root->setProperty("shown", false);
    ASSERT_TRUE(frameDrawn(window));
    EXPECT_EQ(drawn(window), before) << "hidden again, the window is as it was";
    root->setProperty("shown", true);
    halvesAgree("shown again");
}

}  // namespace
