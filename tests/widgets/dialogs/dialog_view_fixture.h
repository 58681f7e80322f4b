#pragma once
// A window with a page to open dialogs from, in a chosen theme and size, and
// helpers to type and click as a user would.
#include "support/coro.h"
#include "theme/theme_config.h"
#include "utils/bilingual.h"
#include "widgets/dialogs/dialog_host.h"
#include "widgets/quick_fixture.h"

#include <QtQuickTest/quicktest.h>
#include <QtTest/QTest>

class DialogViewTest : public QuickFixture {
protected:
    void TearDown() override {
        DialogTheme::setAppThemeSource({});
        setInterfaceChinese(false);
    }

    // Opens the window; `dark` picks the theme dialogs open with.
    QQuickWindow* openWindow(int width, int height, bool dark = false) {
        DialogTheme::setAppThemeSource([dark] { return dark ? QVTheme::getDarkTheme() : QVTheme::getLightTheme(); });
        const QByteArray qml = QByteArrayLiteral(R"(
import QtQuick
import Tessik
Window {
    width: %1; height: %2
    color: "%3"
    FrostBackdrop.source: page
    Rectangle {
        id: page
        objectName: "page"
        anchors.fill: parent
        color: "%3"
        Column {
            x: 24; y: 24; spacing: 10
            Repeater {
                model: 12
                Rectangle { width: 240 + (index % 3) * 90; height: 14; radius: 7; color: "%4" }
            }
        }
    }
}
)")
                                   .replace("%1", QByteArray::number(width))
                                   .replace("%2", QByteArray::number(height))
                                   .replace("%3", dark ? "#1B1C18" : "#F9FAF3")
                                   .replace("%4", dark ? "#3A4034" : "#C9D4BE");
        QQuickWindow* w = load(qml);
        if (w) w->requestActivate();
        settle(80);
        return w;
    }

    QQuickItem* page() const { return find(QStringLiteral("page")); }

    template <typename T>
    T* top() const {
        return qobject_cast<T*>(DialogController::topDialog());
    }

    // Lets the dialog come in (animations end).
    static void shown() { settle(250); }

    // Taps the item where it is drawn. Items just made (a list's new rows)
    // are placed by their positioner only in the window's next frame, which a
    // loaded machine draws late: tapped before it, the point fell on the row
    // drawn on top of them all at the list's start.
    void click(QQuickItem* item) {
        ASSERT_TRUE(item);
        if (QQuickTest::qIsPolishScheduled(window())) ASSERT_TRUE(QQuickTest::qWaitForPolish(window(), 8000));
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier,
                          itemPoint(item, item->width() / 2, item->height() / 2));
        settle(30);
    }
    void type(const QString& text) {
        for (QChar c : text) {
            const ushort u = c.toUpper().unicode();
            const Qt::Key k = u < 0x80 ? Qt::Key(u) : Qt::Key_unknown;
            const Qt::KeyboardModifiers mods = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
            QTest::sendKeyEvent(QTest::Press, window(), k, QString(c), mods);
            QTest::sendKeyEvent(QTest::Release, window(), k, QString(c), mods);
        }
        settle(30);
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(window(), k, mods);
        settle(30);
    }

    // Whether the named item has gone within a few seconds (the view fades
    // out before it is deleted).
    bool goneSoon(const QString& name) {
        QElapsedTimer t;
        t.start();
        while (find(name) && t.elapsed() < 3000) settle(20);
        return !find(name);
    }

    // Whether the item and all its parents are visible.
    static bool shownItem(QQuickItem* item) { return item && item->isVisible() && item->opacity() > 0; }

    // Whether the item lies inside the window.
    bool insideWindow(QQuickItem* item) const {
        const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return r.left() >= -0.5 && r.top() >= -0.5 && r.right() <= window()->width() + 0.5 &&
               r.bottom() <= window()->height() + 0.5;
    }
};
