// The tag center's tools as a new user would reach them, in English on the
// light theme and in Chinese on the dark one: Merge Tags folds home into
// work over three steps; the Recycle Bin shows home, binned by the merge, and
// restores it; Import/Export's Export proposes the dated file name in the
// save dialog; Tag Analytics shows the figures. After quitting, the merged
// note's index record and stored document carry work alone.
#include "journeys/journey.h"
#include "support/helpers.h"

#include <QtCore/QDir>
#include <QtCore/QThread>

#include <QtCore/QDate>

#include <QtCore/QFileInfo>

#include <gtest/gtest.h>

namespace journeys::tag_tools {

const QString kPassword = QStringLiteral("plum-tools-8");

struct Look {
    const char* name;
    const char* locale;
    const char* theme;
    QString manage;
    QString mergeDone;
    QString restored;
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"english_light", "en", "light", QStringLiteral("Manage Tags..."), QStringLiteral("Merge complete. 1 notes updated to \"work\"."),
         QStringLiteral("Restored tag: home")},
        {"chinese_dark", "zh", "dark", QStringLiteral("管理标签..."), QStringLiteral("合并成功，已更新 1 篇笔记至「work」"),
         QStringLiteral("已恢复标签：home")},
    };
    return all;
}

void shot(Journey& j, const QString& name) {
    j.desktop().screenshot(QDir(j.shotsFolder()).filePath(name + QStringLiteral(".png")));
}

class TagToolsJourney : public ::testing::TestWithParam<Look> {};

TEST_P(TagToolsJourney, MergeRecycleBinExportAndAnalyticsFromTheTagCenter) {
    const Look& look = GetParam();
    Journey j;
    writeAppSettings(j.folders(), Json{{"themeMode", look.theme}, {"locale", look.locale}});
    j.run([&] {
        AppRun* app = &j.start();
        const QString folder = j.folders().vault(QStringLiteral("Tags"));
        j.step("create the vault and fill it with tagged notes", [&] {
            createVault(*app, QStringLiteral("Tags"), kPassword);
            EXPECT_EQ(quit(*app), 0);
            fillTagVault(folder, kPassword);
        });
        app = &j.start();
        j.step("Tags, a right click on home, Manage Tags...: the tools", [&] {
            unlockAtLaunch(*app, kPassword);
            app->click(QStringLiteral("activity_tags"));
            const Item home = app->waitFor(QStringLiteral("tagNode_home"));
            app->rightClickAt(home, home.centre() - home.rect.topLeft());
            chooseMenuRow(*app, look.manage);
            app->waitFor(QStringLiteral("tagCenterMergeTags"));
            app->waitFor(QStringLiteral("tagCenterImportExport"));
            app->waitFor(QStringLiteral("tagCenterRecycleBin"));
            shot(j, QStringLiteral("01-tools"));
        });
        j.step("Merge Tags: home into work over three steps", [&] {
            app->click(QStringLiteral("tagCenterMergeTags"));
            app->waitFor(QStringLiteral("tagMergeWizard"));
            app->click(QStringLiteral("mergeSource_home"));
            app->waitFor(QStringLiteral("mergeSummary"), [](const Item& i) { return i.text.contains("affecting 1 note"); });
            shot(j, QStringLiteral("02-merge-sources"));
            app->click(QStringLiteral("mergeNext"));
            app->click(QStringLiteral("mergeTarget_work"));
            shot(j, QStringLiteral("03-merge-target"));
            app->click(QStringLiteral("mergeNext"));
            app->waitFor(QStringLiteral("mergeNotesFigure"), [](const Item& i) { return i.text == "1"; });
            shot(j, QStringLiteral("04-merge-confirm"));
            app->click(QStringLiteral("mergeExecute"));
            app->waitGone(QStringLiteral("tagMergeWizard"));
            app->waitFor(QStringLiteral("tagCenterSnackText"), [&](const Item& i) { return i.text == look.mergeDone; });
            shot(j, QStringLiteral("05-merge-done"));
        });
        j.step("Recycle Bin: home is there and comes back", [&] {
            app->click(QStringLiteral("tagCenterRecycleBin"));
            app->waitFor(QStringLiteral("binRow_home"));
            shot(j, QStringLiteral("06-recycle-bin"));
            app->click(QStringLiteral("binRestore_home"));
            app->waitGone(QStringLiteral("binRow_home"));
            app->waitFor(QStringLiteral("recycleBinEmpty"));
            shot(j, QStringLiteral("07-restored"));
            app->click(QStringLiteral("binClose"));
            app->waitGone(QStringLiteral("tagRecycleBin"));
        });
        j.step("Import/Export: Export opens the save dialog with the dated name; cancelled, nothing is reported", [&] {
            app->click(QStringLiteral("tagCenterImportExport"));
            app->waitFor(QStringLiteral("tagImportExport"));
            shot(j, QStringLiteral("08-import-export"));
            app->click(QStringLiteral("tagExportButton"));
            // The save dialog offers the dated name (in Documents, as the screenshot shows).
            const QString dated = QStringLiteral("tessik_tags_%1.json").arg(QDate::currentDate().toString(Qt::ISODate));
            app->waitFor(QStringLiteral("fileNameTextField"), [&](const Item& i) { return i.text == dated; });
            shot(j, QStringLiteral("09-save-dialog"));
            app->key(QStringLiteral("Escape"));
            app->waitFor(QStringLiteral("tagExportButton"), [](const Item& i) { return i.enabled; });
            const ItemMap m = app->map();
            check(!m.shown(QStringLiteral("tagImportExportStatus")), QStringLiteral("a cancelled export shows a status"));
            check(!QFileInfo::exists(j.folders().home + QStringLiteral("/Documents/") + dated), QStringLiteral("a cancelled export wrote a file"));
            app->click(QStringLiteral("tagImportExportClose"));
            app->waitGone(QStringLiteral("tagImportExport"));
        });
        j.step("Tag Analytics: the figures and the orphan suggestion", [&] {
            app->click(QStringLiteral("tagCenterAnalytics"));
            app->waitFor(QStringLiteral("tagAnalytics"));
            app->waitFor(QStringLiteral("analyticsValue0"), [](const Item& i) { return i.text == "3"; });
            shot(j, QStringLiteral("10-analytics"));
            app->click(QStringLiteral("analyticsClose"));
            app->waitGone(QStringLiteral("tagAnalytics"));
            app->click(QStringLiteral("tagCenterClose"));
            app->waitGone(QStringLiteral("tagCenter"));
            EXPECT_EQ(quit(*app), 0);
        });
        j.step("the merged note, read back", [&] {
            const VaultDump dump = readVault(folder, kPassword);
            bool cake = false;
            for (const Json& n : dump.notes()) {
                if (n.value("title", "") != "Cake") continue;
                cake = true;
                EXPECT_EQ(jsonTexts(n["tags"]), QStringList{"work"});
                QStringList assigned;
                for (const Json& a : n.value("documentTags", Json::object()).value("assignments", Json::array()))
                    assigned << QString::fromStdString(a.value("tag_id", ""));
                EXPECT_EQ(assigned, QStringList{"work"});
            }
            EXPECT_TRUE(cake);
        });
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, TagToolsJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::tag_tools
