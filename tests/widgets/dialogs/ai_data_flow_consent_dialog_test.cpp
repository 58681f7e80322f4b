// The acknowledgement before outside AI clients may read notes: true only
// when ticked and confirmed; Cancel, Escape and a tap outside never consent.
#include "dialog_view_fixture.h"

#include "widgets/dialogs/ai_data_flow_consent_dialog.h"

namespace ai_data_flow_consent_dialog_test {

TEST(AiDataFlowConsentDialogState, ConfirmCountsOnlyWhileTicked) {
    AiDataFlowConsentDialogState d;
    EXPECT_FALSE(d.acknowledged());
    d.confirm();
    EXPECT_TRUE(d.isOpen()) << "confirm does nothing before the tick";
    d.toggle();
    d.toggle();
    d.confirm();
    EXPECT_TRUE(d.isOpen()) << "nor after it was taken back";
    d.toggle();
    d.confirm();
    EXPECT_FALSE(d.isOpen());
    EXPECT_TRUE(d.result());

    AiDataFlowConsentDialogState escaped;
    escaped.toggle();
    escaped.escapePressed();
    EXPECT_FALSE(escaped.isOpen());
    EXPECT_FALSE(escaped.result());

    AiDataFlowConsentDialogState outside;
    outside.toggle();
    outside.outsideTapped();
    EXPECT_TRUE(outside.isOpen()) << "a tap outside leaves it open";
}

TEST_F(DialogViewTest, AiDataFlowConsentDialogAsTheUserMeetsIt) {
    struct Case {
        const char* what;
        bool chinese;
        // The row is tapped on its box or on its label text.
        bool onLabel;
        // How it ends: the confirm button, Cancel or Escape.
        const char* ending;
        bool expected;
    };
    const QList<Case> cases = {
        {"box, confirm", false, false, "consentConfirmButton", true},
        {"label, confirm (Chinese)", true, true, "consentConfirmButton", true},
        {"ticked, then Cancel", false, true, "consentCancelButton", false},
        {"ticked, then Escape", false, false, nullptr, false},
    };
    openWindow(900, 760);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setInterfaceChinese(c.chinese);
        auto task = showAiDataFlowConsentDialog(page());
        shown();
        auto* d = top<AiDataFlowConsentDialogState>();
        ASSERT_TRUE(d);
        EXPECT_EQ(find(QStringLiteral("consentTitle"))->property("text").toString(),
                  c.chinese ? QStringLiteral("AI 访问会将笔记内容发送到外部 AI 服务器")
                            : QStringLiteral("AI Access Will Send Note Content to External AI Servers"));
        EXPECT_EQ(find(QStringLiteral("consentConfirmButton"))->property("text").toString(),
                  c.chinese ? QStringLiteral("启用 AI 访问") : QStringLiteral("Enable AI Access"));
        QQuickItem* confirm = find(QStringLiteral("consentConfirmButton"));
        EXPECT_FALSE(confirm->isEnabled());
        // A click on the disabled button does not close it.
        click(confirm);
        EXPECT_TRUE(d->isOpen());

        QQuickItem* row = find(QStringLiteral("consentAcknowledgeRow"));
        ASSERT_TRUE(row);
        auto tapRow = [&] {
            if (c.onLabel) {
                QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, itemPoint(row, 60, row->height() / 2));
                settle(30);
            } else {
                click(find(QStringLiteral("checkBox")));
            }
        };
        tapRow();
        EXPECT_TRUE(d->acknowledged());
        EXPECT_TRUE(confirm->isEnabled());
        tapRow();
        EXPECT_FALSE(confirm->isEnabled()) << "unticked again";
        tapRow();
        ASSERT_TRUE(confirm->isEnabled());

        if (c.ending) click(find(QString::fromLatin1(c.ending)));
        else key(Qt::Key_Escape);
        EXPECT_EQ(runSync(std::move(task)), c.expected);
        EXPECT_TRUE(goneSoon(QStringLiteral("aiDataFlowConsentDialog")));
    }
}

TEST_F(DialogViewTest, AiDataFlowConsentDialogFillsNarrowWindowsAndFloatsFrom600) {
    for (int width : {599, 600}) {
        SCOPED_TRACE(width);
        openWindow(width, 700);
        auto task = showAiDataFlowConsentDialog(page());
        shown();
        QQuickItem* panel = find(QStringLiteral("dialogPanel"));
        ASSERT_TRUE(panel);
        const bool floats = width >= 600;
        EXPECT_EQ(find(QStringLiteral("dialogFrost"))->isVisible(), floats);
        if (floats) {
            EXPECT_EQ(find(QStringLiteral("dialogFrost"))->property("radius").toDouble(), 16);
            EXPECT_DOUBLE_EQ(panel->width(), 520) << "kept 40 from each side";
        } else {
            EXPECT_DOUBLE_EQ(panel->width(), width);
            EXPECT_DOUBLE_EQ(panel->height(), 700);
            EXPECT_EQ(find(QStringLiteral("dialogPlain"))->property("radius").toDouble(), 0);
        }
        // The body scrolls rather than pushing the buttons off a short window.
        EXPECT_TRUE(insideWindow(find(QStringLiteral("consentConfirmButton"))));
        EXPECT_FALSE(DialogIcons::glyph(QStringLiteral("privacy_tip")).isEmpty());
        key(Qt::Key_Escape);
        EXPECT_FALSE(runSync(std::move(task)));
        EXPECT_TRUE(goneSoon(QStringLiteral("aiDataFlowConsentDialog")));
    }
}

}  // namespace ai_data_flow_consent_dialog_test
