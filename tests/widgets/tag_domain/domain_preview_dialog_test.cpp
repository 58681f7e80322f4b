// The review of proposed tag domains: its counts, renames on working copies
// only, what Apply, Cancel and Back answer, and where it opens as a dialog or
// as a page.
#include "widgets/dialogs/dialog_view_fixture.h"
#include "widgets/tag_domain/domain_preview_dialog.h"

namespace tessik::detail_domain_preview_dialog_test {

TagDomain domain(const QString& id, const QString& label, int tags) {
    TagDomain d;
    d.id = id;
    d.label = label;
    d.labelEn = label + QStringLiteral(" (en)");
    d.iconName = QStringLiteral("code");
    for (int i = 0; i < tags; ++i) d.tagIds.append(QStringLiteral("%1-%2").arg(id).arg(i));
    return d;
}

QList<TagDomain> threeDomains() {
    return {domain(QStringLiteral("dev"), QStringLiteral("Development"), 4),
            domain(QStringLiteral("books"), QStringLiteral("Books"), 5),
            domain(QStringLiteral("health"), QStringLiteral("Health"), 6)};
}

class DomainPreviewTest : public DialogViewTest {
protected:
    using Result = std::optional<QList<TagDomain>>;
    QCoro::Task<Result> open(QList<TagDomain> domains, QSet<QString> uncategorized = {}, QString source = QStringLiteral("AI"),
                             int width = 1000, int height = 800, bool dark = false) {
        openWindow(width, height, dark);
        auto task = showDomainPreviewDialog(page(), std::move(domains), std::move(source), std::move(uncategorized));
        shown();
        return task;
    }
    DomainPreviewState* preview() const { return top<DomainPreviewState>(); }
    QString text(const QString& name) const {
        QQuickItem* item = find(name);
        return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }
    // Double-clicks the name of the card of `label` and waits for the question.
    void doubleClickName(const QString& label) {
        QQuickItem* card = find(QStringLiteral("domainCard_") + label);
        ASSERT_TRUE(card);
        QQuickItem* name = findItem(card, QStringLiteral("domainCardName"));
        ASSERT_TRUE(name);
        QTest::mouseDClick(window(), Qt::LeftButton, Qt::NoModifier, itemPoint(name, 10, name->height() / 2));
        settle(300);
    }
    void replaceFieldText(const QString& newText) {
        key(Qt::Key_A, Qt::ControlModifier);
        key(Qt::Key_Backspace);
        if (!newText.isEmpty()) type(newText);
    }
};

}  // namespace tessik::detail_domain_preview_dialog_test

using namespace tessik::detail_domain_preview_dialog_test;

