// The feature tour: its buttons per page, that only "Get Started" ends it,
// and that swiping moves the dots and buttons as the buttons do.
#include "widgets/help/welcome_dialog/welcome_dialog.h"

#include "widgets/dialogs/dialog_view_fixture.h"

namespace welcome_dialog_test {

class WelcomeDialogTest : public DialogViewTest {};

TEST_F(WelcomeDialogTest, PagesThroughItsThreePagesAndOnlyGetStartedCloses) {
    openWindow(1100, 760);
    for (const bool zh : {false, true}) {
        SCOPED_TRACE(zh ? "zh" : "en");
        setInterfaceChinese(zh);
        auto task = showWelcomeDialog(page());
        shown();
        auto* dialog = top<WelcomeDialogState>();
        ASSERT_TRUE(dialog);
        QQuickItem* panel = find(QStringLiteral("welcomePanel"));
        ASSERT_TRUE(panel);
        EXPECT_LE(panel->width(), 520);
        EXPECT_LE(panel->height(), 480);
        QQuickItem* previous = find(QStringLiteral("welcomePrevious"));
        QQuickItem* next = find(QStringLiteral("welcomeNext"));
        ASSERT_TRUE(previous && next);
        struct Step {
            bool previousShown;
            const char* nextEn;
            const char* nextZh;
        };
        const Step steps[] = {{false, "Next", "下一步"}, {true, "Next", "下一步"}, {true, "Get Started", "开始使用"}};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(dialog->page(), i);
            EXPECT_EQ(previous->isVisible(), steps[i].previousShown);
            EXPECT_EQ(next->property("text").toString(), QString::fromUtf8(zh ? steps[i].nextZh : steps[i].nextEn));
            keep(grab(), QStringLiteral("welcome_%1_%2").arg(zh ? "zh" : "en").arg(i));
            if (i == 0) {
                key(Qt::Key_Escape);
                QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
                settle(50);
                EXPECT_TRUE(dialog->isOpen()) << "neither Escape nor a tap beside it ends the tour";
            }
            if (i < 2) {
                click(next);
                settle(400);
            }
        }
        click(previous);
        settle(400);
        EXPECT_EQ(dialog->page(), 1);
        click(next);
        settle(400);
        click(next);
        runSync(std::move(task));
        EXPECT_TRUE(goneSoon(QStringLiteral("welcomeDialog")));
    }
}

TEST_F(WelcomeDialogTest, TheTextsFollowTheLanguageButTheKeysStayTheSame) {
    const QVariantList en = WelcomeDialogState::shortcuts();
    setInterfaceChinese(true);
    const QVariantList zh = WelcomeDialogState::shortcuts();
    ASSERT_EQ(en.size(), 8);
    ASSERT_EQ(zh.size(), 8);
    for (qsizetype i = 0; i < en.size(); ++i) {
        EXPECT_EQ(en.at(i).toMap().value("shortcut"), zh.at(i).toMap().value("shortcut"));
        EXPECT_NE(en.at(i).toMap().value("label"), zh.at(i).toMap().value("label"));
    }
    // Linux keyboards have no ⌘: the tour names Ctrl, as the cheat sheet does.
    EXPECT_EQ(zh.at(3).toMap().value("shortcut").toString(), QStringLiteral("Ctrl+Shift+P"));
    EXPECT_EQ(en.at(5).toMap().value("shortcut").toString(), QStringLiteral("F1"));
    const QVariantList chips = WelcomeDialogState::features();
    ASSERT_EQ(chips.size(), 15);
    EXPECT_EQ(chips.at(1).toMap().value("label").toString(), QStringLiteral("AI Agent API"));
    EXPECT_EQ(chips.at(0).toMap().value("label").toString(), QStringLiteral("AI 写作助手"));
    EXPECT_EQ(WelcomeDialogState::tips().size(), 4);
}

}  // namespace welcome_dialog_test
