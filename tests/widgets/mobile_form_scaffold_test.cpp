#include "quick_fixture.h"
#include "widgets/mobile/mobile_form_scaffold.h"
#include "support/quick_items.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

TEST(MobileFormLayout, RevealOffsetPutsTheFieldAtFortyPercent) {
    struct {
        const char* what;
        double top, height, viewport, content, offset;
    } cases[] = {
        {"middle of a long form", 900, 50, 400, 2000, 900 - 0.4 * 350},
        {"near the top: not above the start", 100, 50, 400, 2000, 0},
        {"near the end: not past the end", 1950, 50, 400, 2000, 1600},
        {"form shorter than its viewport", 200, 50, 400, 300, 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(mobile_form::revealOffset(c.top, c.height, c.viewport, c.content), c.offset) << c.what;
}

TEST(MobileFormLayout, PaddingsFollowTheKeyboard) {
    MobileFormScaffoldState s;
    s.setPageHeight(600);
    s.setSystemBottomInset(20);
    struct {
        double k;
        bool up;
        double bottomPadding, minContent, fadeBottom, barBottom, barInset;
    } cases[] = {
        {0, false, 80, 600 - 32 - 64, 64, 0, 20},
        {300, true, 380, 600 - 32 - 64 - 300, 364, 300, 0},
        {700, true, 780, 0, 764, 700, 0},  // taller than the page: no negative height
    };
    for (const auto& c : cases) {
        s.setKeyboardInset(c.k);
        EXPECT_EQ(s.keyboardUp(), c.up) << c.k;
        EXPECT_EQ(s.formBottomPadding(), c.bottomPadding) << c.k;
        EXPECT_EQ(s.minContentHeight(), c.minContent) << c.k;
        EXPECT_EQ(s.fadeBottom(), c.fadeBottom) << c.k;
        EXPECT_EQ(s.barBottom(), c.barBottom) << c.k;
        EXPECT_EQ(s.barInsetPadding(), c.barInset) << c.k;
    }
}

namespace {

// A form without a window: a Flickable with fields in its content and one outside it.
struct HeadlessForm {
    QQmlEngine engine;
    std::unique_ptr<QQuickItem> root;
    QQuickItem* flick = nullptr;
    HeadlessForm() {
        QQmlComponent c(&engine);
        c.setData(R"(
import QtQuick
Item {
    Flickable {
        objectName: "flick"; width: 300; height: 400; contentHeight: 300
        Column {
            Repeater { model: 10; Item { objectName: "field" + index; width: 300; height: 50 } }
        }
    }
    Item { objectName: "outside" }
}
)", QUrl());
        root.reset(qobject_cast<QQuickItem*>(c.create()));
        flick = root->findChild<QQuickItem*>(QStringLiteral("flick"));
    }
    QQuickItem* item(const char* name) const { return search(root.get(), QString::fromLatin1(name)); }
    static QQuickItem* search(QQuickItem* from, const QString& name) {
        return quick_items::find(from, name);
    }
};

}  // namespace

TEST(MobileFormState, ScrollsOnlyWhenTheFormIsTallerThanItsViewport) {
    HeadlessForm form;
    ASSERT_TRUE(form.flick);
    MobileFormScaffoldState s;
    s.setFlickable(form.flick);
    QSignalSpy fade(&s, &MobileFormScaffoldState::fadeVisibleChanged);
    EXPECT_FALSE(s.canScroll());
    form.flick->setProperty("contentHeight", 900);
    EXPECT_TRUE(s.canScroll());
    // The fade needs both a scrolling form and the keyboard.
    EXPECT_FALSE(s.fadeVisible());
    s.setKeyboardInset(250);
    EXPECT_TRUE(s.fadeVisible());
    form.flick->setHeight(1000);
    EXPECT_FALSE(s.canScroll());
    EXPECT_FALSE(s.fadeVisible());
    EXPECT_EQ(fade.count(), 2);
}

TEST(MobileFormState, RecordsEachNewFieldOnlyWhileTheKeyboardIsUp) {
    HeadlessForm form;
    form.flick->setProperty("contentHeight", 2000);
    MobileFormScaffoldState s;
    s.setFlickable(form.flick);
    QQuickItem* a = form.item("field2");
    QQuickItem* b = form.item("field8");
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(s.focusChanged(a));  // keyboard down: not recorded
    s.setKeyboardInset(300);
    EXPECT_TRUE(s.focusChanged(a));
    EXPECT_FALSE(s.focusChanged(a));  // the same field again
    EXPECT_FALSE(s.focusChanged(form.item("outside")));
    EXPECT_FALSE(s.focusChanged(nullptr));
    EXPECT_FALSE(s.focusChanged(a));  // back after leaving the form: not again
    EXPECT_TRUE(s.focusChanged(b));
    EXPECT_TRUE(s.focusChanged(a));

    QSignalSpy reveal(&s, &MobileFormScaffoldState::revealRequested);
    s.reveal(b);
    ASSERT_EQ(reveal.count(), 1);
    EXPECT_DOUBLE_EQ(reveal.at(0).at(0).toDouble(), 400 - 0.4 * 350);
    s.reveal(form.item("outside"));
    EXPECT_EQ(reveal.count(), 1);
}

TEST(MobileFormState, BackLeavesOnlyWhenAllowed) {
    MobileFormScaffoldState s;
    QSignalSpy pop(&s, &MobileFormScaffoldState::popRequested);
    s.setCanPop(false);
    EXPECT_FALSE(s.handleBack());
    EXPECT_EQ(pop.count(), 0);
    s.setCanPop(true);
    EXPECT_TRUE(s.handleBack());
    EXPECT_EQ(pop.count(), 1);
}

TEST(MobileClusterScrollFadeController, VisibleAtFirstAndAnnouncesOnlyChanges) {
    MobileClusterScrollFadeController c;
    QSignalSpy changed(&c, &MobileClusterScrollFadeController::visibleChanged);
    EXPECT_TRUE(c.visible());
    c.setVisible(true);
    c.setVisible(false);
    c.setVisible(false);
    c.setVisible(true);
    EXPECT_EQ(changed.count(), 2);
}

namespace {

const char* kFormScene = R"(
import QtQuick
import Tessik
Window {
    id: win
    width: 360; height: 640; color: "white"
    property int pops: 0
    property alias fieldCount: fields.model
    MobileFormScaffold {
        id: page
        objectName: "page"
        anchors.fill: parent
        title: "New vault"
        surface: "#faf9f6"
        onSurface: "#1e2320"
        canPop: false
        onPopRequested: win.pops++
        Repeater {
            id: fields
            model: 12
            TextInput { objectName: "field" + index; width: parent.width; height: 60; text: "Field " + index }
        }
        secondaryActions: Rectangle { objectName: "cancel"; width: 80; height: 48; color: "#cccccc" }
        primaryAction: Rectangle { objectName: "create"; height: 48; color: "#5b7553" }
    }
}
)";

}  // namespace

class MobileFormView : public QuickFixture {
protected:
    QQuickItem* page() { return find(QStringLiteral("page")); }
    QQuickItem* form() { return find(QStringLiteral("form")); }
    QQuickItem* field(int i) { return find(QStringLiteral("field%1").arg(i)); }
    void setKeyboard(double k) {
        page()->setProperty("keyboardInset", k);
        settle(50);
    }
    // Where a field's top lies in the form's viewport.
    double viewportTop(QQuickItem* item) { return item->mapToItem(form(), QPointF(0, 0)).y(); }
    void focusField(int i) {
        field(i)->forceActiveFocus();
        settle(300);
    }
    // Waits (animations run late on a loaded machine) for a field to reach a place in the viewport.
    bool reaches(int i, double top) {
        return QTest::qWaitFor([&] { return std::abs(viewportTop(field(i)) - top) < 1; }, 3000);
    }
};

TEST_F(MobileFormView, BarRidesOnTheKeyboardAndTheFadeShowsOnlyWhileItIsUp) {
    ASSERT_TRUE(load(kFormScene));
    auto* bar = find(QStringLiteral("bottomBar"));
    auto* fade = find(QStringLiteral("formFade"));
    const auto rect = [](QQuickItem* i) { return i->mapRectToScene(QRectF(0, 0, i->width(), i->height())); };
    EXPECT_EQ(rect(bar), QRectF(0, 640 - 64, 360, 64));
    // Secondary button, a gap of 8, then the main one filling the rest.
    EXPECT_EQ(rect(find(QStringLiteral("cancel"))), QRectF(16, 640 - 56, 80, 48));
    EXPECT_EQ(rect(find(QStringLiteral("create"))), QRectF(104, 640 - 56, 360 - 16 - 104, 48));
    EXPECT_TRUE(page()->property("formState").value<QObject*>()->property("canScroll").toBool());
    EXPECT_FALSE(fade->isVisible());

    setKeyboard(280);
    EXPECT_EQ(rect(bar).bottom(), 640 - 280);
    EXPECT_TRUE(fade->isVisible());
    EXPECT_EQ(rect(fade), QRectF(0, 640 - 280 - 64 - 16, 360, 16));
    const QImage img = grab();
    keep(img, QStringLiteral("mobile-form-keyboard"));

    // A short form does not scroll: no fade even with the keyboard up, and
    // the fields sit in the middle of the space left.
    window()->setProperty("fieldCount", 2);
    settle(100);
    EXPECT_FALSE(fade->isVisible());
    setKeyboard(0);
    const double spare = (640 - 56) - 32 - 64;
    EXPECT_NEAR(field(0)->mapToScene(QPointF(0, 0)).y(), 56 + 16 + (spare - 120) / 2, 0.5);
}

TEST_F(MobileFormView, FocusedFieldsScrollToFortyPercentOnlyOnce) {
    ASSERT_TRUE(load(kFormScene));
    setKeyboard(250);
    const double viewport = form()->height();
    const double expected = 0.4 * (viewport - 60);

    focusField(8);
    EXPECT_TRUE(reaches(8, expected)) << viewportTop(field(8));
    focusField(5);
    EXPECT_TRUE(reaches(5, expected)) << viewportTop(field(5));
    // Near the top the form cannot scroll far enough; it stops at its start.
    focusField(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form()->property("contentY").toDouble() == 0; }, 3000));

    // Field 5 loses the focus and gets it back with no other field between: no second scroll.
    focusField(5);
    ASSERT_TRUE(reaches(5, expected));
    form()->setProperty("contentY", 0);
    window()->contentItem()->forceActiveFocus();
    focusField(5);
    EXPECT_EQ(form()->property("contentY").toDouble(), 0);

    // With the keyboard down focus changes are left alone.
    setKeyboard(0);
    focusField(10);
    EXPECT_EQ(form()->property("contentY").toDouble(), 0);
}

TEST_F(MobileFormView, BackIsRefusedUnlessThePageMayBeLeft) {
    ASSERT_TRUE(load(kFormScene));
    field(0)->forceActiveFocus();
    QTest::keyClick(window(), Qt::Key_Escape);
    EXPECT_EQ(window()->property("pops").toInt(), 0);
    page()->setProperty("canPop", true);
    QTest::keyClick(window(), Qt::Key_Escape);
    EXPECT_EQ(window()->property("pops").toInt(), 1);
}
