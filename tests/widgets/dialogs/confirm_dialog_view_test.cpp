// The question dialog: its answers in order, the red one, what Escape and a
// tap beside it answer, and the Chinese texts.
#include "dialog_view_fixture.h"

#include "widgets/dialogs/confirm_dialog.h"

namespace confirm_dialog_view_test {

TEST_F(DialogViewTest, EachButtonAnswersItsIdAndEverythingElseCancels) {
    openWindow(900, 700);
    struct Case {
        const char* name;
        const char* press;  // a button, "escape" or "outside"
        const char* want;
    };
    const Case cases[] = {
        {"save", "choice_save", "save"},
        {"discard", "choice_discard", "discard"},
        {"cancel button", "choice_cancel", "cancel"},
        {"escape", "escape", "cancel"},
        {"tap beside it", "outside", "cancel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto task = showConfirmDialog(page(), discardRotationQuestion());
        shown();
        QQuickItem* save = find(QStringLiteral("choice_save"));
        QQuickItem* discard = find(QStringLiteral("choice_discard"));
        QQuickItem* cancel = find(QStringLiteral("choice_cancel"));
        ASSERT_TRUE(save && discard && cancel);
        // Right-aligned in the order given: Cancel, Discard, Save.
        EXPECT_LT(cancel->mapToScene({0, 0}).x(), discard->mapToScene({0, 0}).x());
        EXPECT_LT(discard->mapToScene({0, 0}).x(), save->mapToScene({0, 0}).x());
        EXPECT_EQ(discard->property("foreground").value<QColor>(), QColor("#D32F2F")) << "Discard is red";
        const QString press = QString::fromLatin1(c.press);
        if (press == QLatin1String("escape")) {
            key(Qt::Key_Escape);
        } else if (press == QLatin1String("outside")) {
            QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
            settle(30);
        } else {
            click(find(press));
        }
        EXPECT_EQ(runSync(std::move(task)), QString::fromLatin1(c.want));
        EXPECT_TRUE(goneSoon(QStringLiteral("confirmDialog")));
    }
}

TEST_F(DialogViewTest, TheOpenFileQuestionNamesThePathInBothLanguages) {
    openWindow(900, 700);
    for (const bool zh : {false, true}) {
        setInterfaceChinese(zh);
        auto task = showConfirmDialog(page(), openLocalFileQuestion(QStringLiteral("/home/me/report.pdf")));
        shown();
        QQuickItem* detail = find(QStringLiteral("confirmDetail"));
        ASSERT_TRUE(detail);
        EXPECT_EQ(detail->property("text").toString(), QStringLiteral("/home/me/report.pdf"));
        QQuickItem* open = find(QStringLiteral("choice_open"));
        ASSERT_TRUE(open);
        EXPECT_EQ(open->property("text").toString(), zh ? QStringLiteral("打开") : QStringLiteral("Open"));
        keep(grab(), zh ? QStringLiteral("confirm_open_file_zh") : QStringLiteral("confirm_open_file_en"));
        click(open);
        EXPECT_EQ(runSync(std::move(task)), QStringLiteral("open"));
        EXPECT_TRUE(goneSoon(QStringLiteral("confirmDialog")));
    }
}

}  // namespace confirm_dialog_view_test

namespace confirm_dialog_view_test {

// The delete question is drawn on the page's paper at 98 %, in its ink;
// without a paper, on the application's surface at 98 %.
TEST_F(DialogViewTest, TheDeleteQuestionSitsOnThePaperAt98Percent) {
    openWindow(900, 700);
    const QColor paper(0xFF, 0xF4, 0xD6);
    const QColor ink(0x3A, 0x2A, 0x10);
    auto task = showConfirmDialog(page(), deleteBlockQuestion(paper, ink));
    shown();
    auto* dialog = top<ConfirmDialogState>();
    ASSERT_TRUE(dialog);
    QColor want = paper;
    want.setAlphaF(0.98f);
    EXPECT_EQ(dialog->panelColor(), want);
    EXPECT_EQ(dialog->theme()->onSurface(), ink);
    QQuickItem* view = find(QStringLiteral("confirmDialog"));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->property("surfaceColor").value<QColor>(), want);
    EXPECT_DOUBLE_EQ(view->property("radius").toDouble(), 12);
    click(find(QStringLiteral("choice_delete")));
    EXPECT_EQ(runSync(std::move(task)), QStringLiteral("delete"));

    ConfirmDialogState plain(deleteBlockQuestion());
    QColor app = DialogTheme::current().surface;
    app.setAlphaF(0.98f);
    EXPECT_EQ(plain.panelColor(), app);
    ConfirmDialogState opaque(discardRotationQuestion());
    EXPECT_EQ(opaque.panelColor().alphaF(), 1.0f);
}

}  // namespace confirm_dialog_view_test

namespace confirm_dialog_view_test {

// A question without an icon has its title at the row's edge, not after an
// empty icon slot; with one, after the icon's badge.
TEST_F(DialogViewTest, TheTitleStartsAtTheEdgeUnlessItHasAnIcon) {
    openWindow(900, 700);
    struct Case {
        const char* icon;
        double offset;  // the title's left edge from the title row's
    };
    for (const Case& c : {Case{"", 0}, Case{"delete_outline", 48}}) {
        SCOPED_TRACE(c.icon);
        ConfirmDialogOptions options;
        options.title = QStringLiteral("Import Complete");
        options.text = QStringLiteral("Switch to imported vault now?");
        options.iconName = QString::fromLatin1(c.icon);
        options.choices = {{QStringLiteral("no"), QStringLiteral("No")}, {QStringLiteral("yes"), QStringLiteral("Yes")}};
        options.cancelId = QStringLiteral("no");
        auto task = showConfirmDialog(page(), std::move(options));
        shown();
        QQuickItem* title = find(QStringLiteral("dialogTitle"));
        ASSERT_TRUE(title && title->parentItem());
        const double left = title->mapToScene({0, 0}).x() - title->parentItem()->mapToScene({0, 0}).x();
        EXPECT_NEAR(left, c.offset, 0.5);
        EXPECT_NEAR(title->x() + title->width(), title->parentItem()->width(), 0.5) << "the title takes the rest of the row";
        click(find(QStringLiteral("choice_yes")));
        EXPECT_EQ(runSync(std::move(task)), QStringLiteral("yes"));
        EXPECT_TRUE(goneSoon(QStringLiteral("confirmDialog")));
    }
}

}  // namespace confirm_dialog_view_test
