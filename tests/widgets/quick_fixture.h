#pragma once
// Loads a piece of QML into a window on the offscreen platform, renders it
// and hands back the window's image for pixel checks.
#include <gtest/gtest.h>
#include "support/quick_items.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlIncubationController>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>

#include <algorithm>
#include <atomic>
#include <memory>

class QuickFixture : public ::testing::Test {
protected:
    void SetUp() override { engine_.addImportPath(QStringLiteral("qrc:/qt/qml")); }

    // Creates the root object (a Window) from QML text; fails the test on errors.
    QQuickWindow* load(const QByteArray& qml) {
        QQmlComponent component(&engine_);
        component.setData(qml, QUrl(QStringLiteral("qrc:/test/Scene.qml")));
        root_.reset(component.create());
        EXPECT_TRUE(root_) << component.errorString().toStdString();
        auto* window = qobject_cast<QQuickWindow*>(root_.get());
        EXPECT_TRUE(window);
        if (window) {
            window->show();
            settle();
        }
        return window;
    }

    QQuickWindow* window() const { return qobject_cast<QQuickWindow*>(root_.get()); }

    // Searches the visual item tree (delegates and overlays have no QObject
    // parent there) and then the object tree.
    template <typename T = QQuickItem>
    T* find(const QString& name) const {
        if (!root_) return nullptr;
        if (auto* w = window()) {
            if (QQuickItem* hit = findItem(w->contentItem(), name)) {
                if (auto* t = qobject_cast<T*>(hit)) return t;
            }
        }
        return root_->findChild<T*>(name);
    }

    static QQuickItem* findItem(QQuickItem* item, const QString& name) {
        return quick_items::find(item, name);
    }

    // Lets bindings, animations and layout run for a while. The loop sleeps
    // until the next event or the end instead of spinning: a spinning wait
    // took a core from the tests running beside it.
    static void settle(int ms = 50) {
        QTimer end;
        end.setTimerType(Qt::PreciseTimer);
        end.setSingleShot(true);
        end.start(std::max(ms, 0));
        while (end.isActive()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }

    // Waits for the window's next frame: positioners place their items in
    // a frame, which a loaded machine may not draw within a settle, nor
    // within seconds when it holds the process.
    void nextFrame() {
        QSignalSpy frames(window(), &QQuickWindow::afterFrameEnd);
        window()->update();
        EXPECT_TRUE(frames.wait(30000)) << "the window drew no frame";
    }

    QImage grab() {
        QImage img = window()->grabWindow();
        return img.convertToFormat(QImage::Format_ARGB32);
    }

    // Saves the image when TESSIK_SAVE_GRABS names a folder, to look at by eye.
    static void keep(const QImage& img, const QString& name) {
        const QByteArray dir = qgetenv("TESSIK_SAVE_GRABS");
        if (!dir.isEmpty()) img.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    static QPoint itemPoint(QQuickItem* item, qreal x, qreal y) {
        const QPointF p = item->mapToScene(QPointF(x, y));
        return QPoint(int(p.x()), int(p.y()));
    }

    // A window whose view Qt makes a little at a time between frames, as it
    // makes a list's rows; the making moves on only through `slices`, made
    // the engine's controller. Returns the view's first item, already in the
    // window while the rest is still being made (the loader, "loader", still
    // loading), or null.
    QQuickItem* openAViewStillBeingMade(QQmlIncubationController& slices, int width, int height) {
        engine_.setIncubationController(&slices);
        const QByteArray qml = QByteArrayLiteral(R"(
import QtQuick
Window {
    id: win
    width: %1; height: %2
    property Item anchor: null
    // The title tells the fixture to stop the making here.
    function made(item) { item.parent = win.contentItem; win.anchor = item; win.title = "made"; return true }
    Loader {
        objectName: "loader"
        asynchronous: true
        active: false
        sourceComponent: Item {
            // In the window before the rest is made, as a list's first rows are.
            Rectangle { id: first; x: 40; y: 40; width: 60; height: 24; property bool seen: win.made(first) }
            Repeater { model: 200; Rectangle { width: index % 7; height: 2 } }
        }
    }
}
)")
                                   .replace("%1", QByteArray::number(width))
                                   .replace("%2", QByteArray::number(height));
        if (!load(qml)) return nullptr;
        QQuickItem* loader = find(QStringLiteral("loader"));
        if (!loader) return nullptr;
        // Stopped as soon as the first item is in the window: a slice of
        // time made the whole view at once whenever the machine was quick
        // enough, as it is once the same scene was made earlier in the process.
        std::atomic<bool> making{true};
        const QMetaObject::Connection stop =
            QObject::connect(window(), &QWindow::windowTitleChanged, [&making] { making = false; });
        loader->setProperty("active", true);
        while (making && slices.incubatingObjectCount() > 0) slices.incubateWhile(&making);
        QObject::disconnect(stop);
        auto* anchor = window()->property("anchor").value<QQuickItem*>();
        EXPECT_EQ(loader->property("status").toInt(), 2) << "the view is still being made";
        return anchor;
    }
    // Whether that view is still being made.
    bool stillBeingMade() const {
        QQuickItem* loader = find(QStringLiteral("loader"));
        return loader && loader->property("status").toInt() == 2;
    }
    // Lets the making end and the engine make at its own pace again.
    void finishMaking(QQmlIncubationController& slices) {
        while (slices.incubatingObjectCount() > 0) slices.incubateFor(50);
        engine_.setIncubationController(nullptr);
    }

    QQmlEngine engine_;
    std::unique_ptr<QObject> root_;
};

// Colours within a small distance per channel (antialiasing, rounding).
inline bool near(QRgb a, QRgb b, int tolerance = 3) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}