TEST_F(DomainPreviewTest, TheSummaryCountsDomainTagsAndTheUncategorizedInBothLanguages) {
    struct Case {
        bool zh;
        QSet<QString> uncategorized;
        QString summary;
        QString footer;
    };
    const QList<Case> cases{
        {false, {QStringLiteral("x"), QStringLiteral("y")}, QStringLiteral("3 domains, 17 tags"), QStringLiteral("2 uncategorized tags")},
        {true, {QStringLiteral("x"), QStringLiteral("y")}, QStringLiteral("3 个领域，17 个标签"), QStringLiteral("2 个未分类标签")},
        {false, {}, QStringLiteral("3 domains, 15 tags"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary.toStdString());
        setInterfaceChinese(c.zh);
        auto task = open(threeDomains(), c.uncategorized);
        ASSERT_TRUE(preview());
        EXPECT_EQ(text(QStringLiteral("domainPreviewSummary")), c.summary);
        QQuickItem* footer = find(QStringLiteral("domainPreviewUncategorized"));
        ASSERT_TRUE(footer);
        EXPECT_EQ(footer->isVisible(), !c.footer.isEmpty()) << "the divider and its line only with uncategorized tags";
        EXPECT_EQ(preview()->uncategorizedText(), c.footer);
        EXPECT_EQ(text(QStringLiteral("domainPreviewTitle")),
                  c.zh ? QStringLiteral("标签领域分类预览") : QStringLiteral("Tag Domain Classification Preview"));
        EXPECT_EQ(text(QStringLiteral("domainPreviewApply")), c.zh ? QStringLiteral("应用分类") : QStringLiteral("Apply"));
        // One card per domain, in the input's order, with its tag count.
        const QVariantList cards = preview()->cards();
        ASSERT_EQ(cards.size(), 3);
        EXPECT_EQ(cards.at(1).toMap().value(QStringLiteral("label")).toString(), QStringLiteral("Books"));
        EXPECT_EQ(cards.at(2).toMap().value(QStringLiteral("count")).toInt(), 6);
        preview()->cancel();
        EXPECT_EQ(runSync(std::move(task)), std::nullopt);
    }
}

TEST_F(DomainPreviewTest, ARenameByDoubleClickChangesTheCopyAndApplyReturnsItWhileTheInputStays) {
    const QList<TagDomain> input = threeDomains();
    auto task = open(input);
    doubleClickName(QStringLiteral("Books"));
    auto* question = top<DomainRenameDialogState>();
    ASSERT_TRUE(question) << "a double click on the name asks for a new one";
    EXPECT_EQ(text(QStringLiteral("domainRenameFieldInput")), QStringLiteral("Books")) << "pre-filled with the label";
    replaceFieldText(QStringLiteral("  Reading  "));
    key(Qt::Key_Return);
    ASSERT_EQ(top<DomainRenameDialogState>(), nullptr) << "Enter closes the question";
    EXPECT_TRUE(find(QStringLiteral("domainCard_Reading"))) << "the card shows the new name at once";

    click(find(QStringLiteral("domainPreviewApply")));
    const Result result = runSync(std::move(task));
    ASSERT_TRUE(result);
    ASSERT_EQ(result->size(), 3);
    EXPECT_EQ(result->at(1).label, QStringLiteral("Reading"));
    EXPECT_EQ(result->at(1).labelEn, QStringLiteral("Reading")) << "both labels take the new name";
    EXPECT_EQ(result->at(1).tagIds, input.at(1).tagIds);
    EXPECT_EQ(result->at(0).toJson(), input.at(0).toJson()) << "untouched domains come back as they went in";
    EXPECT_EQ(input.at(1).label, QStringLiteral("Books")) << "the caller's domains are not touched";
    EXPECT_EQ(input.at(1).labelEn, QStringLiteral("Books (en)"));
}

TEST_F(DomainPreviewTest, ABlankRenameKeepsTheLabelAndCancellingAfterARenameReturnsNone) {
    const QList<TagDomain> input = threeDomains();
    auto task = open(input);
    // Blank through the view with OK, then all-blank with Enter.
    doubleClickName(QStringLiteral("Health"));
    ASSERT_TRUE(top<DomainRenameDialogState>());
    replaceFieldText(QString());
    click(find(QStringLiteral("domainRenameOk")));
    EXPECT_EQ(top<DomainRenameDialogState>(), nullptr) << "OK closes even with nothing typed";
    doubleClickName(QStringLiteral("Health"));
    replaceFieldText(QStringLiteral("   "));
    key(Qt::Key_Return);
    EXPECT_EQ(top<DomainRenameDialogState>(), nullptr);
    ASSERT_TRUE(preview());
    EXPECT_EQ(preview()->domains().at(2).label, QStringLiteral("Health"));
    EXPECT_EQ(preview()->domains().at(2).labelEn, QStringLiteral("Health (en)")) << "a blank answer changes neither label";

    // The question's Cancel changes nothing either.
    doubleClickName(QStringLiteral("Health"));
    replaceFieldText(QStringLiteral("Fitness"));
    click(find(QStringLiteral("domainRenameCancel")));
    EXPECT_EQ(preview()->domains().at(2).label, QStringLiteral("Health"));

    preview()->rename(0, QStringLiteral("Code"));
    click(find(QStringLiteral("domainPreviewCancel")));
    EXPECT_EQ(runSync(std::move(task)), std::nullopt) << "Cancel after a rename returns nothing";
    EXPECT_EQ(input.at(0).label, QStringLiteral("Development"));
}

TEST_F(DomainPreviewTest, NarrowWindowsGetAPageWhoseBackReturnsNoneAndTheDialogHeightIsHeld) {
    // 599 wide: the page, with Back answering none.
    {
        auto task = open(threeDomains(), {}, QStringLiteral("Rule"), 599, 800);
        ASSERT_TRUE(preview());
        EXPECT_TRUE(preview()->asPage());
        EXPECT_TRUE(shownItem(find(QStringLiteral("domainPreviewPage"))));
        EXPECT_FALSE(shownItem(find(QStringLiteral("domainPreviewDialog"))));
        click(find(QStringLiteral("domainPreviewBack")));
        EXPECT_EQ(runSync(std::move(task)), std::nullopt);
    }
    // 600 wide: the dialog; the page's Apply is not shown.
    {
        auto task = open(threeDomains(), {}, QStringLiteral("Rule"), 600, 1000);
        ASSERT_TRUE(preview());
        EXPECT_FALSE(preview()->asPage());
        EXPECT_TRUE(shownItem(find(QStringLiteral("domainPreviewDialog"))));
        EXPECT_FALSE(shownItem(find(QStringLiteral("domainPreviewPage"))));
        EXPECT_DOUBLE_EQ(preview()->heightLimit(), 700);
        QQuickItem* content = find(QStringLiteral("domainPreviewDialogContent"));
        ASSERT_TRUE(content);
        EXPECT_DOUBLE_EQ(content->height(), 580) << "content is the limit less 120";
        EXPECT_DOUBLE_EQ(find(QStringLiteral("domainPreviewDialog"))->height(), 700);
        key(Qt::Key_Escape);
        EXPECT_EQ(runSync(std::move(task)), std::nullopt) << "Escape dismisses with nothing";
    }
    struct Case {
        double windowHeight, limit;
    };
    for (const Case c : {Case{400, 400}, Case{300, 400}, Case{600, 480}, Case{875, 700}, Case{1000, 700}}) {
        SCOPED_TRACE(c.windowHeight);
        EXPECT_DOUBLE_EQ(DomainPreviewState::heightLimitFor(c.windowHeight), c.limit);
    }
    DomainPreviewState state({}, QStringLiteral("AI"), {});
    state.setWindowHeight(400);
    EXPECT_DOUBLE_EQ(state.contentHeight(), 280);
}

TEST_F(DomainPreviewTest, OnlyTheSourceAiGetsTheAiLook) {
    for (const QString& source : {QStringLiteral("AI"), QStringLiteral("Rule"), QStringLiteral("ai"), QStringLiteral("Keywords")}) {
        SCOPED_TRACE(source.toStdString());
        auto task = open(threeDomains(), {}, source, 1000, 800, true);
        QQuickItem* badge = find(QStringLiteral("domainSourceBadge"));
        ASSERT_TRUE(badge);
        const bool ai = source == QStringLiteral("AI");
        EXPECT_EQ(badge->property("ai").toBool(), ai);
        const DialogTheme* theme = preview()->theme();
        EXPECT_EQ(badge->property("color").value<QColor>(),
                  ai ? theme->primaryContainer() : theme->surfaceContainerHighest());
        EXPECT_EQ(badge->property("label").toString(), source) << "the badge shows the label given";
        // Cards take the domain's colour of the theme's brightness.
        const QVariantMap card = preview()->cards().at(0).toMap();
        EXPECT_EQ(card.value(QStringLiteral("color")).value<QColor>(), threeDomains().at(0).resolveColor(Brightness::dark));
        click(find(QStringLiteral("domainPreviewApply")));
        const Result r = runSync(std::move(task));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->size(), 3);
    }
}
