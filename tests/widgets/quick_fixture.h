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
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>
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

    QQmlEngine engine_;
    std::unique_ptr<QObject> root_;
};

// Colours within a small distance per channel (antialiasing, rounding).
inline bool near(QRgb a, QRgb b, int tolerance = 3) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}
