#pragma once
// A window with a page to open dialogs from, in a chosen theme and size, and
// helpers to type and click as a user would.
#include "support/coro.h"
#include "theme/theme_config.h"
#include "utils/bilingual.h"
#include "widgets/dialogs/dialog_host.h"
#include "support/late_pointer.h"
#include "widgets/quick_fixture.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtQuickTest/quicktest.h>
#include <QtTest/QTest>

class DialogViewTest : public QuickFixture {
protected:
    // How long a wait for a dialog's own animation or deletion may take: a
    // loaded machine can hold the process for seconds between two frames.
    // Each wait returns as soon as what it waits for holds.
    static constexpr int patienceMs_ = 30000;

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

    // Lets the dialog come in (animations end), and waits for every dialog
    // closed before it to go: a closed one stays in the window through its
    // fade, invisible, and `find` took its items for the new one's, which
    // were then deleted under the click that waited on them.
    void shown() {
        settle(250);
        QElapsedTimer t;
        t.start();
        // The rise takes its frames: on a loaded machine a panel read
        // before it ends is still scaled about its centre.
        while (risingDialogs() > 0 && t.elapsed() < patienceMs_) settle(20);
        EXPECT_EQ(risingDialogs(), 0) << "an open dialog has not finished coming in";
        t.restart();
        while (closingDialogs() > 0 && t.elapsed() < patienceMs_) {
            settle(20);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_EQ(closingDialogs(), 0) << "a closed dialog is still in the window";
    }
    // The window's dialog overlays that `is(overlay, its dialog or null)`.
    template <class Is>
    int dialogsWhere(const Is& is) const {
        int n = 0;
        if (!window()) return n;
        for (QQuickItem* child : window()->contentItem()->childItems()) {
            if (child->objectName() != QLatin1String("dialogOverlay")) continue;
            if (is(child, qobject_cast<DialogController*>(child->property("dialog").value<QObject*>()))) ++n;
        }
        return n;
    }
    int risingDialogs() const {
        return dialogsWhere([](QQuickItem* overlay, const DialogController* dialog) {
            return dialog && dialog->isOpen() &&
                   (overlay->property("presented").toDouble() < 1.0 || !overlay->property("viewReady").toBool());
        });
    }
    int closingDialogs() const {
        return dialogsWhere([](QQuickItem*, const DialogController* dialog) { return !dialog || !dialog->isOpen(); });
    }

    // Waits until the item is laid out and no longer moving: a tap while a
    // section above it still grows lands where the item was a frame ago.
    void waitStill(QQuickItem* item) {
        if (QQuickTest::qIsPolishScheduled(window())) ASSERT_TRUE(QQuickTest::qWaitForPolish(window(), patienceMs_));
        const QPointer<QQuickItem> alive(item);
        const QString name = item->objectName();
        const auto place = [item] { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
        QRectF last = place();
        for (int frame = 0; frame < 60; ++frame) {
            nextFrame();
            if (QQuickTest::qIsPolishScheduled(window())) ASSERT_TRUE(QQuickTest::qWaitForPolish(window(), patienceMs_));
            ASSERT_TRUE(alive) << qPrintable(name) << " was deleted while waiting for it to be still";
            const QRectF now = place();
            if (now == last) return;
            last = now;
        }
        ADD_FAILURE() << qPrintable(item->objectName()) << " kept moving";
    }
    // Taps the item where it is drawn. Items just made (a list's new rows)
    // are placed by their positioner only in the window's next frame, which a
    // loaded machine draws late: tapped before it, the point fell on the row
    // drawn on top of them all at the list's start.
    void click(QQuickItem* item) {
        ASSERT_TRUE(item);
        waitStill(item);
        const QPoint at = itemPoint(item, item->width() / 2, item->height() / 2);
        // A tap lands only where the item is drawn: one scrolled or clipped
        // out of its list's view would silently reach what lies there.
        for (QQuickItem* p = item->parentItem(); p; p = p->parentItem()) {
            if (!p->clip()) continue;
            const QRectF shown = p->mapRectToScene(QRectF(0, 0, p->width(), p->height()));
            ASSERT_TRUE(shown.contains(at)) << qPrintable(item->objectName()) << " lies outside the view of its "
                                            << p->metaObject()->className() << ": scroll to it first";
        }
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, at);
        settle(30);
    }
    // Turns the wheel over the list holding the item until all of it is in
    // view, as a user scrolls to what lies below a dialog's fold.
    void scrollTo(QQuickItem* item) {
        ASSERT_TRUE(item);
        QQuickItem* list = item->parentItem();
        while (list && !list->inherits("QQuickFlickable")) list = list->parentItem();
        ASSERT_TRUE(list) << qPrintable(item->objectName()) << " is in no scrolling list";
        waitStill(item);
        const auto inView = [&] {
            const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
            return shown.contains(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())));
        };
        // Over a part of the list that passes the wheel to it: a time wheel or
        // a list inside it would turn instead.
        const auto wheelPoint = [&] {
            for (const double fx : {0.5, 0.04, 0.96, 0.25, 0.75}) {
                for (const double fy : {0.5, 0.3, 0.7}) {
                    const QPointF local(list->width() * fx, list->height() * fy);
                    bool passes = true;
                    for (QQuickItem* at = list->childAt(local.x(), local.y()); at && passes;) {
                        if (at->inherits("QQuickFlickable") || at->inherits("QQuickPathView")) passes = false;
                        const QPointF inside = list->mapToItem(at, local);
                        at = at->childAt(inside.x(), inside.y());
                    }
                    if (passes) return list->mapToScene(local);
                }
            }
            return list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
        };
        for (int notch = 0; notch < 40 && !inView(); ++notch) {
            const QPointF over = wheelPoint();
            const bool below = item->mapToScene(QPointF(0, 0)).y() > over.y();
            late_pointer::wheel(window(), over.toPoint(), below ? -120 : 120, Qt::NoModifier);
            QElapsedTimer t;
            t.start();
            do settle(20);
            while (list->property("moving").toBool() && t.elapsed() < patienceMs_);
            waitStill(item);
        }
        ASSERT_TRUE(inView()) << qPrintable(item->objectName()) << " never came into view";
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

    // Whether the named item shows within the fixture's patience: a dialog a
    // menu's action opens comes on the event loop's next turns, which a
    // held-up process takes late.
    bool shownSoon(const QString& name) {
        QElapsedTimer t;
        t.start();
        while (!shownItem(find(name)) && t.elapsed() < patienceMs_) settle(20);
        return shownItem(find(name));
    }

    // Whether the named item has gone (the view fades out before it is
    // deleted).
    bool goneSoon(const QString& name) {
        QElapsedTimer t;
        t.start();
        while (find(name) && t.elapsed() < patienceMs_) settle(20);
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
