// The compact title bar of a scrolled note: its rules, and the view on the
// offscreen platform with the pointer over it.
#include "utils/bilingual.h"
#include "widgets/mini_header_bar/mini_header_bar.h"

#include <gtest/gtest.h>
#include "support/quick_items.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <memory>

namespace mini_header_bar_test {

TEST(MiniHeader, DarkPaperIsBelowHalfLuminanceAndAnEmptyTitleIsUntitled) {
    EXPECT_TRUE(MiniHeader::isDarkPaper(QColor(QStringLiteral("#1B1C18"))));
    EXPECT_FALSE(MiniHeader::isDarkPaper(QColor(QStringLiteral("#FFF8F0"))));
    // The grey nearest to half luminance on either side.
    EXPECT_TRUE(MiniHeader::isDarkPaper(QColor(187, 187, 187)));
    EXPECT_FALSE(MiniHeader::isDarkPaper(QColor(189, 189, 189)));
    EXPECT_EQ(MiniHeader::displayTitle(QString()), QStringLiteral("Untitled Note"));
    EXPECT_EQ(MiniHeader::accessibleName(QString()), QStringLiteral("Click to scroll to top: Untitled Note"));
    setInterfaceChinese(true);
    EXPECT_EQ(MiniHeader::displayTitle(QString()), QStringLiteral("未命名笔记"));
    setInterfaceChinese(false);
}

const QByteArray kScene = R"(
import QtQuick
import Tessik
Window {
    id: win
    width: 400; height: 120
    property int taps: 0
    property int unpins: 0
    property int unlocks: 0
    MiniHeaderBar {
        objectName: "bar"
        x: 50; y: 4
        title: ""
        pinned: true
        locked: true
        paper: "#FFFFFF"
        onTitleTapped: win.taps++
        onPinTapped: win.unpins++
        onLockTapped: win.unlocks++
    }
}
)";

class MiniHeaderView : public ::testing::Test {
protected:
    void SetUp() override {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(kScene, QUrl(QStringLiteral("qrc:/test/MiniHeaderScene.qml")));
        root.reset(component.create());
        ASSERT_TRUE(root) << component.errorString().toStdString();
        window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
    }
    QQuickWindow* window() const { return qobject_cast<QQuickWindow*>(root.get()); }
    QQuickItem* item(const QString& name) const { return quick_items::find(window()->contentItem(), name); }
    QPoint centre(QQuickItem* it) const { return it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint(); }
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
};

TEST_F(MiniHeaderView, TheHoveredPillShowsTheTitleLockBeforePinAndEachTapGoesToItsCallback) {
    QQuickItem* pill = item(QStringLiteral("miniHeaderPill"));
    ASSERT_TRUE(pill);
    EXPECT_FALSE(pill->isVisible()) << "at rest only the arrow shows";
    QTest::mouseMove(window(), centre(item(QStringLiteral("bar"))));
    QTRY_VERIFY(pill->isVisible());
    QTRY_COMPARE(pill->opacity(), 1.0);
    QQuickItem* title = item(QStringLiteral("miniHeaderTitle"));
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("Untitled Note"));
    QQuickItem* lock = item(QStringLiteral("miniHeaderLock"));
    QQuickItem* pin = item(QStringLiteral("miniHeaderPin"));
    ASSERT_TRUE(lock && pin);
    EXPECT_LT(lock->mapToScene(QPointF()).x(), pin->mapToScene(QPointF()).x());

    QTest::mouseClick(window(), Qt::LeftButton, {}, centre(lock));
    QTest::mouseClick(window(), Qt::LeftButton, {}, centre(pin));
    QTest::mouseClick(window(), Qt::LeftButton, {}, centre(title));
    EXPECT_EQ(root->property("unlocks").toInt(), 1);
    EXPECT_EQ(root->property("unpins").toInt(), 1);
    EXPECT_EQ(root->property("taps").toInt(), 1);

    // Away again: the pill fades.
    QTest::mouseMove(window(), QPoint(5, 110));
    QTRY_VERIFY(!pill->isVisible());
}

}  // namespace mini_header_bar_test
