// The Style tab drawn offscreen over its state: its keys, its indicators and
// where its colour pickers stand.
#include "support/quick_items.h"
#include "utils/bilingual.h"
#include "widgets/toolbox/tabs/page_tab.h"

#include <gtest/gtest.h>

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <memory>

namespace {

class StyleTabView : public ::testing::Test {
protected:
    void SetUp() override {
        setInterfaceChinese(false);
        engine_.addImportPath(QStringLiteral("qrc:/qt/qml"));
    }

    QQuickItem* show(PageTabState* state, int width) {
        QQmlComponent component(&engine_, QUrl(QStringLiteral("qrc:/qt/qml/Tessik/widgets/toolbox/tabs/StyleTab.qml")));
        view_.reset(component.createWithInitialProperties({{"state", QVariant::fromValue(state)}}));
        EXPECT_TRUE(view_) << qPrintable(component.errorString());
        auto* item = qobject_cast<QQuickItem*>(view_.get());
        window_ = std::make_unique<QQuickWindow>();
        window_->resize(width, 800);
        item->setParentItem(window_->contentItem());
        item->setSize(QSizeF(380, 800));
        item->setX(width - 380);
        window_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        item->forceActiveFocus();
        QTest::qWait(20);
        return item;
    }

    void tap(const QString& name) {
        QQuickItem* target = quick_items::find(window_->contentItem(), name);
        ASSERT_TRUE(target) << name.toStdString();
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window_.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        QTest::qWait(20);
    }

    QQmlEngine engine_;
    std::unique_ptr<QObject> view_;
    std::unique_ptr<QQuickWindow> window_;
};

PageTabInputs inputs(QList<NoteStyleOverride>* notes) {
    PageTabInputs in;
    in.settings.editorFontSize = 16;
    in.globalSettings = in.settings;
    in.noteOverride = NoteStyleOverride{};
    in.noteOverride->fontSize = 22;
    in.onSettingsChanged = [](const AppSettings&) {};
    in.onPageLayoutChanged = [](const PageLayoutUpdate&) {};
    in.onHeaderStyleChanged = [](HeaderStyle) {};
    in.onDropCapChanged = [](bool) {};
    in.onNoteOverrideChanged = [notes](const NoteStyleOverride& o) { notes->append(o); };
    return in;
}

TEST_F(StyleTabView, ControlThreeIsTakenOnceAndThenPassesOn) {
    QList<NoteStyleOverride> notes;
    PageTabState state(inputs(&notes));
    show(&state, 1000);
    QKeyEvent first(QEvent::KeyPress, Qt::Key_3, Qt::ControlModifier, QStringLiteral("3"));
    QCoreApplication::sendEvent(window_.get(), &first);
    EXPECT_TRUE(first.isAccepted());
    EXPECT_EQ(state.segment(), 2);
    QTest::qWait(20);
    EXPECT_TRUE(quick_items::find(window_->contentItem(), QStringLiteral("stylePaperCard_line")));
    QKeyEvent again(QEvent::KeyPress, Qt::Key_3, Qt::ControlModifier, QStringLiteral("3"));
    QCoreApplication::sendEvent(window_.get(), &again);
    EXPECT_FALSE(again.isAccepted());
    EXPECT_EQ(state.segment(), 2);
}

TEST_F(StyleTabView, TheClearIconOfAnIndicatorRemovesTheNotesField) {
    QList<NoteStyleOverride> notes;
    PageTabState state(inputs(&notes));
    show(&state, 1000);
    state.selectSegment(3);
    QTest::qWait(30);
    QQuickItem* clear = quick_items::find(window_->contentItem(), QStringLiteral("styleClear_fontSize"));
    ASSERT_TRUE(clear);
    EXPECT_TRUE(clear->isVisible());
    tap(QStringLiteral("styleClear_fontSize"));
    ASSERT_EQ(notes.size(), 1);
    EXPECT_FALSE(notes.last().fontSize.has_value());
    EXPECT_DOUBLE_EQ(state.style().fontSize, 16);
    QTest::qWait(20);
    EXPECT_FALSE(clear->isVisible());
}

TEST_F(StyleTabView, TheColourPickerStandsBesideTheDrawerFrom720AndIsCentredBelow) {
    for (const auto& [width, beside] : {std::pair{719, false}, {720, true}}) {
        SCOPED_TRACE(width);
        QList<NoteStyleOverride> notes;
        PageTabState state(inputs(&notes));
        show(&state, width);
        state.selectSegment(2);
        QTest::qWait(30);
        tap(QStringLiteral("stylePaperSwatch_more"));
        QTest::qWait(60);
        QObject* picker = quick_items::find(window_->contentItem(), QStringLiteral("styleColorPicker"));
        if (!picker) picker = view_->findChild<QObject*>(QStringLiteral("styleColorPicker"));
        ASSERT_TRUE(picker);
        const double x = picker->property("x").toDouble();
        const double w = picker->property("width").toDouble();
        if (beside) {
            EXPECT_NEAR(width - (x + w), 392, 1);
        } else {
            EXPECT_NEAR(x, (width - w) / 2, 1);
        }
    }
}

}  // namespace
