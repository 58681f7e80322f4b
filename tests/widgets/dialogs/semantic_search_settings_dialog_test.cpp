#include "widgets/dialogs/semantic_search_settings_dialog.h"

#include "dialog_view_fixture.h"

#include <gtest/gtest.h>

namespace semantic_search_settings_dialog_test {

struct Saved {
    int saves = 0;
    int rebuilds = 0;
    QString precision;
    int maxResults = 0;
};

SemanticSearchSettingsDialogState* stateOf(Saved& saved, const QString& precision = "balanced", int max = 20) {
    return new SemanticSearchSettingsDialogState(
        precision, max, [&saved] { ++saved.rebuilds; },
        [&saved](const QString& p, int n) {
            ++saved.saves;
            saved.precision = p;
            saved.maxResults = n;
        });
}

TEST(SemanticSearchSettingsDialogState, ValuesChangeOnlyInsideUntilSave) {
    struct Case {
        const char* what;
        std::function<void(SemanticSearchSettingsDialogState&)> act;
        int saves;
        int rebuilds;
        QString precision;
        int maxResults;
    };
    const QList<Case> cases = {
        {"pick and save", [](auto& d) { d.selectPrecision("precise"); d.setMaxResults(34.6); d.save(); }, 1, 0,
         "precise", 35},
        {"an unknown stored value is saved unchanged", [](auto& d) { d.save(); }, 1, 0, "strict", 45},
        {"reset then cancel", [](auto& d) { d.reset(); d.cancel(); }, 0, 0, "", 0},
        {"reset then save", [](auto& d) { d.reset(); d.save(); }, 1, 0, "balanced", 20},
        {"rebuild drops unsaved changes", [](auto& d) { d.selectPrecision("broad"); d.rebuild(); }, 0, 1, "", 0},
        {"escape", [](auto& d) { d.escapePressed(); d.save(); }, 0, 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Saved saved;
        std::unique_ptr<SemanticSearchSettingsDialogState> d(stateOf(saved, "strict", 45));
        c.act(*d);
        EXPECT_FALSE(d->isOpen());
        EXPECT_EQ(saved.saves, c.saves);
        EXPECT_EQ(saved.rebuilds, c.rebuilds);
        EXPECT_EQ(saved.precision, c.precision);
        EXPECT_EQ(saved.maxResults, c.maxResults);
    }
}

TEST(SemanticSearchSettingsDialogState, TheHintFollowsThePrecisionInBothLanguages) {
    Saved saved;
    std::unique_ptr<SemanticSearchSettingsDialogState> d(stateOf(saved, "unknown"));
    EXPECT_EQ(d->hint(), "Recommended");
    d->selectPrecision("broad");
    EXPECT_EQ(d->hint(), "More results");
    d->selectPrecision("precise");
    EXPECT_EQ(d->hint(), "More relevant");
    setInterfaceChinese(true);
    EXPECT_EQ(d->hint(), QString::fromUtf8("更相关"));
    std::unique_ptr<SemanticSearchSettingsDialogState> zh(stateOf(saved));
    EXPECT_EQ(zh->texts().value("title").toString(), QString::fromUtf8("语义搜索设置"));
    EXPECT_EQ(zh->texts().value("rebuild").toString(), QString::fromUtf8("重建索引"));
    setInterfaceChinese(false);
}

TEST_F(DialogViewTest, SemanticSearchSettingsSegmentsSliderAndButtons) {
    openWindow(900, 700);
    Saved saved;
    QCoro::Task<void> task = SemanticSearchSettingsDialog::show(
        page(), 20, "broad", [&saved] { ++saved.rebuilds; },
        [&saved](const QString& p, int n) {
            ++saved.saves;
            saved.precision = p;
            saved.maxResults = n;
        });
    shown();
    auto* d = top<SemanticSearchSettingsDialogState>();
    ASSERT_TRUE(d);
    EXPECT_EQ(find("precisionHint")->property("text").toString(), "More results");
    click(find("segment_precise"));
    EXPECT_EQ(d->precision(), "precise");
    EXPECT_EQ(find("precisionHint")->property("text").toString(), "More relevant");

    // A drag along the slider only ever lands on multiples of 5.
    QQuickItem* slider = find("maxResultsSlider");
    ASSERT_TRUE(slider);
    QSet<int> seen;
    const QPoint start = itemPoint(slider, 8, slider->height() / 2);
    QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, start);
    for (int x = 8; x < int(slider->width()); x += 7) {
        QTest::mouseMove(window(), itemPoint(slider, x, slider->height() / 2));
        settle(5);
        seen.insert(d->maxResults());
    }
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, itemPoint(slider, slider->width() - 4, slider->height() / 2));
    settle(30);
    EXPECT_GT(seen.size(), 5);
    for (int v : seen) {
        EXPECT_EQ(v % 5, 0) << v;
        EXPECT_GE(v, 5);
        EXPECT_LE(v, 50);
    }
    EXPECT_EQ(find("maxResultsPill")->property("text").toString(), QString::number(d->maxResults()));
    const int chosen = d->maxResults();
    click(find("saveButton"));
    runSync(std::move(task));
    EXPECT_EQ(saved.saves, 1);
    EXPECT_EQ(saved.precision, "precise");
    EXPECT_EQ(saved.maxResults, chosen);
    ASSERT_TRUE(goneSoon("semanticSearchSettingsDialog"));

