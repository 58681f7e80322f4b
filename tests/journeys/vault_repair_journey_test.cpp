// A new user looks after a vault from the vault center and moves a note to
// another vault: the integrity check reports the note whose file was cut
// short, Clean Attachments moves the one file no note names while the
// note's picture still shows, Rebuild Sync State clears the stale sync tag,
// and a note typed a moment before "Move to Another Vault" arrives in the
// other vault with its last words, its tab closed. Once in English on the
// light theme, once in Chinese on the dark one; both vaults are read back
// with the application's own reader.
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QtCore/QDirIterator>
#include <QtCore/QProcess>
#include <QtCore/QThread>

namespace journeys::vault_repair {

const QString kKeep = QStringLiteral("Keep");
const QString kKeepPassword = QStringLiteral("keep-harbour-31");
const QString kWork = QStringLiteral("Work");
const QString kWorkPassword = QStringLiteral("work-lantern-62");

struct Look {
    const char* name;
    const char* locale;
    const char* theme;
    QString problems, cleaned, rebuilt, moreLabel, moveLabel, moved;
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"english_light", "en", "light", "Found 1 problematic note(s)", "Cleanup complete: removed 1 files, freed 0.00 MB",
         "Sync state rebuilt (1 items cleared)", "More...", "Move to Another Vault", "Note moved to Work"},
        {"chinese_dark", "zh", "dark", QStringLiteral("发现 1 个问题笔记"), QStringLiteral("清理完成：移除了 1 个文件，释放 0.00 MB"),
         QStringLiteral("同步状态已重建（已清除 1 项）"), QStringLiteral("更多..."), QStringLiteral("移动到其他笔记库"),
         QStringLiteral("笔记已移动到 Work")},
    };
    return all;
}

void writeSettings(const UserFolders& folders, const Look& look) {
    writeAppSettings(folders, Json{{"themeMode", look.theme}, {"locale", look.locale}});
}

void fillFixture(const QString& folder) {
    QProcess p;
    p.start(programPath(QStringLiteral("repair_vault_fixture_helper")), {folder});
    check(p.waitForStarted(10000), QStringLiteral("the fixture helper did not start"));
    p.write((kKeepPassword + QLatin1Char('\n')).toUtf8());
    p.closeWriteChannel();
    check(p.waitForFinished(60000) && p.exitCode() == 0,
          QStringLiteral("the fixture helper failed: ") + QString::fromUtf8(p.readAllStandardError()));
}

void keep(Journey& j, const Look& look, const QString& name) {
    const QString dir = qEnvironmentVariable("TESSIK_SAVE_GRABS");
    if (!dir.isEmpty()) j.desktop().screenshot(dir + QStringLiteral("/repair_") + name + QLatin1Char('_') + look.name + ".png");
}

// The shown item of that name with that text (menu rows, vault rows).
Item rowWithText(AppRun& app, const QString& name, const QString& text) {
    std::optional<Item> hit;
    app.waitUntil([&](const ItemMap& m) { return (hit = shownWithText(m, name, text)).has_value(); }, name + QStringLiteral(" ") + text);
    return *hit;
}

// The message, shown since `mark`: read from the application's record of
// passing texts, as a stalled application may have let it go by the next map.
void snackSays(AppRun& app, const QString& text, qint64 mark) {
    app.waitForPassing(QStringLiteral("snackBar"), text, mark);
}

QStringList orphanFiles(const QString& vault) {
    QStringList out;
    QDirIterator it(vault + QStringLiteral("/.trash/orphans"), QDir::Files);
    while (it.hasNext()) out << QFileInfo(it.next()).fileName();
    return out;
}

class VaultRepairJourney : public ::testing::TestWithParam<Look> {};

