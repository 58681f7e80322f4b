// The import progress dialog: what each event shows, in both languages,
// then the view offscreen at the two widths and closed by "Done" only once
// the batch is done.
#include "dialog_view_fixture.h"

#include "widgets/dialogs/import_progress_dialog.h"

namespace import_progress_dialog_test {

ImportProgress running(int current, int total, const QString& file) { return ImportProgress{total, current, file, false, {}, {}}; }

ImportProgress finished(QStringList imported, QList<ImportFailure> failures) {
    const int total = int(imported.size() + failures.size());
    return ImportProgress{total, total, {}, true, std::move(imported), std::move(failures)};
}

TEST(ImportProgress, EachEventHasItsTitleCountAndRows) {
    setInterfaceChinese(false);
    ImportProgressDialog d;
    QVariantMap v = d.view();
    EXPECT_TRUE(v.value("running").toBool());
    EXPECT_TRUE(v.value("indeterminate").toBool()) << "before the first event";
    EXPECT_EQ(v.value("count").toString(), QStringLiteral("0 / 0"));
    EXPECT_EQ(v.value("title").toString(), QStringLiteral("Parsing and converting document..."));

    d.setProgress(running(1, 3, QStringLiteral("b.md")));
    v = d.view();
    EXPECT_FALSE(v.value("indeterminate").toBool());
    EXPECT_DOUBLE_EQ(v.value("fraction").toDouble(), 1.0 / 3.0);
    EXPECT_EQ(v.value("count").toString(), QStringLiteral("1 / 3"));
    EXPECT_EQ(v.value("currentFile").toString(), QStringLiteral("b.md"));
    d.done();
    EXPECT_TRUE(d.isOpen()) << "no way out while the batch runs";

    d.setProgress(finished({QStringLiteral("a")}, {}));
    v = d.view();
    EXPECT_EQ(v.value("title").toString(), QStringLiteral("Import results"));
    EXPECT_EQ(v.value("icon").toString(), QStringLiteral("check_circle"));
    EXPECT_EQ(v.value("tone").toString(), QStringLiteral("success"));
    ASSERT_EQ(v.value("rows").toList().size(), 1);
    EXPECT_EQ(v.value("rows").toList()[0].toMap().value("text").toString(), QStringLiteral("1 imported"));

    setInterfaceChinese(true);
    d.setProgress(finished({QStringLiteral("a"), QStringLiteral("c")}, {{QStringLiteral("b.doc"), QStringLiteral("r")}}));
    v = d.view();
    EXPECT_EQ(v.value("title").toString(), QStringLiteral("导入结果"));
    EXPECT_EQ(v.value("icon").toString(), QStringLiteral("info"));
    EXPECT_EQ(v.value("tone").toString(), QStringLiteral("primary"));
    const QVariantList rows = v.value("rows").toList();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toMap().value("text").toString(), QStringLiteral("已导入 2 个"));
    EXPECT_EQ(rows[1].toMap().value("text").toString(), QStringLiteral("1 个未能导入"));
    EXPECT_EQ(ImportProgressDialog::skippedHeading(), QStringLiteral("已跳过的文件"));
    EXPECT_EQ(ImportProgressDialog::doneText(), QStringLiteral("完成"));
    setInterfaceChinese(false);
    d.done();
    EXPECT_FALSE(d.isOpen());
}

class ImportProgressViewTest : public DialogViewTest {};

TEST_F(ImportProgressViewTest, NarrowSpansTheWindowAndWideIsAPanel) {
    for (const int width : {599, 600}) {
        SCOPED_TRACE(width);
        openWindow(width, 700);
        QPointer<ImportProgressDialog> d = ImportProgressDialog::present(page());
        ASSERT_TRUE(d);
        const QString longName = QString(120, QLatin1Char('n')) + QStringLiteral(".md");
        d->setProgress(running(0, 2, longName));
        shown();
        QQuickItem* panel = find(QStringLiteral("dialogPanel"));
        ASSERT_TRUE(panel);
        if (width == 599) {
            EXPECT_DOUBLE_EQ(panel->width(), 599);
            EXPECT_TRUE(shownItem(find(QStringLiteral("dialogPlain"))));
        } else {
            EXPECT_DOUBLE_EQ(panel->width(), 440);
            EXPECT_TRUE(shownItem(find(QStringLiteral("dialogFrost"))));
        }
        QQuickItem* file = find(QStringLiteral("importProgressFile"));
        ASSERT_TRUE(shownItem(file));
        EXPECT_TRUE(file->property("truncated").toBool()) << "a long name is cut on one line";
        EXPECT_FALSE(shownItem(find(QStringLiteral("importDone"))));
        EXPECT_EQ(find(QStringLiteral("importProgressCount"))->property("text").toString(), QStringLiteral("0 / 2"));

        d->setProgress(finished({}, {{longName, QStringLiteral("A reason long enough to wrap over more than one line of "
                                                               "the dialog, never cut, whatever its length may be")},
                                     {QStringLiteral("b.doc"), QStringLiteral("r")}}));
        settle(50);
        QQuickItem* name = find(QStringLiteral("importSkippedName_0"));
        QQuickItem* reason = find(QStringLiteral("importSkippedReason_0"));
        ASSERT_TRUE(shownItem(name));
        ASSERT_TRUE(shownItem(reason));
        EXPECT_TRUE(name->property("truncated").toBool());
        EXPECT_FALSE(reason->property("truncated").toBool());
        EXPECT_GT(reason->property("lineCount").toInt(), 1);
        EXPECT_TRUE(shownItem(find(QStringLiteral("importSkippedName_1"))));
        EXPECT_EQ(find(QStringLiteral("importResultRow_0"))->property("text").toString(), QStringLiteral("0 imported"));
        EXPECT_EQ(find(QStringLiteral("importResultRow_1"))->property("text").toString(),
                  QStringLiteral("2 could not be imported"));
        EXPECT_TRUE(insideWindow(find(QStringLiteral("importDone"))));
        auto waiting = ImportProgressDialog::closed(d);
        click(find(QStringLiteral("importDone")));
        runSync(std::move(waiting));
        EXPECT_TRUE(goneSoon(QStringLiteral("importProgressDialog")));
    }
}

}  // namespace import_progress_dialog_test
