// Two devices of one user sync one vault, through a folder both reach (in
// English) and through a WebDAV server, Apache on this machine (in
// Chinese). The first edits a note and syncs; the second, which has not
// seen the edit, moves the note to the trash and syncs; the same with a
// second note the first device edited while its sync was off, and synced
// only after the trash. No edit is left unlisted in notes/: each device's
// activity log says its trash keeps the other's edit, and after both have
// synced each trash holds both notes with their edits, which no library
// lists any more.
#include "support/apache_dav_server.h"
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace journeys::sync_trash_edit {

const QString kPassword = QStringLiteral("pier-lantern-48");
const QString kBody = QStringLiteral("Buoy at the north pier");
const QString kEdit = QStringLiteral(", moved to the east pier");
const QString kAnchorsBody = QStringLiteral("Two anchors in the shed");
const QString kAnchorsEdit = QStringLiteral(", one lent out");

struct Look {
    const char* name;
    const char* locale;
    bool webdav;
    QString synced, cloned, kept, keptHere, trashMenu;
};

// "Sync Now" in the vault center, until it says synced; the center stays open.
void syncNow(AppRun& app, const Look& look) {
    openVaultCenterAt(app, QStringLiteral("sync"));
    app.click(syncNowButton(app, look.locale));
    app.waitFor(QStringLiteral("maintenanceSyncStatusText"), [&](const Item& i) { return i.text == look.synced; }, 60000);
}

void chooseFromMenu(AppRun& app, const QString& label) {
    std::optional<Item> hit;
    app.waitUntil([&](const ItemMap& m) { return (hit = shownWithText(m, QStringLiteral("rowLabel"), label)).has_value(); },
                  QStringLiteral("the menu row ") + label);
    app.click(*hit);
}

// The trash section's row of the note, previewed: its text holds the edit.
void trashHoldsTheEdit(AppRun& app, const QString& title, const QString& edit) {
    app.click(QStringLiteral("maintenanceNav_trash"));
    int row = -1;
    app.waitUntil([&](const ItemMap& m) {
        for (int n = 0; n < 8; ++n) {
            const std::optional<Item> t = m.shown(QStringLiteral("maintenanceTrashTitle_") + QString::number(n));
            if (t && t->text == title) row = n;
        }
        return row >= 0;
    }, title + QStringLiteral(" in the trash"));
    app.click(QStringLiteral("maintenanceTrashPreview_") + QString::number(row));
    app.waitFor(QStringLiteral("maintenancePreviewText"), [&](const Item& i) { return i.text.contains(edit); });
}

void closePreview(AppRun& app) {
    app.click(QStringLiteral("maintenancePreviewClose"));
    app.waitGone(QStringLiteral("maintenancePreviewText"));
}

// The caret at the end of the open note's paragraph, then the text.
void appendToNote(AppRun& app, const QString& title, const QString& body, const QString& text) {
    app.click(waitForTitleRow(app, title));
    app.waitUntil([&](const ItemMap& m) { return editorShows(m, body); }, QStringLiteral("the note's text"), 30000);
    for (const Item& blk : app.map().shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (blk.text.startsWith(body)) {
            app.click(blk);
            break;
        }
    }
    app.key(QStringLiteral("End"));
    app.type(text);
    app.waitUntil([&](const ItemMap& m) { return editorShows(m, body + text); }, QStringLiteral("the edit"));
}

void trashFromLibrary(AppRun& app, const Look& look, const QString& title) {
    const Item row = waitForTitleRow(app, title);
    app.rightClickAt(row, row.centre() - row.rect.topLeft());
    chooseFromMenu(app, look.trashMenu);
    app.click(QStringLiteral("tabDialog_ok"));
    app.waitUntil([&](const ItemMap& m) { return !shownWithText(m, QStringLiteral("tileTitle"), title); },
                  title + QStringLiteral(" left the library"));
}

void toggleSync(AppRun& app) {
    const Item enable = app.waitFor(QStringLiteral("maintenanceSyncEnabled"));
    app.clickAt(enable, QPoint(enable.rect.width() - 28, enable.rect.height() / 2));
}

// The activity line that holds `text`, scrolled into sight.
void activityLineInSight(AppRun& app, Desktop& desktop, const QString& text) {
    app.click(scrollWithin(app, desktop, QStringLiteral("maintenanceContent"), QStringLiteral("maintenanceActivityLog")));
    QString line;
    app.waitUntil([&](const ItemMap& m) {
        for (int n = 0; n < 60; ++n) {
            for (const Item& i : m.all(QStringLiteral("maintenanceActivity_") + QString::number(n))) {
                if (i.text.contains(text)) line = i.name;
            }
        }
        return !line.isEmpty();
    }, QStringLiteral("the activity line ") + text);
    const Item content = app.waitFor(QStringLiteral("maintenanceContent"));
    const int wanted = line.section(QLatin1Char('_'), 1).toInt();
    auto inSight = [&](const ItemMap& m) {
        const std::optional<Item> i = m.shown(line);
        return i && i->rect.height() > 10 && i->rect.top() >= content.rect.top() && i->rect.bottom() <= content.rect.bottom();
    };
    // The wheel a notch at a time towards the line: the log's own list
    // scrolls inside the section once it is longer than its 400 px.
    for (int turn = 0; turn < 60; ++turn) {
        const ItemMap m = app.settledMap();
        if (inSight(m)) return;
        bool up = false;
        if (const std::optional<Item> i = m.shown(line)) {
            up = i->rect.top() < content.rect.top();
        } else {
            int lowest = 1 << 20;
            for (const Item& row : m.shownWithPrefix(QStringLiteral("maintenanceActivity_"))) {
                lowest = std::min(lowest, row.name.section(QLatin1Char('_'), 1).toInt());
            }
            up = lowest != (1 << 20) && lowest > wanted;
        }
        desktop.xdo({QStringLiteral("click"), up ? QStringLiteral("4") : QStringLiteral("5")});
    }
    app.waitUntil(inSight, QStringLiteral("the activity line in sight"));
}

class SyncTrashEditJourney : public ::testing::TestWithParam<Look> {};

TEST_P(SyncTrashEditJourney, AnEditMeetingALaterTrashIsKeptInTheTrash) {
    const Look& look = GetParam();
    std::unique_ptr<sync_test::ApacheDavServer> server;
    if (look.webdav) {
        const QString missing = sync_test::ApacheDavServer::missing();
        if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
        server = std::make_unique<sync_test::ApacheDavServer>();
        QString why;
        ASSERT_TRUE(server->start(&why)) << why.toStdString();
    }
    QTemporaryDir drive(inMemoryFolderTemplate());
    const QString shared = QDir(drive.path()).filePath(QStringLiteral("Drive"));
    ASSERT_TRUE(QDir().mkpath(shared));
    Journey first;
    Journey second;
    writeAppSettings(first.folders(), Json{{"locale", look.locale}});
    writeAppSettings(second.folders(), Json{{"locale", look.locale}});
    const QString name = QLatin1String(look.name);

    first.run([&] {
        AppRun* a = &first.start();
        first.step("the first device makes the vault with a note and sets sync up", [&] {
            createVault(*a, QStringLiteral("Tidebook"), kPassword);
            newNoteWithBodyAndTitle(*a, QStringLiteral("Moorings"), kBody);
            newNoteWithBodyAndTitle(*a, QStringLiteral("Anchors"), kAnchorsBody);
            if (look.webdav) {
                openVaultCenterAt(*a, QStringLiteral("sync"));
                typeInto(*a, QStringLiteral("maintenanceWebdavUrlInput"), server->baseUrl());
                typeInto(*a, QStringLiteral("maintenanceWebdavUserInput"), server->user);
                typeInto(*a, QStringLiteral("maintenanceWebdavPasswordInput"), server->password);
                a->click(QStringLiteral("maintenanceTestConnect"));
                a->waitGone(QStringLiteral("maintenancePanel"), 40000);
            } else {
                a->click(QStringLiteral("activitySettings"));
                a->click(a->waitFor(QStringLiteral("settingsNav_sync")));
                a->click(a->waitFor(QStringLiteral("settingsSyncProviderBox")));
                a->click(a->waitFor(QStringLiteral("settingsSyncProviderBox_local_folder")));
                typeInto(*a, QStringLiteral("settingsLocalFolderInput"), shared);
                a->waitFor(QStringLiteral("settingsLocalFolderInput"), [&](const Item& i) { return i.text == shared; });
                a->click(QStringLiteral("settingsClose"));
                a->waitGone(QStringLiteral("settingsDialog"));
                openVaultCenterAt(*a, QStringLiteral("sync"));
                const Item enable = a->waitFor(QStringLiteral("maintenanceSyncEnabled"));
                a->clickAt(enable, QPoint(enable.rect.width() - 28, enable.rect.height() / 2));
                closeVaultCenter(*a);
            }
            syncNow(*a, look);
            closeVaultCenter(*a);
        });

        // Both devices stay open: without a keychain service here, a WebDAV
        // password lasts only as long as the app that was given it.
        second.run([&] {
            AppRun* b = &second.start();
            second.step("the second device takes the vault", [&] {
                b->click(QStringLiteral("firstRunCloudButton"));
                b->waitFor(QStringLiteral("cloudSyncWizard"));
                if (look.webdav) {
                    typeInto(*b, QStringLiteral("wizardUrlInput"), server->baseUrl());
                    typeInto(*b, QStringLiteral("wizardUserInput"), server->user);
                    typeInto(*b, QStringLiteral("wizardPasswordInput"), server->password);
                } else {
                    b->click(QStringLiteral("wizardProvider"));
                    b->click(b->waitFor(QStringLiteral("wizardProvider_local_folder")));
                    typeInto(*b, QStringLiteral("wizardExternalFolderInput"), shared);
                }
                b->click(QStringLiteral("wizardTest"));
                b->click(b->waitFor(QStringLiteral("wizardVault_0"), [](const Item& i) { return i.text == QLatin1String("Tidebook"); },
                                    40000));
                b->click(b->waitFor(QStringLiteral("wizardNext"), [](const Item& i) { return i.enabled; }));
                b->waitFor(QStringLiteral("wizardPath"), [](const Item& i) { return i.text.endsWith(QStringLiteral("/Tidebook")); });
                b->click(QStringLiteral("wizardStartSync"));
                b->waitFor(QStringLiteral("masterPasswordDialog"), {}, 40000);
                typeInto(*b, QStringLiteral("passwordFieldInput"), kPassword);
                b->key(QStringLiteral("Return"));
                b->waitGone(QStringLiteral("masterPasswordDialog"), 40000);
                waitForSnackSince(*b, look.cloned, 0);
                waitForTitleRow(*b, QStringLiteral("Moorings"));
                waitForTitleRow(*b, QStringLiteral("Anchors"));
            });

            first.step("the first device edits Moorings and syncs, then edits Anchors with sync off", [&] {
                appendToNote(*a, QStringLiteral("Moorings"), kBody, kEdit);
                syncNow(*a, look);
                toggleSync(*a);
                a->waitFor(QStringLiteral("maintenanceSyncStatusText"), [&](const Item& i) { return i.text != look.synced; });
                closeVaultCenter(*a);
                appendToNote(*a, QStringLiteral("Anchors"), kAnchorsBody, kAnchorsEdit);
                // Saved before the other device trashes the note: the trash is the later change.
                waitForVault(first.folders().vault(QStringLiteral("Tidebook")), kPassword, [](const VaultDump& d) {
                    for (const Json& n : d.notes()) {
                        if (VaultDump::blockLines(n).join(QLatin1Char('\n')).contains(kAnchorsBody + kAnchorsEdit)) return true;
                    }
                    return false;
                }, QStringLiteral("the edit of Anchors saved"));
            });
            second.step("the second device, which has seen neither edit, trashes both notes and syncs", [&] {
                trashFromLibrary(*b, look, QStringLiteral("Moorings"));
                trashFromLibrary(*b, look, QStringLiteral("Anchors"));
                syncNow(*b, look);
            });
            second.step("its activity log says the trash keeps the other device's edit", [&] {
                activityLineInSight(*b, second.desktop(), look.kept);
                keepScreen(second, QStringLiteral("trash_edit_log_b_") + name);
            });
            second.step("its trash holds Moorings with the edit", [&] {
                trashHoldsTheEdit(*b, QStringLiteral("Moorings"), kEdit);
                keepScreen(second, QStringLiteral("trash_edit_preview_b_") + name);
                closePreview(*b);
                closeVaultCenter(*b);
            });
            first.step("the first device turns sync on: its log says the trash keeps its own edit", [&] {
                openVaultCenterAt(*a, QStringLiteral("sync"));
                toggleSync(*a);
                a->waitFor(QStringLiteral("maintenanceSyncStatusText"), [&](const Item& i) { return i.text == look.synced; }, 60000);
                activityLineInSight(*a, first.desktop(), look.keptHere);
                keepScreen(first, QStringLiteral("trash_edit_log_a_") + name);
            });
            first.step("neither note is listed; the trash holds both edits", [&] {
                trashHoldsTheEdit(*a, QStringLiteral("Moorings"), kEdit);
                closePreview(*a);
                trashHoldsTheEdit(*a, QStringLiteral("Anchors"), kAnchorsEdit);
                keepScreen(first, QStringLiteral("trash_edit_preview_a_") + name);
                closePreview(*a);
                closeVaultCenter(*a);
                for (const QString& title : {QStringLiteral("Moorings"), QStringLiteral("Anchors")}) {
                    a->waitUntil([&](const ItemMap& m) { return !shownWithText(m, QStringLiteral("tileTitle"), title); },
                                 title + QStringLiteral(" not listed"));
                }
            });
            second.step("the second device syncs: its trash holds the first device's edit of Anchors", [&] {
                syncNow(*b, look);
                trashHoldsTheEdit(*b, QStringLiteral("Anchors"), kAnchorsEdit);
                closePreview(*b);
                closeVaultCenter(*b);
            });
            second.step("quit the second device", [&] { EXPECT_EQ(quit(*b), 0); });
        });
        first.step("quit the first device", [&] { EXPECT_EQ(quit(*a), 0); });
    });

    // Read back with the application's own reader: both in the trash on both devices, each with its
    // edit, and no file of theirs left in notes/.
    for (const QString& folder : {first.folders().vault(QStringLiteral("Tidebook")), second.folders().vault(QStringLiteral("Tidebook"))}) {
        const VaultDump d = readVault(folder, kPassword);
        EXPECT_TRUE(d.notes().isEmpty()) << folder.toStdString();
        QStringList texts;
        for (const Json& n : d.trashed()) texts << VaultDump::blockLines(n).join(QLatin1Char('\n'));
        EXPECT_EQ(texts.size(), 2) << folder.toStdString();
        const QString all = texts.join(QLatin1Char('\n'));
        EXPECT_TRUE(all.contains(kBody + kEdit)) << all.toStdString();
        EXPECT_TRUE(all.contains(kAnchorsBody + kAnchorsEdit)) << all.toStdString();
        EXPECT_TRUE(QDir(folder + QStringLiteral("/notes")).entryList({QStringLiteral("*.json.enc")}, QDir::Files).isEmpty())
            << folder.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Looks, SyncTrashEditJourney,
    ::testing::Values(Look{"folder_en", "en", false, QStringLiteral("Synced"), QStringLiteral("Sync \"Tidebook\" to local"),
                           QStringLiteral("Kept in the trash with another device's edit"),
                           QStringLiteral("Trashed on another device; the trash keeps this edit"), QStringLiteral("Move to Trash")},
                      Look{"webdav_zh", "zh", true, QStringLiteral("已同步"), QStringLiteral("同步「Tidebook」到本地"),
                           QStringLiteral("已保留在回收站，含另一设备的编辑"), QStringLiteral("已在另一设备移入回收站，回收站保留此处的编辑"),
                           QStringLiteral("移到回收站")}),
    [](const ::testing::TestParamInfo<Look>& i) { return std::string(i.param.name); });

}  // namespace journeys::sync_trash_edit