    for (const char* button : {"cancelButton", "closeButton", "rebuildButton", "resetButton"}) {
        SCOPED_TRACE(button);
        Saved other;
        QCoro::Task<void> again = SemanticSearchSettingsDialog::show(
            page(), 20, "balanced", [&other] { ++other.rebuilds; }, [&other](const QString&, int) { ++other.saves; });
        shown();
        // The body scrolls within the panel's 480 pixels: bring the button into view.
        QQuickItem* body = find("dialogBody");
        ASSERT_TRUE(body);
        if (QString::fromLatin1(button) == "rebuildButton") {
            body->setProperty("contentY", std::max(0.0, body->property("contentHeight").toDouble() - body->height()));
        }
        settle(30);
        click(find(QString::fromLatin1(button)));
        if (QString::fromLatin1(button) == "resetButton") {
            ASSERT_TRUE(top<SemanticSearchSettingsDialogState>());
            EXPECT_EQ(top<SemanticSearchSettingsDialogState>()->maxResults(), 20);
            click(find("cancelButton"));
        }
        runSync(std::move(again));
        EXPECT_EQ(other.saves, 0);
        EXPECT_EQ(other.rebuilds, QString::fromLatin1(button) == "rebuildButton" ? 1 : 0);
        ASSERT_TRUE(goneSoon("semanticSearchSettingsDialog"));
    }
}

TEST_F(DialogViewTest, SemanticSearchSettingsFillNarrowWindowsAndFloatFrostedOnWideOnes) {
    for (int width : {599, 600}) {
        SCOPED_TRACE(width);
        openWindow(width, 700);
        QCoro::Task<void> task = SemanticSearchSettingsDialog::show(page(), 20, "balanced", {}, {});
        shown();
        QQuickItem* panel = find("dialogPanel");
        ASSERT_TRUE(panel);
        if (width < 600) {
            EXPECT_FALSE(shownItem(find("dialogFrost")));
            EXPECT_EQ(panel->width(), width);
            EXPECT_EQ(panel->height(), 700);
        } else {
            EXPECT_TRUE(shownItem(find("dialogFrost")));
            EXPECT_EQ(panel->width(), 420);
            EXPECT_LE(panel->height(), 480);
        }
        click(find("cancelButton"));
        runSync(std::move(task));
        EXPECT_TRUE(goneSoon("semanticSearchSettingsDialog"));
    }
}

}  // namespace semantic_search_settings_dialog_test
