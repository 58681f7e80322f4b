#include "services/ime_message_filter/ime_message_filter.h"
#include "support/shell_doubles.h"

#include <gtest/gtest.h>

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

namespace {

// The caret of the focused text moves (typing, scrolling): the input method
// hears of its new rectangle without being asked.
TEST(ImePositionBridge, FollowsTheCaretOfTheFocusedText) {
    ImePositionBridge* bridge = ImePositionBridge::install();
    ASSERT_TRUE(bridge);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
Window {
    width: 300; height: 120; visible: true
    TextInput { objectName: "input"; x: 20; y: 30; width: 200; focus: true; text: "caret"; font.pixelSize: 20 }
}
)", QUrl(QStringLiteral("qrc:/test/Caret.qml")));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    window->requestActivate();
    auto* input = window->findChild<QQuickItem*>(QStringLiteral("input"));
    ASSERT_TRUE(input);
    input->forceActiveFocus();
    shell_test::pump();
    input->setProperty("cursorPosition", 0);
    shell_test::pump();
    const QRectF atStart = bridge->lastCaretRect();
    input->setProperty("cursorPosition", 5);
    shell_test::pump();
    const QRectF atEnd = bridge->lastCaretRect();
    EXPECT_GT(atEnd.x(), atStart.x()) << "the rectangle moved with the caret";
    EXPECT_GT(atEnd.height(), 0);
}

}  // namespace
