// A window's shared textures live as long as its scene graph, and no longer
// than the window: the software render loop keeps one scene graph for all
// windows and invalidates it only with the last one.
#include "widgets/common/window_textures.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGTexture>

#include <gtest/gtest.h>

#include <memory>

namespace window_textures_test {

bool shownAndReady(QQuickWindow& window) {
    window.resize(40, 40);
    window.show();
    QElapsedTimer t;
    t.start();
    while (!window.isSceneGraphInitialized() && t.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return window.isSceneGraphInitialized();
}

QImage dot() {
    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    return image;
}

TEST(WindowTexturesTest, AClosedWindowsTexturesGoWithItWhileAnotherWindowStays) {
    QQuickWindow stays;
    ASSERT_TRUE(shownAndReady(stays));
    auto closing = std::make_unique<QQuickWindow>();
    ASSERT_TRUE(shownAndReady(*closing));

    QSGTexture* own = windowTexture(closing.get(), QStringLiteral("dot"), dot());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(windowTexture(closing.get(), QStringLiteral("dot"), dot()), own) << "made again for the same key";
    QSGTexture* other = windowTexture(&stays, QStringLiteral("dot"), dot());
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, own) << "a window handed another window's texture";

    QPointer<QSGTexture> ownWatch(own);
    QPointer<QSGTexture> otherWatch(other);
    closing.reset();
    EXPECT_TRUE(ownWatch.isNull()) << "the closed window's texture stays to the end of the process";
    EXPECT_FALSE(otherWatch.isNull()) << "the open window lost its texture";
    EXPECT_EQ(windowTexture(&stays, QStringLiteral("dot"), dot()), other);
}

}  // namespace window_textures_test