TEST_P(VaultRepairJourney, RepairsFromTheCenterAndAMoveToAnotherVaultKeepTheLastTyping) {
    const Look& look = GetParam();
    Journey j;
    writeSettings(j.folders(), look);
    const QString keepFolder = j.folders().vault(kKeep);
    j.run([&] {
        AppRun* app = &j.start();
        j.step("two vaults, Keep open, then filled by the fixture", [&] {
            createVault(*app, kWork, kWorkPassword);
            app->click(QStringLiteral("activitySwitchVault"));
            app->click(QStringLiteral("newVaultButton"));
            fillCreateDialog(*app, kKeep, kKeepPassword);
            EXPECT_EQ(quit(*app), 0);
            fillFixture(keepFolder);
        });
        app = &j.start();
        j.step("Keep opens at launch", [&] {
            unlockAtLaunch(*app, kKeepPassword);
            waitForTitleRow(*app, QStringLiteral("Photo"));
        });
        j.step("Check Note Integrity reports the torn note", [&] {
            openVaultCenterAt(*app, QStringLiteral("repair"));
            app->click(QStringLiteral("maintenanceScanNotes"));
            app->waitFor(QStringLiteral("maintenanceScanReport"));
            app->waitUntil([&](const ItemMap& m) { return shownWithText(m, QStringLiteral("maintenanceReportLineText_1"), look.problems) ||
                                                          shownWithText(m, QStringLiteral("maintenanceReportLineText_2"), look.problems); },
                           QStringLiteral("the problem count"));
            app->waitFor(QStringLiteral("maintenanceReportProblem_0"));
            app->waitFor(QStringLiteral("maintenanceReportQuarantine"));
            keep(j, look, QStringLiteral("scan_report"));
            app->click(QStringLiteral("maintenanceReportClose"));
            app->waitGone(QStringLiteral("maintenanceScanReport"));
        });
        j.step("Clean Attachments, Start Cleaning", [&] {
            app->click(QStringLiteral("maintenanceNav_data"));
            app->click(scrollVaultCenterTo(*app, j.desktop(), QStringLiteral("maintenanceCleanAttachments")));
            app->waitFor(QStringLiteral("confirmDialog"));
            keep(j, look, QStringLiteral("clean_confirm"));
            const qint64 mark = app->passingMark();
            app->click(QStringLiteral("choice_start"));
            snackSays(*app, look.cleaned, mark);
            keep(j, look, QStringLiteral("clean_done"));
        });
        j.step("Rebuild Sync State, Rebuild", [&] {
            app->click(QStringLiteral("maintenanceNav_repair"));
            app->click(scrollVaultCenterTo(*app, j.desktop(), QStringLiteral("maintenanceRebuildSync")));
            app->waitFor(QStringLiteral("confirmDialog"));
            keep(j, look, QStringLiteral("sync_confirm"));
            const qint64 mark = app->passingMark();
            app->click(QStringLiteral("choice_rebuild"));
            snackSays(*app, look.rebuilt, mark);
            closeVaultCenter(*app);
            EXPECT_FALSE(QFileInfo::exists(keepFolder + QStringLiteral("/.sync/index.etag")));
        });
        j.step("the note's picture still shows", [&] {
            app->click(waitForTitleRow(*app, QStringLiteral("Photo")));
            app->waitUntil([](const ItemMap& m) {
                for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
                    if (b.kind == QLatin1String("image") && b.rect.height() > 60) return true;
                }
                return false;
            }, QStringLiteral("the picture in the editor"));
            keep(j, look, QStringLiteral("picture_kept"));
            const QStringList moved = orphanFiles(keepFolder);
            ASSERT_EQ(moved.size(), 1);
            EXPECT_TRUE(moved[0].contains(QStringLiteral("_leftover.png.enc."))) << moved[0].toStdString();
        });
        j.step("a note typed and at once moved to Work", [&] {
            newNoteWithTheCaretInItsBody(*app);
            app->type(QStringLiteral("Pack the tent"));
            app->click(app->waitFor(QStringLiteral("titleField")));
            app->waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.focus; });
            app->key(QStringLiteral("ctrl+a"));
            app->type(QStringLiteral("Trip"));
            for (const Item& b : app->map().shownWithPrefix(QStringLiteral("editorBlock"))) {
                if (b.kind == QLatin1String("paragraph") && b.text.contains(QLatin1String("Pack the tent"))) {
                    app->click(b);
                    break;
                }
            }
            app->key(QStringLiteral("End"));
            app->type(QStringLiteral(" and the stove"));
            const Item row = waitForTitleRow(*app, QStringLiteral("Trip"));
            app->rightClickAt(row, row.centre() - row.rect.topLeft());
            app->click(rowWithText(*app, QStringLiteral("rowLabel"), look.moreLabel));
            app->click(rowWithText(*app, QStringLiteral("rowLabel"), look.moveLabel));
            app->waitFor(QStringLiteral("vaultPickerDialog"));
            app->click(rowWithText(*app, QStringLiteral("vaultLabel"), kWork));
            app->click(app->waitFor(QStringLiteral("pickerPasswordField")));
            app->type(kWorkPassword);
            keep(j, look, QStringLiteral("picker"));
            const Item transfer = app->waitFor(QStringLiteral("transferButton"), [](const Item& i) { return i.enabled; });
            const qint64 mark = app->passingMark();
            app->click(transfer);
            snackSays(*app, look.moved, mark);
            app->waitUntil([](const ItemMap& m) { return !shownWithText(m, QStringLiteral("tileTitle"), QStringLiteral("Trip")); },
                           QStringLiteral("Trip left the library"));
            app->waitUntil([](const ItemMap& m) { return !editorShows(m, QStringLiteral("Pack the tent")); },
                           QStringLiteral("the moved note's tab closed"));
            // Photo's tab comes forward with its picture still drawn: the
            // library change rebuilt its editor's builders.
            app->waitFor(QStringLiteral("imageBox"));
            QThread::msleep(800);  // the library's reload settles before the picture
            keep(j, look, QStringLiteral("moved"));
        });
        j.step("in Work the note opens with its last typing", [&] {
            app->click(QStringLiteral("activitySwitchVault"));
            app->click(rowWithText(*app, QStringLiteral("rowLabel"), kWork));
            app->click(app->waitFor(QStringLiteral("passwordFieldInput"), [](const Item& i) { return i.enabled; }));
            app->type(kWorkPassword);
            app->click(app->waitFor(QStringLiteral("confirmButton"), [](const Item& i) { return i.enabled; }));
            app->click(waitForTitleRow(*app, QStringLiteral("Trip")));
            app->waitUntil([](const ItemMap& m) { return editorShows(m, QStringLiteral("Pack the tent and the stove")); },
                           QStringLiteral("the last words in Work"));
            app->waitGone(QStringLiteral("vaultSplash"));
            QThread::msleep(800);
            keep(j, look, QStringLiteral("arrived"));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers"), QStringLiteral("[NoteService]"),
                                    QStringLiteral("[RepairService]"), QStringLiteral("[Derived] note not loaded")}),
                  QStringList());

        const VaultDump work = readVault(j.folders().vault(kWork), kWorkPassword);
        ASSERT_EQ(work.notes().size(), 1);
        EXPECT_TRUE(VaultDump::blockLines(work.notes().front()).contains(QStringLiteral("paragraph: Pack the tent and the stove")))
            << VaultDump::blockLines(work.notes().front()).join(QStringLiteral("; ")).toStdString();
        const VaultDump kept = readVault(keepFolder, kKeepPassword);
        QStringList trashed;
        for (const Json& n : kept.trashed()) trashed << json::toQ(n["title"].get<std::string>());
        EXPECT_EQ(trashed, QStringList{QStringLiteral("Trip")});
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, VaultRepairJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::vault_repair
