// Two devices of one user keep the vault "Harbour" in step through a folder
// both reach (a drive client's). The first backs the vault up, then restores
// the backup beside it from the vault center: a folder that holds files is
// refused with a word why, an empty one takes the copy, which opens, is
// edited and synced. The copy syncs into a vault of its own; the second
// device syncs the original and its note stays as it was. In English and in
// Chinese.
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace journeys::restore_copy {

const QString kPassword = QStringLiteral("harbour-tide-73");
const QString kOriginalText = QStringLiteral("High water at noon");
const QString kCopyText = QStringLiteral("Changed in the copy");

struct Look {
    const char* locale;
    QString synced, backedUp, notEmpty, cloned, restored, unpackHere;
};

// Sync on in the center (once) and a round now, until it says synced.
void syncFromCenter(AppRun& app, const Look& look, bool turnOn) {
    openVaultCenterAt(app, QStringLiteral("sync"));
    if (turnOn) {
        const Item enable = app.waitFor(QStringLiteral("maintenanceSyncEnabled"));
        app.clickAt(enable, QPoint(enable.rect.width() - 28, enable.rect.height() / 2));
    }
    app.click(syncNowButton(app, look.locale));
    app.waitFor(QStringLiteral("maintenanceSyncStatusText"), [&](const Item& i) { return i.text == look.synced; }, 60000);
}

// Qt's choosers: the path typed into the breadcrumb bar's field (Ctrl+L).
void typePathInChooser(AppRun& app, const QString& list, const QString& path) {
    app.waitFor(list);
    app.key(QStringLiteral("ctrl+l"));
    app.key(QStringLiteral("ctrl+a"));
    app.type(path);
    app.key(QStringLiteral("Return"));
}

// The restore from the repair section up to the folder chooser's answer:
// the folder's parent typed, then its row (Qt's chooser takes the row
// picked in the folder it shows; `row` counts the parent's folders by name).
void restoreInto(AppRun& app, Desktop& desktop, const QString& archive, const QString& folder, int row) {
    openVaultCenterAt(app, QStringLiteral("repair"));
    app.click(scrollVaultCenterTo(app, desktop, QStringLiteral("maintenanceSelectBackup")));
    app.click(app.waitFor(QStringLiteral("maintenanceRestoreAck")));
    app.click(app.waitFor(QStringLiteral("maintenanceConfirmYes"), [](const Item& i) { return i.enabled; }));
    typePathInChooser(app, QStringLiteral("fileDialogListView"), archive);
    app.waitGone(QStringLiteral("fileDialogListView"));
    typePathInChooser(app, QStringLiteral("folderDialogListView"), QFileInfo(folder).absolutePath());
    app.click(app.waitFor(QStringLiteral("folderDialogDelegate") + QString::number(row)));
    app.click(app.waitFor(QStringLiteral("chooserAccept"), [](const Item& i) { return i.enabled; }));
    app.waitGone(QStringLiteral("folderDialogListView"));
}

QStringList vaultFoldersIn(const QString& shared) {
    QStringList out;
    for (const QString& name : QDir(shared).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (QFileInfo::exists(QDir(shared).filePath(name + QStringLiteral("/index.json")))) out << name;
    }
    return out;
}

class RestoreCopyJourney : public ::testing::TestWithParam<Look> {};

TEST_P(RestoreCopyJourney, ARestoredCopySyncsApartAndTheOriginalStaysAsItWas) {
    const Look& look = GetParam();
    const QString locale = QLatin1String(look.locale);
    QTemporaryDir drive(inMemoryFolderTemplate());
    const QString shared = QDir(drive.path()).filePath(QStringLiteral("Drive"));
    ASSERT_TRUE(QDir().mkpath(shared));
    Journey first;
    Journey second;
    writeAppSettings(first.folders(), Json{{"locale", look.locale}});
    writeAppSettings(second.folders(), Json{{"locale", look.locale}});
    const QString original = first.folders().vault(QStringLiteral("Harbour"));
    const QString copy = first.folders().vault(QStringLiteral("Harbour copy"));
    QString archive;

    first.run([&] {
        AppRun* a = &first.start();
        first.step("the first device makes the vault with a note and syncs it through the shared folder", [&] {
            createVault(*a, QStringLiteral("Harbour"), kPassword);
            newNoteWithBodyAndTitle(*a, QStringLiteral("Tides"), kOriginalText);
            a->click(QStringLiteral("activitySettings"));
            a->click(a->waitFor(QStringLiteral("settingsNav_sync")));
            a->click(a->waitFor(QStringLiteral("settingsSyncProviderBox")));
            a->click(a->waitFor(QStringLiteral("settingsSyncProviderBox_local_folder")));
            typeInto(*a, QStringLiteral("settingsLocalFolderInput"), shared);
            a->waitFor(QStringLiteral("settingsLocalFolderInput"), [&](const Item& i) { return i.text == shared; });
            a->click(QStringLiteral("settingsClose"));
            a->waitGone(QStringLiteral("settingsDialog"));
            syncFromCenter(*a, look, true);
            closeVaultCenter(*a);
        });
        first.step("Backup Now", [&] {
            openVaultCenterAt(*a, QStringLiteral("data"));
            const qint64 mark = a->passingMark();
            a->click(a->waitFor(QStringLiteral("maintenanceBackupNow")));
            waitForSnackSince(*a, look.backedUp, mark, 40000);
            closeVaultCenter(*a);
            QDirIterator it(first.folders().home + QStringLiteral("/Documents/tessiknotesBackups"), {QStringLiteral("*.nbk")});
            check(it.hasNext(), QStringLiteral("the backup is in the default folder"));
            archive = it.next();
        });
        first.step("quit", [&] { EXPECT_EQ(quit(*a), 0); });
    });

    second.run([&] {
        AppRun* b = &second.start();
        second.step("the second device takes the vault from the shared folder", [&] {
            b->click(QStringLiteral("firstRunCloudButton"));
            b->waitFor(QStringLiteral("cloudSyncWizard"));
            b->click(QStringLiteral("wizardProvider"));
            b->click(b->waitFor(QStringLiteral("wizardProvider_local_folder")));
            typeInto(*b, QStringLiteral("wizardExternalFolderInput"), shared);
            b->click(QStringLiteral("wizardTest"));
            b->click(b->waitFor(QStringLiteral("wizardVault_0"), [](const Item& i) { return i.text == QLatin1String("Harbour"); }));
            b->click(b->waitFor(QStringLiteral("wizardNext"), [](const Item& i) { return i.enabled; }));
            b->waitFor(QStringLiteral("wizardPath"), [](const Item& i) { return i.text.endsWith(QStringLiteral("/Harbour")); });
            b->click(QStringLiteral("wizardStartSync"));
            b->waitFor(QStringLiteral("masterPasswordDialog"), {}, 40000);
            typeInto(*b, QStringLiteral("passwordFieldInput"), kPassword);
            b->key(QStringLiteral("Return"));
            b->waitGone(QStringLiteral("masterPasswordDialog"), 40000);
            waitForSnackSince(*b, look.cloned, 0, 40000);
            b->click(waitForTitleRow(*b, QStringLiteral("Tides")));
            b->waitUntil([](const ItemMap& m) { return editorShows(m, kOriginalText); }, QStringLiteral("the note's text"), 30000);
        });
        second.step("quit", [&] { EXPECT_EQ(quit(*b), 0); });
    });

    first.run([&] {
        AppRun* a = &first.start();
        first.step("the first device opens its vault again", [&] { unlockAtLaunch(*a, kPassword); });
        first.step("a restore into the open vault itself is refused, and says why", [&] {
            check(QDir().mkpath(copy), QStringLiteral("the empty folder for the copy"));
            const qint64 mark = a->passingMark();
            restoreInto(*a, first.desktop(), archive, original, 0);
            waitForSnackSince(*a, look.notEmpty, mark, 40000);
            keepScreen(first, QStringLiteral("restore_not_empty_") + locale);
            closeVaultCenter(*a);
        });
        first.step("a folder holding another vault asks first, and Cancel leaves it as it was", [&] {
            const QString other = first.folders().vault(QStringLiteral("Harbour old"));
            auto write = [](const QString& path, const QByteArray& bytes) {
                QDir().mkpath(QFileInfo(path).absolutePath());
                QFile f(path);
                return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
            };
            check(write(other + QStringLiteral("/mk.json"), "{}") && write(other + QStringLiteral("/todo.txt"), "mine"),
                  QStringLiteral("the other vault's files"));
            restoreInto(*a, first.desktop(), archive, other, 2);
            a->waitFor(QStringLiteral("choice_unpack"), [&](const Item& i) { return i.text == look.unpackHere; }, 40000);
            keepScreen(first, QStringLiteral("restore_asks_over_vault_") + locale);
            a->click(QStringLiteral("choice_cancel"));
            a->waitGone(QStringLiteral("choice_unpack"));
            QFile mk(other + QStringLiteral("/mk.json"));
            check(mk.open(QIODevice::ReadOnly) && mk.readAll() == "{}", QStringLiteral("the other vault's key file is as it was"));
            check(!QFileInfo::exists(other + QStringLiteral("/notes")), QStringLiteral("nothing unpacked into it"));
            closeVaultCenter(*a);
        });
        first.step("restored into an empty folder, the copy opens", [&] {
            const qint64 mark = a->passingMark();
            restoreInto(*a, first.desktop(), archive, copy, 1);
            a->click(a->waitFor(QStringLiteral("choice_yes")));
            a->waitFor(QStringLiteral("masterPasswordDialog"), {}, 40000);
            typeInto(*a, QStringLiteral("passwordFieldInput"), kPassword);
            a->key(QStringLiteral("Return"));
            a->waitGone(QStringLiteral("masterPasswordDialog"), 40000);
            waitForSnackSince(*a, look.restored, mark, 40000);
            closeVaultCenter(*a);
            keepScreen(first, QStringLiteral("restore_copy_open_") + locale);
        });
        first.step("the copy's note is changed and the copy synced", [&] {
            a->click(waitForTitleRow(*a, QStringLiteral("Tides")));
            a->waitUntil([](const ItemMap& m) { return editorShows(m, kOriginalText); }, QStringLiteral("the copy's note"), 30000);
            a->key(QStringLiteral("ctrl+End"));
            a->type(QStringLiteral(" / ") + kCopyText);
            a->waitUntil([](const ItemMap& m) { return editorShows(m, kCopyText); }, QStringLiteral("the edit"));
            syncFromCenter(*a, look, false);
            keepScreen(first, QStringLiteral("restore_copy_synced_") + locale);
            closeVaultCenter(*a);
            check(vaultFoldersIn(shared).size() == 2,
                  QStringLiteral("the copy is a vault of its own in the shared folder: ") + vaultFoldersIn(shared).join(QLatin1Char(' ')));
        });
        first.step("quit", [&] { EXPECT_EQ(quit(*a), 0); });
    });

    second.run([&] {
        AppRun* b = &second.start();
        second.step("the second device syncs the original: its note is as it was", [&] {
            unlockAtLaunch(*b, kPassword);
            syncFromCenter(*b, look, false);
            closeVaultCenter(*b);
            b->click(waitForTitleRow(*b, QStringLiteral("Tides")));
            b->waitUntil([](const ItemMap& m) { return editorShows(m, kOriginalText); }, QStringLiteral("the original text"), 30000);
            keepScreen(second, QStringLiteral("restore_original_kept_") + locale);
            EXPECT_FALSE(editorShows(b->map(), kCopyText));
        });
        second.step("quit", [&] { EXPECT_EQ(quit(*b), 0); });
    });

    // Read back with the application's own reader: the copy holds its edit, the original does not.
    const VaultDump copied = readVault(copy, kPassword);
    const VaultDump kept = readVault(original, kPassword);
    const VaultDump other = readVault(second.folders().vault(QStringLiteral("Harbour")), kPassword);
    auto textOf = [](const VaultDump& d) {
        for (const Json& n : d.notes()) {
            if (n.contains("title") && n["title"] == "Tides") return VaultDump::blockLines(n).join(QLatin1Char('\n'));
        }
        return QString();
    };
    EXPECT_TRUE(textOf(copied).contains(kCopyText)) << textOf(copied).toStdString();
    EXPECT_FALSE(textOf(kept).contains(kCopyText)) << textOf(kept).toStdString();
    EXPECT_FALSE(textOf(other).contains(kCopyText)) << textOf(other).toStdString();
    EXPECT_TRUE(textOf(other).contains(kOriginalText)) << textOf(other).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Looks, RestoreCopyJourney,
    ::testing::Values(Look{"en", QStringLiteral("Synced"), QStringLiteral("Backup complete: "),
                           QStringLiteral("The open vault cannot take a package: choose a folder outside it"), QStringLiteral("Sync \"Harbour\" to local"),
                           QStringLiteral("Backup restored successfully"), QStringLiteral("Unpack Here")},
                      Look{"zh", QStringLiteral("已同步"), QStringLiteral("备份完成："), QStringLiteral("不能导入到当前打开的笔记库：请选择库以外的文件夹"),
                           QStringLiteral("同步「Harbour」到本地"), QStringLiteral("备份恢复成功"), QStringLiteral("解压到此处")}),
    [](const ::testing::TestParamInfo<Look>& i) { return std::string(i.param.locale); });

}  // namespace journeys::restore_copy
